// The disc's look folder in front of the embedded resources, on the in-process backend:
// which copy is used, and what a copy that cannot be used leads to.
#include "app/princ.h"
#include "platform/framework/Application.h"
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
    LookFolder()
        : FRoot(fs::temp_directory_path() / ("anais-look-" + std::to_string(std::random_device()())))
    {
        fs::create_directories(FRoot);
    }
    ~LookFolder() { fs::remove_all(FRoot); }
    std::string operator/(const std::string& relative) const { return (FRoot / relative).string(); }
    void Folder(const std::string& relative) const { fs::create_directories(FRoot / relative); }
    void File(const std::string& relative, const std::string& content) const
    {
        const fs::path path = FRoot / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

private:
    fs::path FRoot;
};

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
    if (bytes.rfind("ok", 0) != 0)
        throw std::runtime_error("not ok");
    return bytes;
}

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
    bool folderExists;
    const char* expected; // null: the embedded copy
    std::size_t refused;
};

class LookLookup : public LookTest, public testing::WithParamInterface<LookupCase> {};

TEST_P(LookLookup, TakesTheLookCopyOnlyWhenItCanBeUsed)
{
    const LookupCase& c = GetParam();
    if (c.lookFile != nullptr)
        look.File("look/messages.txt", c.lookFile);
    else if (c.folderExists)
        look.Folder("look");
    Resources().SetLookFolder(look / "look");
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
    EXPECT_EQ(Resources().Load("messages.txt"), Embedded("messages.txt"));
    EXPECT_TRUE(reports.empty());
}

TEST_F(LookTest, OnlyTheFirstRefusedFileIsReportedAllAreKept)
{
    look.File("look/a.txt", "damaged");
    look.File("look/messages.txt", "damaged too");
    Resources().SetLookFolder(look / "look");
    EXPECT_THROW(Resources().Load<std::string>("a.txt", Checked), vcl::EFrameworkError);
    EXPECT_EQ(messages::Text("WordNeeded"), messages::ParseMessages(Embedded("messages.txt")).at("WordNeeded"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], Resources().LookFolder() + "a.txt: not ok");
    EXPECT_EQ(Resources().Refused(), (std::vector<std::string>{"a.txt", "messages.txt"}));
}

TEST_F(LookTest, TheProgramsTextsComeFromTheLook)
{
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
    const std::string all = "LibreOfficeNeeded = w\nPdfReaderNeeded=\nProgramNeeded = c\nLookRefused = d\n"
                            "EngineMissing = e\nBrowserFailed = f\nNoDisplay = g\nWaylandWithoutX = h\n"
                            "DisplayRefused = i\nSystemRefused = j\nPagesInBrowser = k\nPagesNotOpened = l\n";
    const std::string bad[] = {"WordNeeded = a\n", "= a\nWordNeeded = a\n" + all, "no equals sign\n" + all, all};
    for (const std::string& text : bad)
        EXPECT_THROW(messages::ParseMessages(text), std::runtime_error) << text;
    const messages::TMessages table = messages::ParseMessages("# comment\r\nWordNeeded =  a = b \r\n" + all);
    EXPECT_EQ(table.at("WordNeeded"), "a = b");
    EXPECT_EQ(table.at("PdfReaderNeeded"), "");
}

class LookMainWindow : public LookTest {
protected:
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
    EXPECT_GT(fPrinc->Image1->Picture()->Width(), 0);
    EXPECT_EQ(Resources().Refused(), (std::vector<std::string>{"layouts/princ.layout", "pictures/fundo.jpg"}));
    ASSERT_EQ(reports.size(), 1u);
}

TEST_F(LookMainWindow, ADamagedSectionTableGivesWayToTheEmbeddedOne)
{
    look.File("look/layouts/sections.layout", "object Sections: TSections\n");
    Start();
    EXPECT_EQ(Resources().Refused(), (std::vector<std::string>{"layouts/sections.layout"}));
    EXPECT_EQ(reports.size(), 1u);
}

} // namespace
