#include "platform/os/Files.h"

#include "platform/os/win32/Utf16.h"

#include <windows.h>
#include <shlwapi.h>

#include <memory>

namespace os {

namespace {

constexpr std::uint32_t FilterBits =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_VOLUME_LABEL | FILE_ATTRIBUTE_DIRECTORY;

struct FindCloser {
    void operator()(HANDLE find) const { ::FindClose(find); }
};

} // namespace

std::uint32_t GetFileAttributesA(const std::string& path)
{
    return ::GetFileAttributesW(Utf16(path).c_str());
}

std::string GetCurrentDirectoryA()
{
    // This size counts the terminating null, whereas the length from a successful second call does
    // not, so success is always below size.
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0)
        return {};
    std::wstring folder(size, L'\0');
    const DWORD length = ::GetCurrentDirectoryW(size, folder.data());
    // 0 or more than the buffer: failed, or changed by another thread in between.
    if (length == 0 || length >= size)
        return {};
    folder.resize(length);
    return Utf8(folder);
}

// The shell's own matching: "*" and "?", letter case ignored as Windows folds it,
// "*.*" matching every name.
bool FindPasses(const FindEntry& entry, std::string_view pattern, std::uint32_t attr)
{
    // A filtered bit on the entry must also be in attr: a hidden directory (0x12) asked for with
    // 0x10 leaves 0x02 and is refused.
    return (entry.Attributes & ~attr & FilterBits) == 0 &&
           ::PathMatchSpecW(Utf16(entry.Name).c_str(), Utf16(pattern).c_str()) != FALSE;
}

bool ReadFolder(const std::string& folder, const std::function<bool(const FindEntry&)>& visit)
{
    // After a bare "C:" no backslash is added, since that would turn the drive's current folder
    // into its root.
    const bool delimited = !folder.empty() && (folder.back() == '\\' || folder.back() == '/' || folder.back() == ':');
    const std::string pattern = (delimited ? folder : folder + '\\') + "*.*";
    WIN32_FIND_DATAW data{};
    const HANDLE first = ::FindFirstFileW(Utf16(pattern).c_str(), &data);
    if (first == INVALID_HANDLE_VALUE)
        // A drive's root has no "." and "..": when it is empty, nothing matches.
        return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    // Owned only after the check above, so FindClose never gets INVALID_HANDLE_VALUE; it also
    // closes the search when the visitor stops early.
    const std::unique_ptr<void, FindCloser> find(first);
    do {
        const std::string name = Utf8(data.cFileName);
        if (!visit(FindEntry{name, data.dwFileAttributes}))
            break;
    } while (::FindNextFileW(first, &data));
    return true;
}

bool GetFileSize(const std::string& path, std::uint64_t& size)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(Utf16(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& contents)
{
    HANDLE opened = ::CreateFileW(Utf16(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return false;
    std::unique_ptr<void, decltype(&::CloseHandle)> file(opened, &::CloseHandle);
    LARGE_INTEGER size{};
    // The limit keeps the size within the DWORD that ReadFile takes.
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart > 0x7FFFFFFF)
        return false;
    std::string read(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    // An empty file skips the read and succeeds; fewer bytes than the measured size count as
    // failure.
    if (!read.empty() && (!::ReadFile(file.get(), read.data(), static_cast<DWORD>(read.size()), &got, nullptr) ||
                          got != read.size()))
        return false;
    contents = std::move(read);
    return true;
}

} // namespace os
