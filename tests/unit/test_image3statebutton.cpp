// The three-state image button on the in-process backend: which picture it draws and
// where, its state moves, sizing, transparency, the opaque flag and the palette request.
#include "controls/Image3StateButton.h"

#include "platform/framework/Application.h"
#include "platform/framework/Form.h"
#include "platform/framework/Layout.h"
#include "platform/os/Os.h"
#include "tests/common/ApplicationTest.h"

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::DrawOp;
using vcl::TRect;

// Each picture gets its own opaque colour, so the first pixel of a draw operation is enough to
// tell which picture was drawn.
constexpr std::uint32_t kUp = 0xFF101010;
constexpr std::uint32_t kOver = 0xFF202020;
constexpr std::uint32_t kDown = 0xFF303030;
constexpr std::uint32_t kDisabled = 0xFF404040;

// A graphic of one colour, of kind Base, with the palette handle the test gives it.
template <class Base>
class Plain : public Base {
public:
    // Fills the pixels directly and so needs no file. The base depends on the template parameter,
    // so FPixels has to be reached through this.
    Plain(int width, int height, std::uint32_t argb, vcl::HPALETTE palette = 0) : FPalette(palette)
    {
        this->FPixels = {width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), argb)};
    }
    vcl::HPALETTE Palette() const override { return FPalette; }
    // Copies as Plain and not as Base, so the copy keeps its palette handle and its class.
    std::unique_ptr<vcl::TGraphic> Clone() const override { return std::make_unique<Plain>(*this); }

private:
    // Just a number that is handed back; nothing is allocated for it or released here.
    vcl::HPALETTE FPalette;
};
using PlainBitmap = Plain<vcl::TBitmap>;
using PlainIcon = Plain<vcl::TIcon>;

vcl::TPicture PictureOf(std::unique_ptr<vcl::TGraphic> graphic)
{
    vcl::TPicture picture;
    picture.SetGraphic(std::move(graphic));
    return picture;
}

vcl::TPicture Bitmap(int width, int height, std::uint32_t argb = kUp, vcl::HPALETTE palette = 0)
{
    return PictureOf(std::make_unique<PlainBitmap>(width, height, argb, palette));
}

