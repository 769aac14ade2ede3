// Text routines of the framework's run-time library.
#pragma once

#include <string>

namespace vcl {

// Everything up to and including the last path delimiter (or, on Windows, drive
// colon), or empty text.
std::string ExtractFilePath(const std::string& path);

using TReplaceFlags = unsigned;
constexpr TReplaceFlags rfReplaceAll = 1;
constexpr TReplaceFlags rfIgnoreCase = 2; // ASCII letters only

// Replaces the first occurrence of oldPattern (every one with rfReplaceAll).
std::string StringReplace(const std::string& text, const std::string& oldPattern,
                          const std::string& newPattern, TReplaceFlags flags);

// Whether text begins with sub, letter case aside (ASCII letters).
bool StartsText(const std::string& sub, const std::string& text);

// The path with its "." and ".." segments resolved, when it begins with folder (which
// ends in the delimiter) and stays inside it; else empty text. On Windows "/" in either
// is read as "\". A path that names a folder ends in the delimiter. On Windows a segment
// with a colon (a drive-relative path, a stream), one ending in a dot or a blank, or a
// device name (CON, NUL, COM1, ...) is never inside.
std::string PathInsideFolder(const std::string& path, const std::string& folder);

} // namespace vcl
