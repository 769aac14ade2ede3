// The file finder's cases that hold on every platform, written once and run by each
// platform's test over its own folders and enumeration: test_findfile.cpp (readdir)
// and test_win32_finder.cpp (FindFirstFile). The including file instantiates
// FinderCases with a platform type that gives:
//   Tree                       a temporary folder (TempTree, DriveCTree): Root(), /, Folder, File
//   CurrentDirectory           sets the current directory for its lifetime
//   Delimiter, FileSystemRoot  "/" and "/", or "\\" and "C:\\"
//   Order(folder)              a folder's names in the order its enumeration gives them
//   Hide(tree, relative)       makes an entry hidden; its name already begins with a dot
//   OneOfEachKind(tree)        makes one entry of each Kind that the platform has, and
//                              names the entries of every Kind in the tree's folder
#pragma once

#include "support/FindFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace finder_cases {

// What an attribute filter passes or passes over.
enum class Kind { File, HiddenFile, SystemFile, Folder, HiddenFolder };
using KindNames = std::map<Kind, std::set<std::string>>;

inline std::vector<std::string> Entries(const vcl::TStringList& list)
{
    std::vector<std::string> entries;
    for (int i = 0; i < list.Count(); ++i)
        entries.push_back(list[i]);
    return entries;
}

// Runs the finder over a tree with the given settings.
inline std::vector<std::string> Find(const std::string& path, const std::string& mask, bool subFolders,
                                     std::int32_t findAll, TFileAttr attr = {ffaAnyFile})
{
    TFindFile finder(nullptr);
    finder.SetPath(path);
    finder.SetFileMask(mask);
    finder.SetInSubFolders(subFolders);
    finder.SetFileAttr(attr);
    return Entries(finder.Search(findAll));
}

inline std::set<std::string> NamesBelow(const std::string& root, const std::vector<std::string>& paths)
{
    std::set<std::string> names;
    for (const std::string& p : paths)
        names.insert(p.substr(root.size()));
    return names;
}

template <class Platform>
std::string Native(const std::string& relative)
{
    std::string path = relative;
    std::replace(path.begin(), path.end(), '/', Platform::Delimiter[0]);
    return path;
}

template <class Platform>
class FinderCases : public testing::Test {
protected:
    std::string Path(const std::string& relative) const { return tree / Native<Platform>(relative); }
    std::string File(const std::string& relative) const { return tree.File(Native<Platform>(relative)); }

    typename Platform::Tree tree;
};

TYPED_TEST_SUITE_P(FinderCases);

TYPED_TEST_P(FinderCases, NewFinderSearchesTheCurrentDirectoryForEverything)
{
    const std::string folder = this->tree.Root();
    const std::string accented = this->tree.Folder("Início Дубна");
    const struct {
        std::string current;
        std::string path;
    } cases[] = {
        {folder.substr(0, folder.size() - 1), folder},
        {accented.substr(0, accented.size() - 1), accented},
        {TypeParam::FileSystemRoot, TypeParam::FileSystemRoot},
    };
    for (const auto& c : cases) {
        typename TypeParam::CurrentDirectory cd(c.current);
        TFindFile finder(nullptr);
        EXPECT_EQ(finder.Path(), c.path) << c.current;
        EXPECT_EQ(finder.FileMask(), "*.*");
        EXPECT_EQ(finder.FileAttr(), TFileAttr({ffaAnyFile}));
        EXPECT_EQ(finder.FileAttr().Bits(), 64);
        EXPECT_FALSE(finder.InSubFolders());
    }
}

TYPED_TEST_P(FinderCases, PathSetterStoresOnlyExistingFoldersWithOneTrailingDelimiter)
{
    const std::string folder = this->tree.Folder("Educação — Дубна");
    const std::string file = this->File("a.txt");
    const std::string initial = this->tree.Folder("start");
    const struct {
        std::string value;
        std::string expected;
    } cases[] = {
        {folder.substr(0, folder.size() - 1), folder},
        {folder, folder},
        {TypeParam::FileSystemRoot, TypeParam::FileSystemRoot},
        {"", initial},
        {file, initial},
        {file + TypeParam::Delimiter, initial},
        {this->Path("missing"), initial},
        {initial, initial},
    };
    for (const auto& c : cases) {
        TFindFile finder(nullptr);
        finder.SetPath(initial);
        finder.SetPath(c.value);
        EXPECT_EQ(finder.Path(), c.expected) << "assigned " << c.value;
    }
}

TYPED_TEST_P(FinderCases, WithoutSubFoldersOnlyThePathIsSearched)
{
    this->File("a.txt");
    this->File("sub/b.txt");
    for (std::int32_t findAll : {0, 1})
        EXPECT_EQ(Find(this->tree.Root(), "*.txt", false, findAll), std::vector<std::string>{this->Path("a.txt")});
}

