// A folder of its own on drive C: for Windows tests that need real files with their
// attributes, removed with all it holds.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_tree {

class DriveCTree {
public:
    explicit DriveCTree(const std::string& name = "tree")
        : FRoot("C:\\anais-" + name + "-" + std::to_string(::GetCurrentProcessId()) + "\\")
    {
        std::error_code ignored;
        std::filesystem::remove_all(FRoot, ignored);
        if (!::CreateDirectoryA(FRoot.c_str(), nullptr))
            throw std::runtime_error("cannot create " + FRoot);
    }
    ~DriveCTree()
    {
        std::error_code ignored;
        std::filesystem::remove_all(FRoot, ignored);
    }
    DriveCTree(const DriveCTree&) = delete;
    DriveCTree& operator=(const DriveCTree&) = delete;

    // The folder's path with a trailing backslash.
    const std::string& Root() const { return FRoot; }
    std::string operator/(const std::string& relative) const { return FRoot + relative; }

    // Creates the folders on the way too; the attributes go to the last one.
    std::string Folder(const std::string& relative, DWORD attributes = 0) const
    {
        std::filesystem::create_directories(FRoot + relative);
        SetAttributes(FRoot + relative, attributes);
        return FRoot + relative + "\\";
    }
    std::string File(const std::string& relative, DWORD attributes = 0, const std::string& content = {}) const
    {
        const std::string path = FRoot + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
        SetAttributes(path, attributes);
        return path;
    }

    // Gives an entry already made these attributes.
    void Mark(const std::string& relative, DWORD attributes) const { SetAttributes(FRoot + relative, attributes); }

private:
    static void SetAttributes(const std::string& path, DWORD attributes)
    {
        if (attributes != 0 && !::SetFileAttributesA(path.c_str(), attributes))
            throw std::runtime_error("cannot set the attributes of " + path);
    }

    std::string FRoot;
};

// The names of a folder in the order the directory enumeration gives them.
inline std::vector<std::string> EnumerationOrder(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data{};
    const HANDLE find = ::FindFirstFileA((folder + "*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        names.emplace_back(data.cFileName);
    while (::FindNextFileA(find, &data));
    ::FindClose(find);
    return names;
}

// Sets the current directory for the lifetime of the object.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::string& folder) : FSaved(std::filesystem::current_path())
    {
        if (!::SetCurrentDirectoryA(folder.c_str()))
            throw std::runtime_error("cannot change to " + folder);
    }
    ~CurrentDirectory() { std::filesystem::current_path(FSaved); }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::filesystem::path FSaved;
};

} // namespace testing_tree
