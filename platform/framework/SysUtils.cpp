/*
 * Copies, compares and splits text byte by byte, folding case for ASCII letters only. SameAt is
 * the shared comparison behind StringReplace and StartsText, and leaves the length check to them.
 * PathInsideFolder builds on both under Windows, then walks the path segment by segment with a
 * stack. It works on the text alone and does not consult the disc.
 */
#include "platform/framework/SysUtils.h"

#include "platform/os/Os.h"

#include <array>
#include <vector>

namespace vcl {

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The caller must make sure that at + pattern.size() does not pass the end of text; nothing is
// checked here.
bool SameAt(const std::string& text, std::size_t at, const std::string& pattern, bool ignoreCase)
{
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char a = text[at + i];
        const char b = pattern[i];
        if (ignoreCase ? Lower(a) != Lower(b) : a != b)
            return false;
    }
    return true;
}

#ifdef _WIN32
// Names Windows takes for a device in any folder, also with an extension or blanks.
bool IsDeviceName(const std::string& segment)
{
    std::string base = segment.substr(0, segment.find('.'));
    // Blanks before the extension go too, so "con .txt" becomes "con". For a base of blanks only,
    // npos + 1 wraps to 0 and all of it is erased.
    base.erase(base.find_last_not_of(' ') + 1);
    for (char& c : base)
        c = Lower(c);
    static const std::array<std::string, 6> plain = {"con", "prn", "aux", "nul", "conin$", "conout$"};
    for (const std::string& name : plain)
        if (base == name)
            return true;
    if (base.rfind("com", 0) != 0 && base.rfind("lpt", 0) != 0)
        return false;
    // One digit must be all that follows: "com1" is a device, "com10" is not.
    const std::string number = base.substr(3);
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

bool IsPlainSegment(const std::string& segment)
{
    // back() needs a segment that is not empty; PathInsideFolder filters empty ones out first.
    return segment.find(':') == std::string::npos && segment.back() != '.' && segment.back() != ' ' &&
           !IsDeviceName(segment);
}
#else
bool IsPlainSegment(const std::string&)
{
    return true;
}
#endif

} // namespace

std::string ExtractFilePath(const std::string& path)
{
#ifdef _WIN32
    const auto end = path.find_last_of("\\:");
#else
    const auto end = path.find_last_of(os::PathDelim);
#endif
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

std::string StringReplace(const std::string& text, const std::string& oldPattern,
                          const std::string& newPattern, TReplaceFlags flags)
{
    // An empty pattern would match without moving i forward, and the loop would not end.
    if (oldPattern.empty())
        return text;
    std::string result;
    std::size_t i = 0;
    bool replaced = false;
    while (i < text.size()) {
        const bool may = !replaced || (flags & rfReplaceAll) != 0;
        // The length test comes first because it keeps SameAt within text.
        if (may && text.size() - i >= oldPattern.size() &&
            SameAt(text, i, oldPattern, (flags & rfIgnoreCase) != 0)) {
            result += newPattern;
            // Steps over the match in the source, so inserted text is not searched again: "aaa"
            // with "aa" replaced by "a" gives "aa".
            i += oldPattern.size();
            replaced = true;
        } else {
            result += text[i++];
        }
    }
    return result;
}

bool StartsText(const std::string& sub, const std::string& text)
{
    return text.size() >= sub.size() && SameAt(text, 0, sub, true);
}

std::string PathInsideFolder(const std::string& path, const std::string& inFolder)
{
#ifdef _WIN32
    const std::string folder = StringReplace(inFolder, "/", "\\", rfReplaceAll);
    const std::string text = StringReplace(path, "/", "\\", rfReplaceAll);
    if (folder.empty() || folder.back() != os::PathDelim || !StartsText(folder, text))
        return {};
#else
    const std::string& folder = inFolder;
    if (folder.empty() || folder.back() != os::PathDelim)
        return {};
    const std::string& text = path;
    if (text.compare(0, folder.size(), folder) != 0)
        return {};
#endif
    std::vector<std::string> segments;
    bool names_folder = true;
    // The <= lets a closing delimiter yield one last empty segment. With folder "/a/" and path
    // "/a/b/", the segments are "b" and "", so names_folder ends up true.
    for (std::size_t at = folder.size(); at <= text.size();) {
        const std::size_t end = std::min(text.find(os::PathDelim, at), text.size());
        const std::string segment = text.substr(at, end - at);
        at = end + 1;
        names_folder = segment.empty() || segment == "." || segment == "..";
        if (segment == "..") {
            // Climbing above the folder is refused at once, even when later segments would lead
            // back: "/a/../a/x" is not inside "/a/".
            if (segments.empty())
                return {};
            segments.pop_back();
        } else if (!names_folder) {
            if (!IsPlainSegment(segment))
                return {};
            segments.push_back(segment);
        }
    }
    // Takes the prefix from the path, so on Windows its letter case is the path's and not the
    // folder's.
    std::string resolved = text.substr(0, folder.size());
    for (std::size_t i = 0; i < segments.size(); ++i)
        resolved += (i == 0 ? "" : std::string(1, os::PathDelim)) + segments[i];
    // With no segments left, resolved is the folder itself and already ends in the delimiter.
    if (names_folder && !segments.empty())
        resolved += os::PathDelim;
    return resolved;
}

} // namespace vcl