TYPED_TEST_P(FinderCases, FindAllListsTheWholeTreeButNotInsideHiddenFolders)
{
    for (const char* file :
         {"a.txt", ".hidden.txt", "b.doc", "sub/B.TXT", "sub/deep/c.Txt", ".hid/d.txt", "sub/.hid/e.txt"})
        this->File(file);
    for (const char* hidden : {".hidden.txt", ".hid", "sub/.hid"})
        TypeParam::Hide(this->tree, Native<TypeParam>(hidden));
    const std::vector<std::string> found = Find(this->tree.Root(), "*.txt", true, 1);
    const std::set<std::string> expected = {"a.txt", ".hidden.txt", Native<TypeParam>("sub/B.TXT"),
                                            Native<TypeParam>("sub/deep/c.Txt")};
    EXPECT_EQ(NamesBelow(this->tree.Root(), found), expected);
    // Depth first: a folder's matches before those of its subfolders.
    const auto at = [&](const std::string& p) {
        return std::find(found.begin(), found.end(), this->Path(p)) - found.begin();
    };
    EXPECT_LT(at("a.txt"), at("sub/B.TXT"));
    EXPECT_LT(at(".hidden.txt"), at("sub/B.TXT"));
    EXPECT_LT(at("sub/B.TXT"), at("sub/deep/c.Txt"));
}

// A (two matches and a subfolder B with one) and C (one match), below a folder
// without a match: A's first match and C's, in the enumeration's order.
TYPED_TEST_P(FinderCases, FirstMatchModeStopsEachFolderAtItsFirstMatch)
{
    for (const char* file : {"A/one.txt", "A/two.txt", "A/B/three.txt", "C/four.txt"})
        this->File(file);
    const auto firstMatch = [&](const std::string& folder) {
        for (const std::string& name : TypeParam::Order(this->Path(folder + "/")))
            if (name.ends_with(".txt"))
                return this->Path(folder + "/" + name);
        return std::string();
    };
    std::vector<std::string> expected;
    for (const std::string& name : TypeParam::Order(this->tree.Root()))
        if (name == "A" || name == "C")
            expected.push_back(firstMatch(name));
    EXPECT_EQ(Find(this->tree.Root(), "*.txt", true, 0), expected);

    this->File("top.txt");
    EXPECT_EQ(Find(this->tree.Root(), "*.txt", true, 0), std::vector<std::string>{this->Path("top.txt")});
}

TYPED_TEST_P(FinderCases, AttributeFilterPassesOverWhatItsBitsDoNotAdmit)
{
    const KindNames names = TypeParam::OneOfEachKind(this->tree);
    const std::set<Kind> all = {Kind::File, Kind::HiddenFile, Kind::SystemFile, Kind::Folder, Kind::HiddenFolder};
    const struct {
        TFileAttr attr;
        std::set<Kind> kinds;
    } cases[] = {
        {{}, {Kind::File}},
        {{ffaReadOnly, ffaArchive, ffaVolumeID}, {Kind::File}},
        {{ffaReadOnly, ffaArchive, ffaSysFile, ffaVolumeID}, {Kind::File, Kind::SystemFile}},
        {{ffaHidden}, {Kind::File, Kind::HiddenFile}},
        {{ffaSysFile}, {Kind::File, Kind::SystemFile}},
        {{ffaDirectory}, {Kind::File, Kind::Folder}},
        {{ffaHidden, ffaDirectory}, {Kind::File, Kind::HiddenFile, Kind::Folder, Kind::HiddenFolder}},
        {{ffaAnyFile}, all},
        {{ffaReadOnly, ffaAnyFile}, all},
    };
    for (const auto& c : cases) {
        std::set<std::string> expected;
        for (Kind kind : c.kinds)
            expected.insert(names.at(kind).begin(), names.at(kind).end());
        EXPECT_EQ(NamesBelow(this->tree.Root(), Find(this->tree.Root(), "*", false, 1, c.attr)), expected)
            << "attribute set " << int(c.attr.Bits());
    }
}

REGISTER_TYPED_TEST_SUITE_P(FinderCases, NewFinderSearchesTheCurrentDirectoryForEverything,
                            PathSetterStoresOnlyExistingFoldersWithOneTrailingDelimiter,
                            WithoutSubFoldersOnlyThePathIsSearched,
                            FindAllListsTheWholeTreeButNotInsideHiddenFolders,
                            FirstMatchModeStopsEachFolderAtItsFirstMatch,
                            AttributeFilterPassesOverWhatItsBitsDoNotAdmit);

} // namespace finder_cases