// Writes the lowest bytes first and drops the rest: value 24 in 2 bytes gives 18 00 in hex.
void PutLE(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A Windows bitmap file of 24 bits per pixel, all of one colour.
std::string Bmp24(int width, int height)
{
    // Rounds the row up to a multiple of 4: 80 pixels take 240 bytes and need no padding, 21
    // pixels take 63 and are stored as 64.
    const int stride = (width * 3 + 3) / 4 * 4;
    const auto imageSize = static_cast<std::uint32_t>(stride * height);
    std::string file = "BM";
    // 54 is the 14-byte file header plus the 40-byte picture header. It appears again below as the
    // offset of the pixels.
    PutLE(file, 54 + imageSize, 4);
    PutLE(file, 0, 4);
    PutLE(file, 54, 4);
    PutLE(file, 40, 4);
    PutLE(file, static_cast<std::uint32_t>(width), 4);
    PutLE(file, static_cast<std::uint32_t>(height), 4);
    PutLE(file, 1, 2);
    PutLE(file, 24, 2);
    PutLE(file, 0, 4);
    PutLE(file, imageSize, 4);
    PutLE(file, 2835, 4);
    PutLE(file, 2835, 4);
    PutLE(file, 0, 4);
    PutLE(file, 0, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < stride; ++x)
            file += static_cast<char>(x < width * 3 ? 0x80 : 0);
    return file;
}

// A form that records the notifications sent to it.
class TestForm : public vcl::TForm {
public:
    explicit TestForm(vcl::TComponent* owner) : vcl::TForm(owner, "layouts/none.layout") {}
    // Records the number first and then hands the message on, so the form still behaves as usual.
    // A message that was merely posted does not appear here until it is dispatched.
    void Dispatch(vcl::TMessage& message) override
    {
        received.push_back(message.Msg);
        vcl::TForm::Dispatch(message);
    }
    std::vector<unsigned> received;
};

// Lets a test put the button in design mode or in the loading state.
class Button : public TImage3StateButton {
public:
    using TImage3StateButton::TImage3StateButton;
    void SetFlag(vcl::TComponentState flag, bool on) { SetComponentState(flag, on); }
};

class ButtonTest : public test::ApplicationTest {
protected:
    // Showing the form causes a first round of drawing. It is served and then forgotten here, so a
    // test starts with empty logs and sees just what it causes itself.
    ButtonTest()
    {
        form = new TestForm(application);
        form->SetBounds(0, 0, 400, 300);
        button = NewButton();
        form->Show();
        application->ProcessMessages();
        Forget();
    }

    // The form is the owner as well as the parent. The bounds replace the 105 x 105 a new button
    // starts with, and a test that makes many buttons frees them itself.
    Button* NewButton()
    {
        auto* b = new Button(form);
        b->SetParent(form);
        b->SetBounds(kLeft, kTop, 100, 100);
        return b;
    }

    // The pictures differ in size as well as colour: with 40 x 20, the others are 47 x 23, 20 x 10
    // and 40 x 29. A draw that used its own picture's size instead of PictureUp's would give
    // another rectangle.
    void SetFourPictures(int width = 40, int height = 20)
    {
        const vcl::TPicture up = Bitmap(width, height, kUp);
        const vcl::TPicture over = Bitmap(width + 7, height + 3, kOver);
        const vcl::TPicture down = Bitmap(width / 2, height / 2, kDown);
        const vcl::TPicture disabled = Bitmap(width, height + 9, kDisabled);
        button->SetPictureUp(&up);
        button->SetPictureOver(&over);
        button->SetPictureDown(&down);
        button->SetPictureDisabled(&disabled);
        // The write of PictureUp leaves a repaint pending. It is served before the logs are
        // cleared, or it would show up later in the test's own results.
        application->ProcessMessages();
        Forget();
    }

    platform::WindowRecord& Window() { return backend->Window(form->Handle()); }
    // Clears the window's logs alone. The backend's posted messages and cursors and the form's
    // received list carry on, so tests that compare those have to allow for earlier steps.
    void Forget()
    {
        Window().drawing.clear();
        Window().invalidated.clear();
        Window().flushed.clear();
    }
    std::vector<DrawOp> Drawn(DrawOp::Kind kind)
    {
        std::vector<DrawOp> ops;
        for (const DrawOp& op : Window().drawing)
            if (op.kind == kind)
                ops.push_back(op);
        return ops;
    }
    // Gives the colours in the order of drawing and leaves out frames and fills, so an empty
    // result does not mean that nothing at all was drawn.
    std::vector<std::uint32_t> PicturesDrawn()
    {
        std::vector<std::uint32_t> colours;
        for (const DrawOp& op : Drawn(DrawOp::Kind::StretchDraw))
            colours.push_back(op.firstPixel);
        return colours;
    }
    // A rectangle in the button's client coordinates.
    TRect Relative(const TRect& r) const
    {
        // Draw operations are recorded in window coordinates. For a button at (10, 20), a recorded
        // left edge of 40 becomes 30.
        return {r.Left - button->Left(), r.Top - button->Top(), r.Right - button->Left(), r.Bottom - button->Top()};
    }

    // The two offsets differ and are not zero, so a forgotten or swapped offset cannot pass
    // unnoticed.
    static constexpr int kLeft = 10;
    static constexpr int kTop = 20;
    TestForm* form = nullptr;
    Button* button = nullptr;
};

// The defaults are read before the button has a parent; it gets one just for the paint, which must
// leave the log empty because all pictures are empty.
TEST_F(ButtonTest, ANewButtonIs105SquareWithFourEmptyPicturesAndDrawsNothing)
{
    auto* fresh = new Button(form);
    EXPECT_EQ(fresh->Width(), 105);
    EXPECT_EQ(fresh->Height(), 105);
    for (const vcl::TPicture* p :
         {fresh->PictureUp(), fresh->PictureOver(), fresh->PictureDown(), fresh->PictureDisabled()})
        EXPECT_EQ(p->Graphic(), nullptr);
    EXPECT_NE(fresh->ControlStyle() & vcl::csReplicatable, 0u);
    EXPECT_EQ(fresh->State(), ibsNormal);
    EXPECT_FALSE(fresh->Clicked());
    EXPECT_FALSE(fresh->ChangeMouseCursor());
    EXPECT_EQ(fresh->GetPalette(), 0u);
    fresh->SetParent(form);
    fresh->Paint();
    EXPECT_TRUE(Window().drawing.empty());
}

TEST_F(ButtonTest, InDesignModeTheDashedFrameIsDrawnFirstWithoutFillingEvenWhenHidden)
{
    auto* designed = new Button(form);
    designed->SetFlag(vcl::csDesigning, true);
    designed->SetParent(form);
    // No bounds were set, so the frame covers the default 105 x 105 at the form's origin. The
    // check for a single operation also rules out a fill behind it.
    designed->Paint();
    ASSERT_EQ(Window().drawing.size(), 1u);
    EXPECT_EQ(Window().drawing[0].kind, DrawOp::Kind::FrameRect);
    EXPECT_TRUE(Window().drawing[0].dashed);
    EXPECT_EQ(Window().drawing[0].rect, (TRect{0, 0, 105, 105}));

    Forget();
    const vcl::TPicture up = Bitmap(30, 30, kUp);
    designed->SetPictureUp(&up);
    // Visible is off, yet a button in design mode must still draw the frame and then its picture.
    // The order of the two operations is part of the check.
    designed->SetVisible(false);
    designed->Paint();
    ASSERT_EQ(Window().drawing.size(), 2u);
    EXPECT_EQ(Window().drawing[0].kind, DrawOp::Kind::FrameRect);
    EXPECT_EQ(Window().drawing[1].kind, DrawOp::Kind::StretchDraw);
    EXPECT_EQ(Window().drawing[1].firstPixel, kUp);
}

// ---- which picture is drawn ----

enum class Trigger { Leave, Enter, Press };

// One row of the table: the button's state, the event that causes the paint and the colour of the
// picture that must win.
struct PaintCase {
    const char* name;
    bool enabled;
    bool clicked;
    Trigger trigger;
    std::uint32_t expected;
};

class PaintTableTest : public ButtonTest, public ::testing::WithParamInterface<PaintCase> {};

TEST_P(PaintTableTest, DrawsThePictureOfTheFirstRuleThatAppliesIntoPictureUpsRectangle)
{
    const PaintCase& c = GetParam();
    SetFourPictures(40, 20);
    button->SetEnabled(c.enabled);
    button->SetClicked(c.clicked);
    // Writing Enabled and Clicked can paint at once, so the log is cleared again before the event
    // under test.
    Forget();
    switch (c.trigger) {
    case Trigger::Leave:
        button->Perform(vcl::CM_MOUSELEAVE);
        break;
    case Trigger::Enter:
        button->Perform(vcl::CM_MOUSEENTER);
        break;
    case Trigger::Press:
        button->Click(); // the first picture drawn is the pressed one
        break;
    }
    const std::vector<DrawOp> drawn = Drawn(DrawOp::Kind::StretchDraw);
    // A click draws more than once, so the list must not be empty and its first entry counts.
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front().firstPixel, c.expected);
    // The rectangle stays 40 x 20 whichever picture is chosen, although the picture for the over
    // state is 47 x 23.
    EXPECT_EQ(Relative(drawn.front().rect), (TRect{0, 0, 40, 20}));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PaintTableTest,
    ::testing::Values(PaintCase{"Normal", true, false, Trigger::Leave, kUp},
                      PaintCase{"NormalClicked", true, true, Trigger::Leave, kDown},
                      PaintCase{"Over", true, false, Trigger::Enter, kOver},
                      PaintCase{"OverWinsOverClicked", true, true, Trigger::Enter, kOver},
                      PaintCase{"Pressed", true, false, Trigger::Press, kDown},
                      PaintCase{"PressedClicked", true, true, Trigger::Press, kDown},
                      PaintCase{"DisabledOver", false, false, Trigger::Enter, kDisabled},
                      PaintCase{"DisabledClicked", false, true, Trigger::Leave, kDisabled},
                      PaintCase{"DisabledPressed", false, false, Trigger::Press, kDisabled}),
    [](const auto& row) { return std::string(row.param.name); });

