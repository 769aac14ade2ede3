#include "platform/os/Process.h"
#include "support/WordLauncher.h"
#include "support/funcoes.h"
#include "tests/common/ApplicationTest.h"

#include "TempTree.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using testing_tree::ReaddirOrder;
using testing_tree::TempTree;

const std::string RecordTool = std::string(TEST_TOOLS_DIR) + "/record_args";
const std::string WordNeeded = "Para visualizar este arquivo é necessário o Aplicativo Word!";
const std::string PdfReaderNeeded = "Para visualizar este arquivo é necessário um leitor de PDF!";
const std::string ProgramNeeded = "Para visualizar este arquivo é necessário um programa que abra arquivos deste tipo!";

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

// Entries named soffice that cannot be started, each made at path.
const struct {
    const char* what;
    void (*make)(const std::string& path);
} Strays[] = {
    {"a dangling link", [](const std::string& path) {
         std::filesystem::create_directories(std::filesystem::path(path).parent_path());
         std::filesystem::create_symlink(path + ".removed", path);
     }},
    {"a folder", [](const std::string& path) { std::filesystem::create_directories(path + "/program"); }},
    {"a file without the run bit", [](const std::string& path) {
         InstallProgram(path);
         std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
     }},
};

// A search runs off the GUI thread; its outcome comes back through the queue.
constexpr std::chrono::seconds SearchTimeout{60};

// The started programs are detached from their starter; as subreaper this process
// inherits them, which lets a test wait for them or see that there are none.
class Launching : public test::ApplicationTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        ASSERT_TRUE(std::filesystem::exists(RecordTool)) << "build the record_args tool";
        setenv("ANAIS_RECORD_FILE", FRecord.c_str(), 1);
    }

    // Searches the places, and after the desktop's application the last places, for
    // soffice; records what reaches that application (which takes it when defaultTakes)
    // and the messages.
    TWordLauncher Launcher(const std::vector<std::string>& places, bool defaultTakes = false,
                           const std::vector<std::string>& lastPlaces = {})
    {
        TWordLauncher launcher;
        launcher.Search = [this, places] {
            ++FSearches;
            return FindInPlaces(places, "soffice");
        };
        launcher.SearchLast = [this, lastPlaces] {
            ++FLastSearches;
            return FindInPlaces(lastPlaces, "soffice");
        };
        launcher.OpenWithDefault = [this, defaultTakes](const std::string& path) {
            FDefaulted.push_back(path);
            return defaultTakes;
        };
        launcher.ShowMessage = [this](const std::string& text) { FMessages.push_back(text); };
        return launcher;
    }

    // Serves the queue once the search's outcome has come back.
    void Settle()
    {
        ASSERT_TRUE(backend->WaitForPosted(SearchTimeout)) << "no outcome of the search";
        backend->ProcessPendingEvents();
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
    std::atomic<int> FSearches{0};
    std::atomic<int> FLastSearches{0};
    std::vector<std::string> FDefaulted;
    std::vector<std::string> FMessages;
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
            std::filesystem::permissions(tree.File(f), std::filesystem::perms::owner_all);
        // The first entry of the depth-first search: the first of A and C as read.
        std::string expected;
        for (const std::string& top : ReaddirOrder(tree.Root()))
            for (const std::string& f : c.files)
                if (expected.empty() && f.starts_with(top + "/"))
                    expected = tree / f;
        EXPECT_EQ(FindProgram(tree.Root(), c.mask), expected) << c.files.front();
    }
}

TEST(FindProgram, PassesOverWhatCannotBeStarted)
{
    for (const auto& stray : Strays) {
        TempTree tree;
        stray.make(tree / "place/a/soffice");
        EXPECT_EQ(FindProgram(tree / "place/", "soffice"), "") << stray.what;
        // A program of that name elsewhere in the same tree is found.
        const std::string program = InstallProgram(tree / "place/b/soffice");
        EXPECT_EQ(FindProgram(tree / "place/", "soffice"), program) << stray.what;
    }
}

TEST(FindProgram, PassesOverAPlaceThatIsNotAFolder)
{
    TempTree tree;
    tree.File("cwd/bin/soffice");
    const std::string file = tree.File("a file");
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(tree / "cwd");
    const std::string missing = FindProgram(tree / "missing/", "soffice");
    const std::string notAFolder = FindProgram(file, "soffice");
    const std::string empty = FindProgram("", "soffice");
    std::filesystem::current_path(saved);
    EXPECT_EQ(missing, "");
    EXPECT_EQ(notAFolder, "");
    EXPECT_EQ(empty, "");
}

