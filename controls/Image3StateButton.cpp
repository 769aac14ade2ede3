#include "controls/Image3StateButton.h"

#include "platform/framework/Application.h"
#include "platform/framework/Form.h"
#include "platform/os/Os.h"

#include <cstdint>

namespace {

// Puts a flag back to its saved value when the scope ends, also by an exception.
class RestoreFlag {
public:
    // The old value is saved before it is overwritten. Restoring that value, not plain false,
    // keeps the flag true for an outer Paint when an inner one ends.
    RestoreFlag(bool& flag, bool during) : FFlag(flag), FSaved(flag) { FFlag = during; }
    ~RestoreFlag() { FFlag = FSaved; }
    RestoreFlag(const RestoreFlag&) = delete;
    RestoreFlag& operator=(const RestoreFlag&) = delete;

private:
    bool& FFlag;
    bool FSaved;
};

// The fitted sizes are worked out in 80-bit extended precision from the exact integer
// and the double ratio, then truncated toward zero.
int TruncDiv(int size, double ratio)
{
    return static_cast<int>(static_cast<long double>(size) / static_cast<long double>(ratio));
}

int TruncMul(int size, double ratio)
{
    return static_cast<int>(static_cast<long double>(size) * static_cast<long double>(ratio));
}

// Sets or clears the opaque bit alone; the control's other style bits pass through unchanged.
vcl::TControlStyle WithOpaque(vcl::TControlStyle style, bool opaque)
{
    return opaque ? (style | vcl::csOpaque) : (style & ~vcl::csOpaque);
}

} // namespace

TImage3StateButton::TImage3StateButton(vcl::TComponent* AOwner) : vcl::TGraphicControl(AOwner)
{
    SetControlStyle(ControlStyle() | vcl::csReplicatable);
    SetTabStop(true);
    FPictureUp = std::make_unique<vcl::TPicture>();
    // Only this picture reports changes, as the other three affect neither size, opacity nor
    // palette. The button owns the picture, so the captured pointer outlasts the callback.
    FPictureUp->OnChange = [this](vcl::TObject*) { PictureUpChanged(); };
    FPictureOver = std::make_unique<vcl::TPicture>();
    FPictureDown = std::make_unique<vcl::TPicture>();
    FPictureDisabled = std::make_unique<vcl::TPicture>();
    SetHeight(105);
    SetWidth(105);
}

TImage3StateButton::~TImage3StateButton()
{
    FPictureUp.reset();
    FPictureOver.reset();
    FPictureDown.reset();
    FPictureDisabled.reset();
}

// Sized by PictureUp alone.
bool TImage3StateButton::CanAutoSize(int& NewWidth, int& NewHeight)
{
    return AutoSizeTo(*FPictureUp, NewWidth, NewHeight);
}

// Runs from the event methods and SetClicked as well as from the framework, so it must cope with a
// hidden button: outside design mode nothing is drawn then. While designing, the dashed frame
// marks the bounds, and the picture is drawn even when the button is hidden.
void TImage3StateButton::Paint()
{
    vcl::TCanvas* canvas = Canvas();
    const bool designing = InState(vcl::csDesigning);
    if (designing) {
        canvas->Pen.Style = vcl::TPenStyle::psDash;
        canvas->Brush.Style = vcl::TBrushStyle::bsClear;
        canvas->Rectangle(0, 0, Width(), Height());
    }
    // Set before drawing, so that a change PictureUp reports meanwhile does not invalidate the
    // button and set off another paint.
    const RestoreFlag painting(FPainting, true);
    if (!Visible() && !designing)
        return;
    canvas->StretchDraw(PictureRect(), ShownPicture()->Graphic());
    if (ShowsFocus())
        DrawFocus(*canvas);
}

// A light line round a dark one, seen on light and dark pictures alike; round the part
// of the button that the window shows, so that all of it is seen.
void TImage3StateButton::DrawFocus(vcl::TCanvas& canvas)
{
    const vcl::TRect shown = ShownRect();
    canvas.Brush.Style = vcl::TBrushStyle::bsClear;
    canvas.Pen.Style = vcl::TPenStyle::psSolid;
    canvas.Pen.Color = vcl::clWhite;
    canvas.Rectangle(shown.Left, shown.Top, shown.Right, shown.Bottom);
    canvas.Pen.Color = vcl::clBlack;
    canvas.Rectangle(shown.Left + 1, shown.Top + 1, shown.Right - 1, shown.Bottom - 1);
}

// The first rule that applies wins: disabled, pointer over, latched, then by state.
const vcl::TPicture* TImage3StateButton::ShownPicture() const
{
    if (!Enabled())
        return FPictureDisabled.get();
    // Comes before the latch, so a latched button under the pointer shows PictureOver and returns
    // to PictureDown when the pointer leaves.
    if (FState == ibsOver)
        return FPictureOver.get();
    if (FClicked)
        return FPictureDown.get();
    if (FState == ibsNormal)
        return FPictureUp.get();
    // Only ibsPressed gets this far.
    return FPictureDown.get();
}