// Just PictureUp is set, so entering chooses the empty PictureOver. There is no fallback to
// PictureUp, but the event and the cursor change still happen.
TEST_F(ButtonTest, AnEmptyChosenPictureDrawsNothingButTheEntryStillActs)
{
    const vcl::TPicture up = Bitmap(21, 21, kUp);
    button->SetPictureUp(&up);
    int overs = 0;
    button->SetOnMouseOver([&](vcl::TObject*) { ++overs; });
    application->ProcessMessages();
    Forget();
    button->Perform(vcl::CM_MOUSEENTER);
    EXPECT_TRUE(Window().drawing.empty());
    EXPECT_EQ(overs, 1);
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crHandPoint);
}

// Three ways to paint are tried on a hidden button: a write of Clicked, a direct Paint and a mouse
// entry.
TEST_F(ButtonTest, ANotVisibleButtonDrawsNothingNotEvenWhenClickedIsWritten)
{
    SetFourPictures();
    button->SetVisible(false);
    application->ProcessMessages();
    Forget();
    button->SetClicked(true);
    button->Paint();
    button->Perform(vcl::CM_MOUSEENTER);
    EXPECT_TRUE(Window().drawing.empty());
}

TEST_F(ButtonTest, WritingClickedPaintsAtOnceEvenWhenUnchanged)
{
    SetFourPictures();
    button->SetClicked(false);
    button->SetClicked(true);
    button->SetClicked(true);
    // Three writes give three draws, including the two that change nothing. The empty invalidation
    // list shows that the button draws directly and does not wait for a repaint.
    EXPECT_EQ(PicturesDrawn(), (std::vector<std::uint32_t>{kUp, kDown, kDown}));
    EXPECT_TRUE(Window().invalidated.empty());
}

// These three pictures affect neither the size nor the current display, so writing them causes no
// work. The mouse entry at the end shows that the new picture was taken.
TEST_F(ButtonTest, WritingAnotherPictureThanPictureUpShowsNothingUntilTheNextRepaint)
{
    SetFourPictures();
    const vcl::TPicture over = Bitmap(5, 5, 0xFF505050);
    button->SetPictureOver(&over);
    button->SetPictureDown(&over);
    button->SetPictureDisabled(&over);
    application->ProcessMessages();
    EXPECT_TRUE(Window().drawing.empty());
    EXPECT_TRUE(Window().invalidated.empty());
    EXPECT_EQ(button->BoundsRect(), (TRect{kLeft, kTop, kLeft + 100, kTop + 100}));
    button->Perform(vcl::CM_MOUSEENTER);
    EXPECT_EQ(PicturesDrawn(), (std::vector<std::uint32_t>{0xFF505050}));
}

// ---- the picture rectangle ----

struct RectCase {
    // w and h are the picture's size, cw and ch the control's.
    int w, h, cw, ch;
    bool stretch, proportional, center;
    // Relative to the control's corner. The right and bottom edges are exclusive, so {0, 35, 100,
    // 64} is 29 high.
    TRect expected;
};

// The table pins down the rounding. In a 100 x 100 control a 10 x 3 picture becomes 100 x 29 and
// not 30; centred, its top is (100 - 29) / 2 = 35 and its bottom 64. Where the first fit is too
// large a second follows: 300 x 200 in 150 x 50 would be 150 x 100, so the height is set to 50 and
// the width to 75.
TEST_F(ButtonTest, PictureRectangleTruncatesTheExtendedPrecisionFit)
{
    const RectCase cases[] = {
        // 100 / 3.3333333333333335 lies just below 30; rounding or double arithmetic gives 30.
        {10, 3, 100, 100, true, true, false, {0, 0, 100, 29}},
        {10, 3, 100, 100, true, true, true, {0, 35, 100, 64}},
        {3, 10, 100, 100, true, true, false, {0, 0, 29, 100}},
        // The ratio is kept as a double: 12 x 0.33333333333333331 is below 4.
        {1, 3, 12, 12, true, true, false, {0, 0, 3, 12}},
        {100, 300, 150, 150, false, true, false, {0, 0, 49, 150}},
        {100, 300, 150, 150, false, true, true, {50, 0, 99, 150}},
        {200, 100, 150, 150, false, true, false, {0, 0, 150, 75}},
        {40, 20, 100, 100, true, true, false, {0, 0, 100, 50}},
        // The first fit is too high (wide picture) or too wide (tall picture): fit again.
        {300, 200, 150, 50, false, true, false, {0, 0, 75, 50}},
        {200, 300, 50, 150, false, true, false, {0, 0, 50, 75}},
        {40, 40, 20, 30, false, true, false, {0, 0, 20, 20}},
        // Proportional alone leaves a picture that fits as it is.
        {40, 20, 100, 100, false, true, false, {0, 0, 40, 20}},
        {40, 20, 100, 100, false, true, true, {30, 40, 70, 60}},
        {40, 20, 100, 100, true, false, false, {0, 0, 100, 100}},
        {40, 20, 100, 100, false, false, false, {0, 0, 40, 20}},
        // Centring halves toward zero: -5 / 2 is -2 and -7 / 2 is -3.
        {105, 50, 100, 100, false, false, true, {-2, 25, 103, 75}},
        {50, 107, 100, 100, false, false, true, {25, -3, 75, 104}},
        {7, 7, 10, 10, false, false, true, {1, 1, 8, 8}},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " in " << c.cw << "x" << c.ch << " stretch "
                                        << c.stretch << " proportional " << c.proportional << " center " << c.center);
        button->SetStretch(c.stretch);
        button->SetProportional(c.proportional);
        button->SetCenter(c.center);
        // AutoSize is off, so the control keeps this size when the picture is written below.
        button->SetBounds(kLeft, kTop, c.cw, c.ch);
        const vcl::TPicture up = Bitmap(c.w, c.h, kUp);
        button->SetPictureUp(&up);
        // The writes above leave invalidations behind; clearing them makes the single draw below
        // the one from Paint.
        Forget();
        button->Paint();
        const std::vector<DrawOp> drawn = Drawn(DrawOp::Kind::StretchDraw);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(Relative(drawn[0].rect), c.expected);
    }
}

