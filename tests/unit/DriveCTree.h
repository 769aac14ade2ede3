// A folder of its own on drive C: for Windows tests that need real files with their
// attributes, removed with all it holds. Paths are UTF-8, as in the program.
#pragma once

#include "platform/os/win32/Utf16.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_tree {

inline std::filesystem::path PathOf(const std::string& utf8)
{
    return std::filesystem::path(os::Utf16(utf8));
}

class DriveCTree {
public:
    explicit DriveCTree(const std::string& name = "tree")
        : FRoot("C:\\anais-" + name + "-" + std::to_string(::GetCurrentProcessId()) + "\\")
    {
        std::error_code ignored;
        std::filesystem::remove_all(PathOf(FRoot), ignored);
        if (!::CreateDirectoryW(os::Utf16(FRoot).c_str(), nullptr))
            throw std::runtime_error("cannot create " + FRoot);
    }
    ~DriveCTree()
    {
        std::error_code ignored;
        std::filesystem::remove_all(PathOf(FRoot), ignored);
    }
    DriveCTree(const DriveCTree&) = delete;
    DriveCTree& operator=(const DriveCTree&) = delete;

    // The folder's path with a trailing backslash.
    const std::string& Root() const { return FRoot; }
    std::string operator/(const std::string& relative) const { return FRoot + relative; }

    // Creates the folders on the way too; the attributes go to the last one.
    std::string Folder(const std::string& relative, DWORD attributes = 0) const
    {
        std::filesystem::create_directories(PathOf(FRoot + relative));
        SetAttributes(FRoot + relative, attributes);
        return FRoot + relative + "\\";
    }
    std::string File(const std::string& relative, DWORD attributes = 0, const std::string& content = {}) const
    {
        const std::string path = FRoot + relative;
        std::filesystem::create_directories(PathOf(path).parent_path());
        std::ofstream(PathOf(path), std::ios::binary) << content;
        SetAttributes(path, attributes);
        return path;
    }

    // Gives an entry already made these attributes.
    void Mark(const std::string& relative, DWORD attributes) const { SetAttributes(FRoot + relative, attributes); }

private:
    static void SetAttributes(const std::string& path, DWORD attributes)
    {
        if (attributes != 0 && !::SetFileAttributesW(os::Utf16(path).c_str(), attributes))
            throw std::runtime_error("cannot set the attributes of " + path);
    }

    std::string FRoot;
};

// The names of a folder in the order the directory enumeration gives them.
inline std::vector<std::string> EnumerationOrder(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW data{};
    const HANDLE find = ::FindFirstFileW(os::Utf16(folder + "*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(os::Utf8(data.cFileName));
    while (::FindNextFileW(find, &data));
    ::FindClose(find);
    return names;
}

// Sets the current directory for the lifetime of the object.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::string& folder) : FSaved(std::filesystem::current_path())
    {
        if (!::SetCurrentDirectoryW(os::Utf16(folder).c_str()))
            throw std::runtime_error("cannot change to " + folder);
    }
    ~CurrentDirectory() { std::filesystem::current_path(FSaved); }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::filesystem::path FSaved;
};

// What win32_record_command_line, started by the program under test, writes: its
// command line. The program writes it by itself, some time after it was started.
class CommandLineRecord {
public:
    explicit CommandLineRecord(std::string path) : FPath(std::move(path))
    {
        ::SetEnvironmentVariableW(L"ANAIS_RECORD_FILE", os::Utf16(FPath).c_str());
    }
    bool Exists() const { return std::filesystem::exists(PathOf(FPath)); }
    // Waits for it, a minute at most.
    std::string Read() const
    {
        for (int i = 0; i < 600 && !Exists(); ++i)
            ::Sleep(100);
        std::ifstream in(PathOf(FPath), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

} // namespace testing_tree
