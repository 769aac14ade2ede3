// Directory calls: the attribute test of a path, the current directory, the
// enumeration of a folder's entries with their attributes, and reading a whole file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace os {

constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
constexpr std::uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr std::uint32_t FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr std::uint32_t FILE_ATTRIBUTE_VOLUME_LABEL = 0x08;
constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr std::uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr std::uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// The attributes of an existing file or folder (a trailing delimiter is accepted),
// or INVALID_FILE_ATTRIBUTES.
std::uint32_t GetFileAttributesA(const std::string& path);

// Whether the path names an existing folder (a trailing delimiter is accepted).
inline bool DirectoryExists(const std::string& path)
{
    const std::uint32_t attr = GetFileAttributesA(path);
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The current directory without a trailing delimiter (except at the root), or empty
// text when it cannot be had.
std::string GetCurrentDirectoryA();

// One entry of a folder: its name as stored, without folder, and its attribute bits.
// On Linux a folder is an entry whose type is a directory (a symbolic link never is),
// and a name that begins with "." is hidden.
struct FindEntry {
    std::string_view Name;
    std::uint32_t Attributes = 0;
};

// Whether the enumeration opened with this file name pattern and attribute value
// reports the entry: the name matches the pattern ("*" and "?", letter case ignored,
// "*.*" matching every name), and the entry carries none of the attributes hidden,
// system, volume label and directory whose bit is clear in attr.
bool FindPasses(const FindEntry& entry, std::string_view pattern, std::uint32_t attr);

// Reads the folder's entries once, in the order the file system gives them ("." and
// ".." where it reports them), handing each to visit until visit returns false.
// False when the folder cannot be read. The entry's name is valid during the call only.
bool ReadFolder(const std::string& folder, const std::function<bool(const FindEntry&)>& visit);

// The size of a regular file; false when path names none.
bool GetFileSize(const std::string& path, std::uint64_t& size);

// The whole contents of a regular file into contents; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& contents);

} // namespace os
