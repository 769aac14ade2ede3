// The menu for the keyboard and for screen readers, on the in-process backend: the tab
// order through the menu and the page, Enter and Space, F6, Alt+F4, the zoom, the focus
// drawn only once keys are used, and the buttons as screen readers see them.
#include "app/princ.h"
#include "app/som.h"
#include "platform/framework/WebBrowser.h"
#include "tests/common/ApplicationTest.h"
#include "viewer/html_frm.h"

namespace {

// Each test sends its input straight to a form's window client and then reads the result from the
// form or from the backend's records, so no real window is needed. The constructor leaves the main
// form created and the viewer in html_form open on a page.
class KeyboardTest : public test::ApplicationTest {
protected:
    KeyboardTest()
    {
        // Registered under its name before the form is created, so that the name can be resolved
        // while the form is built.
        vcl::RegisterClass<TImage3StateButton>("TImage3StateButton");
        application->CreateForm(fPrinc);
        // The zoom belongs to the class and not to one browser, so a level set by an earlier test
        // would otherwise still hold here.
        vcl::TWebBrowser::Zoom(0);
    }

    // The window and its client are dereferenced unchecked, so the form must still have its
    // window.
    vcl::WindowClient& Client(const vcl::TForm* form) { return *backend->Window(form->Handle()).client; }
    bool Press(const vcl::TForm* form, vcl::TKey key, vcl::TShiftState shift = {})
    {
        return Client(form).KeyDown(key, shift);
    }
    // The shift state is ordered Shift, Ctrl, Alt: here only the first is set, for going
    // backwards.
    bool Tab(bool back = false) { return Press(fPrinc, vcl::vkTab, {back, false, false}); }
    // The button of the sample table's section: Início, Apresentação, Trabalhos, Ficha
    // Técnica, then the upright button's.
    static TImage3StateButton* Section(std::size_t index) { return fPrinc->Sections().at(index).Button; }

    // Looks the record up afresh on each call, by the handle html_form has now. Destroyed browsers
    // stay in the backend's map, so they are skipped. Call it again after opening a section
    // instead of keeping the reference.
    platform::BrowserRecord& ViewerBrowser()
    {
        for (auto& [id, record] : backend->browsers)
            if (!record.destroyed && record.window == html_form->Handle())
                return record;
        throw std::logic_error("the viewer has no browser");
    }

