// The main window on the in-process backend: start-up, the section table, the sound
// switch and the viewer's lifecycle.
#include "app/configs.h"
#include "app/princ.h"
#include "app/som.h"
#include "platform/framework/SysUtils.h"
#include "platform/os/Os.h"
#include "tests/common/ApplicationTest.h"
#include "viewer/html_frm.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Fixture on the backend and application of the base class. The form is made by Start and not in
// the set-up, so that a test can first change the work area or scale from which the form is placed
// while it is created.
class MainWindowTest : public test::ApplicationTest {
protected:
    // Registers the button class under the name the layout uses for it before CreateForm, which
    // fills the global fPrinc. SectionButtons, Button and Latched read that global, so a test
    // calls them after Start.
    void Start()
    {
        vcl::RegisterClass<TImage3StateButton>("TImage3StateButton");
        application->CreateForm(fPrinc);
    }

    // Keeps the order of the section table, so an index here is also the code that SelectSection
    // takes.
    std::vector<TImage3StateButton*> SectionButtons() const
    {
        std::vector<TImage3StateButton*> buttons;
        for (const TfPrinc::TSectionButton& s : fPrinc->Sections())
            buttons.push_back(s.Button);
        return buttons;
    }

    // at() throws outside the table, so a code such as 5 or -2 fails the test and does not read
    // past the entries.
    TImage3StateButton* Button(int section) const { return fPrinc->Sections().at(section).Button; }

    // Gives the section buttons in table order and the exit button last. One comparison with the
    // whole list shows that the expected button is latched and that no other is.
    std::vector<TImage3StateButton*> Latched() const
    {
        std::vector<TImage3StateButton*> latched;
        for (TImage3StateButton* b : SectionButtons())
            if (b->Clicked())
                latched.push_back(b);
        // sair_btn is not in the section table, so the loop above does not reach it.
        if (fPrinc->sair_btn->Clicked())
            latched.push_back(fPrinc->sair_btn);
        return latched;
    }

    // The backend keeps the records of destroyed browsers, hence the check of destroyed. A viewer
    // must be open, as html_form is dereferenced.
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
    // Each half is rounded down on its own: a 1024 x 768 work area gives 512 - 395 = 117 and 384 -
    // 296 = 88.
    EXPECT_EQ(fPrinc->BoundsRect(), (vcl::TRect{117, 88, 117 + 790, 88 + 593}));
    EXPECT_EQ(backend->Window(fPrinc->Handle()).bounds, fPrinc->BoundsRect());
    EXPECT_TRUE(backend->Window(fPrinc->Handle()).style.borderless);
    EXPECT_FALSE(backend->Window(fPrinc->Handle()).style.stayOnTop);
    EXPECT_EQ(fPrinc->Image1->BoundsRect(), (vcl::TRect{0, 0, 800, 600}));
    EXPECT_EQ(AppFolder, vcl::ExtractFilePath(os::GetModuleFileName()));
    EXPECT_EQ(AppFolder.back(), os::PathDelim);
    EXPECT_TRUE(SoundEnabled);
    EXPECT_EQ(Latched(), std::vector<TImage3StateButton*>{Button(0)});

    // The viewer is on screen before the main window, which the loop shows.
    ASSERT_NE(html_form, nullptr);
    EXPECT_FALSE(fPrinc->Visible());
    const platform::WindowRecord& viewer = backend->Window(html_form->Handle());
    EXPECT_TRUE(viewer.visible);
    EXPECT_TRUE(viewer.style.borderless);
    // Above the main window only: a program the reader opens comes up in front of it.
    EXPECT_FALSE(viewer.style.stayOnTop);
    EXPECT_EQ(viewer.style.owner, fPrinc->Handle());
    // The main window's corner plus the page area's offset: 117 + 35 = 152 and 88 + 175 = 263.
    EXPECT_EQ(viewer.bounds, (vcl::TRect{152, 263, 152 + 731, 263 + 403}));
    EXPECT_EQ(viewer.style.color, vcl::clWhite);
    // In the viewer's 731 x 403 area the browser overhangs by two pixels at the left, top and
    // right and ends two rows above the bottom.
    EXPECT_EQ(ViewerBrowser().bounds, (vcl::TRect{-2, -2, 733, 401}));
    EXPECT_EQ(ViewerBrowser().navigations, std::vector<std::string>{Page("index.htm")});
}

