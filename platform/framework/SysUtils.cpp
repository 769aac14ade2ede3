/*
 * Path and text helpers that work byte by byte on std::string. Replacement and prefix tests share
 * one comparison, which checks no bounds, so both compare lengths before they call it.
 */
#include "platform/framework/SysUtils.h"

#include "platform/os/Os.h"

namespace vcl {

namespace {

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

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
    // An empty pattern would match at every position without moving i, so with rfReplaceAll the
    // loop would not end.
    if (oldPattern.empty())
        return text;
    std::string result;
    std::size_t i = 0;
    bool replaced = false;
    // The scan moves only over text, so inserted replacements are not searched again. With
    // rfReplaceAll, "aaa" with "aa" to "b" gives "ba": one character is left at i = 2, too few to
    // match.
    while (i < text.size()) {
        const bool may = !replaced || (flags & rfReplaceAll) != 0;
        if (may && text.size() - i >= oldPattern.size() &&
            SameAt(text, i, oldPattern, (flags & rfIgnoreCase) != 0)) {
            result += newPattern;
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

} // namespace vcl