    // Picks the frame rectangles out of everything recorded for the main window, in drawing order.
    // Painting happens in ProcessMessages, so call that first.
    std::vector<platform::DrawOp> Frames()
    {
        std::vector<platform::DrawOp> frames;
        for (const platform::DrawOp& op : backend->Window(fPrinc->Handle()).drawing)
            if (op.kind == platform::DrawOp::Kind::FrameRect)
                frames.push_back(op);
        return frames;
    }
};

// The sound switch lies outside the window, where the layout puts it: no tab stop.
TEST_F(KeyboardTest, TabGoesAlongTheBarThenTheUprightButtonAndIntoThePage)
{
    const std::vector<TImage3StateButton*> order = {Section(0), Section(1),       Section(2),
                                                    Section(3), fPrinc->sair_btn, Section(4)};
    for (TImage3StateButton* expected : order) {
        EXPECT_TRUE(Tab());
        EXPECT_EQ(fPrinc->FocusedControl(), expected);
    }
    EXPECT_TRUE(ViewerBrowser().focused.empty());
    EXPECT_TRUE(Tab());
    EXPECT_EQ(fPrinc->FocusedControl(), nullptr);
    EXPECT_EQ(ViewerBrowser().focused, std::vector<bool>{true});

    // The page hands the keyboard back past its last element, and past its first.
    Client(html_form).BrowserFocusLeft(true);
    EXPECT_EQ(fPrinc->FocusedControl(), Section(0));
    Client(html_form).BrowserFocusLeft(false);
    EXPECT_EQ(fPrinc->FocusedControl(), Section(4));

    std::vector<TImage3StateButton*> backwards(order.rbegin() + 1, order.rend());
    for (TImage3StateButton* expected : backwards) {
        EXPECT_TRUE(Tab(true));
        EXPECT_EQ(fPrinc->FocusedControl(), expected);
    }
    EXPECT_TRUE(Tab(true));
    EXPECT_EQ(ViewerBrowser().focused, (std::vector<bool>{true, false}));
}

TEST_F(KeyboardTest, EnterAndSpacePressTheFocusedButtonAsAClickDoes)
{
    // The tabs field counts from an unfocused menu. TakeFocus(true) focuses the first button and
    // stands for the first Tab, so 3 means two more: section 0, 1, then 2. With 6, five more pass
    // the exit button and reach section 4.
    const struct {
        vcl::TKey key;
        int tabs;
        std::size_t section;
        const char* page;
    } cases[] = {
        {vcl::vkReturn, 2, 1, "apresentacao.htm"},
        {vcl::vkSpace, 3, 2, "livros.htm"},
        {vcl::vkReturn, 6, 4, "zaplo.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        fPrinc->TakeFocus(true);
        for (int i = 1; i < c.tabs; ++i)
            Tab();
        EXPECT_TRUE(Press(fPrinc, c.key));
        EXPECT_TRUE(Section(c.section)->Clicked());
        // Only the end of the address is compared, as many characters as the page name has: the
        // last 10 for livros.htm.
        EXPECT_EQ(ViewerBrowser().navigations.back().substr(ViewerBrowser().navigations.back().size() - std::string(c.page).size()), c.page);
    }
    // Nothing focused: the keys are not the menu's.
    fPrinc->TakeFocus(true);
    Tab(true);
    Tab();
    EXPECT_FALSE(Press(fPrinc, vcl::vkReturn, {false, true, false}));
}

// A layout that puts the sound switch inside the window makes it the last tab stop.
TEST_F(KeyboardTest, TheSoundSwitchKeepsTheFocusOnTheButtonShownInItsPlace)
{
    fPrinc->ativasom_btn->SetLeft(700);
    fPrinc->desativasom_btn->SetLeft(704);
    fPrinc->TakeFocus(false);
    ASSERT_EQ(fPrinc->FocusedControl(), fPrinc->ativasom_btn);
    Press(fPrinc, vcl::vkSpace);
    EXPECT_FALSE(SoundEnabled);
    EXPECT_EQ(fPrinc->FocusedControl(), fPrinc->desativasom_btn);
    Press(fPrinc, vcl::vkSpace);
    EXPECT_TRUE(SoundEnabled);
    EXPECT_EQ(fPrinc->FocusedControl(), fPrinc->ativasom_btn);
}

TEST_F(KeyboardTest, TheFocusIsDrawnOnlyOnceAKeyHasBeenUsed)
{
    fPrinc->SelectSection(2);
    Section(0)->Click();
    application->ProcessMessages();
    EXPECT_TRUE(Frames().empty());

    Tab();
    application->ProcessMessages();
    const std::vector<platform::DrawOp> frames = Frames();
    // Must stop here on a wrong count, as both frames are indexed below. The white one is drawn
    // first, the black one after it. They are on the first button because Click() alone did not
    // move the keyboard focus there.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].rect, Section(0)->BoundsRect());
    EXPECT_EQ(frames[0].color, vcl::clWhite);
    EXPECT_EQ(frames[1].color, vcl::clBlack);
}

// Round the part that the window shows of a button that it cuts off.
TEST_F(KeyboardTest, TheFocusOfAButtonPartlyOutsideTheWindowIsDrawnWhereItIsSeen)
{
    Section(4)->SetLeft(fPrinc->Width() - 10);
    fPrinc->TakeFocus(false);
    ASSERT_EQ(fPrinc->FocusedControl(), Section(4));
    application->ProcessMessages();
    const std::vector<platform::DrawOp> frames = Frames();
    ASSERT_EQ(frames.size(), 2u);
    const vcl::TRect bounds = Section(4)->BoundsRect();
    EXPECT_EQ(frames[0].rect, (vcl::TRect{bounds.Left, bounds.Top, fPrinc->Width(), bounds.Bottom}));
    EXPECT_EQ(frames[1].rect, (vcl::TRect{bounds.Left + 1, bounds.Top + 1, fPrinc->Width() - 1, bounds.Bottom - 1}));
}

TEST_F(KeyboardTest, AButtonPressedWithTheMouseTakesTheFocusWithoutDrawingIt)
{
    Tab();
    application->ProcessMessages();
    ASSERT_EQ(Frames().size(), 2u);
    // Drops the frames drawn for the Tab, so that any found later come from painting after the
    // click.
    backend->Window(fPrinc->Handle()).drawing.clear();
    const vcl::TPoint p{Section(3)->Left() + 5, Section(3)->Top() + 5};
    Client(fPrinc).MouseDown(p);
    Client(fPrinc).MouseUp(p);
    application->ProcessMessages();
    EXPECT_EQ(fPrinc->FocusedControl(), Section(3));
    EXPECT_FALSE(fPrinc->FocusShown());
    EXPECT_TRUE(Frames().empty());
    EXPECT_TRUE(Section(3)->Clicked());
    // The next Tab goes on from there, and shows.
    Tab();
    EXPECT_EQ(fPrinc->FocusedControl(), fPrinc->sair_btn);
    EXPECT_TRUE(fPrinc->FocusShown());
}

TEST_F(KeyboardTest, F6GoesBetweenTheMenuAndThePage)
{
    EXPECT_TRUE(Press(fPrinc, vcl::vkF6));
    EXPECT_EQ(ViewerBrowser().focused, std::vector<bool>{true});
    // In the page Tab is the page's own.
    EXPECT_FALSE(Press(html_form, vcl::vkTab));
    EXPECT_TRUE(Press(html_form, vcl::vkF6));
    EXPECT_EQ(fPrinc->FocusedControl(), Section(0));
    // The backend counts focus requests; one or more is enough, the exact number is left open.
    EXPECT_GT(backend->Window(fPrinc->Handle()).focused, 0);
}

// Back to the button the reader left for the page, by F6 or by a click in the page.
TEST_F(KeyboardTest, F6FromThePageReturnsToTheButtonTheReaderLeft)
{
    Tab();
    Tab();
    Tab();
    ASSERT_EQ(fPrinc->FocusedControl(), Section(2));
    EXPECT_TRUE(Press(fPrinc, vcl::vkF6));
    EXPECT_EQ(fPrinc->FocusedControl(), nullptr);
    EXPECT_TRUE(Press(html_form, vcl::vkF6));
    EXPECT_EQ(fPrinc->FocusedControl(), Section(2));
    EXPECT_TRUE(fPrinc->FocusShown());

    Tab();
    Client(fPrinc).KeyboardTakenByOther(); // the reader clicked into the page
    EXPECT_EQ(fPrinc->FocusedControl(), nullptr);
    EXPECT_TRUE(Press(html_form, vcl::vkF6));
    EXPECT_EQ(fPrinc->FocusedControl(), Section(3));
}

TEST_F(KeyboardTest, AltF4AnywhereEndsTheProgram)
{
    EXPECT_TRUE(Press(html_form, vcl::vkF4, {false, false, true}));
    EXPECT_TRUE(application->Terminated());
    // The key ends the whole program instead of closing just the viewer, whose window is still up
    // at this point.
    EXPECT_TRUE(backend->Window(html_form->Handle()).visible);
}

TEST_F(KeyboardTest, TheWindowManagersCloseOfTheViewerEndsTheProgram)
{
    Client(html_form).CloseRequested();
    EXPECT_TRUE(application->Terminated());
    EXPECT_TRUE(html_form->Visible());
}

TEST_F(KeyboardTest, CtrlPlusMinusAndZeroZoomEveryPageAlsoTheNextViewers)
{
    EXPECT_TRUE(Press(fPrinc, vcl::vkOemPlus, {false, true, false}));
    EXPECT_TRUE(Press(html_form, vcl::vkAdd, {false, true, false}));
    // Two steps up from 1.0, through 1.1, one sent to each window and each with a different plus
    // key.
    EXPECT_DOUBLE_EQ(ViewerBrowser().zoom, 1.25);
    fPrinc->SelectSection(3);
    EXPECT_DOUBLE_EQ(ViewerBrowser().zoom, 1.25);
    EXPECT_TRUE(Press(html_form, vcl::vkOemMinus, {false, true, false}));
    EXPECT_DOUBLE_EQ(ViewerBrowser().zoom, 1.1);
    // More presses than there are steps, to show that the zoom stops at its lowest level.
    for (int i = 0; i < 20; ++i)
        Press(fPrinc, vcl::vkSubtract, {false, true, false});
    EXPECT_DOUBLE_EQ(ViewerBrowser().zoom, 0.5);
    EXPECT_TRUE(Press(fPrinc, vcl::vk0, {false, true, false}));
    EXPECT_DOUBLE_EQ(ViewerBrowser().zoom, 1.0);
}

TEST_F(KeyboardTest, ScreenReadersSeeEachButtonByItsLabelWithItsHintAndPressIt)
{
    const std::vector<vcl::AccessibleItem> items = Client(fPrinc).AccessibleItems();
    // The sound switch: one button hidden, the other outside the window; neither shown.
    const struct {
        const char* name;
        const char* description;
        bool visible;
    } expected[] = {
        {"Início", "", true},   {"Apresentação", "", true}, {"Trabalhos", "", true},
        {"Ficha Técnica", "", true}, {"Sair", "Encerrar a Apresentação", true}, {"Mais", "", true},
        {"Ativar Sons", "", false}, {"Desativar Sons", "", false},
    };
    ASSERT_EQ(items.size(), std::size(expected));
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(items[i].name, expected[i].name);
        EXPECT_EQ(items[i].description, expected[i].description);
        EXPECT_EQ(items[i].visible, expected[i].visible);
        EXPECT_EQ(items[i].focusable, expected[i].visible);
        EXPECT_FALSE(items[i].focused);
        // The section shown at start is the first.
        EXPECT_EQ(items[i].selected, i == 0);
    }
    EXPECT_EQ(items[0].bounds, Section(0)->BoundsRect());

    const int changes = backend->Window(fPrinc->Handle()).accessibleChanged;
    Tab();
    EXPECT_TRUE(Client(fPrinc).AccessibleItems()[0].focused);
    EXPECT_GT(backend->Window(fPrinc->Handle()).accessibleChanged, changes);

    Client(fPrinc).AccessiblePress(3);
    EXPECT_TRUE(Section(3)->Clicked());
    const std::vector<vcl::AccessibleItem> after = Client(fPrinc).AccessibleItems();
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].selected, i == 3) << after[i].name;
    Client(fPrinc).AccessiblePress(6); // hidden: nothing
    Client(fPrinc).AccessiblePress(7); // outside the window: nothing
    Client(fPrinc).AccessiblePress(99);
    EXPECT_TRUE(SoundEnabled);
    EXPECT_TRUE(Client(html_form).AccessibleItems().empty());
}

} // namespace
