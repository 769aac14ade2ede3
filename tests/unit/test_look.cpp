// The disc's look folder in front of the embedded resources, on the in-process backend:
// which copy is used, and what a copy that cannot be used leads to.
#include "app/princ.h"
#include "platform/framework/Application.h"
#include "platform/framework/SysUtils.h"
#include "platform/os/WordProcessor.h"
#include "support/Messages.h"
#include "tests/common/ApplicationTest.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// A folder of its own for one test, removed with what it holds.
class LookFolder {
public:
    // The random number in the name keeps tests that run at the same time out of each other's
    // folders.
    LookFolder()
        : FRoot(fs::temp_directory_path() / ("anais-look-" + std::to_string(std::random_device()())))
    {
        fs::create_directories(FRoot);
    }
    ~LookFolder() { fs::remove_all(FRoot); }
    // Gives the full path as a string, whether or not something exists there.
    std::string operator/(const std::string& relative) const { return (FRoot / relative).string(); }
    void Folder(const std::string& relative) const { fs::create_directories(FRoot / relative); }
    void File(const std::string& relative, const std::string& content) const
    {
        const fs::path path = FRoot / relative;
        // An ofstream does not create folders, so the parents come first; this also creates the
        // look folder itself for a path such as look/messages.txt.
        fs::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the content is written out
        // before File returns. An existing file is replaced, which lets a test swap a layout
        // between two starts.
        std::ofstream(path, std::ios::binary) << content;
    }

private:
    fs::path FRoot;
};

// Reads the resource from the source tree, which the tests take as the content of the embedded
// copy. A file that cannot be opened gives an empty string.
std::string Embedded(const std::string& path)
{
    std::ifstream file(SOURCE_DIR "/resources/" + path, std::ios::binary);
    std::ostringstream read;
    read << file.rdbuf();
    return read.str();
}

// Accepts only text that begins with "ok".
std::string Checked(const std::string& bytes)
{
    // rfind with position 0 is a prefix test, so empty bytes fail too. The exception's text comes
    // back as the reason in the report, "a.txt: not ok" for instance.
    if (bytes.rfind("ok", 0) != 0)
        throw std::runtime_error("not ok");
    return bytes;
}

// Fixture with a temporary folder and a list of the reports made. The base class provides the
// application, so its resources can be reached in this constructor. Tests write their files first
// and then call SetLookFolder.
class LookTest : public test::ApplicationTest {
protected:
    LookTest()
    {
        application->Resources().SetOnRefused([this](const std::string& file, const std::string& why) {
            reports.push_back(file + ": " + why);
        });
    }
    vcl::TResources& Resources() { return application->Resources(); }

    LookFolder look;
    std::vector<std::string> reports;
};

struct LookupCase {
    const char* name;
    const char* lookFile; // written as look/messages.txt unless null
    // Must be true whenever lookFile is set, since writing the file creates the folder and the
    // test expects LookFolder() to be empty exactly when this is false.
    bool folderExists;
    const char* expected; // null: the embedded copy
    // Compared with both the refused list and the reports. The two agree here because a case
    // refuses at most one file; with more, the reports would stop at one.
    std::size_t refused;
};

class LookLookup : public LookTest, public testing::WithParamInterface<LookupCase> {};

TEST_P(LookLookup, TakesTheLookCopyOnlyWhenItCanBeUsed)
{
    const LookupCase& c = GetParam();
    // An empty string is not null: the EmptyCopy case writes a file of no bytes, while
    // FolderWithoutTheFile creates the folder alone.
    if (c.lookFile != nullptr)
        look.File("look/messages.txt", c.lookFile);
    else if (c.folderExists)
        look.Folder("look");
    Resources().SetLookFolder(look / "look");
    // A folder that does not exist is not taken over: LookFolder() stays empty and loading goes to
    // the embedded copy without a report.
    EXPECT_EQ(Resources().LookFolder().empty(), !c.folderExists);

    const std::string expected = c.expected != nullptr ? c.expected : Embedded("messages.txt");
    // Embedded messages.txt begins with '#': the check accepts it only as a fallback.
    const std::string got = Resources().Load<std::string>("messages.txt", [&](const std::string& bytes) {
        return bytes == Embedded("messages.txt") ? bytes : Checked(bytes);
    });
    EXPECT_EQ(got, expected);
    EXPECT_EQ(Resources().Refused().size(), c.refused);
    EXPECT_EQ(reports.size(), c.refused);
}