// ---- state moves ----

TEST_F(ButtonTest, EntrySetsTheHandCursorFirstThenRaisesOnMouseOverThenPaintsOver)
{
    SetFourPictures();
    std::vector<std::string> seen;
    button->SetOnMouseOver([&](vcl::TObject* sender) {
        EXPECT_EQ(sender, button);
        EXPECT_EQ(vcl::Screen->Cursor(), vcl::crHandPoint);
        // The handler checks the order from inside: the cursor has changed already, while the
        // state has not and nothing has been drawn.
        EXPECT_EQ(button->State(), ibsNormal);
        EXPECT_TRUE(Window().drawing.empty());
        seen.push_back("over");
    });
    const vcl::TMessage result = button->Perform(vcl::CM_MOUSEENTER);
    // A result of 1 marks the notification as handled.
    EXPECT_EQ(result.Result, 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"over"}));
    EXPECT_EQ(button->State(), ibsOver);
    EXPECT_EQ(PicturesDrawn(), (std::vector<std::uint32_t>{kOver}));
    EXPECT_EQ(backend->cursors, (std::vector<vcl::TCursor>{vcl::crHandPoint}));
}

TEST_F(ButtonTest, ExitRaisesOnMouseOutThenPaintsAndOnlyThenSetsTheArrowCursor)
{
    SetFourPictures();
    // With Clicked set, leaving must fall back to the down picture and not to the up picture.
    button->SetClicked(true);
    button->Perform(vcl::CM_MOUSEENTER);
    Forget();
    std::vector<vcl::TCursor> cursorWhilePainting;
    // Reads the cursor at the moment of each draw, the one way to see here that the arrow comes
    // after the paint. It is installed after the entry, so that draw is not counted.
    backend->onDraw = [&](vcl::WindowId, const DrawOp&) { cursorWhilePainting.push_back(vcl::Screen->Cursor()); };
    int outs = 0;
    button->SetOnMouseOut([&](vcl::TObject* sender) {
        EXPECT_EQ(sender, button);
        EXPECT_EQ(button->State(), ibsOver);
        ++outs;
    });
    const vcl::TMessage result = button->Perform(vcl::CM_MOUSELEAVE);
    EXPECT_EQ(result.Result, 1);
    EXPECT_EQ(outs, 1);
    EXPECT_EQ(button->State(), ibsNormal);
    EXPECT_EQ(PicturesDrawn(), (std::vector<std::uint32_t>{kDown})); // latched again
    EXPECT_EQ(cursorWhilePainting, (std::vector<vcl::TCursor>{vcl::crHandPoint}));
    EXPECT_EQ(vcl::Screen->Cursor(), vcl::crArrow);
    // Forget does not clear the cursor list, so it still holds the hand from the entry and just
    // its last element is compared.
    EXPECT_EQ(backend->cursors.back(), vcl::crArrow);
}

TEST_F(ButtonTest, ADisabledButtonStillSwitchesTheCursorAndRaisesBothEvents)
{
    SetFourPictures();
    button->SetEnabled(false);
    std::vector<std::string> events;
    button->SetOnMouseOver([&](vcl::TObject*) { events.push_back("over"); });
    button->SetOnMouseOut([&](vcl::TObject*) { events.push_back("out"); });
    Forget();
    button->Perform(vcl::CM_MOUSEENTER);
    button->Perform(vcl::CM_MOUSELEAVE);
    EXPECT_EQ(events, (std::vector<std::string>{"over", "out"}));
    // The whole list is compared: one hand and one arrow, with no extra change caused by the
    // disabled state.
    EXPECT_EQ(backend->cursors, (std::vector<vcl::TCursor>{vcl::crHandPoint, vcl::crArrow}));
    EXPECT_EQ(PicturesDrawn(), (std::vector<std::uint32_t>{kDisabled, kDisabled}));
}

TEST_F(ButtonTest, TheNotificationsAreNotHandedOnSoNothingIsInvalidated)
{
    SetFourPictures();
    button->SetEnabled(false);
    // Disabling the button has already painted it once, and this draw comes before any message the
    // test sends itself.
    EXPECT_EQ(PicturesDrawn(), (std::vector<std::uint32_t>{kDisabled}));
    // Sent by hand to read the result: the button must answer 1 as handled. Passing it on to the
    // inherited handling could invalidate the button.
    const vcl::TMessage enabled = button->Perform(vcl::CM_ENABLEDCHANGED);
    EXPECT_EQ(enabled.Result, 1);
    button->Perform(vcl::CM_MOUSEENTER);
    button->Perform(vcl::CM_MOUSELEAVE);
    EXPECT_TRUE(Window().invalidated.empty());
}