TEST_F(MainWindowTest, CentresEachHalfOnItsOwnInThePrimaryWorkArea)
{
    // Left is area.Left + width / 2 - 395 and top is area.Top + height / 2 - 296, so the second
    // monitor gives 1366 + 960 - 395 = 1931. Halving the difference instead would give 87 and not
    // 88 for 768 rows, and 3 and not 4 for 600.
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
    // Small areas follow other rules. The left edge stays inside, so 320 - 395 becomes 0. The
    // bottom edges are aligned, as in 540 - 593 = -53, but the top goes no higher than -140, as
    // the bar's buttons begin at row 140: 400 rows give -140 and not -193.
    for (const auto& c : cases) {
        backend->workArea = c.area;
        Start();
        EXPECT_EQ((vcl::TPoint{fPrinc->Left(), fPrinc->Top()}), c.expected)
            << c.area.Left << "," << c.area.Top << " " << c.area.Width() << "x" << c.area.Height();
        vcl::Free(fPrinc);
        EXPECT_EQ(html_form, nullptr) << "the main window's destruction closes the viewer";
    }
}

TEST_F(MainWindowTest, IsDrawnAtTheLargestScaleAtWhichItFitsTheWorkArea)
{
    // An area is converted from the desktop's scale to the one tried. 683 x 384 at 2 is 1366 x 768
    // at 1, where the window fits: 683 - 395 = 288 and 384 - 296 = 88. 853 x 480 at 3 is 1279 x
    // 720 at 2, which gives 639 - 395 = 244 and 360 - 296 = 64.
    const struct {
        int desktopScale;
        vcl::TRect area; // in logical pixels at the desktop's scale
        int scale;
        // In logical pixels at the scale chosen, not at the desktop's.
        vcl::TPoint expected;
    } cases[] = {
        // 1366 x 768 at 200 %: whole at scale 1.
        {2, {0, 0, 683, 384}, 1, {288, 88}},
        {2, {0, 15, 683, 384}, 1, {288, 103}},
        {2, {0, 0, 1280, 800}, 2, {245, 104}},
        {3, {0, 0, 1280, 720}, 3, {245, 64}},
        // 2560 x 1440 at 300 %: too small at 3, whole at 2.
        {3, {0, 0, 853, 480}, 2, {244, 64}},
        // Not whole even at scale 1: the left edge and the bar on screen.
        {2, {0, 0, 320, 240}, 1, {0, -113}},
        {1, {0, 0, 960, 540}, 1, {85, -53}},
    };
    for (const auto& c : cases) {
        // windowScale is also where the form leaves its choice, so it is set anew for each case;
        // otherwise one case's result would be the next one's start.
        backend->desktopScale = backend->windowScale = c.desktopScale;
        backend->workArea = c.area;
        Start();
        EXPECT_EQ(backend->windowScale, c.scale) << "desktop scale " << c.desktopScale << ", " << c.area.Width();
        EXPECT_EQ((vcl::TPoint{fPrinc->Left(), fPrinc->Top()}), c.expected)
            << "desktop scale " << c.desktopScale << ", " << c.area.Width() << "x" << c.area.Height();
        vcl::Free(fPrinc);
    }
}

