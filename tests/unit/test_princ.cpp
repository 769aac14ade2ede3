// The main window on the in-process backend: start-up, sections, the sound switch and
// the viewer's lifecycle.
#include "app/configs.h"
#include "app/princ.h"
#include "app/som.h"
#include "platform/framework/SysUtils.h"
#include "platform/os/Os.h"
#include "tests/common/ApplicationTest.h"
#include "viewer/html_frm.h"

#include <filesystem>

namespace {

class MainWindowTest : public test::ApplicationTest {
protected:
    void Start()
    {
        vcl::RegisterClass<TImage3StateButton>("TImage3StateButton");
        application->CreateForm(fPrinc);
    }

    std::vector<TImage3StateButton*> SectionButtons() const
    {
        return {fPrinc->apresentacao_btn, fPrinc->trabalhos2_btn, fPrinc->trabalhos_btn, fPrinc->ficha_btn,
                fPrinc->inicial_btn};
    }

    std::vector<TImage3StateButton*> Latched() const
    {
        std::vector<TImage3StateButton*> latched;
        for (TImage3StateButton* b : SectionButtons())
            if (b->Clicked())
                latched.push_back(b);
        if (fPrinc->sair_btn->Clicked())
            latched.push_back(fPrinc->sair_btn);
        return latched;
    }

    platform::BrowserRecord& ViewerBrowser()
    {
        for (auto& [id, record] : backend->browsers)
            if (!record.destroyed && record.window == html_form->Handle())
                return record;
        throw std::logic_error("the viewer has no browser");
    }