TEST_F(Launching, OpenWithProgramStartsTheFirstProgramFoundWithTheDocumentAsOneArgument)
{
    const std::string empty = FTree.Folder("empty");
    const std::string first = InstallProgram(FTree / "Arquivos de programas/Office/soffice");
    InstallProgram(FTree / "later/soffice");
    const std::string document = FTree / "Disc A/Mesa 01 ação & é.doc";
    OpenWithProgram(Launcher({FTree / "missing/", empty, FTree / "Arquivos de programas/", FTree / "later/"}),
                    "\"" + document + "\"");
    Settle();
    EXPECT_EQ(WaitForStarted(), std::vector<int>{0});
    EXPECT_EQ(Recorded(), (std::vector<std::string>{first, document}));
    EXPECT_TRUE(FDefaulted.empty());
    EXPECT_TRUE(FMessages.empty());
}

TEST_F(Launching, OpenWithProgramRefusesDocumentTextsThatNameNoFile)
{
    InstallProgram(FTree / "Office/soffice");
    // A quote inside, a folder, a backslash that would escape the closing quote.
    for (const char* document : {"\"a\"b.doc\"", "\"\"a.doc\"", "\"a.doc\"\"", "\"/d/papers/\"", "\"/d/a.doc\\\""})
        OpenWithProgram(Launcher({FTree / "Office/"}), document);
    EXPECT_EQ(FSearches, 0);
    EXPECT_TRUE(NothingStarted());
    EXPECT_TRUE(FMessages.empty());
    // A disc folder may hold any character its file system allows: the document-link
    // rule keeps control characters out of the document's own name.
    OpenWithProgram(Launcher({FTree / "Office/"}), "\"/d/a\nb/P\u00f4ster\u00a012.doc\"");
    Settle();
    EXPECT_EQ(WaitForStarted(), std::vector<int>{0});
}

TEST_F(Launching, WithoutAProgramTheDesktopsApplicationTakesTheDocument)
{
    const std::string empty = FTree.Folder("empty");
    OpenWithProgram(Launcher({empty}, true), "\"/d/Disc A/Mesa 01.doc\"");
    Settle();
    EXPECT_EQ(FDefaulted, std::vector<std::string>{"/d/Disc A/Mesa 01.doc"});
    EXPECT_TRUE(FMessages.empty());
    EXPECT_TRUE(NothingStarted());
}

TEST_F(Launching, WhenNothingCanOpenTheDocumentTheMessageNamesWhatItsTypeNeeds)
{
    const std::string empty = FTree.Folder("empty");
    FTree.File("other/readme.txt");
    const struct {
        std::string document;
        std::string message;
        int searches;
    } cases[] = {
        {"/d/a.doc", WordNeeded, 1},
        {"/d/a.RTF", WordNeeded, 1},
        {"/d/Anais 2003.pdf", PdfReaderNeeded, 0},
        {"/d/a.PDF", PdfReaderNeeded, 0},
        {"/d/tabela.xlsx", ProgramNeeded, 0},
        {"/d/v1.0/leia-me", ProgramNeeded, 0},
    };
    for (const auto& c : cases) {
        FSearches = FLastSearches = 0;
        FDefaulted.clear();
        FMessages.clear();
        OpenWithProgram(Launcher({empty, FTree / "other/"}), "\"" + c.document + "\"");
        for (int step = 0; step < (c.searches > 0 ? 2 : 1); ++step)
            Settle();
        EXPECT_EQ(FDefaulted, std::vector<std::string>{c.document});
        EXPECT_EQ(FMessages, std::vector<std::string>{c.message}) << c.document;
        EXPECT_EQ(FSearches, c.searches) << c.document;
        EXPECT_EQ(FLastSearches, c.searches) << c.document;
    }
    EXPECT_TRUE(NothingStarted());
}

