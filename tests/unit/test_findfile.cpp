#include "support/FindFile.h"

#include "TempTree.h"

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using testing_tree::ReaddirOrder;
using testing_tree::TempTree;

std::vector<std::string> Entries(const vcl::TStringList& list)
{
    std::vector<std::string> entries;
    for (int i = 0; i < list.Count(); ++i)
        entries.push_back(list[i]);
    return entries;
}

std::set<std::string> AsSet(const std::vector<std::string>& v)
{
    return {v.begin(), v.end()};
}

std::vector<std::string> Prefixed(const std::string& folder, const std::vector<std::string>& names)
{
    std::vector<std::string> paths;
    for (const std::string& n : names)
        paths.push_back(folder + n);
    return paths;
}

// Runs the finder over a tree with the given settings.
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

class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::string& folder) : FSaved(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~CurrentDirectory() { std::filesystem::current_path(FSaved); }

private:
    std::filesystem::path FSaved;
};

TEST(TFindFile, NewFinderSearchesTheCurrentDirectoryForEverything)
{
    TempTree tree;
    for (const std::string& current : {std::filesystem::canonical(tree.Root()).string(), std::string("/")}) {
        CurrentDirectory cd(current);
        TFindFile finder(nullptr);
        EXPECT_EQ(finder.Path(), current == "/" ? "/" : current + "/");
        EXPECT_EQ(finder.FileMask(), "*.*");
        EXPECT_EQ(finder.FileAttr(), TFileAttr({ffaAnyFile}));
        EXPECT_EQ(finder.FileAttr().Bits(), 64);
        EXPECT_FALSE(finder.InSubFolders());
    }
}

