/*
 * Keeps the state that controls share and passes its changes on to the form that holds them. A
 * setter here that finds nothing changed returns at once, so a repeated call costs no repaint.
 * FParent is the link to the form for painting, focus and hints, and is separate from the owner
 * that frees the control; without a parent the state is stored but no painting is asked for.
 * Graphic controls draw through Canvas, which ties the drawing to the control's bounds and the
 * area being painted.
 */
#include "platform/framework/Control.h"

#include "platform/framework/Form.h"
#include "platform/framework/Layout.h"

#include <algorithm>

namespace vcl {

namespace {

const std::pair<const char*, TAlign> AlignNames[] = {
    {"alNone", TAlign::alNone}, {"alTop", TAlign::alTop},     {"alBottom", TAlign::alBottom},
    {"alLeft", TAlign::alLeft}, {"alRight", TAlign::alRight}, {"alClient", TAlign::alClient},
    {"alCustom", TAlign::alCustom}};

} // namespace

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {}

TControl::~TControl()
{
    // The form holds plain pointers to its controls for painting, mouse and focus, and must drop
    // them before this object goes.
    if (FParent != nullptr)
        FParent->RemoveControl(this);
}

void TControl::SetParent(TForm* parent)
{
    if (parent == FParent)
        return;
    if (FParent != nullptr)
        FParent->RemoveControl(this);
    FParent = parent;
    if (FParent != nullptr) {
        FParent->InsertControl(this);
        // Only possible once FParent is set, since Invalidate reaches the form through it. The
        // form left behind repaints the old place itself, in RemoveControl.
        Invalidate();
    }
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (FAutoSize) {
        int w = AWidth;
        int h = AHeight;
        // CanAutoSize works on copies, so a refusal leaves the requested size as it was.
        if (CanAutoSize(w, h)) {
            AWidth = w;
            AHeight = h;
        }
    }
    if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight)
        return;
    Invalidate();
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    BoundsChanged();
    Invalidate();
}

void TControl::SetVisible(bool value)
{
    if (value == FVisible)
        return;
    FVisible = value;
    Invalidate();
    // Called after FVisible is stored: the form tests whether the control can be reached now
    // before it moves the focus.
    if (FParent != nullptr)
        FParent->ControlShownOrHidden(this);
}

bool TControl::ShowsFocus() const
{
    return FParent != nullptr && FParent->FocusedControl() == this && FParent->FocusShown();
}

TRect TControl::ShownRect() const
{
    if (!FVisible || FParent == nullptr)
        return {};
    TRect inside = Intersection(BoundsRect(), {0, 0, FParent->Width(), FParent->Height()});
    if (inside.IsEmpty())
        return {};
    // From form to control coordinates: a control 30 wide at Left -10 shows 0 to 20 of the form,
    // which becomes 10 to 30 of its own width.
    inside.Offset(-FLeft, -FTop);
    return inside;
}

void TControl::SetEnabled(bool value)
{
    if (value == FEnabled)
        return;
    FEnabled = value;
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetAutoSize(bool value)
{
    if (value == FAutoSize)
        return;
    FAutoSize = value;
    // The same bounds are set again so that SetBounds asks CanAutoSize. Switching AutoSize off
    // keeps the present size.
    if (FAutoSize)
        SetBounds(FLeft, FTop, FWidth, FHeight);
}

std::string TControl::EffectiveHint() const
{
    const bool shows = FParentShowHint ? (FParent != nullptr && FParent->ShowHint()) : FShowHint;
    return shows ? FHint : std::string();
}

void TControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TControl::Dispatch(TMessage& message)
{
    // A class that overrides Dispatch without calling this one loses the repaint when it is
    // enabled or disabled.
    if (message.Msg == CM_ENABLEDCHANGED)
        Invalidate();
}

TMessage TControl::Perform(unsigned msg, std::intptr_t wParam, std::intptr_t lParam)
{
    TMessage message{msg, wParam, lParam, 0};
    Dispatch(message);
    return message;
}

bool TControl::CanAutoSize(int&, int&)
{
    return true;
}

bool TControl::AutoSizeTo(const TPicture& picture, int& NewWidth, int& NewHeight) const
{
    if (InState(csDesigning) && (picture.Width() <= 0 || picture.Height() <= 0))
        return true;
    // The alignment decides which directions follow the picture. Asked for 100 x 50 with a 40 x 20
    // picture, alTop gives 100 x 20, alLeft 40 x 50 and alNone 40 x 20; alClient and alCustom keep
    // 100 x 50.
    if (FAlign == TAlign::alNone || FAlign == TAlign::alLeft || FAlign == TAlign::alRight)
        NewWidth = picture.Width();
    if (FAlign == TAlign::alNone || FAlign == TAlign::alTop || FAlign == TAlign::alBottom)
        NewHeight = picture.Height();
    return true;
}

void TControl::Invalidate()
{
    if (FParent != nullptr)
        FParent->InvalidateRect(BoundsRect(), (FControlStyle & csOpaque) != 0 ? this : nullptr);
}

void TControl::Update()
{
    if (FParent != nullptr)
        FParent->UpdatePending();
}

TPoint TControl::ClientToScreen(TPoint p) const
{
    const TPoint here{p.X + FLeft, p.Y + FTop};
    return FParent != nullptr ? FParent->ClientToScreen(here) : here;
}

void TControl::SetLayoutProperty(const std::string& name, const LayoutValue& value)
{
    if (name == "Left")
        SetLeft(value.AsInteger(name));
    else if (name == "Top")
        SetTop(value.AsInteger(name));
    else if (name == "Width")
        SetWidth(value.AsInteger(name));
    else if (name == "Height")
        SetHeight(value.AsInteger(name));
    else if (name == "Visible")
        SetVisible(value.AsBoolean(name));
    else if (name == "Enabled")
        SetEnabled(value.AsBoolean(name));
    else if (name == "AutoSize")
        SetAutoSize(value.AsBoolean(name));
    else if (name == "Align")
        SetAlign(value.AsEnum(name, AlignNames));
    else if (name == "Caption")
        SetCaption(value.AsString(name));
    else if (name == "TabStop")
        SetTabStop(value.AsBoolean(name));
    else if (name == "TabOrder")
        SetTabOrder(value.AsInteger(name));
    else if (name == "Hint")
        SetHint(value.AsString(name));
    else if (name == "ShowHint")
        SetShowHint(value.AsBoolean(name));
    else if (name == "ParentShowHint")
        SetParentShowHint(value.AsBoolean(name));
    else if (name == "Cursor")
        SetCursor(value.AsInteger(name));
    else if (name == "OnClick")
        OnClick = value.AsHandler<TNotifyEvent>(name);
    else
        TComponent::SetLayoutProperty(name, value);
}

TCanvas* TGraphicControl::Canvas()
{
    TForm* form = Parent();
    const TRect bounds = BoundsRect();
    // The canvas is attached afresh at each call, because the bounds and the form's paint clip may
    // have changed since the last one.
    const TRect clip = form != nullptr ? Intersection(bounds, form->PaintClip()) : bounds;
    FCanvas.Attach(form, bounds, clip);
    return &FCanvas;
}

} // namespace vcl