// The last argument names the tests after the name field, so these names may hold letters and
// digits but no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, LookLookup,
    testing::Values(LookupCase{"NoFolder", nullptr, false, nullptr, 0},
                    LookupCase{"FolderWithoutTheFile", nullptr, true, nullptr, 0},
                    LookupCase{"UsableCopy", "ok, the disc's", true, "ok, the disc's", 0},
                    LookupCase{"EmptyCopy", "", true, nullptr, 1},
                    LookupCase{"DamagedCopy", "damaged", true, nullptr, 1}),
    [](const testing::TestParamInfo<LookupCase>& test) { return std::string(test.param.name); });

TEST_F(LookTest, APathThatIsAFolderInTheLookIsNoCopy)
{
    look.Folder("look/messages.txt");
    Resources().SetLookFolder(look / "look");
    // Without a check function Load returns the bytes as they are. A folder at the path counts as
    // an absent file, not as a refused one, hence no report.
    EXPECT_EQ(Resources().Load("messages.txt"), Embedded("messages.txt"));
    EXPECT_TRUE(reports.empty());
}

TEST_F(LookTest, OnlyTheFirstRefusedFileIsReportedAllAreKept)
{
    look.File("look/a.txt", "damaged");
    look.File("look/messages.txt", "damaged too");
    Resources().SetLookFolder(look / "look");
    // The copy of a.txt fails its check and the load ends in an exception, unlike messages.txt on
    // the next line, which falls back to the embedded table.
    EXPECT_THROW(Resources().Load<std::string>("a.txt", Checked), vcl::EFrameworkError);
    EXPECT_EQ(messages::Text("WordNeeded"), messages::ParseMessages(Embedded("messages.txt")).at("WordNeeded"));
    ASSERT_EQ(reports.size(), 1u);
    // The report carries the full path while Refused() keeps the name relative to the look folder.
    // LookFolder() ends in a separator, so the name is appended directly.
    EXPECT_EQ(reports[0], Resources().LookFolder() + "a.txt: not ok");
    EXPECT_EQ(Resources().Refused(), (std::vector<std::string>{"a.txt", "messages.txt"}));
}

TEST_F(LookTest, TheProgramsTextsComeFromTheLook)
{
    // The table has to hold all thirteen texts, even those not checked here; with one missing it
    // would be refused and the embedded texts used.
    look.File("look/messages.txt", "WordNeeded = Word\nLibreOfficeNeeded = LibreOffice\nPdfReaderNeeded = PDF\n"
                                   "ProgramNeeded = Program\nLookRefused = Refused\n"
                                   "EngineMissing = No engine\nBrowserFailed = No browser\n"
                                   "NoDisplay = a\nWaylandWithoutX = b\nDisplayRefused = c\nSystemRefused = d\n"
                                   "PagesInBrowser = e\nPagesNotOpened = f\n");
    Resources().SetLookFolder(look / "look");
    EXPECT_EQ(messages::Text("WordNeeded"), "Word");
#ifdef _WIN32
    EXPECT_EQ(messages::Text(os::WordProcessorNeeded), "Word");
#else
    EXPECT_EQ(messages::Text(os::WordProcessorNeeded), "LibreOffice");
#endif
    const vcl::BrowserTexts texts = messages::BrowserTexts();
    EXPECT_EQ(texts.engineMissing, "No engine");
    EXPECT_EQ(texts.browserFailed, "No browser");
    EXPECT_TRUE(reports.empty());
}