// Only word-processor documents go to the word processor; every other type to the
// desktop's application for it, with nothing searched.
TEST_F(Launching, EachDocumentGoesToTheProgramMadeForItsType)
{
    const std::string program = InstallProgram(FTree / "Office/soffice");
    const struct {
        std::string document;
        bool wordProcessor;
    } cases[] = {
        {"/d/Mesa 01.doc", true},   {"/d/a.docx", true},        {"/d/a.odt", true},
        {"/d/a.rtf", true},         {"/d/MESA.DOC", true},      {"/d/Anais 2003.pdf", false},
        {"/d/a.PDF", false},        {"/d/a.pdf.txt", false},    {"/d/a.doc.pdf", false},
        {"/d/slides.pptx", false},  {"/d/doc", false},          {"/d/x.doc/leia-me", false},
    };
    for (const auto& c : cases) {
        FSearches = 0;
        FDefaulted.clear();
        std::filesystem::remove(FRecord);
        OpenWithProgram(Launcher({FTree / "Office/"}, true), "\"" + c.document + "\"");
        Settle();
        if (c.wordProcessor) {
            EXPECT_EQ(WaitForStarted(), std::vector<int>{0}) << c.document;
            EXPECT_EQ(Recorded(), (std::vector<std::string>{program, c.document}));
            EXPECT_TRUE(FDefaulted.empty()) << c.document;
        } else {
            EXPECT_EQ(FDefaulted, std::vector<std::string>{c.document});
            EXPECT_EQ(FSearches, 0) << c.document;
        }
    }
    EXPECT_TRUE(FMessages.empty());
    EXPECT_TRUE(NothingStarted());
}

// A place whose soffice cannot be started is passed over like a missing one.
TEST_F(Launching, AStraySofficeIsPassedOver)
{
    for (const auto& stray : Strays) {
        TempTree tree;
        stray.make(tree / "first/soffice");
        // Alone: the desktop's application is asked, then the message.
        FDefaulted.clear();
        FMessages.clear();
        OpenWithProgram(Launcher({tree / "first/"}), "\"/d/a.doc\"");
        Settle();
        Settle();
        EXPECT_EQ(FDefaulted, std::vector<std::string>{"/d/a.doc"}) << stray.what;
        EXPECT_EQ(FMessages, std::vector<std::string>{WordNeeded}) << stray.what;
        EXPECT_TRUE(NothingStarted()) << stray.what;
        // With a word processor in a later place: that one.
        const std::string program = InstallProgram(tree / "second/soffice");
        OpenWithProgram(Launcher({tree / "first/", tree / "second/"}), "\"/d/a.doc\"");
        Settle();
        EXPECT_EQ(WaitForStarted(), std::vector<int>{0}) << stray.what;
        EXPECT_EQ(Recorded(), (std::vector<std::string>{program, "/d/a.doc"})) << stray.what;
        std::filesystem::remove(FRecord);
    }
}

// A program that is found but does not start (not a format this system runs): the
// desktop's application is asked, then the last places, then the message.
TEST_F(Launching, WhenNoStartSucceedsTheDesktopsApplicationIsAsked)
{
    const std::string garbage = FTree.File("first/soffice", "\x7f\x01\x02\x03 not a program");
    std::filesystem::permissions(garbage, std::filesystem::perms::owner_all);
    OpenWithProgram(Launcher({FTree / "first/"}, true), "\"/d/a.doc\"");
    Settle();
    EXPECT_EQ(FDefaulted, std::vector<std::string>{"/d/a.doc"});
    EXPECT_EQ(FLastSearches, 0);
    EXPECT_TRUE(FMessages.empty());
    WaitForStarted(); // the starter that failed, ended at once
    EXPECT_FALSE(std::filesystem::exists(FRecord));
}

// The last places (drive C: on Windows) are walked only once the desktop's application
// has refused the document.
TEST_F(Launching, TheLastPlacesComeAfterTheDesktopsApplication)
{
    const std::string last = InstallProgram(FTree / "last/soffice");
    const std::string empty = FTree.Folder("empty");
    OpenWithProgram(Launcher({empty}, true, {FTree / "last/"}), "\"/d/a.doc\"");
    Settle();
    EXPECT_EQ(FDefaulted, std::vector<std::string>{"/d/a.doc"});
    EXPECT_EQ(FLastSearches, 0);
    EXPECT_TRUE(NothingStarted());

    FDefaulted.clear();
    OpenWithProgram(Launcher({empty}, false, {FTree / "last/"}), "\"/d/a.doc\"");
    Settle();
    EXPECT_EQ(FDefaulted, std::vector<std::string>{"/d/a.doc"});
    Settle();
    EXPECT_EQ(FLastSearches, 1);
    EXPECT_EQ(WaitForStarted(), std::vector<int>{0});
    EXPECT_EQ(Recorded(), (std::vector<std::string>{last, "/d/a.doc"}));
    EXPECT_TRUE(FMessages.empty());
}