// Measures PictureUp even when another picture is shown, so all four fill the same rectangle. With
// neither stretching nor shrinking in force, that is PictureUp's own size at the top left corner.
vcl::TRect TImage3StateButton::PictureRect() const
{
    int w = FPictureUp->Width();
    int h = FPictureUp->Height();
    const int cw = ClientWidth();
    const int ch = ClientHeight();
    // Proportional alone only shrinks a picture that is too large; together with Stretch it also
    // enlarges a small one.
    if (FStretch || (FProportional && (w > cw || h > ch))) {
        // The size test keeps an empty picture from dividing by zero; it takes the whole client
        // area instead.
        if (FProportional && w > 0 && h > 0) {
            const auto ratio = static_cast<double>(static_cast<long double>(w) / static_cast<long double>(h));
            // A wide picture tries the full width first: 200 x 100 in a 105 x 105 area has ratio
            // 2, so the height is 52.5, cut to 52.
            if (w > h) {
                w = cw;
                h = TruncDiv(cw, ratio);
                // Too tall at full width, so the height decides: 300 x 200 in 100 x 50 first gives
                // 100 x 66, then 75 x 50.
                if (h > ch) {
                    h = ch;
                    w = TruncMul(ch, ratio);
                }
            } else {
                // Tall and square pictures try the full height first: 100 x 100 in 50 x 80 first
                // gives 80 x 80, then 50 x 50.
                h = ch;
                w = TruncMul(ch, ratio);
                if (w > cw) {
                    w = cw;
                    h = TruncDiv(cw, ratio);
                }
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    vcl::TRect rect{0, 0, w, h};
    // The offsets go negative when the picture is larger than the area, which cuts it on both
    // sides: 120 wide in 105 starts at -7.
    if (FCenter)
        rect.Offset((cw - w) / 2, (ch - h) / 2);
    return rect;
}

// The three messages handled here are not passed on to the base class.
void TImage3StateButton::Dispatch(vcl::TMessage& message)
{
    switch (message.Msg) {
    case vcl::CM_MOUSEENTER:
        CMMouseEnter(message);
        break;
    case vcl::CM_MOUSELEAVE:
        CMMouseLeave(message);
        break;
    case vcl::CM_ENABLEDCHANGED:
        CMEnabledChanged(message);
        break;
    default:
        vcl::TGraphicControl::Dispatch(message);
    }
}

void TImage3StateButton::CMMouseEnter(vcl::TMessage& message)
{
    vcl::Screen->SetCursor(vcl::crHandPoint);
    // The handler runs before FState changes, so State() still gives the earlier state inside it.
    if (FOnMouseOver)
        FOnMouseOver(this);
    message.Result = 1;
    FState = ibsOver;
    Paint();
}

void TImage3StateButton::CMMouseLeave(vcl::TMessage& message)
{
    if (FOnMouseOut)
        FOnMouseOut(this);
    message.Result = 1;
    FState = ibsNormal;
    Paint();
    vcl::Screen->SetCursor(vcl::crArrow);
}

void TImage3StateButton::CMEnabledChanged(vcl::TMessage& message)
{
    message.Result = 1;
    // ShownPicture reads Enabled() afresh, so a repaint is enough to switch to or from the
    // disabled picture.
    Paint();
}

// Shows the pressed picture for about 90 ms, and runs the inherited click only once the normal
// state is back on the screen. The wait serves the message queue, so other handlers may run before
// this click's own.
void TImage3StateButton::Click()
{
    FState = ibsPressed;
    Paint();
    BusyWait(90);
    FState = ibsNormal;
    Paint();
    vcl::TGraphicControl::Click();
}

// Keeps serving the queue, at least once, until ms milliseconds have passed; the tick
// count may wrap around during the wait.
void TImage3StateButton::BusyWait(int ms)
{
    // The unsigned difference survives a wrap: from 0xFFFFFFF0 to 0x00000010 it is 32. The tick is
    // read before the queue is served, so after a pass that outlasts ms one more follows.
    const std::uint32_t start = os::GetTickCount();
    std::uint32_t now = 0;
    do {
        now = os::GetTickCount();
        vcl::Application->ProcessMessages();
    } while (static_cast<std::int32_t>(now - start) < ms);
}

// Reached from PictureUp's change event and from the fitting setters. The transparency must be
// applied before the opaque style is worked out, because that reads it back from the graphic.
void TImage3StateButton::PictureUpChanged()
{
    // An empty picture leaves the bounds alone; otherwise clearing it would shrink the button to
    // nothing.
    if (AutoSize() && FPictureUp->Width() > 0 && FPictureUp->Height() > 0)
        SetBounds(Left(), Top(), FPictureUp->Width(), FPictureUp->Height());
    if (vcl::TGraphic* graphic = FPictureUp->Graphic()) {
        // An icon keeps its own transparency.
        if (dynamic_cast<vcl::TIcon*>(graphic) == nullptr)
            graphic->SetTransparent(FTransparent);
        // Opaque promises that the whole area is covered. That needs a solid picture stretched to
        // both edges; a proportional fit may leave margins where the background must show.
        SetControlStyle(WithOpaque(ControlStyle(), !graphic->Transparent() && FStretch && !FProportional));
        if (RequestFormPalette() && FPainting)
            Update();
    } else
        SetControlStyle(WithOpaque(ControlStyle(), false));
    if (!FPainting)
        Invalidate();
}

// Asks the parent form to take up a changed palette, and returns true only if the request was
// made.
bool TImage3StateButton::RequestFormPalette()
{
    vcl::TGraphic* graphic = FPictureUp->Graphic();
    if (!Visible() || InState(vcl::csLoading) || graphic == nullptr || !graphic->PaletteModified())
        return false;
    // No palette means nothing to ask for, so the mark is cleared.
    if (graphic->Palette() == 0) {
        graphic->SetPaletteModified(false);
        return false;
    }
    vcl::TForm* form = vcl::GetParentForm(this);
    // The mark stays set here, so a later change can try again once the form is active and has its
    // handle.
    if (form == nullptr || !form->Active() || !form->HandleAllocated())
        return false;
    // During a paint the form must answer before drawing goes on, so the message is performed at
    // once; otherwise it is posted.
    if (FPainting)
        form->Perform(vcl::WM_QUERYNEWPALETTE, 0, 0);
    else
        vcl::Application->Platform().PostToWindow(form->Handle(), vcl::WM_QUERYNEWPALETTE);
    graphic->SetPaletteModified(false);
    return true;
}

vcl::HPALETTE TImage3StateButton::GetPalette() const
{
    const vcl::TGraphic* graphic = FPictureUp->Graphic();
    return graphic != nullptr ? graphic->Palette() : 0;
}

void TImage3StateButton::SetClicked(bool value)
{
    const bool changed = value != FClicked;
    FClicked = value;
    Paint();
    if (changed && Parent() != nullptr)
        Parent()->ControlStateChanged(this);
}

// This and the next three setters ignore an unchanged value, which spares a needless repaint, and
// otherwise pass through PictureUpChanged to renew style and drawing together.
void TImage3StateButton::SetStretch(bool value)
{
    if (value == FStretch)
        return;
    FStretch = value;
    PictureUpChanged();
}

void TImage3StateButton::SetCenter(bool value)
{
    if (value == FCenter)
        return;
    FCenter = value;
    PictureUpChanged();
}

void TImage3StateButton::SetTransparent(bool value)
{
    if (value == FTransparent)
        return;
    FTransparent = value;
    PictureUpChanged();
}

void TImage3StateButton::SetProportional(bool value)
{
    if (value == FProportional)
        return;
    FProportional = value;
    PictureUpChanged();
}

// Looks the name up among the pictures, the switches and the two events; whatever is left goes to
// the base class. Names match exactly, so "pictureup" would go there too.
void TImage3StateButton::SetLayoutProperty(const std::string& name, const vcl::LayoutValue& value)
{
    using PictureSetter = void (TImage3StateButton::*)(const vcl::TPicture*);
    static const std::pair<const char*, PictureSetter> pictures[] = {
        {"PictureUp", &TImage3StateButton::SetPictureUp},
        {"PictureOver", &TImage3StateButton::SetPictureOver},
        {"PictureDown", &TImage3StateButton::SetPictureDown},
        {"PictureDisabled", &TImage3StateButton::SetPictureDisabled},
    };
    using BooleanSetter = void (TImage3StateButton::*)(bool);
    static const std::pair<const char*, BooleanSetter> booleans[] = {
        {"ChangeMouseCursor", &TImage3StateButton::SetChangeMouseCursor},
        {"Clicked", &TImage3StateButton::SetClicked},
        {"Center", &TImage3StateButton::SetCenter},
        {"Stretch", &TImage3StateButton::SetStretch},
        {"Proportional", &TImage3StateButton::SetProportional},
        {"Transparent", &TImage3StateButton::SetTransparent},
        {"IncrementalDisplay", &TImage3StateButton::SetIncrementalDisplay},
    };
    for (const auto& [property, setter] : pictures)
        if (name == property) {
            // This picture is gone when the branch returns, so a setter must not keep the pointer
            // it is given.
            vcl::TPicture loaded;
            loaded.SetGraphic(value.AsGraphic(name));
            (this->*setter)(&loaded);
            return;
        }
    for (const auto& [property, setter] : booleans)
        if (name == property) {
            (this->*setter)(value.AsBoolean(name));
            return;
        }
    if (name == "OnMouseOver")
        SetOnMouseOver(value.AsHandler<vcl::TNotifyEvent>(name));
    else if (name == "OnMouseOut")
        SetOnMouseOut(value.AsHandler<vcl::TNotifyEvent>(name));
    else
        vcl::TGraphicControl::SetLayoutProperty(name, value);
}