TEST_F(ButtonTest, ClickShowsPressedWhileServingTheQueueAndRaisesOnClickLast)
{
    SetFourPictures();
    button->Perform(vcl::CM_MOUSEENTER);
    Forget();
    std::vector<std::string> log;
    // Limits the hook to the first draw, that of the pressed picture. Without it the draws that
    // follow would queue the same work again.
    bool armed = true;
    // What arrives during the wait, including input to this same button, runs before OnClick.
    backend->onDraw = [&](vcl::WindowId, const DrawOp&) {
        if (!armed)
            return;
        armed = false;
        backend->Queue([&] {
            log.push_back(button->State() == ibsPressed ? "queued while pressed" : "queued");
            // Queued from within queued work, so it runs just when the click goes on serving the
            // queue and does not stop after one round.
            backend->Queue([&] { log.push_back("arrived during the wait"); });
            // Paints the over picture in the middle of the click, which accounts for the second of
            // the three colours expected below.
            button->Perform(vcl::CM_MOUSEENTER);
        });
    };
    const int passesBefore = backend->eventPasses;
    const std::uint32_t start = os::GetTickCount();
    // Starts out equal to start, so if OnClick never ran the difference would be 0 and the time
    // check would fail.
    std::uint32_t clickedAt = start;
    button->OnClick = [&](vcl::TObject* sender) {
        clickedAt = os::GetTickCount();
        EXPECT_EQ(sender, button);
        EXPECT_EQ(button->State(), ibsNormal);
        log.push_back("OnClick");
    };
    button->Click();
    EXPECT_EQ(log, (std::vector<std::string>{"queued while pressed", "arrived during the wait", "OnClick"}));
    EXPECT_GT(backend->eventPasses, passesBefore);
    // The signed difference stays right when the tick counter wraps around between the two
    // readings.
    EXPECT_GE(static_cast<std::int32_t>(clickedAt - start), 90);
    // Pressed at the start, over from the entry during the wait, and up once the click returns the
    // button to its normal state.
    EXPECT_EQ(PicturesDrawn(), (std::vector<std::uint32_t>{kDown, kOver, kUp}));
    EXPECT_EQ(button->State(), ibsNormal);
}

// ---- sizing ----

TEST_F(ButtonTest, AutoSizeTakesPictureUpsSizeAtTheSamePlaceAndAnEmptyPictureLeavesIt)
{
    const vcl::TPicture first = Bitmap(30, 30);
    button->SetPictureUp(&first);
    // Switched on while a 30 x 30 picture is in place, so the size checked below must come from
    // the later write of the picture.
    button->SetAutoSize(true);
    vcl::TPicture decoded;
    auto bitmap = std::make_unique<vcl::TBitmap>();
    // A real file is decoded here, so the size comes from the bitmap's header and not from the
    // Plain helper.
    bitmap->LoadFromBytes(Bmp24(80, 26), "test.bmp");
    decoded.SetGraphic(std::move(bitmap));
    button->SetPictureUp(&decoded);
    EXPECT_EQ(button->BoundsRect(), (TRect{kLeft, kTop, kLeft + 80, kTop + 26}));
    const vcl::TPicture empty;
    // An empty picture has no size to offer, so the button stays at 80 x 26 and does not shrink to
    // nothing.
    button->SetPictureUp(&empty);
    EXPECT_EQ(button->PictureUp()->Graphic(), nullptr);
    EXPECT_EQ(button->BoundsRect(), (TRect{kLeft, kTop, kLeft + 80, kTop + 26}));
}

struct AutoSizeCase {
    // The alignment decides which side is free: alLeft fixes the height, so 50 x 60 with an 80 x
    // 26 picture gives 80 x 60.
    vcl::TAlign align;
    bool designing;
    int pictureWidth, pictureHeight;
    int width, height; // the answer for a proposed 50 x 60
};