TEST_F(MainWindowTest, TheViewerKeepsItsPlaceWhereTheWindowManagerMovesTheMainWindow)
{
    Start();
    // The client is the form's side of the window. Calling Moved on it plays the report that comes
    // after a window manager has placed the window.
    vcl::WindowClient* main = backend->Window(fPrinc->Handle()).client;
    main->Moved({117, 88});
    EXPECT_EQ(backend->Window(html_form->Handle()).bounds, (vcl::TRect{152, 263, 152 + 731, 263 + 403}));
    // The viewer keeps its offset from the reported corner: 100 + 35 = 135 and 0 + 175 = 175.
    main->Moved({100, 0});
    EXPECT_EQ((vcl::TPoint{fPrinc->Left(), fPrinc->Top()}), (vcl::TPoint{100, 0}));
    EXPECT_EQ(backend->Window(html_form->Handle()).bounds, (vcl::TRect{135, 175, 135 + 731, 175 + 403}));
    // A stale report of the viewer's own place does not shift it from the main window.
    backend->Window(html_form->Handle()).client->Moved({152, 263});
    main->Moved({110, 10});
    EXPECT_EQ(backend->Window(html_form->Handle()).bounds, (vcl::TRect{145, 185, 145 + 731, 185 + 403}));
    main->Moved({100, 0});
    // A viewer opened afterwards is placed from where the main window is.
    fPrinc->SelectSection(2);
    EXPECT_EQ(backend->Window(html_form->Handle()).bounds, (vcl::TRect{135, 175, 135 + 731, 175 + 403}));
}

// The sample's table: the bar's sections from the left, then the upright button.
TEST_F(MainWindowTest, ReadsTheSectionTableAndFindsEachButton)
{
    Start();
    const struct {
        const char* button;
        const char* page;
        bool keepViewer;
    } expected[] = {
        {"secao1_btn", "index.htm", false},    {"secao2_btn", "apresentacao.htm", true},
        {"secao3_btn", "livros.htm", false},   {"secao4_btn", "ficha.htm", false},
        {"trabalhos2_btn", "zaplo.htm", false},
    };
    // Fatal on a mismatch, as the loop indexes the form's table by the length of the expected one.
    ASSERT_EQ(fPrinc->Sections().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const TfPrinc::TSectionButton& s = fPrinc->Sections()[i];
        SCOPED_TRACE(expected[i].button);
        EXPECT_EQ(s.Section.ButtonName, expected[i].button);
        EXPECT_EQ(s.Section.Page, std::string("html") + os::PathDelim + expected[i].page);
        EXPECT_EQ(s.Section.KeepViewer, expected[i].keepViewer);
        ASSERT_NE(s.Button, nullptr);
        EXPECT_EQ(s.Button->Name(), expected[i].button);
        EXPECT_TRUE(static_cast<bool>(s.Button->OnClick));
    }
}

TEST_F(MainWindowTest, EachSectionCodeLatchesItsButtonAndOpensItsPage)
{
    Start();
    // Codes 0 to 4 are places in the table. 5, 9 and -2 lie outside it and are not the exit code
    // -1 either: they close the viewer and release the buttons but do not end the program, as the
    // last line checks.
    const struct {
        int code;
        const char* page; // null: no button latched, no viewer afterwards
    } cases[] = {
        {0, "index.htm"}, {1, "apresentacao.htm"}, {2, "livros.htm"}, {3, "ficha.htm"}, {4, "zaplo.htm"},
        {5, nullptr},     {9, nullptr},            {-2, nullptr},
    };
    for (const auto& c : cases) {
        // Brings each case to the same start, with a viewer open and the first button latched; the
        // case before may have closed the viewer.
        fPrinc->SelectSection(0);
        const vcl::WindowId before = html_form->Handle();
        fPrinc->SelectSection(c.code);
        SCOPED_TRACE("code " + std::to_string(c.code));
        std::vector<TImage3StateButton*> expected;
        if (c.page != nullptr)
            expected.push_back(Button(c.code));
        EXPECT_EQ(Latched(), expected);
        if (c.page == nullptr) {
            EXPECT_EQ(html_form, nullptr);
            EXPECT_TRUE(backend->Window(before).destroyed);
            continue;
        }
        ASSERT_NE(html_form, nullptr);
        // Only the presentation keeps the viewer; every other page gets a new one.
        EXPECT_EQ(html_form->Handle() == before, c.code == 1);
        // The last entry counts, as a viewer that is kept already has the first section's page in
        // its list.
        EXPECT_EQ(ViewerBrowser().navigations.back(), Page(c.page));
        EXPECT_TRUE(backend->Window(html_form->Handle()).visible);
    }
    EXPECT_FALSE(application->Terminated());
}

