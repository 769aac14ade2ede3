// A temporary folder for tests that need real files, removed with all it holds.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_tree {

// Removes by descriptor, so that trees deeper than the path limit go too.
inline void RemoveBelow(int parentFd, const char* name)
{
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        fchmod(fd, 0700);
        if (DIR* dir = fdopendir(fd)) {
            std::vector<std::string> names;
            while (const dirent* d = readdir(dir)) {
                if (std::string(d->d_name) != "." && std::string(d->d_name) != "..")
                    names.emplace_back(d->d_name);
            }
            for (const std::string& n : names)
                RemoveBelow(dirfd(dir), n.c_str());
            closedir(dir);
        } else {
            close(fd);
        }
        unlinkat(parentFd, name, AT_REMOVEDIR);
    } else {
        unlinkat(parentFd, name, 0);
    }
}

class TempTree {
public:
    TempTree()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "anais-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        chmod(pattern.c_str(), 0755);
        // Real, so that it equals what the current directory reads as after a change to it.
        FRoot = std::filesystem::canonical(pattern).string() + "/";
    }
    ~TempTree() { RemoveBelow(AT_FDCWD, FRoot.substr(0, FRoot.size() - 1).c_str()); }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The folder's path with a trailing slash.
    const std::string& Root() const { return FRoot; }
    std::string operator/(const std::string& relative) const { return FRoot + relative; }

    // Creates the folders on the way too.
    std::string Folder(const std::string& relative) const
    {
        std::filesystem::create_directories(FRoot + relative);
        return FRoot + relative + "/";
    }
    std::string File(const std::string& relative, const std::string& content = {}) const
    {
        const std::filesystem::path path = FRoot + relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

private:
    std::string FRoot;
};

// The names of a folder in the order the file system gives them.
inline std::vector<std::string> ReaddirOrder(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* d = readdir(dir))
            names.emplace_back(d->d_name);
        closedir(dir);
    }
    return names;
}

// Sets the current directory for the lifetime of the object.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::string& folder) : FSaved(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CurrentDirectory() { std::filesystem::current_path(FSaved); }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::filesystem::path FSaved;
};

} // namespace testing_tree
