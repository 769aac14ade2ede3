/*
 * Turns a file URL naming a drive path into a Windows path in UTF-8, and gives an empty string for
 * what it refuses. Escaped bytes are gathered into a run and decoded together, because one
 * character may span several escapes. Each plain character, and the end of the URL, flushes the
 * run through RunText.
 */
#include "platform/os/FileUrl.h"
#include "platform/os/win32/Utf16.h"

#include <windows.h>

namespace os {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Escaped bytes as text: UTF-8 where the whole run forms it, else code page 1252.
std::string RunText(const std::string& bytes)
{
    const int size = static_cast<int>(bytes.size());
    if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0) > 0)
        return bytes;
    // A lone %E9 is not valid UTF-8 and becomes é through code page 1252, while %C3%A9 already is
    // é and returns above.
    std::wstring wide(static_cast<std::size_t>(::MultiByteToWideChar(1252, 0, bytes.data(), size, nullptr, 0)),
                      L'\0');
    ::MultiByteToWideChar(1252, 0, bytes.data(), size, wide.data(), static_cast<int>(wide.size()));
    return Utf8(wide);
}

} // namespace

std::string PathFromFileUrl(const std::string& url)
{
    const std::string lower = [&] {
        std::string text = url.substr(0, 17);
        for (char& c : text)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        return text;
    }();
    std::size_t at = 0;
    if (lower.rfind("file:///", 0) == 0)
        at = 8;
    else if (lower.rfind("file://localhost/", 0) == 0)
        at = 17;
    else
        return {};
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (url.size() < at + 3 || !letter(url[at]) || url[at + 1] != ':' || url[at + 2] != '/')
        return {};
    std::string path;
    std::string escaped;
    for (std::size_t i = at; i < url.size(); ++i) {
        if (url[i] != '%') {
            if (url[i] == '\0')
                return {};
            path += RunText(escaped);
            escaped.clear();
            path += url[i] == '/' ? '\\' : url[i];
            continue;
        }
        // An escape cut short by the end of the URL gives -1, which refuses the whole URL.
        const int high = i + 2 < url.size() ? HexDigit(url[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(url[i + 2]) : -1;
        const char byte = static_cast<char>(high * 16 + low);
        // An escaped separator or null would change where the path divides or ends.
        if (low < 0 || byte == '\0' || byte == '/' || byte == '\\')
            return {};
        escaped += byte;
        i += 2;
    }
    path += RunText(escaped);
    return path;
}
} // namespace os