TEST_F(MainWindowTest, EachSectionButtonSelectsItsOwnSection)
{
    Start();
    for (std::size_t i = 0; i < fPrinc->Sections().size(); ++i) {
        const TfPrinc::TSectionButton& s = fPrinc->Sections()[i];
        SCOPED_TRACE(s.Section.ButtonName);
        // Runs the handler bound to the button, with the button as sender. Handlers that shared
        // one index would latch the same section for each button.
        s.Button->OnClick(s.Button);
        EXPECT_EQ(Latched(), std::vector<TImage3StateButton*>{s.Button});
        EXPECT_EQ(ViewerBrowser().navigations.back(), AppFolder + s.Section.Page);
    }
}

TEST_F(MainWindowTest, ThePresentationReusesTheViewerWithoutMovingIt)
{
    Start();
    Thtml_form* viewer = html_form;
    // Moves the main window first, so that a viewer placed again would show at 335 and not at 152.
    fPrinc->SetLeft(300);
    fPrinc->SelectSection(1);
    EXPECT_EQ(html_form, viewer);
    EXPECT_EQ(backend->Window(viewer->Handle()).bounds.Left, 152);
    EXPECT_EQ(ViewerBrowser().navigations, (std::vector<std::string>{Page("index.htm"), Page("apresentacao.htm")}));

    // A new viewer takes the main window's position at the moment it is shown.
    fPrinc->SelectSection(2);
    EXPECT_EQ(backend->Window(html_form->Handle()).bounds.Left, 300 + 35);
}

TEST_F(MainWindowTest, ExitClosesTheViewerReleasesEveryButtonAndEndsTheLoop)
{
    Start();
    // Latches a button first, so that the empty list after the exit means a release.
    fPrinc->SelectSection(1);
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

    // ativasom_btn is the button on show while the sound is on, and its click turns the sound off.
    // Go by this effect and by the hints, not by the names.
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
    // Bounds are left, top, right and bottom: {705, 140, 762, 166} is a button 57 wide and 26
    // high.
    const struct {
        TImage3StateButton* button;
        vcl::TRect bounds;
        const char* hint;
    } cases[] = {
        {fPrinc->sair_btn, {705, 140, 762, 166}, "Encerrar a Apresentação"},
        {Button(0), {34, 140, 101, 166}, ""},
        {Button(1), {119, 140, 245, 166}, ""},
        {Button(2), {263, 140, 360, 166}, ""},
        {Button(3), {378, 140, 500, 166}, ""},
        {fPrinc->desativasom_btn, {812, 518, 833, 539}, "Ativar Sons"},
        {fPrinc->ativasom_btn, {808, 502, 829, 523}, "Desativar Sons"},
        {Button(4), {768, 536, 790, 589}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button->Name());
        EXPECT_EQ(c.button->BoundsRect(), c.bounds);
        EXPECT_EQ(c.button->EffectiveHint(), c.hint);
    }
}