TEST(Messages, ATableWithoutOneOfTheTextsOrWithABadLineIsRefused)
{
    // Holds twelve texts and lacks WordNeeded, so it is itself a bad table and becomes complete
    // once a WordNeeded line is put in front.
    const std::string all = "LibreOfficeNeeded = w\nPdfReaderNeeded=\nProgramNeeded = c\nLookRefused = d\n"
                            "EngineMissing = e\nBrowserFailed = f\nNoDisplay = g\nWaylandWithoutX = h\n"
                            "DisplayRefused = i\nSystemRefused = j\nPagesInBrowser = k\nPagesNotOpened = l\n";
    // In order: a table with WordNeeded alone, a line with an empty name, a line without an equals
    // sign, and the twelve texts without WordNeeded. The second and third are complete but for the
    // bad line, so that line alone causes the refusal.
    const std::string bad[] = {"WordNeeded = a\n", "= a\nWordNeeded = a\n" + all, "no equals sign\n" + all, all};
    for (const std::string& text : bad)
        EXPECT_THROW(messages::ParseMessages(text), std::runtime_error) << text;
    // Complete as well; the overlong line is the sole reason for the refusal.
    EXPECT_THROW(messages::ParseMessages("WordNeeded = " + std::string(5000, 'x') + "\n" + all), std::runtime_error);
    // The name ends at the first equals sign, so the later one belongs to the text, and blanks and
    // the carriage return around it are trimmed: "  a = b \r" becomes "a = b". An empty text, as
    // for PdfReaderNeeded, is allowed.
    const messages::TMessages table = messages::ParseMessages("# comment\r\nWordNeeded =  a = b \r\n" + all);
    EXPECT_EQ(table.at("WordNeeded"), "a = b");
    EXPECT_EQ(table.at("PdfReaderNeeded"), "");
}

class LookMainWindow : public LookTest {
protected:
    // Builds the main window from whatever the test has put in the look folder, so files must be
    // written before this call. The folder is set and the button class registered before
    // CreateForm, because the form's layout is read and its TImage3StateButton objects are created
    // there.
    void Start()
    {
        Resources().SetLookFolder(look / "look");
        vcl::RegisterClass<TImage3StateButton>("TImage3StateButton");
        application->CreateForm(fPrinc);
    }
};

TEST_F(LookMainWindow, TakesItsLayoutFromTheLook)
{
    std::string layout = Embedded("layouts/princ.layout");
    const std::size_t caption = layout.find("Caption = ");
    // Replaces from the property name up to the line break and leaves the rest of the embedded
    // layout unchanged, so the caption is what tells the two copies apart.
    layout.replace(caption, layout.find('\n', caption) - caption, "Caption = 'Workshop on Things'");
    look.File("look/layouts/princ.layout", layout);
    Start();
    EXPECT_EQ(fPrinc->Caption(), "Workshop on Things");
    EXPECT_TRUE(reports.empty());
}

TEST_F(LookMainWindow, ADamagedLayoutOrPictureGivesWayToTheEmbeddedOne)
{
    look.File("look/layouts/princ.layout", "object fPrinc: TfPrinc\n  Caption = 'unterminated\nend\n");
    look.File("look/pictures/fundo.jpg", "not a JPEG");
    Start();
    EXPECT_EQ(fPrinc->Caption(), "IV Congresso Brasileiro de Educação e Tecnologia");
    // A width above zero shows that a picture was really decoded after the damaged one was
    // refused.
    EXPECT_GT(fPrinc->Image1->Picture()->Width(), 0);
    // The list is in the order of refusal: the layout is read before the picture it names. Two
    // files are refused, but one report is made.
    EXPECT_EQ(Resources().Refused(), (std::vector<std::string>{"layouts/princ.layout", "pictures/fundo.jpg"}));
    ASSERT_EQ(reports.size(), 1u);
}

