#pragma once

#include <string>

#include "quillora/info/error.h"

namespace quillora::backend {

// The path that really holds the file, with every symlink on the way followed as the kernel
// follows it: a link's target continues from the real folder the link lies in, so ".." in a
// target climbs from there. The file itself (and the folders of a path that does not exist yet)
// may be missing; the rest of such a path is taken as written. A loop is an error.
Expected<std::string> resolveSymlinks(const std::string& path);

}  // namespace quillora::backend
