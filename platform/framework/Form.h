// Forms: top-level windows built from a layout resource, holding controls whose
// handlers are methods of the form bound by name.
#pragma once

#include "platform/framework/Backend.h"
#include "platform/framework/Control.h"
#include "platform/framework/Layout.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TWebBrowser;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable };
enum class TFormStyle { fsNormal, fsStayOnTop };

struct TFont {
    std::string Name;
    int Height = 0;
    TColor Color = clBlack;
    std::string Charset;
};

class TForm : public TControl, private LayoutBinder, private WindowClient {
public:
    // layoutResource names the layout that Build loads, e.g. "layouts/princ.layout".
    TForm(TComponent* AOwner, std::string layoutResource);
    ~TForm() override;

    // Loads the layout (creating the controls in its order and binding their
    // handlers), then runs OnCreate. Called once, right after construction.
    void Build();

    // Make visible and bring to the front; OnShow runs first when it was hidden.
    void Show();
    void Hide();
    // The main form ends the application's message loop; any other form is hidden.
    void Close();

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetVisible(bool value) override;
    void Invalidate() override;
    void SetClientWidth(int value) { SetWidth(value); }
    void SetClientHeight(int value) { SetHeight(value); }

    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    // The window's title.
    void SetCaption(const std::string& value) override;
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    TFormStyle FormStyle() const { return FFormStyle; }
    // The form this one stays above, and only above; null: none. It must outlive this
    // form. The two are one window for the keyboard (Tab and F6 go from one to the
    // other) and for closing: asking this form to close asks that one.
    TForm* PopupParent() const { return FPopupParent; }
    void SetPopupParent(TForm* value);

    bool Active() const;
    bool HandleAllocated() const { return FWindow != 0; }
    std::uintptr_t Handle() const { return FWindow; }

    const std::vector<TControl*>& Controls() const { return FControls; }

    // The tab stop with the keyboard focus, or null. Tab and Shift+Tab move it, Enter
    // and Space click it; it is drawn only once a key has been used in the form.
    TControl* FocusedControl() const { return FFocused; }
    bool FocusShown() const { return FFocusShown; }
    // The keyboard comes to this form, at its first tab stop (forward) or its last.
    void TakeFocus(bool forward);
    // The keyboard comes back from a page (F6): to the tab stop it left, else the first.
    void ReturnFocus();

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnDestroy;

    void SetLayoutProperty(const std::string& name, const LayoutValue& value) override;

    // --- the framework's side: controls and the backend call these ---
    void InsertControl(TControl* control);
    void RemoveControl(TControl* control);
    void InvalidateRect(const TRect& rect, const TControl* opaqueControl = nullptr);
    void UpdatePending();
    bool Painting() const { return FPainting; }
    // While painting, the area being repainted; otherwise the client area.
    TRect PaintClip() const;
    TControl* ControlAt(TPoint p) const;
    void ControlShownOrHidden(TControl* control);
    // What screen readers say of the control has changed (latched or released).
    void ControlStateChanged(TControl* control);

protected:
    template <class Event>
    void BindHandler(const std::string& name, Event handler)
    {
        FHandlers[name] = std::move(handler);
    }
    // Binds a method of the form, void Handler(TObject* Sender), as a notify handler.
    template <class F>
    void BindNotify(const std::string& name, void (F::*method)(TObject*))
    {
        BindHandler<TNotifyEvent>(name, [this, method](TObject* Sender) { (static_cast<F*>(this)->*method)(Sender); });
    }
    template <class T>
    void BindField(const std::string& name, T*& field)
    {
        FFields[name] = [&field](TComponent* c) {
            field = dynamic_cast<T*>(c);
            return field != nullptr;
        };
    }
    void UnbindField(const std::string& name) { FFields.erase(name); }
    // Before the form is built again from its own layout, the look's having failed: a
    // form whose fields follow another file of the look takes the program's own of it.
    virtual void LookLayoutRefused() {}
    void BeforeDestruction() override;

private:
    // WindowClient: what the backend reports. None of these throws: a handler's
    // exception is shown in the standard error box here.
    void PaintPending() override;
    void MouseMove(TPoint p) override;
    void MouseLeave() override;
    void MouseDown(TPoint p) override;
    void MouseUp(TPoint p) override;
    std::string HintAt(TPoint p) const override;
    void CloseRequested() override;
    bool KeyDown(TKey key, TShiftState shift) override;
    void BrowserFocusLeft(bool forward) override;
    std::vector<AccessibleItem> AccessibleItems() const override;
    void AccessiblePress(std::size_t index) override;

    bool HandleKey(TKey key, TShiftState shift);
    std::vector<TControl*> TabStops() const;
    static bool Reachable(const TControl* control);
    void MoveFocus(bool forward);
    void FocusControl(TControl* control);
    // The browser on this form, or else on a form kept above it that shows; null: none.
    TWebBrowser* OwnBrowser() const;
    TWebBrowser* KeyboardPage() const;
    void Moved(TPoint topLeft) override;
    void KeyboardTakenByOther() override;

    void PaintWaiting();

    const std::any* FindHandler(const std::string& name) const override;
    std::unique_ptr<TGraphic> LoadGraphic(const std::string& resource) const override;
    void ApplyLayout(const LayoutObject& root);
    void ApplyProperties(TComponent* target, const LayoutObject& object);
    void PaintArea(const TRect& area, const TControl* only);
    void RunHandler(const TNotifyEvent& handler);
    WindowStyle Style() const;
    void StyleChanged();

    std::string FLayoutResource;
    std::uintptr_t FWindow = 0;
    TColor FColor = clBtnFace;
    TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
    TFormStyle FFormStyle = TFormStyle::fsNormal;
    TForm* FPopupParent = nullptr;
    std::vector<TForm*> FPopupChildren;
    TControl* FFocused = nullptr;
    TControl* FLeftFocused = nullptr; // the tab stop that last lost the focus
    bool FFocusShown = false;
    TPoint FOwnerOffset; // where it lies on its popup parent, as last placed
    TFont FFont;
    int FPixelsPerInch = 96;
    std::unique_ptr<TIcon> FIcon;
    bool FPainting = false;
    TRect FPaintClip;
    std::vector<TControl*> FControls;
    std::vector<std::pair<TRect, const TControl*>> FPending;
    TControl* FMouseControl = nullptr;
    TControl* FCaptured = nullptr;
    std::map<std::string, std::any> FHandlers;
    std::map<std::string, std::function<bool(TComponent*)>> FFields;
    // Pictures decoded while the layout loads, so that one used twice is decoded once.
    mutable std::map<std::string, std::unique_ptr<TGraphic>> FDecoded;
};

} // namespace vcl
