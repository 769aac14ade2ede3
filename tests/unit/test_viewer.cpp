// The page viewer's lifecycle on the in-process backend.
#include "app/configs.h"
#include "app/princ.h"
#include "tests/common/ApplicationTest.h"
#include "viewer/html_frm.h"

namespace {

class ViewerTest : public test::ApplicationTest {
protected:
    // Creating the main form opens its first page, so ClosePage brings the tests to a start
    // without a viewer. AppFolder is replaced after that, as the expected addresses begin with it.
    ViewerTest()
    {
        vcl::RegisterClass<TImage3StateButton>("TImage3StateButton");
        application->CreateForm(fPrinc);
        ClosePage();
        AppFolder = "/disc/";
    }

    // Compares windows only and does not skip destroyed browsers, so it suits a viewer that has
    // had one browser.
    const platform::BrowserRecord& BrowserOf(const Thtml_form* viewer)
    {
        for (const auto& [id, record] : backend->browsers)
            if (record.window == viewer->Handle())
                return record;
        throw std::logic_error("no browser");
    }
};

TEST_F(ViewerTest, ShowPageNavigatesToTheFolderAndPageJoined)
{
    ShowPage("html/a.htm");
    ASSERT_NE(html_form, nullptr);
    EXPECT_EQ(BrowserOf(html_form).navigations, std::vector<std::string>{"/disc/html/a.htm"});
    // 883 is 152 + 731 and 666 is 263 + 403.
    EXPECT_EQ(backend->Window(html_form->Handle()).bounds, (vcl::TRect{152, 263, 883, 666}));
}

// The main window is listed under the conference's name, the viewer under its page's
// title once the page tells it (never the menu's); the two are known apart by their roles.
TEST_F(ViewerTest, TheViewerIsTitledByItsPageAndHasARoleOfItsOwn)
{
    ShowPage("html/a.htm");
    // References, not copies: the later checks of viewer.title see what TitleChange has done
    // since.
    const vcl::WindowStyle& main = backend->Window(fPrinc->Handle()).style;
    const vcl::WindowStyle& viewer = backend->Window(html_form->Handle()).style;
    EXPECT_EQ(main.title, "IV Congresso Brasileiro de Educação e Tecnologia");
    EXPECT_EQ(viewer.title, "");
    BrowserOf(html_form).client->TitleChange("Livros");
    EXPECT_EQ(viewer.title, "Livros");
    BrowserOf(html_form).client->TitleChange("");
    EXPECT_EQ(viewer.title, "");
    EXPECT_EQ(main.role, "princ");
    EXPECT_EQ(viewer.role, "html_frm");
}

TEST_F(ViewerTest, TwoShowPagesLeaveOneViewer)
{
    ShowPage("html/a.htm");
    Thtml_form* first = html_form;
    // The count includes the main window; an equal count afterwards means that no window was
    // created for the second page.
    const std::size_t windows = backend->windows.size();
    ShowPage("html/b.htm");
    EXPECT_EQ(html_form, first);
    EXPECT_EQ(backend->windows.size(), windows);
    EXPECT_EQ(BrowserOf(first).navigations, (std::vector<std::string>{"/disc/html/a.htm", "/disc/html/b.htm"}));
}

TEST_F(ViewerTest, ClosePageIsHarmlessWithoutAViewer)
{
    ClosePage();
    ClosePage();
    EXPECT_EQ(html_form, nullptr);
    ShowPage("html/a.htm");
    // Saved now, as html_form is null after ClosePage and the window could not be looked up
    // through it.
    const vcl::WindowId window = html_form->Handle();
    ClosePage();
    EXPECT_EQ(html_form, nullptr);
    EXPECT_TRUE(backend->Window(window).destroyed);
    ClosePage();
    EXPECT_EQ(html_form, nullptr);
}

TEST_F(ViewerTest, AHiddenViewerIsPlacedAnewWhenShownAgain)
{
    ShowPage("html/a.htm");
    html_form->Close(); // a close request from the desktop only hides it
    EXPECT_FALSE(backend->Window(html_form->Handle()).visible);
    // Moves the main window while the viewer is hidden. Unlike a visible viewer that is reused,
    // this one must take the new place when shown: 45 and 195.
    fPrinc->SetBounds(10, 20, fPrinc->Width(), fPrinc->Height());
    ShowPage("html/b.htm");
    EXPECT_TRUE(backend->Window(html_form->Handle()).visible);
    EXPECT_EQ(backend->Window(html_form->Handle()).bounds.Left, 10 + 35);
    EXPECT_EQ(backend->Window(html_form->Handle()).bounds.Top, 20 + 175);
}

} // namespace