// An empty picture gives 0 x 0 at run time but leaves the proposed 50 x 60 alone in design mode,
// where a button of no size could not be seen.
TEST_F(ButtonTest, CanAutoSizeAlwaysAgreesAndTakesThePictureSideTheAlignmentLeavesFree)
{
    using vcl::TAlign;
    const AutoSizeCase cases[] = {
        {TAlign::alNone, false, 80, 26, 80, 26},   {TAlign::alLeft, false, 80, 26, 80, 60},
        {TAlign::alRight, false, 80, 26, 80, 60},  {TAlign::alTop, false, 80, 26, 50, 26},
        {TAlign::alBottom, false, 80, 26, 50, 26}, {TAlign::alClient, false, 80, 26, 50, 60},
        {TAlign::alCustom, false, 80, 26, 50, 60}, {TAlign::alNone, false, 0, 0, 0, 0},
        {TAlign::alNone, true, 0, 0, 50, 60},      {TAlign::alNone, true, 80, 26, 80, 26},
    };
    for (const AutoSizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "align " << static_cast<int>(c.align) << " designing " << c.designing
                                        << " picture " << c.pictureWidth << "x" << c.pictureHeight);
        // A width of 0 in the table stands for a picture without a graphic, not for a graphic of
        // no size.
        const vcl::TPicture picture = c.pictureWidth > 0 ? Bitmap(c.pictureWidth, c.pictureHeight) : vcl::TPicture();
        button->SetPictureUp(&picture);
        button->SetAlign(c.align);
        button->SetFlag(vcl::csDesigning, c.designing);
        // Passed by reference: they go in as the proposed size and come back as the answer, so
        // they are set again for each case.
        int width = 50;
        int height = 60;
        EXPECT_TRUE(button->CanAutoSize(width, height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
}

// ---- property writes ----

struct WriteCase {
    const char* name;
    // The action under test; it is applied to a fresh button that already has PictureUp.
    std::function<void(Button&)> write;
    bool invalidates;
};

TEST_F(ButtonTest, WritesRecomputeOnlyWhenTheValueChanges)
{
    SetFourPictures();
    const vcl::TPicture other = Bitmap(40, 20, kOver);
    const WriteCase cases[] = {
        {"Stretch unchanged", [](Button& b) { b.SetStretch(false); }, false},
        {"Center unchanged", [](Button& b) { b.SetCenter(false); }, false},
        {"Transparent unchanged", [](Button& b) { b.SetTransparent(false); }, false},
        {"Proportional unchanged", [](Button& b) { b.SetProportional(false); }, false},
        {"Stretch", [](Button& b) { b.SetStretch(true); }, true},
        {"Center", [](Button& b) { b.SetCenter(true); }, true},
        {"Transparent", [](Button& b) { b.SetTransparent(true); }, true},
        {"Proportional", [](Button& b) { b.SetProportional(true); }, true},
        {"PictureUp", [&](Button& b) { b.SetPictureUp(&other); }, true},
        {"PictureOver", [&](Button& b) { b.SetPictureOver(&other); }, false},
        {"PictureDown", [&](Button& b) { b.SetPictureDown(&other); }, false},
        {"PictureDisabled", [&](Button& b) { b.SetPictureDisabled(&other); }, false},
        {"IncrementalDisplay", [](Button& b) { b.SetIncrementalDisplay(true); }, false},
        {"ChangeMouseCursor", [](Button& b) { b.SetChangeMouseCursor(true); }, false},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own button with default settings, so an earlier write cannot turn a
        // later one into an unchanged value.
        auto* b = NewButton();
        b->SetPictureUp(button->PictureUp());
        application->ProcessMessages();
        Forget();
        // Remembered because the opaque flag is part of the style: a write that does not recompute
        // must not touch it either.
        const vcl::TControlStyle style = b->ControlStyle();
        c.write(*b);
        // None of these writes may draw directly; those that have an effect just mark the button's
        // area for a later repaint.
        EXPECT_TRUE(Window().drawing.empty());
        if (c.invalidates)
            EXPECT_EQ(Window().invalidated, (std::vector<TRect>{b->BoundsRect()}));
        else {
            EXPECT_TRUE(Window().invalidated.empty());
            EXPECT_EQ(b->ControlStyle(), style);
        }
        // The button shares its place with the next one, so it has to go before the next case
        // starts.
        vcl::Free(b);
    }
}

TEST_F(ButtonTest, APictureWriteCopiesThePictureAndLeavesTheCallersOwn)
{
    const vcl::TPicture mine = Bitmap(40, 20, kUp);
    button->SetTransparent(true);
    button->SetPictureUp(&mine);
    ASSERT_NE(button->PictureUp()->Graphic(), nullptr);
    // The button holds a graphic of its own. Its Transparent flag reaches that copy alone, and the
    // caller's picture stays as it was.
    EXPECT_NE(button->PictureUp()->Graphic(), mine.Graphic());
    EXPECT_TRUE(button->PictureUp()->Graphic()->Transparent());
    EXPECT_FALSE(mine.Graphic()->Transparent());
}

// ---- transparency and the opaque flag ----

struct TransparencyCase {
    // The first four inputs describe the graphic and the button, the last two fields what must
    // hold after the pictures are written.
    const char* name;
    bool icon;
    bool ownTransparent; // the graphic's flag before it is loaded
    bool transparent;    // the button's Transparent
    bool stretch;
    bool proportional;
    bool graphicTransparent; // afterwards
    bool opaque;
};

// In these cases the flag csOpaque is set just when the picture is stretched, not proportional and
// not transparent, so that it covers the whole control. The picture's own flag counts, not the
// button's: an icon that keeps False makes a transparent button opaque.
TEST_F(ButtonTest, TransparencyGoesToPictureUpUnlessItIsAnIconAndDecidesTheOpaqueFlag)
{
    const TransparencyCase cases[] = {
        {"bitmap takes True", false, false, true, true, false, true, false},
        {"bitmap takes False", false, true, false, true, false, false, true},
        {"icon keeps False", true, false, true, true, false, false, true},
        {"icon keeps True", true, true, false, true, false, true, false},
        {"not stretched", false, false, false, false, false, false, false},
        {"proportional", false, false, false, true, true, false, false},
    };
    for (const TransparencyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<vcl::TGraphic> graphic;
        if (c.icon)
            graphic = std::make_unique<PlainIcon>(20, 20, kUp);
        else
            graphic = std::make_unique<PlainBitmap>(20, 20, kUp);
        graphic->SetTransparent(c.ownTransparent);
        const vcl::TPicture up = PictureOf(std::move(graphic));
        const vcl::TPicture over = Bitmap(20, 20, kOver);
        auto* b = NewButton();
        // The settings are made before the picture is written, so the write itself has to apply
        // them.
        b->SetTransparent(c.transparent);
        b->SetStretch(c.stretch);
        b->SetProportional(c.proportional);
        b->SetPictureUp(&up);
        b->SetPictureOver(&over);
        EXPECT_EQ(b->PictureUp()->Graphic()->Transparent(), c.graphicTransparent);
        // PictureOver does not take the button's transparency, even in the cases where PictureUp
        // does.
        EXPECT_FALSE(b->PictureOver()->Graphic()->Transparent());
        EXPECT_EQ((b->ControlStyle() & vcl::csOpaque) != 0, c.opaque);
        vcl::Free(b);
    }
}

TEST_F(ButtonTest, AnEmptyPictureUpClearsTheOpaqueFlag)
{
    const vcl::TPicture up = Bitmap(20, 20);
    button->SetStretch(true);
    button->SetPictureUp(&up);
    // Makes sure the flag is really set first; otherwise the final check would pass without
    // testing anything.
    ASSERT_NE(button->ControlStyle() & vcl::csOpaque, 0u);
    const vcl::TPicture empty;
    button->SetPictureUp(&empty);
    EXPECT_EQ(button->ControlStyle() & vcl::csOpaque, 0u);
}

// ---- painting flag and palette ----

TEST_F(ButtonTest, AnErrorWhileDrawingPassesOnAndThePaintingFlagIsRestored)
{
    SetFourPictures();
    // The hook throws in the middle of the drawing, while the button counts as painting.
    backend->onDraw = [](vcl::WindowId, const DrawOp&) { throw std::runtime_error("cannot decode"); };
    EXPECT_THROW(button->Paint(), std::runtime_error);
    backend->onDraw = nullptr;
    // The failed paint may have left a draw in the log, so it is cleared before the invalidation
    // is checked.
    Forget();
    button->SetStretch(true); // invalidates only when not painting
    EXPECT_EQ(Window().invalidated, (std::vector<TRect>{button->BoundsRect()}));
}

TEST_F(ButtonTest, ATrueColourPictureHasNoPaletteToRequest)
{
    vcl::TPicture up = Bitmap(20, 20);
    // Set on the caller's picture, from which the button makes its copy. The flag is then cleared
    // on the copy, and the caller's stays set.
    up.Graphic()->SetPaletteModified(true);
    button->SetPictureUp(&up);
    EXPECT_FALSE(button->PictureUp()->Graphic()->PaletteModified());
    EXPECT_TRUE(up.Graphic()->PaletteModified());
    EXPECT_EQ(button->GetPalette(), 0u);
    EXPECT_TRUE(backend->posted.empty());
    EXPECT_TRUE(form->received.empty());
}

struct PaletteCase {
    const char* name;
    std::function<void(platform::MemoryBackend&, Button&)> setUp;
    bool requested;
};

// The message goes out just when the button is visible, not loading and on a form that is active.
// In the other cases the flag PaletteModified stays set, so the request is still outstanding.
TEST_F(ButtonTest, APalettePictureIsPostedToTheActiveParentForm)
{
    const PaletteCase cases[] = {
        {"active form", [](platform::MemoryBackend&, Button&) {}, true},
        {"inactive form", [](platform::MemoryBackend& desktop, Button&) { desktop.Activate(0); }, false},
        {"not visible", [](platform::MemoryBackend&, Button& b) { b.SetVisible(false); }, false},
        {"loading", [](platform::MemoryBackend&, Button& b) { b.SetFlag(vcl::csLoading, true); }, false},
        {"no parent form", [](platform::MemoryBackend&, Button& b) { b.SetParent(nullptr); }, false},
    };
    for (const PaletteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The second case deactivates the form and the first leaves a posted message, so both are
        // reset before each round.
        backend->Activate(form->Handle());
        backend->posted.clear();
        auto* b = NewButton();
        // Runs before the picture is written, because that write is what triggers the request.
        c.setUp(*backend, *b);
        vcl::TPicture up = Bitmap(20, 20, kUp, 0x77);
        up.Graphic()->SetPaletteModified(true);
        b->SetPictureUp(&up);
        // The palette handle can be read in all cases, whether or not a request was made.
        EXPECT_EQ(b->GetPalette(), 0x77u);
        EXPECT_EQ(b->PictureUp()->Graphic()->PaletteModified(), !c.requested);
        if (c.requested) {
            ASSERT_EQ(backend->posted.size(), 1u);
            EXPECT_EQ(backend->posted[0].window, form->Handle());
            EXPECT_EQ(backend->posted[0].msg, vcl::WM_QUERYNEWPALETTE);
        } else
            EXPECT_TRUE(backend->posted.empty());
        // The message was posted and not sent, and the queue has not been served, so the form has
        // received nothing yet.
        EXPECT_TRUE(form->received.empty());
        vcl::Free(b);
    }
}

TEST_F(ButtonTest, WhilePaintingThePaletteIsSentAtOnceAndThePendingAreasArePaintedNow)
{
    SetFourPictures();
    const vcl::TPicture up = Bitmap(40, 20, kUp, 0x77);
    button->SetPictureUp(&up);
    application->ProcessMessages();
    Forget();
    // Lies well away from the button, which ends at (110, 120), so a fill of this rectangle cannot
    // come from the button's own painting.
    const TRect elsewhere{300, 200, 350, 250};
    form->InvalidateRect(elsewhere);
    bool armed = true;
    std::vector<DrawOp> drawnDuringTheChange;
    std::size_t invalidatedDuringTheChange = 0;
    // A change of PictureUp's settings while the button paints.
    backend->onDraw = [&](vcl::WindowId, const DrawOp&) {
        if (!armed)
            return;
        // Cleared before the change is made, because the change draws as well and could lead back
        // into this hook.
        armed = false;
        button->PictureUp()->Graphic()->SetPaletteModified(true);
        // The counts before the change separate what SetStretch causes from what the surrounding
        // paint has already logged.
        const std::size_t drawnBefore = Window().drawing.size();
        const std::size_t invalidatedBefore = Window().invalidated.size();
        button->SetStretch(true);
        drawnDuringTheChange.assign(Window().drawing.begin() + static_cast<long>(drawnBefore),
                                    Window().drawing.end());
        invalidatedDuringTheChange = Window().invalidated.size() - invalidatedBefore;
    };
    button->Paint();
    // The form has the message although the queue was not served, so it was sent directly. Outside
    // a paint the same request is posted.
    EXPECT_EQ(form->received, (std::vector<unsigned>{vcl::WM_QUERYNEWPALETTE}));
    EXPECT_TRUE(backend->posted.empty());
    EXPECT_FALSE(button->PictureUp()->Graphic()->PaletteModified());
    ASSERT_EQ(drawnDuringTheChange.size(), 1u);
    EXPECT_EQ(drawnDuringTheChange[0].kind, DrawOp::Kind::FillRect);
    // The pending area is filled during the change itself and does not wait for the next pass
    // through the queue.
    EXPECT_EQ(drawnDuringTheChange[0].rect, elsewhere);
    EXPECT_EQ(invalidatedDuringTheChange, 0u);
}

// ---- layouts ----

// Loads pictures the way a form does and knows every handler name.
class Binder : public vcl::LayoutBinder {
public:
    // Keeps a reference, so the backend has to outlive the binder.
    explicit Binder(platform::MemoryBackend& backend) : FBackend(backend) {}
    const std::any* FindHandler(const std::string& name) const override
    {
        // One handler is stored per name. Later insertions do not move the elements of a std::map,
        // so the returned pointer stays valid as long as the binder lives.
        auto [it, added] = FHandlers.try_emplace(name);
        // The handler writes to this binder's list through the captured this, so the binder must
        // still exist when the event is raised.
        if (added)
            it->second = vcl::TNotifyEvent([this, name](vcl::TObject*) { called.push_back(name); });
        return &it->second;
    }
    std::unique_ptr<vcl::TGraphic> LoadGraphic(const std::string& resource) const override
    {
        std::unique_ptr<vcl::TGraphic> graphic = vcl::NewGraphicFor(resource);
        graphic->LoadFromBytes(FBackend.LoadResource(resource), resource);
        return graphic;
    }
    // Filled by handlers that are made in a const function, hence mutable.
    mutable std::vector<std::string> called;

private:
    platform::MemoryBackend& FBackend;
    mutable std::map<std::string, std::any> FHandlers;
};

// Applies the object's own properties and leaves its children alone. An error from
// SetLayoutProperty ends the loop, with the properties before it already applied.
void Apply(vcl::TComponent& target, const vcl::LayoutObject& object, const Binder& binder)
{
    for (const auto& [name, parsed] : object.properties) {
        // The layout is const and its values do not know the binder, so a copy is given the
        // pointer and handed on.
        vcl::LayoutValue value = parsed;
        value.binder = &binder;
        target.SetLayoutProperty(name, value);
    }
}

TEST_F(ButtonTest, EveryButtonOfTheMainWindowLayoutLoads)
{
    const std::string name = "layouts/princ.layout";
    const vcl::LayoutObject root = vcl::ParseLayout(backend->LoadResource(name), name);
    Binder binder(*backend);
    int buttons = 0;
    // Looks at the direct children of the root; buttons nested deeper would not be counted.
    for (const vcl::LayoutObject& child : root.children) {
        if (child.className != "TImage3StateButton")
            continue;
        SCOPED_TRACE(child.name);
        ++buttons;
        auto* b = NewButton();
        Apply(*b, child, binder);
        EXPECT_TRUE(b->AutoSize());
        EXPECT_FALSE(b->ChangeMouseCursor());
        ASSERT_NE(b->PictureUp()->Graphic(), nullptr);
        EXPECT_EQ(b->Width(), b->PictureUp()->Width());
        EXPECT_EQ(b->Height(), b->PictureUp()->Height());
        EXPECT_NE(b->PictureDown()->Graphic(), nullptr);
        EXPECT_EQ(b->PictureDisabled()->Graphic(), nullptr);
        ASSERT_TRUE(b->OnClick);
        // Calls the handler directly and not through Click, so the test does not wait out the
        // pressed state for each button.
        b->OnClick(b);
        // The buttons that open a page share one handler, which looks their section up.
        const bool own = child.name == "sair_btn" || child.name == "ativasom_btn" || child.name == "desativasom_btn";
        EXPECT_EQ(binder.called.back(), own ? child.name + "Click" : "section_btnClick");
        vcl::Free(b);
    }
    // Guards the loop: if no child matched the class name, none of the checks inside would have
    // run.
    EXPECT_EQ(buttons, 8);
}

TEST_F(ButtonTest, LayoutPropertiesOfTheButtonAndOfEveryControl)
{
    const std::string text = "object b: TImage3StateButton\n"
                             "  Left = 5\n"
                             "  Top = 6\n"
                             "  Width = 70\n"
                             "  Height = 30\n"
                             "  Center = True\n"
                             "  Clicked = True\n"
                             "  ChangeMouseCursor = True\n"
                             "  IncrementalDisplay = True\n"
                             "  PictureDisabled = 'pictures/ativasom_down.bmp'\n"
                             "  Proportional = True\n"
                             "  Stretch = True\n"
                             "  Transparent = True\n"
                             "  Visible = False\n"
                             "  OnMouseOver = bMouseOver\n"
                             "  OnMouseOut = bMouseOut\n"
                             "end\n";
    const vcl::LayoutObject object = vcl::ParseLayout(text, "button.layout");
    Binder binder(*backend);
    Apply(*button, object, binder);
    // Width and height are turned into edges: 5 + 70 = 75 and 6 + 30 = 36. Without AutoSize in the
    // text the given size stands.
    EXPECT_EQ(button->BoundsRect(), (TRect{5, 6, 75, 36}));
    EXPECT_TRUE(button->Center());
    EXPECT_TRUE(button->Clicked());
    EXPECT_TRUE(button->ChangeMouseCursor());
    EXPECT_TRUE(button->IncrementalDisplay());
    EXPECT_EQ(button->PictureDisabled()->Width(), 21);
    EXPECT_TRUE(button->Proportional());
    EXPECT_TRUE(button->Stretch());
    EXPECT_TRUE(button->Transparent());
    EXPECT_FALSE(button->Visible());
    // The button is hidden by now, but both events must still reach the handlers named in the
    // layout.
    button->Perform(vcl::CM_MOUSEENTER);
    button->Perform(vcl::CM_MOUSELEAVE);
    EXPECT_EQ(binder.called, (std::vector<std::string>{"bMouseOver", "bMouseOut"}));

    // A property the button does not know must raise an error and not be skipped in silence.
    const vcl::LayoutObject unknown = vcl::ParseLayout("object b: TImage3StateButton\n  Text = 'x'\nend\n", "bad");
    EXPECT_THROW(Apply(*button, unknown, binder), vcl::EFrameworkError);
}

} // namespace