TEST_F(LookMainWindow, ADamagedSectionTableGivesWayToTheEmbeddedOne)
{
    // The object is left without its end, so the table already fails in parsing.
    look.File("look/layouts/sections.layout", "object Sections: TSections\n");
    Start();
    EXPECT_EQ(Resources().Refused(), (std::vector<std::string>{"layouts/sections.layout"}));
    EXPECT_EQ(reports.size(), 1u);
}

// A section table of the embedded layout's buttons, with these pages.
std::string SectionTable(const std::vector<std::string>& pages)
{
    std::string table = "object Sections: TSections\n";
    // The page at index i goes to button secao(i+1)_btn: {"index.htm", "zaplo.htm"} gives
    // secao1_btn the page index.htm and secao2_btn the page zaplo.htm.
    for (std::size_t i = 0; i < pages.size(); ++i)
        table += "  object secao" + std::to_string(i + 1) + "_btn: TSection\n    Page = '" + pages[i] + "'\n  end\n";
    return table + "end\n";
}

// Files of a look that parse but that the program cannot use as they are: each gives way
// to the embedded one, said once, naming the file, and the main window is built.
struct UnusableCase {
    const char* name;
    const char* file; // in the look folder
    std::string content;
    const char* why;  // part of the report, which names the file
    // Set where the fault shows in another file than the one written: a layout naming
    // ../outside/red.jpg is reported under the picture's path.
    const char* named = nullptr; // the file the report names, if not this one
};
// Prints the name alone; the content may be a whole layout or a table of a thousand sections.
void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.name; }

class LookUnusable : public LookMainWindow, public testing::WithParamInterface<UnusableCase> {};

TEST_P(LookUnusable, GivesWayToTheEmbeddedOneAndTheMenuIsBuilt)
{
    const UnusableCase& c = GetParam();
    look.File(std::string("look/") + c.file, c.content);
    // A genuine picture beside the look folder, so the case that refers to it is refused for where
    // the file lies and not for a missing or unreadable image.
    look.File("outside/red.jpg", Embedded("pictures/fundo.jpg"));
    Start();
    ASSERT_NE(fPrinc, nullptr);
    EXPECT_EQ(fPrinc->Caption(), "IV Congresso Brasileiro de Educação e Tecnologia");
    EXPECT_GT(fPrinc->Image1->Picture()->Width(), 0);
    // Exactly one report: falling back must not set off a second complaint.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(c.named != nullptr ? c.named : c.file), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find(c.why), std::string::npos) << reports[0];
}

// Inserts a line below the first line that contains the given text; after "object Image1" it
// becomes the first line inside that object. If the text does not occur, both searches give npos,
// adding 1 wraps to 0, and the line lands at the very start.
std::string WithLine(const std::string& layout, const std::string& after, const std::string& line)
{
    std::string text = layout;
    const std::size_t at = text.find('\n', text.find(after)) + 1;
    return text.insert(at, line + "\n");
}