TEST_F(Launching, OneMessageAtATime)
{
    const std::string empty = FTree.Folder("empty");
    TWordLauncher launcher = Launcher({empty});
    int shown = 0;
    // While the first message shows, another link ends in it: served as the dialog's
    // own loop would serve the queue.
    launcher.ShowMessage = [&](const std::string&) {
        if (++shown > 1)
            return;
        OpenWithProgram(launcher, "\"b.pdf\"");
        Settle();
    };
    OpenWithProgram(launcher, "\"a.pdf\"");
    Settle();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(FDefaulted, (std::vector<std::string>{"a.pdf", "b.pdf"}));
    // Closed, the next link shows it again.
    OpenWithProgram(launcher, "\"c.pdf\"");
    Settle();
    EXPECT_EQ(shown, 2);
}

TEST_F(Launching, AFailedSearchIsShownInTheErrorBox)
{
    TWordLauncher launcher = Launcher({});
    launcher.Search = []() -> std::string { throw std::runtime_error("The folder cannot be read"); };
    OpenWithProgram(launcher, "\"a.doc\"");
    Settle();
    ASSERT_EQ(backend->messageBoxes.size(), 1u);
    EXPECT_EQ(backend->messageBoxes[0].text, "The folder cannot be read.");
    EXPECT_TRUE(backend->messageBoxes[0].error);
    EXPECT_TRUE(FDefaulted.empty());
    EXPECT_TRUE(FMessages.empty());
}

// The application goes while the search runs, as when the reader clicks Exit: the
// search ends later without reaching it, and starts nothing.
TEST(OpenWithProgram, TheProgramCanEndWhileTheSearchRuns)
{
    TempTree tree;
    const std::string program = InstallProgram(tree / "Office/soffice");
    const std::string record = tree / "record";
    setenv("ANAIS_RECORD_FILE", record.c_str(), 1);
    std::promise<void> released;
    // Set when the worker has let go of the last copy of what it holds.
    struct Done {
        std::promise<void> promise;
        ~Done() { promise.set_value(); }
    };
    auto done = std::make_shared<Done>();
    std::future<void> finished = done->promise.get_future();
    {
        auto* application =
            new vcl::TApplication(std::make_unique<platform::MemoryBackend>(SOURCE_DIR "/resources/"));
        TWordLauncher launcher;
        launcher.Search = [place = tree / "Office/", go = released.get_future().share(), done] {
            go.wait();
            return FindInPlaces({place}, "soffice");
        };
        launcher.OpenWithDefault = [](const std::string&) { return false; };
        launcher.ShowMessage = [](const std::string&) {};
        OpenWithProgram(launcher, "\"/d/a.doc\"");
        done.reset();
        vcl::Free(application);
    }
    released.set_value();
    ASSERT_EQ(finished.wait_for(SearchTimeout), std::future_status::ready);
    EXPECT_FALSE(std::filesystem::exists(record));
}

// The real desktop lookup: a stand-in application registered for Word documents in
// this test's own data and configuration folders, as a reader's desktop would have it.
TEST_F(Launching, TheDesktopsDefaultApplicationForTheTypeOpensTheDocument)
{
    const std::string program = InstallProgram(FTree / "bin/standin");
    FTree.File("share/applications/anais-standin.desktop",
               "[Desktop Entry]\nType=Application\nName=Stand-in\nExec=\"" + program +
                   "\" %f\nMimeType=application/msword;\n");
    FTree.File("config/mimeapps.list", "[Default Applications]\napplication/msword=anais-standin.desktop\n");
    setenv("XDG_DATA_HOME", (FTree / "share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (FTree / "config").c_str(), 1);
    const std::string document = FTree.File("Disc A/P\u00f4ster 12 & 'a'.doc");
    EXPECT_TRUE(os::OpenWithDefaultApplication(document));
    EXPECT_EQ(WaitForStarted(), std::vector<int>{0});
    EXPECT_EQ(Recorded(), (std::vector<std::string>{program, document}));
}

} // namespace
