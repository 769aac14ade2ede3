// Microsoft Word: its App Paths registration, then the Portuguese and the English Office
// folders; the whole of drive C: last. Text is UTF-8 here and UTF-16 at the calls.
#include "platform/os/WordProcessor.h"

#include "platform/os/win32/Utf16.h"

#include <windows.h>

#include <array>
#include <utility>

namespace os {

namespace {

// The key's default value, environment variables expanded (RRF_RT_REG_SZ takes an
// expandable string too, expanded); empty when there is none.
std::wstring DefaultValue(HKEY root, const std::wstring& subKey, REGSAM view)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
        return {};
    DWORD bytes = 0;
    std::wstring value;
    if (RegGetValueW(key, nullptr, nullptr, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) ==
            ERROR_SUCCESS &&
        bytes > 0) {
        value.resize(bytes / sizeof(wchar_t));
        if (RegGetValueW(key, nullptr, nullptr, RRF_RT_REG_SZ, nullptr, value.data(),
                         &bytes) == ERROR_SUCCESS)
            value.resize(wcsnlen(value.c_str(), value.size()));
        else
            value.clear();
    }
    RegCloseKey(key);
    return value;
}

bool IsFile(const std::wstring& path)
{
    const DWORD attr = GetFileAttributesW(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace

const char* const WordProcessorFile = "winword.exe";
const char* const WordProcessorNeeded = "WordNeeded";

const std::vector<std::string>& WordProcessorPlaces()
{
    static const std::vector<std::string> places = {
        "C:\\Arquivos de programas\\Microsoft Office\\",
        "C:\\Program Files\\Microsoft Office\\",
    };
    return places;
}

const std::vector<std::string>& LastWordProcessorPlaces()
{
    static const std::vector<std::string> places = {"C:\\"};
    return places;
}

// As Windows looks the name up: the user's registration, then the machine's, whose
// 64-bit view holds a 64-bit Office and whose 32-bit view a 32-bit one.
std::string RegisteredWordProcessor()
{
    const std::wstring subKey =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + Utf16(WordProcessorFile);
    const std::array<std::pair<HKEY, REGSAM>, 3> places = {{
        {HKEY_CURRENT_USER, 0},
        {HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY},
        {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY},
    }};
    for (const auto& [root, view] : places) {
        std::wstring path = DefaultValue(root, subKey, view);
        // Registrations may quote the path.
        if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"')
            path = path.substr(1, path.size() - 2);
        if (!path.empty() && IsFile(path))
            return Utf8(path);
    }
    return {};
}

} // namespace os
