#include "platform/os/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace os {

namespace {

constexpr std::uint32_t FilterBits =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_VOLUME_LABEL | FILE_ATTRIBUTE_DIRECTORY;

// Letter case is ignored for ASCII letters only: names are bytes (UTF-8).
char FoldCase(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// "*" matches any run of characters, "?" any one character. Backtracks only to the
// last "*" seen, so the cost stays bounded by the product of the two lengths.
bool MatchesPattern(std::string_view name, std::string_view pattern)
{
    if (pattern == "*.*")
        return true;
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// The entry type comes with the reading; only a file system that does not give it
// costs a stat, which does not follow a symbolic link.
bool IsDirectoryEntry(int folderFd, const dirent& d)
{
    if (d.d_type != DT_UNKNOWN)
        return d.d_type == DT_DIR;
    struct stat st {};
    return fstatat(folderFd, d.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

std::uint32_t EntryAttributes(int folderFd, const dirent& d)
{
    std::uint32_t attr = 0;
    if (IsDirectoryEntry(folderFd, d))
        attr |= FILE_ATTRIBUTE_DIRECTORY;
    if (d.d_name[0] == '.')
        attr |= FILE_ATTRIBUTE_HIDDEN;
    return attr != 0 ? attr : FILE_ATTRIBUTE_NORMAL;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

} // namespace

std::uint32_t GetFileAttributesA(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return INVALID_FILE_ATTRIBUTES;
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

std::string GetCurrentDirectoryA()
{
    std::vector<char> buffer(256);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

bool FindPasses(const FindEntry& entry, std::string_view pattern, std::uint32_t attr)
{
    return (entry.Attributes & ~attr & FilterBits) == 0 && MatchesPattern(entry.Name, pattern);
}

bool ReadFolder(const std::string& folder, const std::function<bool(const FindEntry&)>& visit)
{
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir)
        return false;
    const int fd = dirfd(dir.get());
    while (const dirent* d = readdir(dir.get())) {
        if (!visit(FindEntry{d->d_name, EntryAttributes(fd, *d)}))
            break;
    }
    return true;
}

bool GetFileSize(const std::string& path, std::uint64_t& size)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

// With the system's calls, not a file stream: the streams would bring the C++ run-time's
// locale machinery into the executable, a third of its code.
bool ReadWholeFile(const std::string& path, std::string& contents)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    std::string data;
    char buffer[65536];
    while (read) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            read = n == 0;
            break;
        }
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (read)
        contents = std::move(data);
    return read;
}

} // namespace os