TEST(TFindFile, PathSetterStoresOnlyExistingFoldersWithOneTrailingSlash)
{
    TempTree tree;
    const std::string folder = tree.Folder("docs");
    const std::string file = tree.File("a.txt");
    const std::string initial = tree.Folder("start");
    const struct {
        std::string value;
        std::string expected;
    } cases[] = {
        {folder.substr(0, folder.size() - 1), folder},
        {folder, folder},
        {"", initial},
        {file, initial},
        {file + "/", initial},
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

TEST(TFindFile, WithoutSubFoldersOnlyThePathIsSearched)
{
    TempTree tree;
    tree.File("a.txt");
    tree.File("sub/b.txt");
    for (std::int32_t findAll : {0, 1})
        EXPECT_EQ(Find(tree.Root(), "*.txt", false, findAll), std::vector<std::string>{tree / "a.txt"});
}

TEST(TFindFile, FindAllListsTheWholeTreeButNotInsideHiddenFolders)
{
    TempTree tree;
    tree.File("a.txt");
    tree.File(".hidden.txt");
    tree.File("b.doc");
    tree.File("sub/B.TXT");
    tree.File("sub/deep/c.Txt");
    tree.File(".hid/d.txt");
    tree.File("sub/.hid/e.txt");
    const std::vector<std::string> found = Find(tree.Root(), "*.txt", true, 1);
    EXPECT_EQ(AsSet(found), AsSet({tree / "a.txt", tree / ".hidden.txt", tree / "sub/B.TXT", tree / "sub/deep/c.Txt"}));
    // Depth first: a folder's matches before those of its subfolders.
    const auto at = [&](const std::string& p) { return std::find(found.begin(), found.end(), p) - found.begin(); };
    EXPECT_LT(at(tree / "a.txt"), at(tree / "sub/B.TXT"));
    EXPECT_LT(at(tree / ".hidden.txt"), at(tree / "sub/B.TXT"));
    EXPECT_LT(at(tree / "sub/B.TXT"), at(tree / "sub/deep/c.Txt"));
}

TEST(TFindFile, FirstMatchModeStopsEachFolderAtItsFirstMatch)
{
    TempTree tree;
    tree.File("A/one.txt");
    tree.File("A/two.txt");
    tree.File("A/B/three.txt");
    tree.File("C/four.txt");
    const auto firstMatch = [&](const std::string& folder) {
        for (const std::string& name : ReaddirOrder(tree / folder))
            if (name.ends_with(".txt"))
                return tree / (folder + "/" + name);
        return std::string();
    };
    std::vector<std::string> expected;
    for (const std::string& name : ReaddirOrder(tree.Root()))
        if (name == "A" || name == "C")
            expected.push_back(firstMatch(name));
    EXPECT_EQ(Find(tree.Root(), "*.txt", true, 0), expected);

    tree.File("top.txt");
    EXPECT_EQ(Find(tree.Root(), "*.txt", true, 0), std::vector<std::string>{tree / "top.txt"});
}

TEST(TFindFile, EveryEntryIsListedUnderStarDotStarSubfoldersAndDotsIncluded)
{
    TempTree tree;
    tree.File("plain");
    tree.File("with.ext");
    tree.File("sub/inner");
    const std::vector<std::string> top = Prefixed(tree.Root(), ReaddirOrder(tree.Root()));
    std::vector<std::string> expected = top;
    const std::vector<std::string> sub = Prefixed(tree / "sub/", ReaddirOrder(tree / "sub"));
    expected.insert(expected.end(), sub.begin(), sub.end());
    EXPECT_EQ(Find(tree.Root(), "*.*", false, 1), top);
    EXPECT_EQ(Find(tree.Root(), "*.*", true, 1), expected);
    EXPECT_TRUE(AsSet(top).contains(tree / ".") && AsSet(top).contains(tree / ".."));
}

TEST(TFindFile, AttributeFilterPassesOverWhatItsBitsDoNotAdmit)
{
    TempTree tree;
    tree.File("plain");
    tree.File(".dot");
    tree.Folder("dir");
    tree.Folder(".hdir");
    const std::set<std::string> everything = {".", "..", "plain", ".dot", "dir", ".hdir"};
    const struct {
        TFileAttr attr;
        std::set<std::string> names;
    } cases[] = {
        {{}, {"plain"}},
        {{ffaReadOnly, ffaArchive, ffaSysFile, ffaVolumeID}, {"plain"}},
        {{ffaHidden}, {"plain", ".dot"}},
        {{ffaDirectory}, {"plain", "dir"}},
        {{ffaHidden, ffaDirectory}, everything},
        {{ffaAnyFile}, everything},
        {{ffaReadOnly, ffaAnyFile}, everything},
    };
    for (const auto& c : cases) {
        std::set<std::string> names;
        for (const std::string& path : Find(tree.Root(), "*", false, 1, c.attr))
            names.insert(path.substr(tree.Root().size()));
        EXPECT_EQ(names, c.names) << "attribute set " << int(c.attr.Bits());
    }
}

TEST(TFindFile, MaskWildcardsIgnoreLetterCase)
{
    TempTree tree;
    const std::vector<std::string> names = {"winword.exe", "README", "a.txt", "ab.txt", "aXbYc", "acb", "ação.doc"};
    for (const std::string& n : names)
        tree.File(n);
    const struct {
        std::string mask;
        std::set<std::string> names;
    } cases[] = {
        {"WinWord.EXE", {"winword.exe"}},
        {"*.*", {".", "..", "winword.exe", "README", "a.txt", "ab.txt", "aXbYc", "acb", "ação.doc"}},
        {"*", {".", "..", "winword.exe", "README", "a.txt", "ab.txt", "aXbYc", "acb", "ação.doc"}},
        {"?.TXT", {"a.txt"}},
        {"a*b*c", {"aXbYc"}},
        {"*e*e*", {"winword.exe", "README"}},
        {"readme?", {}},
        {"*ção*", {"ação.doc"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        std::set<std::string> found;
        for (const std::string& path : Find(tree.Root(), c.mask, false, 1))
            found.insert(path.substr(tree.Root().size()));
        EXPECT_EQ(found, c.names) << "mask " << c.mask;
    }
}

TEST(TFindFile, SearchEmptiesAndReturnsTheSameList)
{
    TempTree tree;
    tree.File("a.txt");
    tree.File("b.doc");
    TFindFile finder(nullptr);
    finder.SetPath(tree.Root());
    finder.SetFileMask("*.txt");
    vcl::TStringList& first = finder.Search(1);
    finder.SetFileMask("*.doc");
    vcl::TStringList& second = finder.Search(1);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(Entries(second), std::vector<std::string>{tree / "b.doc"});
}

TEST(TFindFile, SymbolicLinksAreEntriesNeverFollowed)
{
    TempTree tree;
    tree.File("outside/x.txt");
    tree.File("in/y.txt");
    ASSERT_EQ(symlink("..", (tree / "in/loop").c_str()), 0);
    ASSERT_EQ(symlink("../outside", (tree / "in/link").c_str()), 0);
    ASSERT_EQ(symlink("y.txt", (tree / "in/z.txt").c_str()), 0);
    EXPECT_EQ(AsSet(Find(tree / "in", "*.txt", true, 1)), AsSet({tree / "in/y.txt", tree / "in/z.txt"}));
    EXPECT_EQ(AsSet(Find(tree / "in", "l*", true, 1)), AsSet({tree / "in/loop", tree / "in/link"}));
}

TEST(TFindFile, TreeDeeperThanThePathLimitEndsNormally)
{
    TempTree tree;
    const std::string name(200, 'd');
    int fd = open(tree.Root().c_str(), O_RDONLY | O_DIRECTORY);
    std::string folder = tree.Root();
    std::size_t reachable = 0;
    for (int level = 0; level < 30; ++level) {
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
        const int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = sub;
        close(openat(fd, "x.txt", O_WRONLY | O_CREAT, 0644));
        folder += name + "/";
        if (folder.size() < PATH_MAX)
            ++reachable;
    }
    close(fd);
    const std::vector<std::string> found = Find(tree.Root(), "x.txt", true, 1);
    ASSERT_EQ(found.size(), reachable);
    for (std::size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(found[i].size(), tree.Root().size() + (i + 1) * (name.size() + 1) + 5);
}

TEST(TFindFile, VeryWideFolderIsListedWhole)
{
    TempTree tree;
    const std::string wide = tree.Folder("wide");
    const int fd = open(wide.c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < 100000; ++i)
        close(openat(fd, ("f" + std::to_string(i) + ".dat").c_str(), O_WRONLY | O_CREAT, 0644));
    close(fd);
    tree.File("wide/winword.exe");
    EXPECT_EQ(Find(tree.Root(), "*.dat", true, 1).size(), 100000u);
    EXPECT_EQ(Find(tree.Root(), "WINWORD.EXE", true, 0), std::vector<std::string>{tree / "wide/winword.exe"});
}

// Root reads every folder whatever its mode, so the search runs in a child that has
// given up root for the unprivileged "nobody" and reports its entries through a pipe.
TEST(TFindFile, UnreadableFolderIsPassedOver)
{
    TempTree tree;
    tree.File("a/one.txt");
    tree.File("locked/two.txt");
    tree.File("z/three.txt");
    ASSERT_EQ(chmod((tree / "locked").c_str(), 0), 0);

    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(2);
        if (access((tree / "locked").c_str(), R_OK) == 0)
            _exit(3);
        std::string text;
        for (const std::string& entry : Find(tree.Root(), "*.txt", true, 1))
            text += entry + '\n';
        const bool written = write(pipeFds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        _exit(written ? 0 : 4);
    }
    close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "2: could not drop root, 3: folder still readable";
    std::set<std::string> found;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        found.insert(text.substr(start, end - start));
    EXPECT_EQ(found, AsSet({tree / "a/one.txt", tree / "z/three.txt"}));
}

} // namespace
