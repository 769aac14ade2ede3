// The file finder and FindProgram over real folders on drive C:, with the attributes
// and the enumeration order that Windows reports, and names in letters of no single
// ANSI code page.
#include "support/FindFile.h"
#include "support/funcoes.h"

#include "DriveCTree.h"
#include "FinderCases.h"
#include "platform/os/win32/Utf16.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace finder_cases {

// Hidden and system are attributes; "." and ".." are plain folders.
struct Win32Enumeration {
    using Tree = testing_tree::DriveCTree;
    using CurrentDirectory = testing_tree::CurrentDirectory;
    static constexpr const char* Delimiter = "\\";
    static constexpr const char* FileSystemRoot = "C:\\";

    static std::vector<std::string> Order(const std::string& folder) { return testing_tree::EnumerationOrder(folder); }
    static void Hide(const Tree& tree, const std::string& relative) { tree.Mark(relative, FILE_ATTRIBUTE_HIDDEN); }
    // The file and folder names don't overlap, so a search result can be traced back to one kind.
    // "." and ".." count as Folder because the enumeration returns them with only the directory
    // attribute that matters here.
    static KindNames OneOfEachKind(const Tree& tree)
    {
        tree.File("plain");
        tree.File("hfile", FILE_ATTRIBUTE_HIDDEN);
        tree.File("sfile", FILE_ATTRIBUTE_SYSTEM);
        tree.Folder("dir");
        tree.Folder("hdir", FILE_ATTRIBUTE_HIDDEN);
        return {{Kind::File, {"plain"}},
                {Kind::HiddenFile, {"hfile"}},
                {Kind::SystemFile, {"sfile"}},
                {Kind::Folder, {"dir", ".", ".."}},
                {Kind::HiddenFolder, {"hdir"}}};
    }
};

// GoogleTest puts these cases under Win32FindFile/FinderCases/0, so a filter of Win32FindFile.*
// runs only the plain tests below and leaves them out.
INSTANTIATE_TYPED_TEST_SUITE_P(Win32FindFile, FinderCases, Win32Enumeration);

} // namespace finder_cases

