// Path text routines.
#pragma once

#include "platform/os/Os.h"

#include <string>

namespace vcl {

// Everything up to and including the last path delimiter (or drive colon), or empty text.
inline std::string ExtractFilePath(const std::string& path)
{
#ifdef _WIN32
    const auto end = path.find_last_of("\\:");
#else
    const auto end = path.find_last_of(os::PathDelim);
#endif
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

} // namespace vcl
