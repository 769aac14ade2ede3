#include "platform/os/Process.h"
#include "support/WordLauncher.h"
#include "support/funcoes.h"

#include "TempTree.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using testing_tree::ReaddirOrder;
using testing_tree::TempTree;

const std::string RecordTool = std::string(TEST_TOOLS_DIR) + "/record_args";
const std::string WordNeeded = "Para visualizar este arquivo é necessário o Aplicativo Word!";

std::vector<std::string> ReadRecord(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::string> args;
    for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        args.push_back(text.substr(start, end - start));
    return args;
}

std::string InstallProgram(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::copy_file(RecordTool, path);
    return path;
}

// The started programs are detached from their starter; as subreaper this process
// inherits them, which lets a test wait for them or see that there are none.
class Launching : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        ASSERT_TRUE(std::filesystem::exists(RecordTool)) << "build the record_args tool";
        setenv("ANAIS_RECORD_FILE", FRecord.c_str(), 1);
    }

    // Waits for every program started so far; gives their exit statuses.
    static std::vector<int> WaitForStarted()
    {
        std::vector<int> statuses;
        int status = 0;
        while (true) {
            const pid_t pid = waitpid(-1, &status, 0);
            if (pid > 0)
                statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
            else if (errno != EINTR)
                return statuses;
        }
    }

    static bool NothingStarted() { return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

    std::vector<std::string> Recorded() const { return ReadRecord(FRecord); }

    TempTree FTree;
    std::string FRecord = FTree / "record";
};

