// The Win32 backend on a real desktop: windows and their surfaces, input, the message
// loop, the dialogs, resources and the hosted WebBrowser control. The tests run with
// an ANSI code page that lacks the program's accented letters (1251).
#include "platform/Platform.h"
#include "platform/os/win32/Utf16.h"
#include "platform/win32/WebBrowserHost.h"
#include "platform/win32/Win32.h"

#include <oleacc.h>

#include "DriveCTree.h"

#include <commctrl.h>
#include <exdispid.h>
#include <gtest/gtest.h>
#include <mshtmhst.h>
#include <urlmon.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using vcl::TPoint;
using vcl::TRect;

// COLORREF values, as GetPixel returns them. The pixels of a TPixels are written differently, with
// alpha first and then red, green and blue, so the two must not be mixed.
constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF Red = RGB(255, 0, 0);
constexpr COLORREF Green = RGB(0, 255, 0);
constexpr COLORREF Blue = RGB(0, 0, 255);
constexpr COLORREF Black = RGB(0, 0, 0);

std::string Text(TPoint p)
{
    return std::to_string(p.X) + "," + std::to_string(p.Y);
}

// Writes each call as a short text into one list, so a test can compare the calls and their order
// in one step. The function members let a test act from inside a call, when the backend is in the
// middle of handling a message.
struct RecordingForm : vcl::WindowClient {
    int paints = 0;
    std::vector<std::string> events;
    std::function<void()> onPaint;
    std::function<void()> onDown;
    std::function<void()> onClose;
    TRect hintArea;
    std::string hint;

    void PaintPending() override
    {
        ++paints;
        if (onPaint)
            onPaint();
    }
    void MouseMove(TPoint p) override { events.push_back("move " + Text(p)); }
    void MouseLeave() override { events.push_back("leave"); }
    void MouseDown(TPoint p) override
    {
        events.push_back("down " + Text(p));
        if (onDown)
            onDown();
    }
    void MouseUp(TPoint p) override { events.push_back("up " + Text(p)); }
    std::string HintAt(TPoint p) const override { return hintArea.Contains(p) ? hint : std::string(); }
    void CloseRequested() override
    {
        events.push_back("close");
        if (onClose)
            onClose();
    }
    // The result tells whether the form takes the key. Tab is taken while usesTab is true, and
    // other keys go on to the window; both kinds are recorded. The key appears as its number: 9
    // for Tab, 117 for F6.
    bool KeyDown(vcl::TKey key, vcl::TShiftState shift) override
    {
        events.push_back("key " + std::to_string(key) + (shift.Shift ? " shift" : "") + (shift.Ctrl ? " ctrl" : ""));
        return key == vcl::vkTab && usesTab;
    }
    bool usesTab = true; // a form with a page leaves Tab to it
    void BrowserFocusLeft(bool forward) override { events.push_back(forward ? "page left" : "page left back"); }
    std::vector<vcl::AccessibleItem> AccessibleItems() const override { return items; }
    void AccessiblePress(std::size_t index) override { events.push_back("press " + std::to_string(index)); }
    std::vector<vcl::AccessibleItem> items;
    // Not recorded, so that placing a window adds nothing to the lists the tests compare.
    void Moved(TPoint) override {}
    void KeyboardTakenByOther() override { events.push_back("keyboard taken"); }
};

// urls and byReader grow together, so the same index in both speaks of the same navigation.
// MayShow lets each address through; a test that needs a refusal overrides it.
struct RecordingBrowser : vcl::BrowserClient {
    std::vector<std::string> urls;
    std::vector<bool> byReader;
    std::vector<std::string> titles;
    void NavigateComplete(const std::string& url, bool reader) override
    {
        urls.push_back(url);
        byReader.push_back(reader);
    }
    void TitleChange(const std::string& title) override { titles.push_back(title); }
    bool MayShow(const std::string&) override { return true; }
};

// Raises an event of DWebBrowserEvents2 as the control does: the arguments last to
// first, the frame's browser object, then the address as a VARIANT by reference.
HRESULT RaiseEvent(IDispatch* sink, DISPID event, const wchar_t* url)
{
    // The address belongs to this function: it is passed by reference and freed by VariantClear
    // once Invoke has returned, so a sink that keeps it has to make its own copy.
    VARIANT address;
    VariantInit(&address);
    address.vt = VT_BSTR;
    address.bstrVal = SysAllocString(url);
    VARIANT args[2];
    args[0].vt = VT_BYREF | VT_VARIANT;
    args[0].pvarVal = &address;
    args[1].vt = VT_DISPATCH;
    args[1].pdispVal = nullptr;
    DISPPARAMS params{args, nullptr, 2, 0};
    const HRESULT result =
        sink->Invoke(event, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    VariantClear(&address);
    return result;
}

class Win32BackendTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use backend without
    // checking it.
    void SetUp() override
    {
        // Away from the forms, so that no real pointer motion mixes with the test's.
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
        platform::TDesktopFailure failure;
        backend = platform::CreateDesktopBackend(failure);
        ASSERT_NE(backend, nullptr) << failure.detail;
    }

    // A shown white borderless form at bounds, its queue served.
    vcl::WindowId ShownForm(const TRect& bounds, const std::string& title = "anais test form")
    {
        // The style is borderless, not topmost, titled and white. The queue is served before
        // returning, so the first paint is done and a test can read white pixels from the screen
        // at once.
        const vcl::WindowId id = backend->CreateWindow(&form, {true, false, title, vcl::clWhite});
        backend->SetWindowBounds(id, bounds);
        backend->ShowWindow(id);
        backend->ProcessPendingEvents();
        return id;
    }

    // Searches the top-level windows of the desktop by title. Windows open at the same time need
    // different titles if a test is to find the right one, and a null result means that none has
    // it.
    static HWND HandleOf(const std::string& title) { return FindWindowW(nullptr, os::Utf16(title).c_str()); }

    // Reads what is on screen, in client coordinates, and not the surface the backend draws on.
    // The tests of painting and flushing depend on that difference.
    static COLORREF ScreenPixel(HWND hwnd, int x, int y)
    {
        HDC dc = GetDC(hwnd);
        const COLORREF color = GetPixel(dc, x, y);
        ReleaseDC(hwnd, dc);
        return color;
    }

    // Posted and not sent: nothing happens until the test serves the queue. The point goes into
    // lParam, as mouse messages carry it.
    void Post(HWND hwnd, UINT msg, int x, int y) { PostMessageA(hwnd, msg, 0, MAKELPARAM(x, y)); }

    std::unique_ptr<vcl::Backend> backend;
    RecordingForm form;
};