    static std::string Page(const std::string& name) { return AppFolder + "html" + os::PathDelim + name; }
};

TEST_F(MainWindowTest, StartsCentredWithTheHomePageInTheViewer)
{
    Start();
    EXPECT_EQ(fPrinc->BoundsRect(), (vcl::TRect{117, 88, 117 + 790, 88 + 593}));
    EXPECT_EQ(backend->Window(fPrinc->Handle()).bounds, fPrinc->BoundsRect());
    EXPECT_TRUE(backend->Window(fPrinc->Handle()).style.borderless);
    EXPECT_FALSE(backend->Window(fPrinc->Handle()).style.stayOnTop);
    EXPECT_EQ(fPrinc->Image1->BoundsRect(), (vcl::TRect{0, 0, 800, 600}));
    EXPECT_EQ(AppFolder, vcl::ExtractFilePath(os::GetModuleFileName()));
    EXPECT_EQ(AppFolder.back(), os::PathDelim);
    EXPECT_TRUE(SoundEnabled);
    EXPECT_EQ(Latched(), std::vector<TImage3StateButton*>{fPrinc->inicial_btn});

    // The viewer is on screen before the main window, which the loop shows.
    ASSERT_NE(html_form, nullptr);
    EXPECT_FALSE(fPrinc->Visible());
    const platform::WindowRecord& viewer = backend->Window(html_form->Handle());
    EXPECT_TRUE(viewer.visible);
    EXPECT_TRUE(viewer.style.borderless);
    // Above the main window only: a program the reader opens comes up in front of it.
    EXPECT_FALSE(viewer.style.stayOnTop);
    EXPECT_EQ(viewer.style.owner, fPrinc->Handle());
    EXPECT_EQ(viewer.bounds, (vcl::TRect{152, 263, 152 + 731, 263 + 403}));
    EXPECT_EQ(viewer.style.color, vcl::clWhite);
    EXPECT_EQ(ViewerBrowser().bounds, (vcl::TRect{-2, -2, 733, 401}));
    EXPECT_EQ(ViewerBrowser().navigations, std::vector<std::string>{Page("index.htm")});
}

TEST_F(MainWindowTest, CentresEachHalfOnItsOwnInThePrimaryWorkArea)
{
    const struct {
        vcl::TRect area;
        vcl::TPoint expected;
    } cases[] = {
        {{0, 0, 1024, 768}, {117, 88}},
        {{0, 0, 800, 600}, {5, 4}},
        {{0, 0, 1025, 769}, {117, 88}},
        // The primary monitor right of another, and a panel at the bottom.
        {{1366, 0, 3286, 1080}, {1931, 244}},
        {{0, 0, 1920, 1050}, {565, 229}},
        // Smaller than the window (960 x 540: 1920 x 1080 at a device scale of 2): the
        // left edge and the rows from the bar down stay on screen.
        {{0, 0, 960, 540}, {85, -53}},
        {{0, 30, 960, 540}, {85, -53}},
        {{0, 0, 640, 480}, {0, -113}},
        {{0, 0, 800, 400}, {5, -140}},
    };
    for (const auto& c : cases) {
        backend->workArea = c.area;
        Start();
        EXPECT_EQ((vcl::TPoint{fPrinc->Left(), fPrinc->Top()}), c.expected)
            << c.area.Left << "," << c.area.Top << " " << c.area.Width() << "x" << c.area.Height();
        vcl::Free(fPrinc);
        EXPECT_EQ(html_form, nullptr) << "the main window's destruction closes the viewer";
    }
}

TEST_F(MainWindowTest, TheViewerKeepsItsPlaceWhereTheWindowManagerMovesTheMainWindow)
{
    Start();
    vcl::WindowClient* main = backend->Window(fPrinc->Handle()).client;
    main->Moved({117, 88});
    EXPECT_EQ(backend->Window(html_form->Handle()).bounds, (vcl::TRect{152, 263, 152 + 731, 263 + 403}));
    main->Moved({100, 0});
    EXPECT_EQ((vcl::TPoint{fPrinc->Left(), fPrinc->Top()}), (vcl::TPoint{100, 0}));
    EXPECT_EQ(backend->Window(html_form->Handle()).bounds, (vcl::TRect{135, 175, 135 + 731, 175 + 403}));
    // A stale report of the viewer's own place does not shift it from the main window.
    backend->Window(html_form->Handle()).client->Moved({152, 263});
    main->Moved({110, 10});
    EXPECT_EQ(backend->Window(html_form->Handle()).bounds, (vcl::TRect{145, 185, 145 + 731, 185 + 403}));
    main->Moved({100, 0});
    // A viewer opened afterwards is placed from where the main window is.
    fPrinc->SelectSection(6);
    EXPECT_EQ(backend->Window(html_form->Handle()).bounds, (vcl::TRect{135, 175, 135 + 731, 175 + 403}));
}

TEST_F(MainWindowTest, EachSectionCodeLatchesItsButtonAndOpensItsPage)
{
    Start();
    const struct {
        int code;
        TImage3StateButton* TfPrinc::*button; // null: none latched
        const char* page;                     // null: no viewer afterwards
    } cases[] = {
        {0, &TfPrinc::apresentacao_btn, "apresentacao.htm"},
        {2, &TfPrinc::ficha_btn, "ficha.htm"},
        {6, &TfPrinc::trabalhos_btn, "livros.htm"},
        {7, &TfPrinc::trabalhos2_btn, "zaplo.htm"},
        {8, &TfPrinc::inicial_btn, "index.htm"},
        {1, nullptr, nullptr},
        {3, nullptr, nullptr},
        {4, nullptr, nullptr},
        {5, nullptr, nullptr},
        {9, nullptr, nullptr},
        {-2, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        fPrinc->SelectSection(8);
        const vcl::WindowId before = html_form->Handle();
        fPrinc->SelectSection(c.code);
        SCOPED_TRACE("code " + std::to_string(c.code));
        std::vector<TImage3StateButton*> expected;
        if (c.button != nullptr)
            expected.push_back(fPrinc->*c.button);
        EXPECT_EQ(Latched(), expected);
        if (c.page == nullptr) {
            EXPECT_EQ(html_form, nullptr);
            EXPECT_TRUE(backend->Window(before).destroyed);
            continue;
        }
        ASSERT_NE(html_form, nullptr);
        // Only code 0 keeps the viewer; every other page gets a new one.
        EXPECT_EQ(html_form->Handle() == before, c.code == 0);
        EXPECT_EQ(ViewerBrowser().navigations.back(), Page(c.page));
        EXPECT_TRUE(backend->Window(html_form->Handle()).visible);
    }
    EXPECT_FALSE(application->Terminated());
}

TEST_F(MainWindowTest, SectionZeroReusesTheViewerWithoutMovingIt)
{
    Start();
    Thtml_form* viewer = html_form;
    fPrinc->SetLeft(300);
    fPrinc->SelectSection(0);
    EXPECT_EQ(html_form, viewer);
    EXPECT_EQ(backend->Window(viewer->Handle()).bounds.Left, 152);
    EXPECT_EQ(ViewerBrowser().navigations, (std::vector<std::string>{Page("index.htm"), Page("apresentacao.htm")}));

    // A new viewer takes the main window's position at the moment it is shown.
    fPrinc->SelectSection(6);
    EXPECT_EQ(backend->Window(html_form->Handle()).bounds.Left, 300 + 35);
}

TEST_F(MainWindowTest, ExitClosesTheViewerReleasesEveryButtonAndEndsTheLoop)
{
    Start();
    fPrinc->SelectSection(0);
    fPrinc->SelectSection(-1);
    EXPECT_EQ(html_form, nullptr);
    EXPECT_TRUE(Latched().empty());
    EXPECT_TRUE(application->Terminated());
}

TEST_F(MainWindowTest, TheSoundButtonsSwapAndSwitchTheSound)
{
    Start();
    EXPECT_TRUE(fPrinc->ativasom_btn->Visible());
    EXPECT_FALSE(fPrinc->desativasom_btn->Visible());

    fPrinc->ativasom_btnClick(fPrinc->ativasom_btn);
    EXPECT_FALSE(fPrinc->ativasom_btn->Visible());
    EXPECT_TRUE(fPrinc->desativasom_btn->Visible());
    EXPECT_FALSE(SoundEnabled);

    fPrinc->desativasom_btnClick(fPrinc->desativasom_btn);
    EXPECT_TRUE(fPrinc->ativasom_btn->Visible());
    EXPECT_FALSE(fPrinc->desativasom_btn->Visible());
    EXPECT_TRUE(SoundEnabled);
}

TEST_F(MainWindowTest, ButtonsHaveTheLayoutsGeometryAndHints)
{
    Start();
    const struct {
        TImage3StateButton* TfPrinc::*button;
        vcl::TRect bounds;
        const char* hint;
    } cases[] = {
        {&TfPrinc::sair_btn, {714, 140, 762, 166}, "Encerrar a Apresentação"},
        {&TfPrinc::inicial_btn, {34, 140, 114, 166}, ""},
        {&TfPrinc::apresentacao_btn, {131, 140, 260, 166}, ""},
        {&TfPrinc::desativasom_btn, {812, 518, 833, 539}, "Ativar Sons"},
        {&TfPrinc::ativasom_btn, {808, 502, 829, 523}, "Desativar Sons"},
        {&TfPrinc::trabalhos2_btn, {768, 536, 790, 589}, ""},
        {&TfPrinc::trabalhos_btn, {278, 140, 354, 166}, ""},
        {&TfPrinc::ficha_btn, {374, 140, 546, 166}, ""},
    };
    for (const auto& c : cases) {
        TImage3StateButton* b = fPrinc->*c.button;
        SCOPED_TRACE(b->Name());
        EXPECT_EQ(b->BoundsRect(), c.bounds);
        EXPECT_EQ(b->EffectiveHint(), c.hint);
    }
}

// A layout that cannot be read is reported in the standard error box; the main window
// still comes up, without a viewer.
TEST(MainWindowFaults, AMissingViewerLayoutIsShownAndTheProgramGoesOn)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("anais-resources-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::copy(SOURCE_DIR "/resources", folder, fs::copy_options::recursive);
    fs::remove(folder / "layouts" / "html_frm.layout");
    {
        auto owned = std::make_unique<platform::MemoryBackend>(folder.string() + "/");
        platform::MemoryBackend* backend = owned.get();
        vcl::TApplication application(std::move(owned));
        vcl::RegisterClass<TImage3StateButton>("TImage3StateButton");
        application.CreateForm(fPrinc);
        EXPECT_EQ(html_form, nullptr);
        ASSERT_EQ(backend->messageBoxes.size(), 1u);
        EXPECT_TRUE(backend->messageBoxes[0].error);
        EXPECT_NE(backend->messageBoxes[0].text.find("layouts/html_frm.layout"), std::string::npos);
        EXPECT_TRUE(fPrinc->inicial_btn->Clicked());
        EXPECT_TRUE(SoundEnabled);
    }
    fs::remove_all(folder);
}

} // namespace
