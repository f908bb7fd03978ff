#pragma once

#include <string>

#include "quillora/info/error.h"

namespace quillora::backend {

// The path that really holds the file, with every symlink on the way followed as the kernel
// follows it: a link's target continues from the real folder the link lies in, so ".." in a
// target climbs from there. The file itself (and the folders of a path that does not exist yet)
// may be missing, but nothing may climb out of a missing folder; a loop, or a file where a folder
// should be, is an error, as it is for the kernel.
Expected<std::string> resolveSymlinks(const std::string& path);

}  // namespace quillora::backend