// The sample's resources in a folder of the test's own, with some files replaced.
class ResourceFolder {
public:
    // The process id keeps test processes running side by side apart, and leftovers under the same
    // id are removed before the copy. Two objects alive at once in one process would share the
    // folder, so a test makes one at a time.
    ResourceFolder() : FPath(std::filesystem::temp_directory_path() / ("anais-resources-" + std::to_string(getpid())))
    {
        std::filesystem::remove_all(FPath);
        std::filesystem::copy(SOURCE_DIR "/resources", FPath, std::filesystem::copy_options::recursive);
    }
    ~ResourceFolder() { std::filesystem::remove_all(FPath); }

    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(FPath / name, std::ios::binary) << text;
    }
    void Remove(const std::string& name) const { std::filesystem::remove(FPath / name); }
    std::string Path() const { return FPath.string() + "/"; }

private:
    std::filesystem::path FPath;
};

// The loop follows the table: which section keeps the viewer, pages in subfolders.
TEST(MainWindowTable, AnotherTableGivesOtherPagesAndAnotherViewerToKeep)
{
    ResourceFolder folder;
    folder.Write("layouts/sections.layout", "object sections: TSections\n"
                                            "  object secao1_btn: TSection\n    Page = 'mesas/sessao.htm'\n  end\n"
                                            "  object secao2_btn: TSection\n    Page = 'ficha.htm'\n  end\n"
                                            "  object secao3_btn: TSection\n    Page = 'livros.htm'\n"
                                            "    KeepViewer = True\n  end\n"
                                            "  object secao4_btn: TSection\n    Page = 'index.htm'\n  end\n"
                                            "  object trabalhos2_btn: TSection\n    Page = 'zaplo.htm'\n  end\n"
                                            "end\n");
    auto owned = std::make_unique<platform::MemoryBackend>(folder.Path());
    // Taken before the move, which hands the backend to the application; the pointer is good while
    // the application lives.
    platform::MemoryBackend* backend = owned.get();
    vcl::TApplication application(std::move(owned));
    vcl::RegisterClass<TImage3StateButton>("TImage3StateButton");
    application.CreateForm(fPrinc);
    const std::string html = AppFolder + "html" + os::PathDelim;
    auto navigations = [&] {
        for (auto& [id, record] : backend->browsers)
            if (!record.destroyed && record.window == html_form->Handle())
                return record.navigations;
        return std::vector<std::string>{};
    };
    // The slash in the table's page becomes the platform's separator in the path.
    EXPECT_EQ(navigations(), std::vector<std::string>{html + "mesas" + os::PathDelim + "sessao.htm"});
    const vcl::WindowId first = html_form->Handle();
    fPrinc->SelectSection(2);
    EXPECT_EQ(html_form->Handle(), first);
    EXPECT_TRUE(fPrinc->Sections()[2].Button->Clicked());
    EXPECT_FALSE(fPrinc->Sections()[0].Button->Clicked());
    fPrinc->SelectSection(1);
    EXPECT_NE(html_form->Handle(), first);
    EXPECT_EQ(navigations(), std::vector<std::string>{html + "ficha.htm"});
    vcl::Free(fPrinc);
}