TEST(SplitCommandLine, FollowsTheWindowsQuotingRules)
{
    const struct {
        std::string line;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"prog", {"prog"}},
        {"prog a  b\tc  ", {"prog", "a", "b", "c"}},
        {"\"C:\\Program Files\\soffice\"  \"D:\\Disc A\\a.doc\"", {"C:\\Program Files\\soffice", "D:\\Disc A\\a.doc"}},
        {"C:\\dir\\prog.exe \\\\server\\share", {"C:\\dir\\prog.exe", "\\\\server\\share"}},
        {"\"a b\"x y", {"a b", "x", "y"}},
        {"\"prog\\\" a", {"prog\\", "a"}},
        {" prog a", {"", "prog", "a"}},
        {"\"unterminated", {"unterminated"}},
        {"p \"a b c\"  d  e", {"p", "a b c", "d", "e"}},
        {"p \"ab\\\"c\"  \"\\\\\"  d", {"p", "ab\"c", "\\", "d"}},
        {"p a\\\\\\b d\"e f\"g h", {"p", "a\\\\\\b", "de fg", "h"}},
        {"p a\\\\\\\"b c d", {"p", "a\\\"b", "c", "d"}},
        {"p a\\\\\\\\\"b c\" d e", {"p", "a\\\\b c", "d", "e"}},
        {"p \"a\"\"b\"", {"p", "a\"b"}},
        {"p a\"b\"\" c d", {"p", "ab\"", "c", "d"}},
        {"p \"\"\"a\"\"\"", {"p", "\"a\""}},
        {"p \"\" \"\"", {"p", "", ""}},
        {"p \"a b", {"p", "a b"}},
        {"p a\"b c\"d", {"p", "ab cd"}},
        {"p ação \"é á\"", {"p", "ação", "é á"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(os::SplitCommandLine(c.line), c.args) << c.line;
}

TEST_F(Launching, WinExecStartsTheProgramDirectlyWithItsArguments)
{
    const std::string program = InstallProgram(FTree / "My Programs/rec");
    const unsigned result = os::WinExec("\"" + program + "\" one \"two words\" 'q' $HOME;x", 5);
    EXPECT_GT(result, 31u);
    EXPECT_EQ(WaitForStarted(), std::vector<int>{0});
    EXPECT_EQ(Recorded(), (std::vector<std::string>{program, "one", "two words", "'q'", "$HOME;x"}));
}

TEST_F(Launching, WinExecReportsAProgramThatCannotStart)
{
    const std::string file = FTree.File("data.txt", "text");
    const std::string garbage = FTree.File("garbage", "\x7f\x01\x02\x03 not a program");
    std::filesystem::permissions(garbage, std::filesystem::perms::owner_all);
    const struct {
        std::string line;
        unsigned result;
    } cases[] = {
        {"\"" + FTree / "missing" + "\" a", 2},
        {"\"" + file + "/prog\"", 3},
        {"\"" + file + "\"", 5},
        {"\"" + garbage + "\"", 11},
        {"", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(os::WinExec(c.line, 5), c.result) << c.line;
    WaitForStarted(); // the starters that failed, each ended at once
    EXPECT_FALSE(std::filesystem::exists(FRecord));
}

TEST(FindProgram, GivesThePathOfTheFirstProgramFileFound)
{
    const struct {
        std::vector<std::string> files;
        std::string mask;
    } cases[] = {
        {{"Office/WINWORD.EXE"}, "winword.exe"},
        {{"Office/winword.exe"}, "winword.exe"},
        {{"A/WinWord.Exe", "C/WINWORD.EXE"}, "winword.exe"},
        {{"A/lib/soffice", "C/soffice"}, "soffice"},
        {{"readme.txt"}, "soffice"},
    };
    for (const auto& c : cases) {
        TempTree tree;
        for (const std::string& f : c.files)
            tree.File(f);
        // The first entry of the depth-first search: the first of A and C as read.
        std::string expected;
        for (const std::string& top : ReaddirOrder(tree.Root()))
            for (const std::string& f : c.files)
                if (expected.empty() && f.starts_with(top + "/"))
                    expected = tree / f;
        EXPECT_EQ(FindProgram(tree.Root(), c.mask), expected) << c.files.front();
    }
}

TEST(FindProgram, SearchesTheCurrentDirectoryWhenTheFolderIsMissing)
{
    TempTree tree;
    const std::string program = tree.File("cwd/bin/soffice");
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(tree / "cwd");
    const std::string found = FindProgram(tree / "missing/", "soffice");
    std::filesystem::current_path(saved);
    EXPECT_EQ(found, program);
}

TEST_F(Launching, OpenWithProgramHandsTheDocumentAsOneArgument)
{
    const std::string empty = FTree.Folder("empty");
    const std::string first = InstallProgram(FTree / "Arquivos de programas/Office/soffice");
    InstallProgram(FTree / "later/soffice");
    const std::string document = FTree / "Disc A/Mesa 01 ação & é.doc";
    bool messageShown = false;
    OpenWithProgram({empty, FTree / "Arquivos de programas/", FTree / "later/"}, "soffice",
                    "\"" + document + "\"", [&](const std::string&) { messageShown = true; });
    EXPECT_EQ(WaitForStarted(), std::vector<int>{0});
    EXPECT_EQ(Recorded(), (std::vector<std::string>{first, document}));
    EXPECT_FALSE(messageShown);
}

TEST_F(Launching, OpenWithProgramRefusesADocumentWithAnInnerQuote)
{
    const std::string empty = FTree.Folder("empty");
    InstallProgram(FTree / "Office/soffice");
    std::vector<std::string> messages;
    for (const char* document : {"\"a\"b.doc\"", "\"\"a.doc\"", "\"a.doc\"\""})
        OpenWithProgram({empty, FTree / "Office/"}, "soffice", document,
                        [&](const std::string& text) { messages.push_back(text); });
    EXPECT_TRUE(NothingStarted());
    EXPECT_TRUE(messages.empty());
}

TEST_F(Launching, OpenWithProgramShowsTheMessageWhenNothingIsFound)
{
    const std::string empty = FTree.Folder("empty");
    FTree.File("other/readme.txt");
    std::vector<std::string> messages;
    OpenWithProgram({empty, FTree / "other/"}, "soffice", "\"a.doc\"",
                    [&](const std::string& text) { messages.push_back(text); });
    EXPECT_TRUE(NothingStarted());
    EXPECT_EQ(messages, std::vector<std::string>{WordNeeded});
}

} // namespace
