// The file finder and FindProgram over real folders on drive C:, with the attributes
// and the enumeration order that Windows reports, and names in letters of no single
// ANSI code page.
#include "support/FindFile.h"
#include "support/funcoes.h"

#include "DriveCTree.h"
#include "platform/os/win32/Utf16.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using testing_tree::CurrentDirectory;
using testing_tree::DriveCTree;
using testing_tree::EnumerationOrder;

std::vector<std::string> Entries(const vcl::TStringList& list)
{
    std::vector<std::string> entries;
    for (int i = 0; i < list.Count(); ++i)
        entries.push_back(list[i]);
    return entries;
}

std::vector<std::string> Find(const std::string& path, const std::string& mask, bool subFolders,
                              std::int32_t findAll, TFileAttr attr = {ffaAnyFile})
{
    TFindFile finder(nullptr);
    finder.SetPath(path);
    finder.SetFileMask(mask);
    finder.SetInSubFolders(subFolders);
    finder.SetFileAttr(attr);
    return Entries(finder.Search(findAll));
}

std::set<std::string> NamesBelow(const std::string& root, const std::vector<std::string>& paths)
{
    std::set<std::string> names;
    for (const std::string& p : paths)
        names.insert(p.substr(root.size()));
    return names;
}

// The search as the directory enumeration itself does it: the file system matches the
// mask, the entries whose attributes are not admitted are passed over, and folders are
// enumerated a second time for their subfolders.
void EnumerationSearch(const std::string& folder, const std::string& mask, DWORD attr, bool findAll,
                       std::vector<std::string>& found)
{
    WIN32_FIND_DATAW data{};
    const DWORD skipped = ~attr & 0x1E;
    HANDLE find = ::FindFirstFileW(os::Utf16(folder + mask).c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if ((data.dwFileAttributes & skipped) != 0)
                continue;
            found.push_back(folder + os::Utf8(data.cFileName));
            if (!findAll) {
                ::FindClose(find);
                return;
            }
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    find = ::FindFirstFileW(os::Utf16(folder + "*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::string> subfolders;
    do {
        const std::string name = os::Utf8(data.cFileName);
        if ((data.dwFileAttributes & ~DWORD(FILE_ATTRIBUTE_DIRECTORY) & 0x1E) == 0 &&
            (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && name != "." && name != "..")
            subfolders.push_back(name);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    for (const std::string& name : subfolders)
        EnumerationSearch(folder + name + "\\", mask, attr, findAll, found);
}

constexpr DWORD Hidden = FILE_ATTRIBUTE_HIDDEN;
constexpr DWORD System = FILE_ATTRIBUTE_SYSTEM;

TEST(Win32FindFile, NewFinderTakesTheCurrentDirectoryWithOneBackslash)
{
    DriveCTree tree;
    const std::string folder = tree.Folder("start");
    const std::string accented = tree.Folder("Início Дубна");
    const struct {
        std::string current;
        std::string path;
    } cases[] = {
        {folder.substr(0, folder.size() - 1), folder},
        {accented.substr(0, accented.size() - 1), accented},
        {"C:\\", "C:\\"},
    };
    for (const auto& c : cases) {
        CurrentDirectory cd(c.current);
        TFindFile finder(nullptr);
        EXPECT_EQ(finder.Path(), c.path) << c.current;
        EXPECT_EQ(finder.FileMask(), "*.*");
        EXPECT_EQ(finder.FileAttr(), TFileAttr({ffaAnyFile}));
        EXPECT_FALSE(finder.InSubFolders());
    }
}

TEST(Win32FindFile, PathSetterStoresOnlyExistingFoldersWithOneTrailingBackslash)
{
    DriveCTree tree;
    const std::string folder = tree.Folder("Educação — Дубна");
    const std::string hidden = tree.Folder("hidden", Hidden | System);
    const std::string file = tree.File("a.txt");
    const std::string initial = tree.Folder("start");
    const struct {
        std::string value;
        std::string expected;
    } cases[] = {
        {folder.substr(0, folder.size() - 1), folder},
        {folder, folder},
        {hidden.substr(0, hidden.size() - 1), hidden},
        {"C:\\", "C:\\"},
        {"", initial},
        {file, initial},
        {file + "\\", initial},
        {tree / "missing", initial},
        {initial, initial},
    };
    for (const auto& c : cases) {
        TFindFile finder(nullptr);
        finder.SetPath(initial);
        finder.SetPath(c.value);
        EXPECT_EQ(finder.Path(), c.expected) << "assigned " << c.value;
    }
}

TEST(Win32FindFile, FindAllListsHiddenAndSystemFilesButNothingInsideHiddenOrSystemFolders)
{
    DriveCTree tree;
    tree.File("a.txt");
    tree.File("hidden.txt", Hidden);
    tree.File("system.txt", System);
    tree.File("sub\\B.TXT");
    tree.File("sub\\deep\\c.Txt");
    tree.File("hid\\d.txt");
    tree.Folder("hid", Hidden);
    tree.File("sys\\e.txt");
    tree.Folder("sys", System);
    tree.File("sub\\both\\f.txt");
    tree.Folder("sub\\both", Hidden | System);
    const std::vector<std::string> found = Find(tree.Root(), "*.txt", true, 1);
    EXPECT_EQ(NamesBelow(tree.Root(), found),
              (std::set<std::string>{"a.txt", "hidden.txt", "system.txt", "sub\\B.TXT", "sub\\deep\\c.Txt"}));
    const auto at = [&](const std::string& p) { return std::find(found.begin(), found.end(), tree / p) - found.begin(); };
    EXPECT_LT(at("system.txt"), at("sub\\B.TXT"));
    EXPECT_LT(at("sub\\B.TXT"), at("sub\\deep\\c.Txt"));
}

TEST(Win32FindFile, AttributeFilterPassesOverWhatItsBitsDoNotAdmit)
{
    DriveCTree tree;
    tree.File("plain");
    tree.File("hfile", Hidden);
    tree.File("sfile", System);
    tree.Folder("dir");
    tree.Folder("hdir", Hidden);
    const std::set<std::string> everything = {".", "..", "plain", "hfile", "sfile", "dir", "hdir"};
    const struct {
        TFileAttr attr;
        std::set<std::string> names;
    } cases[] = {
        {{}, {"plain"}},
        {{ffaReadOnly, ffaArchive, ffaVolumeID}, {"plain"}},
        {{ffaHidden}, {"plain", "hfile"}},
        {{ffaSysFile}, {"plain", "sfile"}},
        {{ffaDirectory}, {".", "..", "plain", "dir"}},
        {{ffaHidden, ffaDirectory}, {".", "..", "plain", "hfile", "dir", "hdir"}},
        {{ffaAnyFile}, everything},
        {{ffaReadOnly, ffaAnyFile}, everything},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NamesBelow(tree.Root(), Find(tree.Root(), "*", false, 1, c.attr)), c.names)
            << "attribute set " << int(c.attr.Bits());
}

// A (two matches and a subfolder B with one) and C (one match), below a folder
// without a match: A's first match and C's, in the enumeration's order.
TEST(Win32FindFile, FirstMatchModeStopsEachFolderAtItsFirstMatch)
{
    DriveCTree tree;
    tree.File("A\\one.txt");
    tree.File("A\\two.txt");
    tree.File("A\\B\\three.txt");
    tree.File("C\\four.txt");
    const auto firstMatch = [&](const std::string& folder) {
        for (const std::string& name : EnumerationOrder(tree / (folder + "\\")))
            if (name.ends_with(".txt"))
                return tree / (folder + "\\" + name);
        return std::string();
    };
    std::vector<std::string> expected;
    for (const std::string& name : EnumerationOrder(tree.Root()))
        if (name == "A" || name == "C")
            expected.push_back(firstMatch(name));
    EXPECT_EQ(Find(tree.Root(), "*.txt", true, 0), expected);

    tree.File("top.txt");
    EXPECT_EQ(Find(tree.Root(), "*.txt", true, 0), std::vector<std::string>{tree / "top.txt"});
}

// One reading of each folder, matched by the shell's rules, gives what the file
// system's own matching gives for the masks the program uses.
TEST(Win32FindFile, ResultsEqualTheDirectoryEnumerationsOwnMatching)
{
    DriveCTree tree;
    tree.File("readme.txt");
    tree.File("Office\\WINWORD.EXE");
    tree.File("Office\\winword.exe.bak");
    tree.File("Office\\Office10\\WinWord.Exe");
    tree.File("Office\\Office10\\Sub\\winword.exe");
    tree.File("Hidden\\WINWORD.EXE");
    tree.Folder("Hidden", Hidden);
    tree.File("Plain\\Deep\\WINWORD.EXE", Hidden | System);
    tree.File("Plain\\xwinword.exe");
    tree.Folder("winword.exe");
    tree.File("Anais Educação\\ДОКЛАД Ação.DOC");
    tree.File("Anais Educação\\Доклад\\доклад ação.doc");
    for (const std::string mask : {"winword.exe", "WINWORD.EXE", "*.*", "доклад ação.doc", "*.doc"}) {
        for (const std::int32_t findAll : {0, 1}) {
            std::vector<std::string> expected;
            EnumerationSearch(tree.Root(), mask, 63, findAll != 0, expected);
            EXPECT_EQ(Find(tree.Root(), mask, true, findAll), expected) << mask << " FindAll " << findAll;
        }
    }
}

TEST(Win32FindProgram, GivesTheFirstProgramFileFoundOutsideHiddenAndSystemFolders)
{
    const struct {
        std::vector<std::pair<std::string, DWORD>> folders; // made before the file
        std::string file;
        DWORD fileAttributes;
        bool found;
    } cases[] = {
        {{}, "Office10\\WINWORD.EXE", 0, true},
        {{}, "Office10\\winword.exe", 0, true},
        {{}, "WINWORD.EXE", Hidden | System, true},
        {{{"Office10", Hidden}}, "Office10\\WINWORD.EXE", 0, false},
        {{{"Office10", System}}, "Office10\\WINWORD.EXE", 0, false},
        {{{"Office10", Hidden | System}}, "Office10\\Deep\\WINWORD.EXE", 0, false},
    };
    for (const auto& c : cases) {
        DriveCTree tree;
        tree.File(c.file, c.fileAttributes);
        for (const auto& [folder, attributes] : c.folders)
            tree.Folder(folder, attributes);
        EXPECT_EQ(FindProgram(tree.Root(), "winword.exe"), c.found ? tree / c.file : std::string()) << c.file;
    }
}

TEST(Win32FindProgram, TheFirstOfSeveralIsTheOneInTheEnumerationsFirstFolder)
{
    DriveCTree tree;
    tree.File("Office10\\WINWORD.EXE");
    tree.File("Office11\\WINWORD.EXE");
    tree.File("Office12\\winword.exe");
    std::string first;
    for (const std::string& name : EnumerationOrder(tree.Root()))
        if (first.empty() && name.starts_with("Office"))
            first = tree / (name + "\\" + EnumerationOrder(tree / (name + "\\")).back());
    EXPECT_EQ(FindProgram(tree.Root(), "winword.exe"), first);
}

TEST(Win32FindProgram, AMissingFolderSearchesTheCurrentDirectorysTree)
{
    DriveCTree tree;
    const std::string current = tree.Folder("current");
    tree.File("current\\Word\\WINWORD.EXE");
    CurrentDirectory cd(current);
    EXPECT_EQ(FindProgram(tree / "missing\\", "winword.exe"), current + "Word\\WINWORD.EXE");
    EXPECT_EQ(FindProgram("", "winword.exe"), current + "Word\\WINWORD.EXE");
}

} // namespace