// Without its table, or with a table that names a button the layout lacks, there is no
// main window: the message names what is wrong.
TEST(MainWindowTable, ATableThatDoesNotFitTheLayoutIsRefused)
{
    // The table is missing, names a button the layout lacks, or leaves out one the layout refers
    // to. The last message carries a line number of the shipped princ.layout, so a line added
    // above 53 there changes the expected text.
    const struct {
        std::vector<std::string> buttons; // empty: no table
        const char* message;
    } cases[] = {
        {{}, "layouts/sections.layout"},
        {{"secao1_btn", "secao2_btn", "secao3_btn", "secao4_btn", "trabalhos2_btn", "secao9_btn"},
         "layouts/princ.layout: no control named secao9_btn, which the form needs"},
        {{"secao1_btn", "secao3_btn", "secao4_btn", "trabalhos2_btn"},
         "layouts/princ.layout line 53: the form has no control named secao2_btn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ResourceFolder folder;
        std::string table = "object sections: TSections\n";
        for (const std::string& button : c.buttons)
            table += "  object " + button + ": TSection\n    Page = 'index.htm'\n  end\n";
        if (c.buttons.empty())
            folder.Remove("layouts/sections.layout");
        else
            folder.Write("layouts/sections.layout", table + "end\n");
        vcl::TApplication application(std::make_unique<platform::MemoryBackend>(folder.Path()));
        vcl::RegisterClass<TImage3StateButton>("TImage3StateButton");
        // Clears what an earlier case or test may have left in the global before a creation that
        // is meant to fail.
        fPrinc = nullptr;
        try {
            application.CreateForm(fPrinc);
            ADD_FAILURE() << "no error";
        } catch (const vcl::EFrameworkError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        EXPECT_EQ(html_form, nullptr);
    }
}

// The windows' sizes and the viewer's place on the main window are the layouts' own.
TEST(MainWindowGeometry, TheWindowsSizesAndTheViewersPlaceComeFromTheLayouts)
{
    ResourceFolder folder;
    // Changes the first occurrence of from in a copied layout. If the text is missing, ASSERT
    // leaves only the lambda: the file stays as it was and the test runs on to its other checks.
    const auto replace = [&folder](const std::string& name, const std::string& from, const std::string& to) {
        std::ifstream in(folder.Path() + name, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << name << ": " << from;
        folder.Write(name, text.replace(at, from.size(), to));
    };
    replace("layouts/princ.layout", "ClientWidth = 790", "ClientWidth = 800");
    replace("layouts/princ.layout", "ClientHeight = 593", "ClientHeight = 600");
    replace("layouts/html_frm.layout", "ClientWidth = 731", "ClientWidth = 700");
    replace("layouts/html_frm.layout", "PageAreaLeft = 35", "PageAreaLeft = 40");
    replace("layouts/html_frm.layout", "PageAreaTop = 175", "PageAreaTop = 180");
    auto owned = std::make_unique<platform::MemoryBackend>(folder.Path());
    platform::MemoryBackend* backend = owned.get();
    vcl::TApplication application(std::move(owned));
    vcl::RegisterClass<TImage3StateButton>("TImage3StateButton");
    application.CreateForm(fPrinc);
    // The centring uses the layout's new size: 512 - 400 = 112 and 384 - 300 = 84.
    EXPECT_EQ(backend->Window(fPrinc->Handle()).bounds, (vcl::TRect{112, 84, 112 + 800, 84 + 600}));
    ASSERT_NE(html_form, nullptr);
    // 112 + 40 = 152 and 84 + 180 = 264; the viewer's height was not replaced and stays 403.
    EXPECT_EQ(backend->Window(html_form->Handle()).bounds, (vcl::TRect{152, 264, 152 + 700, 264 + 403}));
}

// A layout that cannot be read is reported in the standard error box; the main window
// still comes up, without a viewer.
TEST(MainWindowFaults, AMissingViewerLayoutIsShownAndTheProgramGoesOn)
{
    ResourceFolder folder;
    folder.Remove("layouts/html_frm.layout");
    {
        auto owned = std::make_unique<platform::MemoryBackend>(folder.Path());
        platform::MemoryBackend* backend = owned.get();
        vcl::TApplication application(std::move(owned));
        vcl::RegisterClass<TImage3StateButton>("TImage3StateButton");
        application.CreateForm(fPrinc);
        EXPECT_EQ(html_form, nullptr);
        ASSERT_EQ(backend->messageBoxes.size(), 1u);
        EXPECT_TRUE(backend->messageBoxes[0].error);
        EXPECT_NE(backend->messageBoxes[0].text.find("layouts/html_frm.layout"), std::string::npos);
        // The first section's button is latched although its page could not be opened.
        EXPECT_TRUE(fPrinc->Sections()[0].Button->Clicked());
        EXPECT_TRUE(SoundEnabled);
    }
}

} // namespace
