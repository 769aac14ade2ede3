/*
 * Runs TFindFile against real folders built in a temporary tree. LinuxEnumeration hands the shared
 * FinderCases suite its tree type, its listing order and its sample entries, and the tests after
 * it cover masks, symbolic links, very deep and very wide trees, and a folder without read
 * permission. Where a test compares order, it either reads the same folders with readdir or relies
 * on depth; elsewhere it compares sets.
 */
#include "support/FindFile.h"

#include "FinderCases.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

namespace finder_cases {

// Hidden means a name that begins with a dot, "." and ".." too; there is no system attribute.
struct LinuxEnumeration {
    using Tree = testing_tree::TempTree;
    using CurrentDirectory = testing_tree::CurrentDirectory;
    static constexpr const char* Delimiter = "/";
    static constexpr const char* FileSystemRoot = "/";

    // Reads the folder afresh, so the shared cases can compare against the file system's own
    // order, which need not be sorted.
    static std::vector<std::string> Order(const std::string& folder) { return testing_tree::ReaddirOrder(folder); }
    static void Hide(const Tree&, const std::string&) {}
    static KindNames OneOfEachKind(const Tree& tree)
    {
        tree.File("plain");
        tree.File(".dot");
        tree.Folder("dir");
        tree.Folder(".hdir");
        // Nothing above creates "." and "..", but readdir reports them, and their leading dot puts
        // them among the hidden folders.
        return {{Kind::File, {"plain"}},
                {Kind::HiddenFile, {".dot"}},
                {Kind::SystemFile, {}},
                {Kind::Folder, {"dir"}},
                {Kind::HiddenFolder, {".hdir", ".", ".."}}};
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(TFindFile, FinderCases, LinuxEnumeration);

} // namespace finder_cases

namespace {

using finder_cases::Entries;
using finder_cases::Find;
using finder_cases::NamesBelow;
using testing_tree::ReaddirOrder;
using testing_tree::TempTree;

std::set<std::string> AsSet(const std::vector<std::string>& v)
{
    return {v.begin(), v.end()};
}

// Joins without adding a separator, so folder must already end in a slash, as Root() and tree /
// "sub/" do.
std::vector<std::string> Prefixed(const std::string& folder, const std::vector<std::string>& names)
{
    std::vector<std::string> paths;
    for (const std::string& n : names)
        paths.push_back(folder + n);
    return paths;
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
    // The subfolder's entries come after the whole listing of the top folder, not right behind the
    // entry "sub".
    expected.insert(expected.end(), sub.begin(), sub.end());
    EXPECT_EQ(Find(tree.Root(), "*.*", false, 1), top);
    EXPECT_EQ(Find(tree.Root(), "*.*", true, 1), expected);
    // Checked on its own, because the comparisons above would also pass if both listings lacked
    // the dot entries.
    EXPECT_TRUE(AsSet(top).contains(tree / ".") && AsSet(top).contains(tree / ".."));
}

TEST(TFindFile, MaskWildcardsIgnoreLetterCase)
{
    TempTree tree;
    const std::vector<std::string> names = {"winword.exe", "README", "a.txt", "ab.txt", "aXbYc", "acb", "ação.doc"};
    for (const std::string& n : names)
        tree.File(n);
    // "?" stands for exactly one character: "?.TXT" takes a.txt but not ab.txt, and "readme?"
    // finds nothing to match after README. "*.*" takes README although it has no dot, "a*b*c"
    // leaves out acb because no c follows its b, and the empty mask matches nothing.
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
    for (const auto& c : cases)
        EXPECT_EQ(NamesBelow(tree.Root(), Find(tree.Root(), c.mask, false, 1)), c.names) << "mask " << c.mask;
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
    // Both references name the one list the finder owns, so the second search also replaces what
    // first shows.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(Entries(second), std::vector<std::string>{tree / "b.doc"});
}

TEST(TFindFile, SymbolicLinksAreEntriesNeverFollowed)
{
    TempTree tree;
    tree.File("outside/x.txt");
    tree.File("in/y.txt");
    // Link targets are relative to the folder holding the link: loop leads back to the root, where
    // following it would meet "in" again, and link leads to outside, where following it would add
    // x.txt.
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
        // Works from the parent's descriptor, because 30 levels of 201 characters make 6030, more
        // than a path may hold in one call.
        ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
        const int sub = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = sub;
        close(openat(fd, "x.txt", O_WRONLY | O_CREAT, 0644));
        folder += name + "/";
        // Counts the folders whose path still leaves room for the terminating null. With a root of
        // 23 characters, level 20 ends at 4043 and is the last below 4096.
        if (folder.size() < PATH_MAX)
            ++reachable;
    }
    close(fd);
    const std::vector<std::string> found = Find(tree.Root(), "x.txt", true, 1);
    ASSERT_EQ(found.size(), reachable);
    // Results run from the shallowest down: entry i lies below i + 1 folders of 201 characters
    // each, and "x.txt" adds 5.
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
        // The group goes first, since after setuid the process no longer has the right to change
        // it. The child leaves by _exit, so that it neither runs the remaining tests nor removes
        // the tree its parent still uses.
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
    // While the parent holds a write end open, read never reports the end of the data and the loop
    // below would hang.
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
    // Each path was sent with a closing newline, so the loop takes the text before each one and
    // ends when none is left.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        found.insert(text.substr(start, end - start));
    EXPECT_EQ(found, AsSet({tree / "a/one.txt", tree / "z/three.txt"}));
}

} // namespace