namespace {

using finder_cases::Find;
using testing_tree::CurrentDirectory;
using testing_tree::DriveCTree;
using testing_tree::EnumerationOrder;

constexpr DWORD Hidden = FILE_ATTRIBUTE_HIDDEN;
constexpr DWORD System = FILE_ATTRIBUTE_SYSTEM;

// The search as the directory enumeration itself does it: the file system matches the
// mask, the entries whose attributes are not admitted are passed over, and folders are
// enumerated a second time for their subfolders.
void EnumerationSearch(const std::string& folder, const std::string& mask, DWORD attr, bool findAll,
                       std::vector<std::string>& found)
{
    WIN32_FIND_DATAW data{};
    // Turns the admitted attributes into the ones that disqualify an entry. With attr 63 nothing
    // is left, so hidden, system and folder entries all pass; with attr 0 each of them is passed
    // over.
    const DWORD skipped = ~attr & 0x1E;
    // The mask is appended directly, so folder must end in a backslash. An invalid handle means
    // nothing matched here, and the subfolders are still searched.
    HANDLE find = ::FindFirstFileW(os::Utf16(folder + mask).c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // In a do-while, continue jumps to the condition, so FindNextFileW still advances to
            // the next entry.
            if ((data.dwFileAttributes & skipped) != 0)
                continue;
            found.push_back(folder + os::Utf8(data.cFileName));
            // Ends only this folder's call, before its subfolders are read. A caller looping over
            // sibling subfolders goes on, so without findAll separate branches can each add one
            // entry.
            if (!findAll) {
                ::FindClose(find);
                return;
            }
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    // Subfolders need not match the mask, so they take a second enumeration over every name; "*.*"
    // also matches names without a dot.
    find = ::FindFirstFileW(os::Utf16(folder + "*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    // Names are collected first and the handle closed before descending, so no enumeration stays
    // open during the recursion.
    std::vector<std::string> subfolders;
    do {
        const std::string name = os::Utf8(data.cFileName);
        // The directory bit is taken out before the test, so any remaining bit rules the folder
        // out: a hidden folder, 0x12, leaves 0x02 and is not entered. Without the name checks "."
        // would recurse endlessly.
        if ((data.dwFileAttributes & ~DWORD(FILE_ATTRIBUTE_DIRECTORY) & 0x1E) == 0 &&
            (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && name != "." && name != "..")
            subfolders.push_back(name);
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
    for (const std::string& name : subfolders)
        EnumerationSearch(folder + name + "\\", mask, attr, findAll, found);
}

TEST(Win32FindFile, PathSetterStoresHiddenAndSystemFolders)
{
    DriveCTree tree;
    const std::string hidden = tree.Folder("hidden", Hidden | System);
    TFindFile finder(nullptr);
    // Folder returns the path with a trailing backslash; it is cut off here, and Path must give it
    // back.
    finder.SetPath(hidden.substr(0, hidden.size() - 1));
    EXPECT_EQ(finder.Path(), hidden);
}

TEST(Win32FindFile, FindAllListsSystemFilesButNothingInsideHiddenAndSystemFolders)
{
    DriveCTree tree;
    tree.File("system.txt", System);
    tree.File("sub\\B.TXT");
    // The file comes first and brings its folder into being; the Folder call after it then sets
    // the attribute.
    tree.File("sys\\e.txt");
    tree.Folder("sys", System);
    tree.File("sub\\both\\f.txt");
    tree.Folder("sub\\both", Hidden | System);
    // A folder's own matches precede those of its subfolders, so system.txt comes before B.TXT.
    const std::vector<std::string> expected = {tree / "system.txt", tree / "sub\\B.TXT"};
    EXPECT_EQ(Find(tree.Root(), "*.txt", true, 1), expected);
}

// One reading of each folder, matched by the shell's rules, gives what the file
// system's own matching gives for the masks the program uses.
TEST(Win32FindFile, ResultsEqualTheDirectoryEnumerationsOwnMatching)
{
    DriveCTree tree;
    tree.File("readme.txt");
    tree.File("Office\\WINWORD.EXE");
    // A near miss, like xwinword.exe below: "*.*" lists it, but the mask winword.exe must match
    // the whole name.
    tree.File("Office\\winword.exe.bak");
    tree.File("Office\\Office10\\WinWord.Exe");
    tree.File("Office\\Office10\\Sub\\winword.exe");
    tree.File("Hidden\\WINWORD.EXE");
    tree.Folder("Hidden", Hidden);
    tree.File("Plain\\Deep\\WINWORD.EXE", Hidden | System);
    tree.File("Plain\\xwinword.exe");
    // A folder bearing the program's name. Attr 63 admits folders, so without findAll the search
    // for winword.exe ends here, in the root.
    tree.Folder("winword.exe");
    // Differs in case from the file in the subfolder and from the mask, so Cyrillic and accented
    // letters must be matched without regard to case.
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
    // The file's own attributes don't hide it, but those of a folder above it do, even when the
    // folder directly holding it, such as Deep, is plain.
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
        // The file is created before the attributes are put on its folder.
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
    // The order is the file system's, so the expected path is worked out at run time. Each Office
    // folder holds one file, taken as the last entry listed, which keeps its spelling: Office12
    // would give winword.exe in lower case.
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
    // Declared after the tree and so destroyed before it; Windows does not remove a folder that is
    // a process's current directory.
    CurrentDirectory cd(current);
    // A folder that doesn't exist and an empty one both fall back to the current directory, and
    // the result is still a full path.
    EXPECT_EQ(FindProgram(tree / "missing\\", "winword.exe"), current + "Word\\WINWORD.EXE");
    EXPECT_EQ(FindProgram("", "winword.exe"), current + "Word\\WINWORD.EXE");
}

} // namespace
