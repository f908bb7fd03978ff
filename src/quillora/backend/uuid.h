#pragma once

#include <string>

namespace quillora::backend {

// A random version 4 UUID in its 36-character lower-case text form.
std::string randomUuid();

}  // namespace quillora::backend
