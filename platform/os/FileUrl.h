// File URLs to the paths they name.
#pragma once

#include <string>

namespace os {

// The path of the local file that a file URL (without query or fragment) names, as the
// file system spells it: on Linux the bytes its escapes stand for, whatever they are; on
// Windows a drive path with backslashes, in UTF-8 (escapes read as UTF-8 where they form
// it, else as code page 1252). Empty text for any other address: another scheme, another
// machine, an escaped NUL or delimiter, a broken escape.
std::string PathFromFileUrl(const std::string& url);

} // namespace os