// The layout cases fail in different stages: the unknown class and property parse but cannot be
// built, while the long line is refused for its length although it is a comment. Section tables
// need 3 to 7 entries, and a page must lie below the html folder: papers/.. leads back to the
// folder itself and is refused too.
INSTANTIATE_TEST_SUITE_P(Files, LookUnusable, testing::Values(
    UnusableCase{"UnknownClass", "layouts/princ.layout",
                 vcl::StringReplace(Embedded("layouts/princ.layout"), "Image1: TImage", "Image1: TNoSuchClass", 0),
                 "TNoSuchClass"},
    UnusableCase{"UnknownProperty", "layouts/princ.layout",
                 WithLine(Embedded("layouts/princ.layout"), "object Image1", "    Sparkle = 1"), "Sparkle"},
    UnusableCase{"PictureOutsideTheLook", "layouts/princ.layout",
                 WithLine(Embedded("layouts/princ.layout"), "object Image1",
                          "    Picture = '../outside/red.jpg'"), "outside the look folder", "outside/red.jpg"},
    UnusableCase{"LongLine", "layouts/princ.layout",
                 WithLine(Embedded("layouts/princ.layout"), "object fPrinc", "  # " + std::string(5000, 'x')),
                 "longer than 4096"},
    UnusableCase{"OneOnTheBar", "layouts/sections.layout", SectionTable({"index.htm", "zaplo.htm"}), "at least 3"},
    UnusableCase{"ThousandSections", "layouts/sections.layout",
                 SectionTable(std::vector<std::string>(1000, "index.htm")), "at most 7"},
    UnusableCase{"PageOutsideTheHtmlFolder", "layouts/sections.layout",
                 SectionTable({"index.htm", "../../../../etc/passwd"}), "inside the html folder"},
    UnusableCase{"PageThatIsTheHtmlFolder", "layouts/sections.layout",
                 SectionTable({"index.htm", "papers/.."}), "inside the html folder"}));

// A look of six sections on the bar whose layout cannot be used: the program's own layout
// comes with the program's own section table, whose buttons it has.
TEST_F(LookMainWindow, WithTheEmbeddedLayoutTheEmbeddedSectionTableServes)
{
    // Seven sections are within the limit, so this table is usable by itself; it has to give way
    // because the layout it belongs to does.
    look.File("look/layouts/sections.layout",
              SectionTable({"index.htm", "a.htm", "b.htm", "c.htm", "d.htm", "e.htm", "zaplo.htm"}));
    // Two kinds of failure: the first layout cannot be parsed, the second parses but names a class
    // that cannot be created.
    for (const std::string& layout : {std::string("object fPrinc: TfPrinc\n  Caption = 'unterminated\nend\n"),
                                     vcl::StringReplace(Embedded("layouts/princ.layout"), "Image1: TImage",
                                                        "Image1: TNoSuchClass", 0)}) {
        look.File("look/layouts/princ.layout", layout);
        // The list grows over both rounds, so the count is taken before each start and compared
        // with one more afterwards. That also shows the section table itself was not refused.
        const std::size_t refused = Resources().Refused().size();
        Start();
        ASSERT_NE(fPrinc, nullptr);
        // The count tells the tables apart: five sections are the embedded ones, seven would be
        // the look's. The first button is secao1_btn in both. An ASSERT, since index 4 is used
        // below.
        ASSERT_EQ(fPrinc->Sections().size(), 5u);
        EXPECT_EQ(fPrinc->Sections()[0].Section.ButtonName, "secao1_btn");
        EXPECT_NE(fPrinc->Sections()[4].Button, nullptr);
        EXPECT_EQ(Resources().Refused().size(), refused + 1);
        EXPECT_EQ(Resources().Refused().back(), "layouts/princ.layout");
        vcl::Free(fPrinc);
        // Cleared so that the null check in the next round tests the newly built form and not the
        // pointer to the freed one.
        fPrinc = nullptr;
    }
    EXPECT_EQ(reports.size(), 1u);
}

// Refused by its size alone, unread: a sparse file reads as the size it claims.
TEST_F(LookMainWindow, AFileLargerThan16MiBIsRefusedUnread)
{
    // resize_file needs an existing file, so an empty one is created first.
    look.File("look/layouts/princ.layout", "");
    // 3ull << 30 is 3221225472 bytes, or 3 GiB, 192 times the limit. The ull suffix is needed
    // because the value does not fit a 32-bit int.
    fs::resize_file(look / "look/layouts/princ.layout", 3ull << 30);
    Start();
    EXPECT_EQ(fPrinc->Caption(), "IV Congresso Brasileiro de Educação e Tecnologia");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("larger than 16 MiB"), std::string::npos) << reports[0];
}

} // namespace