TEST_F(Win32BackendTest, WindowsAreCreatedHiddenWithTheirStyleAndClientSize)
{
    struct Case {
        bool borderless;
        bool stayOnTop;
    };
    // Runs through all four combinations, and the second half of the loop reverses both flags, so
    // each change is seen in both directions.
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(std::string(c.borderless ? "borderless" : "caption") + (c.stayOnTop ? ", topmost" : ""));
        const vcl::WindowId id = backend->CreateWindow(&form, {c.borderless, c.stayOnTop, "styled", vcl::clWhite});
        // The size is that of the client area, 907 - 117 = 790 and 681 - 88 = 593, with or without
        // a caption. The position is that of the outer frame, which GetWindowRect gives below.
        backend->SetWindowBounds(id, {117, 88, 907, 681});
        HWND hwnd = HandleOf("styled");
        ASSERT_NE(hwnd, nullptr);
        EXPECT_FALSE(IsWindowVisible(hwnd));
        const auto style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
        EXPECT_EQ((style & WS_CAPTION) != 0, !c.borderless);
        EXPECT_EQ((GetWindowLongPtrA(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, c.stayOnTop);
        RECT client;
        GetClientRect(hwnd, &client);
        EXPECT_EQ(client.right, 790);
        EXPECT_EQ(client.bottom, 593);
        RECT outer;
        GetWindowRect(hwnd, &outer);
        EXPECT_EQ(outer.left, 117);
        EXPECT_EQ(outer.top, 88);

        // And the other way round once the window exists.
        backend->SetWindowStyle(id, {!c.borderless, !c.stayOnTop, "Apresentação — стиль", vcl::clWhite});
        // The same handle under the new title: the window was restyled and not created again, so
        // what hangs on the handle stays good. The title mixes alphabets that no single ANSI code
        // page covers together.
        EXPECT_EQ(HandleOf("Apresentação — стиль"), hwnd);
        EXPECT_EQ((GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_CAPTION) != 0, c.borderless);
        EXPECT_EQ((GetWindowLongPtrA(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, !c.stayOnTop);
        // Adding or removing the caption changes the outer size. The client area has to come out
        // the same, or the form's drawing would no longer fit its window.
        GetClientRect(hwnd, &client);
        EXPECT_EQ(client.right, 790);
        EXPECT_EQ(client.bottom, 593);

        backend->ShowWindow(id);
        EXPECT_TRUE(IsWindowVisible(hwnd));
        backend->HideWindow(id);
        EXPECT_FALSE(IsWindowVisible(hwnd));
        // Destroyed within the loop, as the next round looks for the title again.
        backend->DestroyWindow(id);
        EXPECT_FALSE(IsWindow(hwnd));
    }
}

// Other programs tell the forms apart by their class, whatever their titles.
TEST_F(Win32BackendTest, EachRoleIsAWindowClassOfItsOwn)
{
    // The two last values are the owner, here none, and the role, which becomes the window class.
    // The third window repeats the first one's role, so a class that exists already must be usable
    // again.
    const vcl::WindowId first = backend->CreateWindow(&form, {true, false, "one", vcl::clWhite, 0, "princ"});
    const vcl::WindowId second = backend->CreateWindow(&form, {true, false, "two", vcl::clWhite, 0, "html_frm"});
    const vcl::WindowId again = backend->CreateWindow(&form, {true, false, "three", vcl::clWhite, 0, "princ"});
    EXPECT_EQ(FindWindowW(L"princ", L"one"), HandleOf("one"));
    EXPECT_EQ(FindWindowW(L"html_frm", L"two"), HandleOf("two"));
    EXPECT_EQ(FindWindowW(L"princ", L"three"), HandleOf("three"));
    for (const vcl::WindowId id : {first, second, again})
        backend->DestroyWindow(id);
}

TEST_F(Win32BackendTest, TheWindowIconIsTheIconFilesEntryOfTheDesktopsSize)
{
    std::ifstream file(SOURCE_DIR "/resources/pictures/anais.ico", std::ios::binary);
    std::ostringstream ico;
    ico << file.rdbuf();
    const vcl::WindowId id = backend->CreateWindow(&form, {true, false, "with icon", vcl::clWhite});
    HWND hwnd = HandleOf("with icon");
    // Gives 0 when the window has no icon. GetIconInfo hands out copies of both bitmaps, which the
    // caller must delete. An icon without a colour bitmap is measured by its mask.
    auto iconWidth = [hwnd](WPARAM kind) {
        auto icon = reinterpret_cast<HICON>(SendMessageA(hwnd, WM_GETICON, kind, 0));
        ICONINFO info{};
        if (icon == nullptr || !GetIconInfo(icon, &info))
            return 0;
        BITMAP bitmap{};
        GetObjectA(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        return static_cast<int>(bitmap.bmWidth);
    };

    // Bytes that are no icon file leave the window without an icon and raise no error.
    backend->SetWindowIcon(id, "not an icon");
    EXPECT_EQ(iconWidth(ICON_BIG), 0);
    backend->SetWindowIcon(id, ico.str());
    // The expected sizes come from the system and not from constants, as they depend on the
    // desktop's settings.
    EXPECT_EQ(iconWidth(ICON_BIG), GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(iconWidth(ICON_SMALL), GetSystemMetrics(SM_CXSMICON));
}

TEST_F(Win32BackendTest, PaintingDrawsThePendingAreasThenPutsOnlyTheInvalidatedAreaOnScreen)
{
    const vcl::WindowId id = ShownForm({0, 0, 200, 150});
    HWND hwnd = HandleOf("anais test form");
    EXPECT_EQ(ScreenPixel(hwnd, 100, 100), White);
    // Fills the whole surface with green, although only a small part is invalidated below. That
    // tells apart what was drawn from what reached the screen: 15,15 turns green and 100,100 stays
    // white.
    form.onPaint = [&] { backend->FillRect(id, {0, 0, 200, 150}, {0, 0, 200, 150}, Green); };
    // The count is compared with greater than later, as the system may ask for more than one
    // paint.
    const int before = form.paints;

    backend->InvalidateRect(id, {10, 10, 20, 20});
    backend->ProcessPendingEvents();

    EXPECT_GT(form.paints, before);
    EXPECT_EQ(ScreenPixel(hwnd, 15, 15), Green);
    EXPECT_EQ(ScreenPixel(hwnd, 100, 100), White);
}

TEST_F(Win32BackendTest, FlushPutsTheSurfaceOnScreenWithoutPainting)
{
    const vcl::WindowId id = ShownForm({0, 0, 200, 150});
    HWND hwnd = HandleOf("anais test form");
    const int before = form.paints;

    // Drawing changes the surface alone. The screen is still white in the next check and turns
    // blue only after FlushRect, and the unchanged paint count shows that no paint was involved.
    backend->FillRect(id, {20, 20, 40, 40}, {0, 0, 200, 150}, Blue);
    EXPECT_EQ(ScreenPixel(hwnd, 30, 30), White);
    backend->FlushRect(id, {20, 20, 40, 40});

    EXPECT_EQ(ScreenPixel(hwnd, 30, 30), Blue);
    EXPECT_EQ(form.paints, before);
}

TEST_F(Win32BackendTest, DrawingIsScaledAndClipped)
{
    const TRect all{0, 0, 200, 100};
    // Opaque red and opaque blue next to each other. Stretched to the 40 columns from 50 to 90,
    // each pixel covers 20, so the colour changes between 69 and 70 without a mixed column.
    const vcl::TPixels redBlue{2, 1, {0xFFFF0000, 0xFF0000FF}};
    const vcl::TPixels halfRed{1, 1, {0x80FF0000}};
    struct Case {
        const char* name;
        std::function<void(vcl::Backend&, vcl::WindowId)> draw;
        std::vector<std::pair<TPoint, COLORREF>> expected;
    };
    // Rectangles exclude their right and bottom edge: the picture up to 90 leaves 90,10 white, and
    // the frame up to 140,20 has its last pixel at 139,19. Where a clip is given, the points
    // outside it must stay white.
    const Case cases[] = {
        {"fill, clipped",
         [](vcl::Backend& b, vcl::WindowId id) { b.FillRect(id, {0, 0, 50, 50}, {10, 10, 30, 30}, Red); },
         {{{20, 20}, Red}, {{5, 5}, White}, {{40, 40}, White}}},
        {"picture stretched",
         [&](vcl::Backend& b, vcl::WindowId id) { b.StretchDraw(id, {50, 0, 90, 20}, all, redBlue); },
         {{{51, 10}, Red}, {{69, 19}, Red}, {{70, 0}, Blue}, {{89, 10}, Blue}, {{90, 10}, White}}},
        {"picture clipped",
         [&](vcl::Backend& b, vcl::WindowId id) { b.StretchDraw(id, {50, 0, 90, 20}, {50, 0, 60, 20}, redBlue); },
         {{{55, 10}, Red}, {{65, 10}, White}, {{85, 10}, White}}},
        {"frame",
         [&](vcl::Backend& b, vcl::WindowId id) { b.FrameRect(id, {120, 0, 140, 20}, all, Black, false); },
         {{{120, 0}, Black}, {{139, 19}, Black}, {{130, 10}, White}, {{140, 20}, White}}},
    };
    const vcl::WindowId id = ShownForm({0, 0, 200, 100});
    HWND hwnd = HandleOf("anais test form");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the surface, so that a case does not see what the one before has drawn.
        backend->FillRect(id, all, all, White);
        c.draw(*backend, id);
        backend->FlushRect(id, all);
        for (const auto& [p, color] : c.expected)
            EXPECT_EQ(ScreenPixel(hwnd, p.X, p.Y), color) << "at " << Text(p);
    }

    // Half-transparent pixels are blended with what is beneath.
    backend->FillRect(id, all, all, White);
    // Alpha 0x80 is 128 of 255. Red over white keeps 255 in the red channel, while green and blue
    // become 255 x 127 / 255 = 127. A tolerance of 2 allows for rounding.
    backend->StretchDraw(id, {100, 50, 110, 60}, all, halfRed);
    backend->FlushRect(id, all);
    const COLORREF blended = ScreenPixel(hwnd, 105, 55);
    EXPECT_EQ(GetRValue(blended), 255);
    EXPECT_NEAR(GetGValue(blended), 127, 2);
    EXPECT_NEAR(GetBValue(blended), 127, 2);

    // A dashed frame leaves gaps that show what was there.
    backend->FillRect(id, all, all, White);
    backend->FrameRect(id, {0, 60, 180, 70}, all, Black, true);
    backend->FlushRect(id, all);
    // Counts the black pixels along the top edge. The length of the dashes is left open: some must
    // be black, and not all 180. The inside at 90,65 must remain untouched.
    int dark = 0;
    for (int x = 0; x < 180; ++x)
        dark += ScreenPixel(hwnd, x, 60) == Black ? 1 : 0;
    EXPECT_GT(dark, 0);
    EXPECT_LT(dark, 180);
    EXPECT_EQ(ScreenPixel(hwnd, 90, 65), White);
}

TEST_F(Win32BackendTest, MouseAndCloseRequestsReachTheFormInClientCoordinates)
{
    ShownForm({0, 0, 200, 150});
    HWND hwnd = HandleOf("anais test form");
    bool capturedWhileDown = false;
    // The capture has to be looked at inside the handler, as the button is down only then; after
    // the release GetCapture gives null again.
    form.onDown = [&] { capturedWhileDown = GetCapture() == hwnd; };
    // Drops what showing the window may have recorded, so that the list holds the posted messages
    // alone.
    form.events.clear();

    Post(hwnd, WM_MOUSEMOVE, 10, 20);
    Post(hwnd, WM_LBUTTONDOWN, 30, 40);
    Post(hwnd, WM_LBUTTONUP, 31, 41);
    Post(hwnd, WM_MOUSELEAVE, 0, 0);
    Post(hwnd, WM_CLOSE, 0, 0);
    backend->ProcessPendingEvents();

    EXPECT_EQ(form.events, (std::vector<std::string>{"move 10,20", "down 30,40", "up 31,41", "leave", "close"}));
    EXPECT_TRUE(capturedWhileDown);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(IsWindow(hwnd)); // closing is the framework's decision
}

// Asked as a screen reader asks: the form's controls are push buttons of the window's
// client object, named, described and pressed later, from the queue.
TEST_F(Win32BackendTest, TheFormsControlsArePushButtonsOfTheClientObject)
{
    // Shown, focusable, not focused, selected; then hidden, focused.
    form.items = {{"Início", "", {10, 20, 90, 46}, true, true, false, true},
                  {"Sair", "Encerrar", {100, 20, 150, 46}, false, false, true, false}};
    // The states to compare. Masking with it ignores other bits, such as the focus that is checked
    // separately, and shows which of these four are set and which are not.
    const long shown = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTED | STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;
    const vcl::WindowId id = ShownForm({100, 100, 300, 200}, "anais accessible form");
    HWND hwnd = HandleOf("anais accessible form");
    IAccessible* client = nullptr;
    // Goes through the system's accessibility library, as another program would, and not through
    // the backend. The reference obtained is released at the end.
    ASSERT_EQ(AccessibleObjectFromWindow(hwnd, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&client)), S_OK);
    long count = 0;
    EXPECT_EQ(client->get_accChildCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    VARIANT child;
    VariantInit(&child);
    child.vt = VT_I4;
    // Child numbers start at 1, while the form's items start at 0: child 1 is items[0].
    child.lVal = 1;
    VARIANT role;
    EXPECT_EQ(client->get_accRole(child, &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_PUSHBUTTON);
    BSTR name = nullptr;
    EXPECT_EQ(client->get_accName(child, &name), S_OK);
    EXPECT_EQ(std::wstring(name), L"Início");
    SysFreeString(name);
    long left = 0, top = 0, width = 0, height = 0;
    EXPECT_EQ(client->accLocation(&left, &top, &width, &height, child), S_OK);
    // The location is on the screen and by size: the form stands at 100,100, so the item {10, 20,
    // 90, 46} becomes 110,120 with a width of 80 and a height of 26.
    EXPECT_EQ((std::vector<long>{left, top, width, height}), (std::vector<long>{110, 120, 80, 26}));
    child.lVal = 2;
    BSTR description = nullptr;
    EXPECT_EQ(client->get_accDescription(child, &description), S_OK);
    EXPECT_EQ(std::wstring(description), L"Encerrar");
    SysFreeString(description);
    VARIANT state;
    EXPECT_EQ(client->get_accState(child, &state), S_OK);
    EXPECT_EQ(state.lVal & (STATE_SYSTEM_FOCUSED | STATE_SYSTEM_INVISIBLE), STATE_SYSTEM_FOCUSED | STATE_SYSTEM_INVISIBLE);
    // Not shown: offscreen too, and no focus offered; the other shown, and the latched one.
    EXPECT_EQ(state.lVal & shown, STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN);
    child.lVal = 1;
    EXPECT_EQ(client->get_accState(child, &state), S_OK);
    EXPECT_EQ(state.lVal & shown, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTED);
    // With one item selected, the answer is that item's child number and not an object.
    VARIANT selection;
    EXPECT_EQ(client->get_accSelection(&selection), S_OK);
    EXPECT_EQ(selection.vt, VT_I4);
    EXPECT_EQ(selection.lVal, 1);
    // There are two items, so child 3 must be refused and not read past the end of the list.
    child.lVal = 3;
    EXPECT_EQ(client->get_accName(child, &name), E_INVALIDARG);
    child.lVal = 1;
    // The call returns before the form hears of the press, so the list is still empty. Serving the
    // queue delivers it, with child 1 turned back into index 0.
    EXPECT_EQ(client->accDoDefaultAction(child), S_OK);
    EXPECT_TRUE(form.events.empty());
    backend->ProcessPendingEvents();
    EXPECT_EQ(form.events, std::vector<std::string>{"press 0"});
    client->Release();
    backend->DestroyWindow(id);
}

// The form hears its keys first; those it does not take go on to the window.
TEST_F(Win32BackendTest, KeysReachTheFormWithTheirShiftState)
{
    ShownForm({100, 100, 300, 200}, "anais keys form");
    HWND hwnd = HandleOf("anais keys form");
    // Posted to the window itself, so the test does not depend on which window has the keyboard.
    // Tab is taken by the form and F6 is not; both must be recorded.
    PostMessageW(hwnd, WM_KEYDOWN, VK_TAB, 0);
    PostMessageW(hwnd, WM_KEYDOWN, VK_F6, 0);
    backend->ProcessPendingEvents();
    EXPECT_EQ(form.events, (std::vector<std::string>{"key 9", "key 117"}));
}

TEST_F(Win32BackendTest, TheLoopEndsOnQuitAlsoWhenAskedWhileTheQueueIsServed)
{
    ShownForm({0, 0, 200, 150});
    HWND hwnd = HandleOf("anais test form");
    backend->QuitLoop(); // no loop runs yet: nothing to end
    // The request to quit comes inside a handler that then serves the queue itself. The inner
    // serving must not swallow the request, or RunLoop would never return and the test would hang.
    form.onDown = [&] {
        backend->QuitLoop();
        backend->ProcessPendingEvents(); // as a button's pressed display does
    };
    form.events.clear();

    // The close request is queued behind the press and is still delivered, which the expected list
    // shows.
    Post(hwnd, WM_LBUTTONDOWN, 1, 1);
    Post(hwnd, WM_CLOSE, 0, 0);
    backend->RunLoop();

    EXPECT_EQ(form.events, (std::vector<std::string>{"down 1,1", "close"}));
}

TEST_F(Win32BackendTest, TheApplicationCursorIsTheFormsCursor)
{
    ShownForm({0, 0, 200, 150});
    HWND hwnd = HandleOf("anais test form");
    struct Case {
        vcl::TCursor cursor;
        LPCWSTR shape;
    };
    // Goes to the hand, back to the arrow and to the hand again, so that a shape that was merely
    // left over from the step before is noticed.
    for (const Case c : {Case{vcl::crHandPoint, IDC_HAND}, Case{vcl::crDefault, IDC_ARROW},
                         Case{vcl::crHandPoint, IDC_HAND}, Case{vcl::crArrow, IDC_ARROW}}) {
        SCOPED_TRACE(c.cursor);
        backend->SetCursor(c.cursor);
        // Sent and not posted, so the cursor is set when the call returns. This is what the system
        // sends when the pointer moves over the client area.
        SendMessageA(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        // The system's own cursors are shared: loading one again gives the same handle, so handles
        // can be compared.
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.shape));
    }
}

TEST_F(Win32BackendTest, TheTooltipShowsTheHintOfTheControlUnderThePointer)
{
    ShownForm({0, 0, 200, 150});
    HWND hwnd = HandleOf("anais test form");
    form.hintArea = {10, 10, 60, 40};
    form.hint = "Encerrar a Apresentação — Завершить";
    // Looks through the tooltip windows of the desktop for the one this form owns, as other
    // programs may have tooltips too. The text is asked for the tool that stands for the whole
    // window, with a limit of 80 characters.
    auto tipText = [&] {
        HWND tooltip = nullptr;
        while ((tooltip = FindWindowExW(nullptr, tooltip, TOOLTIPS_CLASSW, nullptr)) != nullptr)
            if (GetWindow(tooltip, GW_OWNER) == hwnd)
                break;
        if (tooltip == nullptr)
            return std::string("(no tooltip)");
        wchar_t text[80] = L"";
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = hwnd;
        tool.uId = reinterpret_cast<UINT_PTR>(hwnd);
        tool.lpszText = text;
        SendMessageW(tooltip, TTM_GETTEXTW, sizeof text / sizeof text[0], reinterpret_cast<LPARAM>(&tool));
        return os::Utf8(text);
    };

    // The hint area excludes its right and bottom edge, so 59,39 is the last point inside. Going
    // in, out and in again shows that the text is cleared and comes back.
    for (const auto& [p, expected] : {std::pair{TPoint{20, 20}, form.hint}, std::pair{TPoint{100, 100}, std::string()},
                                      std::pair{TPoint{59, 39}, form.hint}}) {
        Post(hwnd, WM_MOUSEMOVE, p.X, p.Y);
        backend->ProcessPendingEvents();
        EXPECT_EQ(tipText(), expected) << "at " << Text(p);
    }
}

TEST_F(Win32BackendTest, ResourcesAreReadByTheirPath)
{
    // Read in binary mode, so that the comparison covers the exact bytes, line ends included.
    std::ifstream file(SOURCE_DIR "/resources/layouts/html_frm.layout", std::ios::binary);
    std::ostringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(backend->LoadResource("layouts/html_frm.layout"), expected.str());

    try {
        backend->LoadResource("layouts/none.layout");
        ADD_FAILURE() << "a missing resource was read";
    } catch (const vcl::EFrameworkError& e) {
        EXPECT_NE(std::string(e.what()).find("layouts/none.layout"), std::string::npos) << e.what();
    }
}

TEST_F(Win32BackendTest, MessageBoxesShowTheirTextAboveEverythingAndLeaveTheProgramWorking)
{
    ShownForm({0, 0, 200, 150});
    HWND hwnd = HandleOf("anais test form");
    for (const bool error : {false, true}) {
        SCOPED_TRACE(error ? "error box" : "message box");
        const std::string title = error ? "anais erro — ошибка" : "anais mensagem";
        const std::string text = "Para visualizar este arquivo é necessário o Aplicativo Word! Установите Word.";
        // Written by the reader thread and read here after join, which makes plain variables
        // enough. workRan is atomic because one thread waits for it while the other sets it.
        std::string shown;
        bool topmost = false;
        bool formEnabled = false;
        std::atomic<bool> workRan{false};
        // The box holds its caller: another thread reads it, sees that work for the GUI
        // thread still runs meanwhile, and closes it with its OK button.
        std::thread reader([&] {
            HWND box = nullptr;
            // Visible once the box has been set up.
            while ((box = FindWindowW(L"#32770", os::Utf16(title).c_str())) == nullptr || !IsWindowVisible(box))
                Sleep(10);
            wchar_t read[256] = L"";
            GetDlgItemTextW(box, 0xFFFF, read, 256);
            shown = os::Utf8(read);
            topmost = (GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
            formEnabled = IsWindowEnabled(hwnd) != FALSE;
            // The box's own message loop must run this work. If it did not, the thread would wait
            // here, OK would never be pressed, and the test would hang and not fail.
            backend->RunOnGuiThread([&] { workRan = true; });
            while (!workRan)
                Sleep(10);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        backend->MessageBox(title, text, error);
        // Needed before the results are read; it also keeps the thread from outliving the
        // variables it refers to.
        reader.join();
        EXPECT_EQ(shown, text);
        EXPECT_TRUE(topmost);
        EXPECT_TRUE(formEnabled);
        EXPECT_TRUE(workRan);
    }
}

TEST_F(Win32BackendTest, WorkFromAnotherThreadRunsOnTheGuiThreadWhenTheQueueIsServed)
{
    const DWORD gui = GetCurrentThreadId();
    std::vector<DWORD> ranOn;
    // Joined before the queue is served, so both pieces of work are waiting by then. An empty list
    // proves that neither ran on the thread that posted it.
    std::thread([&] {
        for (int i = 0; i < 2; ++i)
            backend->RunOnGuiThread([&] { ranOn.push_back(GetCurrentThreadId()); });
    }).join();
    // Posted from the GUI thread itself, it waits as well.
    backend->RunOnGuiThread([&] { ranOn.push_back(0); });
    EXPECT_TRUE(ranOn.empty());
    backend->ProcessPendingEvents();
    // Work runs in the order it was posted. The 0 is no thread's id and marks the piece posted
    // from the GUI thread.
    EXPECT_EQ(ranOn, (std::vector<DWORD>{gui, gui, 0}));
}

TEST_F(Win32BackendTest, AnOwnedWindowStaysAboveItsOwnerAndIsNotTopmost)
{
    // Created before its owner exists, so the owner can only be given afterwards, through
    // SetWindowStyle. That makes this a test of changing the owner and not of creating with one.
    const vcl::WindowId owned = backend->CreateWindow(&form, {true, false, "owned", vcl::clWhite});
    const vcl::WindowId owner = backend->CreateWindow(&form, {true, false, "owner", vcl::clWhite});
    backend->SetWindowStyle(owned, {true, false, "owned", vcl::clWhite, owner});
    // The owned window first, as the viewer is shown before the main window.
    for (const vcl::WindowId id : {owned, owner}) {
        backend->SetWindowBounds(id, {100, 100, 300, 300});
        backend->ShowWindow(id);
    }
    backend->ProcessPendingEvents();
    HWND ownedWindow = HandleOf("owned");
    HWND ownerWindow = HandleOf("owner");
    EXPECT_EQ(GetWindow(ownedWindow, GW_OWNER), ownerWindow);
    EXPECT_EQ(GetWindowLongPtrA(ownedWindow, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    // Above: met first going down the z-order from the top.
    HWND above = ownerWindow;
    // Walks up from the owner until it meets the owned window. Reaching the top gives null, and
    // the check then fails with its message.
    while (above != nullptr && above != ownedWindow)
        above = GetWindow(above, GW_HWNDPREV);
    EXPECT_EQ(above, ownedWindow) << "the owned window lies below its owner";
}

TEST_F(Win32BackendTest, TheBrowserIsAChildAtItsBoundsEvenPartlyOutsideTheForm)
{
    const vcl::WindowId id = ShownForm({152, 263, 883, 666});
    HWND hwnd = HandleOf("anais test form");
    RecordingBrowser client;
    const vcl::BrowserId browser = backend->CreateBrowser(id, {-2, -2, 733, 401}, &client);
    // The id leads back to the host object, whose container window the form's window holds. The
    // tests below use the same way to reach the control and its event sink.
    HWND container = platform::WebBrowserHost::FromId(browser)->Window();
    // GetWindowRect gives screen coordinates; mapping both corners to the form's window makes them
    // comparable with the bounds that were passed in.
    auto boundsOnForm = [&] {
        RECT r;
        GetWindowRect(container, &r);
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
        return TRect{r.left, r.top, r.right, r.bottom};
    };

    EXPECT_EQ(GetParent(container), hwnd);
    // The negative corner must be kept as it is: clamping it to 0 would shift the page by two
    // pixels.
    EXPECT_EQ(boundsOnForm(), (TRect{-2, -2, 733, 401}));
    EXPECT_TRUE(IsWindowVisible(container));
    backend->SetBrowserBounds(browser, {5, 6, 105, 56});
    EXPECT_EQ(boundsOnForm(), (TRect{5, 6, 105, 56}));
    backend->SetBrowserVisible(browser, false);
    EXPECT_FALSE(IsWindowVisible(container));
    backend->SetBrowserVisible(browser, true);
    EXPECT_TRUE(IsWindowVisible(container));

    backend->DestroyBrowser(browser);
    EXPECT_FALSE(IsWindow(container));
}

// The address the control was last told to show: Wine reports a plain path as "file://"
// followed by it.
std::wstring LocationOf(IWebBrowser2* control)
{
    // Gives a fixed text when the control has no location, so a comparison fails readably. The
    // string is the caller's to free.
    BSTR location = nullptr;
    if (FAILED(control->get_LocationURL(&location)) || location == nullptr)
        return L"(none)";
    const std::wstring text(location, SysStringLen(location));
    SysFreeString(location);
    return text;
}

TEST_F(Win32BackendTest, NavigateTakesAPlainFilePathInAnyLetters)
{
    // The folder's name holds Cyrillic and accented letters and a space, which no single ANSI code
    // page covers together, so any conversion through one would lose the path. The process id
    // keeps parallel runs apart.
    const std::string folder = os::Utf8(std::filesystem::temp_directory_path().wstring()) + "\\anais-Диск Educação-" +
                               std::to_string(GetCurrentProcessId());
    const std::string page = folder + "\\html\\índice.htm";
    std::filesystem::create_directories(os::Utf16(folder + "\\html"));
    std::ofstream(std::filesystem::path(os::Utf16(page))) << "<html><body>index</body></html>";
    const vcl::WindowId id = ShownForm({152, 263, 883, 666});
    RecordingBrowser client;
    const vcl::BrowserId browser = backend->CreateBrowser(id, {-2, -2, 733, 401}, &client);

    EXPECT_NO_THROW(backend->Navigate(browser, page));
    backend->ProcessPendingEvents();
    EXPECT_EQ(LocationOf(platform::WebBrowserHost::FromId(browser)->Control()), L"file://" + os::Utf16(page));

    backend->DestroyBrowser(browser);
    std::filesystem::remove_all(os::Utf16(folder));
}

TEST_F(Win32BackendTest, EachNavigateComplete2ReachesTheClientInUtf8)
{
    const vcl::WindowId id = ShownForm({152, 263, 883, 666});
    RecordingBrowser client;
    const vcl::BrowserId browser = backend->CreateBrowser(id, {-2, -2, 733, 401}, &client);
    IDispatch* sink = platform::WebBrowserHost::FromId(browser)->EventSink();
    // The letters are turned into UTF-8, but percent sequences stay as they are: %20 is not
    // decoded on the way to the client.
    const std::pair<const wchar_t*, std::string> cases[] = {
        {L"C:\\Anais\\html\\index.htm", "C:\\Anais\\html\\index.htm"},
        {L"file:///D:/\u0414\u0438\u0441\u043a/livros.htm?arq=Educa\u00e7\u00e3o%20Infantil.doc",
         "file:///D:/Диск/livros.htm?arq=Educação%20Infantil.doc"},
        {L"about:blank", "about:blank"},
    };
    std::vector<std::string> expected;
    for (const auto& [url, utf8] : cases) {
        EXPECT_EQ(RaiseEvent(sink, DISPID_NAVIGATECOMPLETE2, url), S_OK);
        expected.push_back(utf8);
    }
    EXPECT_EQ(client.urls, expected);

    // Other events are not navigations that completed.
    EXPECT_EQ(RaiseEvent(sink, DISPID_DOCUMENTCOMPLETE, L"C:\\x.htm"), S_OK);
    EXPECT_EQ(client.urls, expected);

    // The control may hold the sink beyond the browser's end; then nobody hears it.
    sink->AddRef();
    // The sink is still referenced here while its browser goes away. A late event must be answered
    // with S_OK and must not reach client, as the unchanged list shows.
    backend->DestroyBrowser(browser);
    EXPECT_EQ(RaiseEvent(sink, DISPID_NAVIGATECOMPLETE2, L"C:\\late.htm"), S_OK);
    sink->Release();
    EXPECT_EQ(client.urls, expected);
}

// Raises TitleChange(Text) as the control does when its page tells its title.
HRESULT RaiseTitleChange(IDispatch* sink, const wchar_t* title)
{
    // The title is the event's only argument, passed by value. It is freed here after the call, so
    // the sink has to copy what it wants to keep.
    VARIANT text;
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(title);
    DISPPARAMS params{&text, nullptr, 1, 0};
    const HRESULT result = sink->Invoke(DISPID_TITLECHANGE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                        nullptr, nullptr, nullptr);
    VariantClear(&text);
    return result;
}

TEST_F(Win32BackendTest, ThePagesTitleReachesTheClientInUtf8)
{
    const vcl::WindowId id = ShownForm({152, 263, 883, 666});
    RecordingBrowser client;
    const vcl::BrowserId browser = backend->CreateBrowser(id, {-2, -2, 733, 401}, &client);
    IDispatch* sink = platform::WebBrowserHost::FromId(browser)->EventSink();
    EXPECT_EQ(RaiseTitleChange(sink, L"IV CBET 2003 - Ficha t\u00e9cnica"), S_OK);
    EXPECT_EQ(client.titles, std::vector<std::string>{"IV CBET 2003 - Ficha técnica"});
    // The client is a local of the test and the backend lives longer, so the browser is destroyed
    // before the client goes out of scope.
    backend->DestroyBrowser(browser);
}

// The reader's click in the page, as the message loop sees it.
void ReaderClick(vcl::Backend& backend, platform::WebBrowserHost& host)
{
    // Posted to the page's window and then served, as the host learns of the reader's input from
    // messages that pass through the loop. The release of the button is what counts as the click.
    PostMessageW(host.Window(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    backend.ProcessPendingEvents();
}

// Raises BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel)
// for a navigation of frame; gives Cancel as the sink left it.
VARIANT_BOOL RaiseBeforeNavigate(IDispatch* sink, IDispatch* frame, const std::wstring& url)
{
    // cancel starts as false and is changed through the pointer in args[0], so the returned value
    // is the sink's decision.
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT address, empty[4], args[7];
    address.vt = VT_BSTR;
    address.bstrVal = SysAllocString(url.c_str());
    for (VARIANT& v : empty)
        VariantInit(&v);
    args[0].vt = VT_BYREF | VT_BOOL;
    args[0].pboolVal = &cancel;
    // Arguments run from last to first: args[1] to args[4] are the headers, post data, frame name
    // and flags, all left empty here. The address is args[5] and the browser object args[6].
    for (int i = 0; i < 4; ++i) {
        args[i + 1].vt = VT_BYREF | VT_VARIANT;
        args[i + 1].pvarVal = &empty[i];
    }
    args[5].vt = VT_BYREF | VT_VARIANT;
    args[5].pvarVal = &address;
    args[6].vt = VT_DISPATCH;
    args[6].pdispVal = frame;
    DISPPARAMS params{args, nullptr, 7, 0};
    sink->Invoke(DISPID_BEFORENAVIGATE2, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                 nullptr);
    // The address is the one string made here. frame is borrowed from the caller, so it is not
    // released and the array is not cleared as a whole.
    SysFreeString(address.bstrVal);
    return cancel;
}

// As the web engine on Linux tells: a navigation is the reader's when it starts right
// after their click or key (Enter, Space) in the page, and that input counts once.
TEST_F(Win32BackendTest, ANavigationIsTheReadersOnlyAfterTheirClickOrKeyInThePage)
{
    const vcl::WindowId id = ShownForm({152, 263, 883, 666}, "anais reader form");
    RecordingBrowser client;
    const vcl::BrowserId browser = backend->CreateBrowser(id, {-2, -2, 733, 401}, &client);
    platform::WebBrowserHost& host = *platform::WebBrowserHost::FromId(browser);
    const std::wstring link = L"file:///C:/anais/html/livros.htm?arq=Mesa%2001.doc";
    // A navigation is the start followed by the completion of the same address. The start takes up
    // the reader's input, and the completion reports the result to the client.
    const auto navigate = [&] {
        RaiseBeforeNavigate(host.EventSink(), host.Control(), link);
        RaiseEvent(host.EventSink(), DISPID_NAVIGATECOMPLETE2, link.c_str());
    };
    const auto input = [&](HWND hwnd, UINT msg, WPARAM wParam) {
        PostMessageW(hwnd, msg, wParam, MAKELPARAM(5, 5));
        backend->ProcessPendingEvents();
    };
    navigate(); // the page's own, as it loads
    input(host.Window(), WM_LBUTTONUP, 0);
    navigate();
    navigate(); // the click has counted
    input(host.Window(), WM_KEYDOWN, VK_RETURN);
    navigate();
    input(host.Window(), WM_KEYDOWN, 'A'); // no key that follows a link
    navigate();
    input(HandleOf("anais reader form"), WM_LBUTTONUP, 0); // not in the page
    navigate();
    // One value for each navigate() in order: as the page loads, after the click, without new
    // input, after Enter, after the letter A, and after a click outside the page.
    EXPECT_EQ(client.byReader, (std::vector<bool>{false, true, false, true, false, false}));
    backend->DestroyBrowser(browser);
}

// A navigation the page stops after the reader's click never completes: a frame of the
// same address that completes later is not the reader's.
TEST_F(Win32BackendTest, TheReadersNavigationCountsOnlyIfItCompletesSoon)
{
    const vcl::WindowId id = ShownForm({152, 263, 883, 666}, "anais reader form");
    RecordingBrowser client;
    const vcl::BrowserId browser = backend->CreateBrowser(id, {-2, -2, 733, 401}, &client);
    platform::WebBrowserHost& host = *platform::WebBrowserHost::FromId(browser);
    const std::wstring link = L"file:///C:/anais/html/livros.htm?arq=Mesa%2001.doc";
    ReaderClick(*backend, host);
    RaiseBeforeNavigate(host.EventSink(), host.Control(), link);
    // Longer than the host accepts between start and completion. If that limit is raised, this
    // wait has to grow with it.
    Sleep(2100);
    RaiseEvent(host.EventSink(), DISPID_NAVIGATECOMPLETE2, link.c_str());
    EXPECT_EQ(client.byReader, (std::vector<bool>{false}));
    backend->DestroyBrowser(browser);
}

// The disc folder's pages only, for the page and its frames, whether the address is a
// file URL or a plain path (as the program's own Navigate gives one).
TEST_F(Win32BackendTest, ANavigationToAFileTheClientRefusesIsCancelled)
{
    // Remembers each address it is asked about, so a test sees both whether it was asked and in
    // what form. rfind with position 0 tests for the beginning of the text only.
    struct ConfinedBrowser : RecordingBrowser {
        std::vector<std::string> asked;
        bool MayShow(const std::string& address) override
        {
            asked.push_back(address);
            return address.rfind("file:///C:/anais/", 0) == 0;
        }
    } client;
    const vcl::WindowId id = ShownForm({152, 263, 883, 666});
    const vcl::BrowserId browser = backend->CreateBrowser(id, {-2, -2, 733, 401}, &client);
    platform::WebBrowserHost& host = *platform::WebBrowserHost::FromId(browser);
    IDispatch* frame = nullptr;
    // A second browser object plays a frame of the page: the events then name an object other than
    // the host's own control.
    ASSERT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&frame)),
              S_OK);
    const struct {
        IDispatch* frame;
        std::wstring url;
        const char* asked; // null: not a file
        bool cancelled;
    } cases[] = {
        {host.Control(), L"file:///C:/anais/html/livros.htm?arq=a.doc", "file:///C:/anais/html/livros.htm?arq=a.doc",
         false},
        {host.Control(), L"file:///C:/windows/win.ini", "file:///C:/windows/win.ini", true},
        {frame, L"FILE:///C:/windows/win.ini", "FILE:///C:/windows/win.ini", true},
        {host.Control(), L"C:\\anais\\html\\index.htm", "file:///C:/anais/html/index.htm", false},
        {host.Control(), L"C:\\anais\\100%\\a#b?.htm", "file:///C:/anais/100%25/a%23b%3F.htm", false},
        {host.Control(), L"C:\\Windows\\win.ini", "file:///C:/Windows/win.ini", true},
        {host.Control(), L"\\\\server\\share\\x.htm", "file://server/share/x.htm", true},
        {frame, L"about:blank", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(os::Utf8(c.url));
        // Cleared for each case, as the comparison expects at most the one address of that case.
        client.asked.clear();
        EXPECT_EQ(RaiseBeforeNavigate(host.EventSink(), c.frame, c.url), c.cancelled ? VARIANT_TRUE : VARIANT_FALSE);
        EXPECT_EQ(client.asked, c.asked ? std::vector<std::string>{c.asked} : std::vector<std::string>{});
    }
    frame->Release();
    backend->DestroyBrowser(browser);
}

// The page's control leaves a Tab it has no use for (past its last element, or with
// no page at all): the keyboard goes back to the form.
TEST_F(Win32BackendTest, ATabThePageDoesNotUseLeavesItForTheForm)
{
    // The form then does not take Tab, so the key goes on to the browser's control.
    form.usesTab = false;
    const vcl::WindowId id = ShownForm({152, 263, 883, 666});
    RecordingBrowser client;
    const vcl::BrowserId browser = backend->CreateBrowser(id, {-2, -2, 733, 401}, &client);
    backend->FocusBrowser(browser, true);
    form.events.clear();
    PostMessageW(platform::WebBrowserHost::FromId(browser)->Window(), WM_KEYDOWN, VK_TAB, 0);
    backend->ProcessPendingEvents();
    // The form hears the key first and leaves it. The control has no use for it either, so the
    // keyboard returns to the form, in the forward direction as Shift was not held.
    EXPECT_EQ(form.events, (std::vector<std::string>{"key 9", "page left"}));
    backend->DestroyBrowser(browser);
}

// A window kept above another is shown without taking the keyboard; while one window
// has it, the others draw no focus.
TEST_F(Win32BackendTest, AnOwnedWindowIsShownWithoutTheKeyboardAndTheOthersDrawNoFocusMeanwhile)
{
    const vcl::WindowId main = ShownForm({100, 100, 400, 300}, "anais owner form");
    HWND mainHwnd = HandleOf("anais owner form");
    backend->FocusWindow(main);
    backend->ProcessPendingEvents();
    // Fatal when the main window did not become active, as the checks that follow would mean
    // nothing.
    ASSERT_EQ(GetActiveWindow(), mainHwnd);
    // A recorder of its own, so that it can be told which of the two windows was notified.
    RecordingForm owned;
    const vcl::WindowId ownedId = backend->CreateWindow(&owned, {true, false, "anais owned form", vcl::clWhite, main});
    backend->SetWindowBounds(ownedId, {150, 150, 250, 250});
    form.events.clear();
    backend->ShowWindow(ownedId);
    backend->ProcessPendingEvents();
    HWND ownedHwnd = HandleOf("anais owned form");
    EXPECT_TRUE(IsWindowVisible(ownedHwnd));
    EXPECT_EQ(GetActiveWindow(), mainHwnd);
    EXPECT_TRUE(form.events.empty());

    backend->FocusWindow(ownedId);
    backend->ProcessPendingEvents();
    EXPECT_EQ(GetActiveWindow(), ownedHwnd);
    // The window that loses the keyboard is told, once, while the one that gets it is not. Showing
    // the owned window before caused no such call.
    EXPECT_EQ(form.events, std::vector<std::string>{"keyboard taken"});
    EXPECT_TRUE(owned.events.empty());
    // Destroyed before owned goes out of scope, as the window was created with a pointer to that
    // local object.
    backend->DestroyWindow(ownedId);
}

// What the control asks of its host, asked the way the control does: through the
// client site it was given.
TEST_F(Win32BackendTest, TheBrowserIsSilentAndItsPagesHaveNoBorderContextMenuOrNavigationSound)
{
    const vcl::WindowId id = ShownForm({152, 263, 883, 666});
    RecordingBrowser client;
    const vcl::BrowserId browser = backend->CreateBrowser(id, {-2, -2, 733, 401}, &client);
    IWebBrowser2* control = platform::WebBrowserHost::FromId(browser)->Control();

    VARIANT_BOOL silent = VARIANT_FALSE;
    EXPECT_EQ(control->get_Silent(&silent), S_OK);
    EXPECT_EQ(silent, VARIANT_TRUE);

    // Follows the control's own route: from the control to its OLE object, to the client site it
    // was given, and to the handler interface of that site. Each step adds a reference that is
    // released further down.
    IOleObject* object = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)), S_OK);
    IOleClientSite* site = nullptr;
    ASSERT_EQ(object->GetClientSite(&site), S_OK);
    IDocHostUIHandler* host = nullptr;
    ASSERT_EQ(site->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(&host)), S_OK);

    DOCHOSTUIINFO info{};
    info.cbSize = sizeof info;
    EXPECT_EQ(host->GetHostInfo(&info), S_OK);
    // Masked with both border flags, so the check demands that the first is set and that the
    // second is not.
    EXPECT_EQ(info.dwFlags & (DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_NO3DOUTERBORDER),
              static_cast<DWORD>(DOCHOSTUIFLAG_NO3DBORDER));
    // S_OK: the host has dealt with the menu, so the control shows none of its own.
    POINT at{100, 100};
    for (const DWORD menu : {CONTEXT_MENU_DEFAULT, CONTEXT_MENU_IMAGE, CONTEXT_MENU_CONTROL, CONTEXT_MENU_TABLE,
                             CONTEXT_MENU_TEXTSELECT, CONTEXT_MENU_ANCHOR, CONTEXT_MENU_UNKNOWN})
        EXPECT_EQ(host->ShowContextMenu(menu, &at, nullptr, nullptr), S_OK) << "menu " << menu;
    backend->ProcessPendingEvents();
    // The class name is that of the system's popup menus. Another program may have one, so a
    // hidden menu is accepted and only a visible one fails.
    const HWND menu = FindWindowW(L"#32768", nullptr);
    EXPECT_TRUE(menu == nullptr || !IsWindowVisible(menu)) << "a menu is on screen";
    host->Release();
    site->Release();
    object->Release();

    // Asked for the whole process: the setting does not belong to this one browser.
    EXPECT_EQ(CoInternetIsFeatureEnabled(FEATURE_DISABLE_NAVIGATION_SOUNDS, GET_FEATURE_FROM_PROCESS), S_OK);
    backend->DestroyBrowser(browser);
}

// Raises NewWindow3(ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl) as the control
// does for a link with a target or a script's window.open; gives Cancel as the sink
// left it.
VARIANT_BOOL RaiseNewWindow(IDispatch* sink, const std::wstring& url)
{
    // Arguments run from last to first: the new address, the address of the page that asks, the
    // flags, the cancel switch and the place for a new browser object. The last stays null unless
    // the sink fills it.
    VARIANT_BOOL cancel = VARIANT_FALSE;
    IDispatch* window = nullptr;
    VARIANT args[5];
    args[0].vt = VT_BSTR;
    args[0].bstrVal = SysAllocString(url.c_str());
    args[1].vt = VT_BSTR;
    args[1].bstrVal = SysAllocString(L"file:///C:/anais/html/index.htm");
    args[2].vt = VT_I4;
    args[2].lVal = 0;
    args[3].vt = VT_BYREF | VT_BOOL;
    args[3].pboolVal = &cancel;
    args[4].vt = VT_BYREF | VT_DISPATCH;
    args[4].ppdispVal = &window;
    DISPPARAMS params{args, nullptr, 5, 0};
    sink->Invoke(DISPID_NEWWINDOW3, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                 nullptr);
    // Both strings were made here and are freed here; the other arguments own nothing.
    SysFreeString(args[0].bstrVal);
    SysFreeString(args[1].bstrVal);
    return cancel;
}

// The user's browser and mail program, for the time of a test: the recording stand-in,
// as the command of the http, https and mailto associations.
class StandInWebBrowser {
public:
    // Saves each scheme's command, then replaces it with the recorder, quoted and followed by the
    // address as its argument. The keys belong to the whole machine, so links opened by other
    // programs go to the recorder too while the object lives.
    explicit StandInWebBrowser(const std::string& program)
    {
        for (const wchar_t* scheme : {L"http", L"https", L"mailto"}) {
            const std::wstring key = std::wstring(L"Software\\Classes\\") + scheme + L"\\shell\\open\\command";
            wchar_t saved[1024] = L"";
            DWORD size = sizeof saved;
            RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, saved, &size);
            // Kept in the order of saving for the destructor. When reading the old command fails,
            // the text kept is empty.
            FSaved.emplace_back(key, saved);
            const std::wstring command = L"\"" + os::Utf16(program) + L"\" \"%1\"";
            // The registry wants the size in bytes with the closing zero, hence one more character
            // times the size of wchar_t.
            RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, REG_SZ, command.c_str(),
                            static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
        }
    }
    ~StandInWebBrowser()
    {
        for (const auto& [key, command] : FSaved)
            RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, REG_SZ, command.c_str(),
                            static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    }
    // A copy would write the saved commands back at its own end, while the other object still
    // counts on the recorder.
    StandInWebBrowser(const StandInWebBrowser&) = delete;
    StandInWebBrowser& operator=(const StandInWebBrowser&) = delete;

private:
    std::vector<std::pair<std::wstring, std::wstring>> FSaved;
};

TEST_F(Win32BackendTest, ThePagesWebAndMailLinksGoToTheUsersProgramsAndTheViewerKeepsItsPage)
{
    const std::string recorder = TEST_TOOLS_DIR "\\win32_record_command_line.exe";
    // Has to live until the last case is done, as the associations are put back when it goes out
    // of scope.
    StandInWebBrowser webBrowser(recorder);
    const vcl::WindowId id = ShownForm({152, 263, 883, 666});
    RecordingBrowser client;
    const vcl::BrowserId browser = backend->CreateBrowser(id, {-2, -2, 733, 401}, &client);
    platform::WebBrowserHost& host = *platform::WebBrowserHost::FromId(browser);
    const std::string record = os::Utf8(std::filesystem::temp_directory_path().wstring()) + "\\anais-new-window-" +
                               std::to_string(GetCurrentProcessId()) + ".txt";
    // A frame of the page is another browser object than the control.
    IDispatch* frame = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&frame)),
              S_OK);
    // kept is the cancel switch, outside the start of the user's program. A web or mail link of
    // the page itself is always cancelled but opened only after a click. The file, the ftp address
    // and the link in a frame are not cancelled and start nothing, even after a click.
    const struct {
        IDispatch* frame;
        std::wstring url;
        bool click;
        bool kept;    // from the viewer
        bool outside; // opened by the user's program
    } cases[] = {
        {host.Control(), L"http://example.org/anais", true, true, true},
        {host.Control(), L"HTTPS://example.org/Educa\u00e7\u00e3o", true, true, true},
        {host.Control(), L"mailto:anais@example.org", true, true, true},
        {host.Control(), L"http://example.org/anais", false, true, false}, // a script's: nothing
        {host.Control(), L"mailto:anais@example.org", false, true, false},
        {host.Control(), L"file:///C:/windows/system.ini", true, false, false},
        {host.Control(), L"ftp://example.org/x.pdf", true, false, false},
        {frame, L"http://example.org/anais", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(os::Utf8(c.url));
        testing_tree::CommandLineRecord recorded(record);
        // The click comes right before the navigation, as it counts once and for a short time.
        if (c.click)
            ReaderClick(*backend, host);
        EXPECT_EQ(RaiseBeforeNavigate(host.EventSink(), c.frame, c.url), c.kept ? VARIANT_TRUE : VARIANT_FALSE);
        if (c.outside) {
            // The recorder wrote down its own command line: the quoted program and then the
            // address, unchanged in its letters and percent sequences.
            EXPECT_EQ(recorded.Read(), "\"" + recorder + "\" \"" + os::Utf8(c.url) + "\"");
            // Removed, so that a later case which expects no record does not find this one.
            std::filesystem::remove(os::Utf16(record));
        } else {
            EXPECT_FALSE(recorded.Exists());
        }
    }
    frame->Release();
    backend->DestroyBrowser(browser);
}

TEST_F(Win32BackendTest, NewWindowsAreCancelledFilesShownInTheViewerWebPagesInTheUsersBrowser)
{
    const std::string recorder = TEST_TOOLS_DIR "\\win32_record_command_line.exe";
    StandInWebBrowser webBrowser(recorder);
    const vcl::WindowId id = ShownForm({152, 263, 883, 666});
    RecordingBrowser client;
    const vcl::BrowserId browser = backend->CreateBrowser(id, {-2, -2, 733, 401}, &client);
    platform::WebBrowserHost& host = *platform::WebBrowserHost::FromId(browser);
    // Gives the control a known location to start from. A window that a script opens must leave it
    // unchanged.
    backend->Navigate(browser, "C:\\windows\\win.ini");
    const std::string record = os::Utf8(std::filesystem::temp_directory_path().wstring()) + "\\anais-new-window-" +
                               std::to_string(GetCurrentProcessId()) + ".txt";
    // A new window is refused in each case; the flags tell what happens in its place. After a
    // click, a file is shown in the viewer and a web or mail address goes to the user's program.
    // Without a click nothing follows, and a javascript address does nothing even with one.
    const struct {
        std::wstring url;
        bool click;
        bool inViewer;
        bool toBrowser;
    } cases[] = {
        {L"file:///C:/windows/system.ini", false, false, false}, // window.open by a script: nothing
        {L"http://example.org/anais", false, false, false},
        {L"file:///C:/windows/system.ini", true, true, false},
        {L"http://example.org/anais?arq=Mesa%2001.doc", true, false, true},
        {L"HTTPS://example.org/Educa\u00e7\u00e3o", true, false, true},
        {L"mailto:anais@example.org", true, false, true},
        {L"javascript:alert(1)", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(os::Utf8(c.url));
        testing_tree::CommandLineRecord recorded(record);
        if (c.click)
            ReaderClick(*backend, host);
        // Read after the click and before the event, so the comparison below shows the effect of
        // the event alone.
        const std::wstring before = LocationOf(host.Control());
        EXPECT_EQ(RaiseNewWindow(host.EventSink(), c.url), VARIANT_TRUE);
        // Serves the queue before the checks, so that work the host has put off until then is
        // included.
        backend->ProcessPendingEvents();
        if (c.inViewer)
            EXPECT_EQ(LocationOf(host.Control()), L"file://C:\\windows\\system.ini");
        else
            EXPECT_EQ(LocationOf(host.Control()), before);
        if (c.toBrowser) {
            EXPECT_EQ(recorded.Read(), "\"" + recorder + "\" \"" + os::Utf8(c.url) + "\"");
            std::filesystem::remove(os::Utf16(record));
        } else {
            EXPECT_FALSE(recorded.Exists());
        }
    }
    backend->DestroyBrowser(browser);
}

} // namespace
