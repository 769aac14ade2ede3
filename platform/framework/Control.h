// Controls: bounds, visibility, enabled state, hints, clicks and the notifications a
// control receives. A graphic control has no window: it paints on its form's surface.
#pragma once

#include "platform/framework/Component.h"
#include "platform/framework/Graphics.h"

namespace vcl {

class TForm;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };

using TControlStyle = unsigned;
constexpr TControlStyle csOpaque = 1;
constexpr TControlStyle csReplicatable = 2;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    TForm* Parent() const { return FParent; }
    virtual void SetParent(TForm* parent);

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int value) { SetBounds(value, FTop, FWidth, FHeight); }
    void SetTop(int value) { SetBounds(FLeft, value, FWidth, FHeight); }
    void SetWidth(int value) { SetBounds(FLeft, FTop, value, FHeight); }
    void SetHeight(int value) { SetBounds(FLeft, FTop, FWidth, value); }
    // With AutoSize on, CanAutoSize may replace the size first.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
    int ClientWidth() const { return FWidth; }
    int ClientHeight() const { return FHeight; }

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value); // sends CM_ENABLEDCHANGED
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign value) { FAlign = value; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);

    // What the control is called: the text a screen reader says for it.
    const std::string& Caption() const { return FCaption; }
    virtual void SetCaption(const std::string& value) { FCaption = value; }
    // Tab stops take the keyboard focus, in TabOrder (ties in creation order).
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool value) { FTabStop = value; }
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int value) { FTabOrder = value; }
    // The control has the keyboard focus and its form draws it (once keys are used).
    bool ShowsFocus() const;
    // The part of the control that its window shows, in the control's own coordinates;
    // empty when it is hidden or lies outside the window's client area.
    TRect ShownRect() const;
    bool Shown() const { return !ShownRect().IsEmpty(); }
    // Shown pressed until the program releases it (the button of the section shown):
    // screen readers say it is selected.
    virtual bool Latched() const { return false; }

    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& value) { FHint = value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value) { FShowHint = value; }
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool value) { FParentShowHint = value; }
    // The hint the control shows as a tooltip, or empty text.
    std::string EffectiveHint() const;

    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor value) { FCursor = value; }
    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle value) { FControlStyle = value; }

    TNotifyEvent OnClick;

    // The framework calls Click after a press and release of the left button inside
    // the control; this raises OnClick.
    virtual void Click();
    // Notifications (CM_*); the default handling does nothing.
    virtual void Dispatch(TMessage& message);
    TMessage Perform(unsigned msg, std::intptr_t wParam = 0, std::intptr_t lParam = 0);
    // Asked by SetBounds while AutoSize is on.
    virtual bool CanAutoSize(int& NewWidth, int& NewHeight);

    // Repaint later, in the form's ordinary paint pass.
    virtual void Invalidate();
    // Repaint the pending areas of the form now.
    void Update();
    TPoint ClientToScreen(TPoint p) const;

    void SetLayoutProperty(const std::string& name, const LayoutValue& value) override;

protected:
    virtual void BoundsChanged() {}
    // The auto-size answer of a control that shows a picture: the picture's size, in the
    // directions its alignment leaves free; nothing in a designer while it is empty.
    bool AutoSizeTo(const TPicture& picture, int& NewWidth, int& NewHeight) const;
    void StoreVisible(bool value) { FVisible = value; }

private:
    TForm* FParent = nullptr;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    TAlign FAlign = TAlign::alNone;
    bool FAutoSize = false;
    std::string FCaption;
    bool FTabStop = false;
    int FTabOrder = 0;
    std::string FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TCursor FCursor = crDefault;
    TControlStyle FControlStyle = 0;
};

// A control without a window of its own; the form's paint pass calls Paint.
class TGraphicControl : public TControl {
public:
    using TControl::TControl;

    TCanvas* Canvas();
    virtual void Paint() {}

private:
    TCanvas FCanvas;
};

} // namespace vcl
