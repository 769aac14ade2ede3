/*
 * Builds a form from its layout and then runs its window: painting, mouse, keyboard focus and
 * accessibility. The constructor makes a hidden window, and Build must follow to create the
 * controls, bind them to the fields in FFields and run OnCreate. Repaint requests gather in
 * FPending until the backend calls PaintPending or a control's Update forces them out. Window
 * callbacks that reach handlers go through RunHandler, so that no exception enters the toolkit.
 * Forms tied by SetPopupParent move together and hand the keyboard to each other, the owner
 * keeping the tab stops and a popup the page.
 */
#include "platform/framework/Form.h"

#include "platform/framework/Application.h"
#include "platform/framework/WebBrowser.h"

#include <algorithm>
#include <set>

namespace vcl {

namespace {

// "pictures/fundo.jpg" -> "pictures/fundo@2x.jpg"
std::string DoubleSizeName(const std::string& resource)
{
    // A dot counts only after the last slash: in "a.b/fundo" the dot belongs to the folder, so the
    // result is "a.b/fundo@2x".
    const std::size_t dot = resource.rfind('.');
    const std::size_t slash = resource.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return resource + "@2x";
    return resource.substr(0, dot) + "@2x" + resource.substr(dot);
}

// The program's own resource of that path; empty where there is none.
std::string ReadEmbeddedIfAny(const std::string& resource)
{
    // Only EFrameworkError is taken to mean that the resource is missing; other exceptions pass
    // on. A resource that exists but is empty looks the same to the caller as none.
    try {
        return Application->Platform().LoadResource(resource);
    } catch (const EFrameworkError&) {
        return std::string();
    }
}

TColor ColorFromValue(const LayoutValue& value, const std::string& property)
{
    if (value.kind == LayoutValue::Kind::Integer)
        return static_cast<TColor>(value.AsInteger(property));
    return value.AsEnum(property, {std::pair{"clWhite", clWhite}, std::pair{"clBlack", clBlack},
                                   std::pair{"clBtnFace", clBtnFace}});
}

// A form's role is its layout's name: "layouts/princ.layout" gives "princ".
std::string Role(const std::string& layoutResource)
{
    const std::size_t slash = layoutResource.rfind('/');
    const std::string name = layoutResource.substr(slash == std::string::npos ? 0 : slash + 1);
    return name.substr(0, name.find('.'));
}

} // namespace

TForm::TForm(TComponent* AOwner, std::string layoutResource)
    : TControl(AOwner), FLayoutResource(std::move(layoutResource))
{
    // Stored directly, because SetVisible would go through Hide, which needs the window made on
    // the next line.
    StoreVisible(false);
    // The role is fixed when the window is made, so FLayoutResource must be set by now. The rest
    // of the style still has its defaults and is sent again by StyleChanged as the layout is
    // applied.
    FWindow = Application->Platform().CreateWindow(this, Style());
}

TForm::~TForm()
{
    // Controls go first, while the form they report to still exists, and so its
    // browsers before its window, as the backends rely on.
    while (!Components().empty())
        Free(Components().back());
    // Otherwise the owner's Moved and KeyboardPage would follow a pointer to a freed form.
    if (FPopupParent != nullptr)
        std::erase(FPopupParent->FPopupChildren, this);
    Application->Platform().DestroyWindow(FWindow);
}

void TForm::BeforeDestruction()
{
    // OnDestroy runs here and not in the destructor, so the handler still finds the derived form
    // and its controls. It therefore depends on the form being destroyed through Free.
    RunHandler(OnDestroy);
}

void TForm::Build()
{
    SetComponentState(csLoading, true);
    try {
        const auto parse = [this](const std::string& text) { return ParseLayout(text, FLayoutResource); };
        TResources& resources = Application->Resources();
        // The refused list is measured before and after loading: if it has grown, the look's
        // layout was turned down during Load, and LookLayoutRefused is told.
        const std::size_t refused = resources.Refused().size();
        bool fromLook = false;
        const LayoutObject root = resources.Load<LayoutObject>(FLayoutResource, parse, &fromLook);
        if (resources.Refused().size() != refused)
            LookLayoutRefused();
        try {
            ApplyLayout(root);
        } catch (const std::exception& e) {
            // A look's layout that parses but names what this form has not, or a picture
            // it cannot have: the form is built again from its own layout.
            if (!fromLook)
                throw;
            while (!Components().empty())
                Free(Components().back());
            // The second attempt must not reuse pictures decoded for the first one.
            FDecoded.clear();
            resources.Refuse(FLayoutResource, e.what());
            LookLayoutRefused();
            // Read straight from the backend, past the look. A failure now has no further
            // fallback: the outer handler clears the loading state and passes the error on.
            ApplyLayout(parse(Application->Platform().LoadResource(FLayoutResource)));
        }
    } catch (...) {
        SetComponentState(csLoading, false);
        FDecoded.clear();
        throw;
    }
    SetComponentState(csLoading, false);
    FDecoded.clear();
    // Last, when every field is bound and csLoading is off. An exception in the handler is shown
    // in the error box and does not make Build fail.
    RunHandler(OnCreate);
}

void TForm::ApplyLayout(const LayoutObject& root)
{
    SetName(root.name);
    ApplyProperties(this, root);
    std::set<std::string> created;
    // The order of the children in the layout becomes the order of FControls: later ones are
    // painted over earlier ones and are found first by the mouse.
    for (const LayoutObject& child : root.children) {
        auto field = FFields.find(child.name);
        if (field == FFields.end())
            throw EFrameworkError(FLayoutResource + " line " + std::to_string(child.line) +
                                  ": the form has no control named " + child.name);
        created.insert(child.name);
        TComponent* component = CreateComponent(child.className, this);
        component->SetName(child.name);
        // The binder registered for the name stores the component in the form's field and answers
        // false when the class does not match. The component already has the form as its owner, so
        // throwing here does not leak it.
        if (!field->second(component))
            throw EFrameworkError(FLayoutResource + " line " + std::to_string(child.line) + ": " +
                                  child.name + " is not of class " + child.className);
        if (!child.children.empty())
            throw EFrameworkError(FLayoutResource + " line " + std::to_string(child.line) + ": " +
                                  child.name + " cannot hold other controls");
        // The parent comes before the properties, so that setters which repaint or move the focus
        // already reach the form.
        if (auto* control = dynamic_cast<TControl*>(component))
            control->SetParent(this);
        ApplyProperties(component, child);
    }
    // A form's code reaches its controls through these fields: none may stay empty.
    for (const auto& [name, bind] : FFields)
        if (created.count(name) == 0)
            throw EFrameworkError(FLayoutResource + ": no control named " + name + ", which the form needs");
}

void TForm::ApplyProperties(TComponent* target, const LayoutObject& object)
{
    for (const auto& [name, parsed] : object.properties) {
        // A copy, since the parsed layout is const. The binder is this form even when the target
        // is one of its controls, because handlers are registered with the form.
        LayoutValue value = parsed;
        value.binder = this;
        target->SetLayoutProperty(name, value);
    }
}

const std::any* TForm::FindHandler(const std::string& name) const
{
    auto it = FHandlers.find(name);
    return it == FHandlers.end() ? nullptr : &it->second;
}

std::unique_ptr<TGraphic> TForm::LoadGraphic(const std::string& resource) const
{
    // The lookup makes an empty entry. If decoding throws, the entry stays empty and the next
    // request for the same resource tries again; once filled, it serves clones, so each caller
    // owns its own picture.
    std::unique_ptr<TGraphic>& decoded = FDecoded[resource];
    if (!decoded) {
        const std::function<std::unique_ptr<TGraphic>(const std::string&)> decodeNow = [&](const std::string& bytes) {
            std::unique_ptr<TGraphic> made = NewGraphicFor(resource);
            made->LoadFromBytes(bytes, resource);
            return made;
        };
        // A disc's look has no picture made at twice the size (yet): its own picture is
        // decoded now, as it is drawn at every scale, and scaled up. On a scaled desktop
        // the program's own is paired with its double, each size decoded only where it is
        // drawn; elsewhere the double is not even read.
        const bool scaled = Application->Platform().WindowScale(FWindow) >= 2;
        decoded = Application->Resources().Load<std::unique_ptr<TGraphic>>(
            resource, decodeNow, [&](const std::string& bytes) {
                const std::string doubled = DoubleSizeName(resource);
                std::string doubleData = scaled ? ReadEmbeddedIfAny(doubled) : std::string();
                if (doubleData.empty())
                    return decodeNow(bytes);
                std::unique_ptr<TGraphic> made = NewGraphicFor(resource);
                made->LoadPairFromBytes(bytes, resource, std::move(doubleData), doubled);
                return made;
            });
    }
    return decoded->Clone();
}

void TForm::SetLayoutProperty(const std::string& name, const LayoutValue& value)
{
    // Names special to forms come first and the rest go to TControl. Caption is handled there but
    // still arrives in this class's SetCaption, which is virtual.
    if (name == "ClientWidth")
        SetClientWidth(value.AsInteger(name));
    else if (name == "ClientHeight")
        SetClientHeight(value.AsInteger(name));
    else if (name == "Color")
        SetColor(ColorFromValue(value, name));
    else if (name == "BorderStyle") {
        FBorderStyle = value.AsEnum(name, {std::pair{"bsNone", TFormBorderStyle::bsNone},
                                     std::pair{"bsSingle", TFormBorderStyle::bsSingle},
                                     std::pair{"bsSizeable", TFormBorderStyle::bsSizeable}});
        StyleChanged();
    } else if (name == "FormStyle") {
        FFormStyle = value.AsEnum(name, {std::pair{"fsNormal", TFormStyle::fsNormal},
                                   std::pair{"fsStayOnTop", TFormStyle::fsStayOnTop}});
        StyleChanged();
    } else if (name == "Icon") {
        std::unique_ptr<TGraphic> graphic = value.AsGraphic(name);
        // Once the cast succeeds, FIcon and graphic both hold the object until the release below,
        // so nothing may throw in between. When the cast fails, FIcon is null and graphic still
        // frees the picture.
        FIcon.reset(dynamic_cast<TIcon*>(graphic.get()));
        if (!FIcon)
            throw EFrameworkError(value.Where(name) + "is not an icon");
        graphic.release();
        Application->Platform().SetWindowIcon(FWindow, FIcon->Data());
    } else if (name == "Font.Name")
        FFont.Name = value.AsString(name);
    else if (name == "Font.Height")
        FFont.Height = value.AsInteger(name);
    else if (name == "Font.Color")
        FFont.Color = ColorFromValue(value, name);
    else if (name == "Font.Charset")
        FFont.Charset = value.AsIdentifier(name);
    else if (name == "PixelsPerInch")
        FPixelsPerInch = value.AsInteger(name);
    else if (name == "OnCreate")
        OnCreate = value.AsHandler<TNotifyEvent>(name);
    else if (name == "OnShow")
        OnShow = value.AsHandler<TNotifyEvent>(name);
    else if (name == "OnDestroy")
        OnDestroy = value.AsHandler<TNotifyEvent>(name);
    else
        TControl::SetLayoutProperty(name, value);
}

WindowStyle TForm::Style() const
{
    // The values go by position and must keep the order of WindowStyle's fields. The backend
    // learns only whether the border is bsNone: bsSingle and bsSizeable give the same style.
    return {FBorderStyle == TFormBorderStyle::bsNone, FFormStyle == TFormStyle::fsStayOnTop, Caption(), FColor,
            FPopupParent != nullptr ? FPopupParent->Handle() : 0, Role(FLayoutResource)};
}

void TForm::StyleChanged()
{
    Application->Platform().SetWindowStyle(FWindow, Style());
}

void TForm::SetPopupParent(TForm* value)
{
    if (FPopupParent != nullptr)
        std::erase(FPopupParent->FPopupChildren, this);
    FPopupParent = value;
    if (FPopupParent != nullptr)
        FPopupParent->FPopupChildren.push_back(this);
    StyleChanged();
}

void TForm::SetColor(TColor value)
{
    if (value == FColor)
        return;
    FColor = value;
    StyleChanged();
    Invalidate();
}

void TForm::SetCaption(const std::string& value)
{
    TControl::SetCaption(value);
    StyleChanged();
}

void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // The place relative to the owner, which Moved uses later: with the owner at (100, 50) and
    // this form put at (130, 90), the offset is (30, 40).
    if (FPopupParent != nullptr)
        FOwnerOffset = {ALeft - FPopupParent->Left(), ATop - FPopupParent->Top()};
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    Application->Platform().SetWindowBounds(FWindow, BoundsRect());
}

void TForm::Invalidate()
{
    // A form's own bounds are screen coordinates, so the area to repaint is given from (0, 0) in
    // client coordinates instead.
    InvalidateRect({0, 0, Width(), Height()});
}

void TForm::SetVisible(bool value)
{
    if (value)
        Show();
    else
        Hide();
}

void TForm::Show()
{
    if (!Visible()) {
        // Stored before OnShow runs, so a handler that calls Show again does not start itself a
        // second time. The handler runs before the window appears; showing a form that is already
        // visible only brings it to the front.
        StoreVisible(true);
        RunHandler(OnShow);
    }
    Application->Platform().ShowWindow(FWindow);
}

void TForm::Hide()
{
    StoreVisible(false);
    Application->Platform().HideWindow(FWindow);
}

void TForm::Close()
{
    // Closing the main form ends the program; any other form is only hidden and can be shown
    // again.
    if (Application->MainForm() == this)
        Application->Terminate();
    else
        Hide();
}

bool TForm::Active() const
{
    return Application->Platform().IsWindowActive(FWindow);
}

void TForm::InsertControl(TControl* control)
{
    FControls.push_back(control);
}

void TForm::RemoveControl(TControl* control)
{
    // Also called from the control's destructor, when its derived parts are already gone: only
    // compare the pointer here and read plain TControl state, and call nothing virtual on it.
    FControls.erase(std::remove(FControls.begin(), FControls.end(), control), FControls.end());
    if (FMouseControl == control)
        FMouseControl = nullptr;
    if (FCaptured == control)
        FCaptured = nullptr;
    if (FFocused == control)
        FFocused = nullptr;
    if (FLeftFocused == control)
        FLeftFocused = nullptr;
    InvalidateRect(control->BoundsRect());
}

// A focused control that is hidden keeps its place in the tab order; the control shown
// in its place, at the same tab order (one of a pair of switch buttons), takes the focus.
void TForm::ControlShownOrHidden(TControl* control)
{
    // The order of a swap matters: hide the focused button first, then show its partner. If the
    // partner is shown while the old one is still visible, the focus stays where it is.
    if (Reachable(control) && FFocused != nullptr && !FFocused->Visible() && control->TabStop() &&
        control->TabOrder() == FFocused->TabOrder())
        FocusControl(control);
    else if (control->TabStop())
        Application->Platform().AccessibleChanged(FWindow);
}

void TForm::ControlStateChanged(TControl* control)
{
    if (control->TabStop())
        Application->Platform().AccessibleChanged(FWindow);
}

void TForm::InvalidateRect(const TRect& rect, const TControl* opaqueControl)
{
    const TRect area = Intersection(rect, {0, 0, Width(), Height()});
    if (area.Width() <= 0 || area.Height() <= 0)
        return;
    // An area waiting to be repainted whole already covers this one; areas this one
    // covers need no painting of their own.
    for (const auto& [waiting, only] : FPending)
        if (only == nullptr && waiting.Covers(area))
            return;
    // A request for everything in the area replaces all smaller ones inside it. A request for one
    // opaque control replaces only that control's own, since painting it does not repaint the
    // others.
    std::erase_if(FPending, [&](const auto& pending) {
        return area.Covers(pending.first) && (opaqueControl == nullptr || pending.second == opaqueControl);
    });
    FPending.emplace_back(area, opaqueControl);
    Application->Platform().InvalidateRect(FWindow, area);
}

void TForm::UpdatePending()
{
    // Copied first, because PaintWaiting empties FPending. Areas invalidated during the painting
    // are painted too, but reach the screen through the backend's queue.
    std::vector<TRect> areas;
    for (const auto& pending : FPending)
        areas.push_back(pending.first);
    PaintWaiting();
    for (const TRect& area : areas)
        Application->Platform().FlushRect(FWindow, area);
}

void TForm::PaintPending()
{
    vcl::RunHandler([this] { PaintWaiting(); });
}

void TForm::PaintWaiting()
{
    // The old value is restored instead of false, because a Paint that calls Update enters here
    // again while the outer pass is still running.
    const bool wasPainting = FPainting;
    FPainting = true;
    try {
        while (!FPending.empty()) {
            // Each entry is copied and removed before it is painted, as painting may add to
            // FPending. The loop serves those additions as well, so a Paint that always
            // invalidates its own control would keep it running for ever.
            const auto [area, only] = FPending.front();
            FPending.erase(FPending.begin());
            PaintArea(area, only);
        }
    } catch (...) {
        FPainting = wasPainting;
        throw;
    }
    FPainting = wasPainting;
}

TRect TForm::PaintClip() const
{
    return FPainting ? FPaintClip : TRect{0, 0, Width(), Height()};
}

// An opaque control covers its whole area, so nothing beneath it is repainted.
void TForm::PaintArea(const TRect& area, const TControl* only)
{
    FPaintClip = area;
    if (only == nullptr)
        Application->Platform().FillRect(FWindow, area, area, FColor);
    for (TControl* control : FControls) {
        auto* graphic = dynamic_cast<TGraphicControl*>(control);
        if (graphic == nullptr || !graphic->Visible() || !graphic->BoundsRect().Intersects(area))
            continue;
        // The control in a request is only compared, never dereferenced, so a request may outlast
        // its control.
        if (only != nullptr && only != control)
            continue;
        // Each control has its own RunHandler: one that fails to paint does not stop those after
        // it.
        vcl::RunHandler([graphic] { graphic->Paint(); });
    }
}

TControl* TForm::ControlAt(TPoint p) const
{
    // Backwards through the paint order, so the topmost control wins. Disabled controls are found
    // as well, and so keep their hints and their enter and leave messages.
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it)
        if ((*it)->Visible() && (*it)->BoundsRect().Contains(p) && dynamic_cast<TGraphicControl*>(*it))
            return *it;
    return nullptr;
}

void TForm::MouseMove(TPoint p)
{
    TControl* now = ControlAt(p);
    if (now == FMouseControl)
        return;
    TControl* before = FMouseControl;
    // Updated before the messages go out, so that code they run already sees the new state. The
    // old control is told first.
    FMouseControl = now;
    vcl::RunHandler([before, now] {
        if (before != nullptr)
            before->Perform(CM_MOUSELEAVE);
        if (now != nullptr)
            now->Perform(CM_MOUSEENTER);
    });
}

void TForm::MouseLeave()
{
    TControl* before = FMouseControl;
    FMouseControl = nullptr;
    if (before != nullptr)
        vcl::RunHandler([before] { before->Perform(CM_MOUSELEAVE); });
}

// A tab stop pressed with the mouse takes the focus, which is then no longer drawn
// (until the next key).
void TForm::MouseDown(TPoint p)
{
    TControl* control = ControlAt(p);
    // A disabled control is not captured, so the release that follows clicks nothing.
    FCaptured = control != nullptr && control->Enabled() ? control : nullptr;
    // Nothing needs doing when the control already has the focus and it is not drawn. FFocusShown
    // is cleared before the focus moves, so that the repaint leaves the focus mark out.
    if (FCaptured != nullptr && FCaptured->TabStop() && (FCaptured != FFocused || FFocusShown)) {
        FFocusShown = false;
        vcl::RunHandler([this] { FocusControl(FCaptured); });
    }
}

void TForm::MouseUp(TPoint p)
{
    TControl* control = FCaptured;
    // Cleared before Click, whose handler may do anything, even serve further mouse messages. A
    // press on one control released over another clicks neither.
    FCaptured = nullptr;
    if (control != nullptr && control->Visible() && control->BoundsRect().Contains(p))
        vcl::RunHandler([control] { control->Click(); });
}

void TForm::CloseRequested()
{
    // A popup passes the request up to the form that owns it, so closing the popup that shows a
    // page closes the owner.
    if (FPopupParent != nullptr)
        FPopupParent->CloseRequested();
    else
        vcl::RunHandler([this] { Close(); });
}

bool TForm::KeyDown(TKey key, TShiftState shift)
{
    // Stays false when HandleKey throws, so the toolkit then gets the key.
    bool used = false;
    vcl::RunHandler([&] { used = HandleKey(key, shift); });
    return used;
}

// The window's own keys first; a page keeps Tab, Enter and Space for its links.
bool TForm::HandleKey(TKey key, TShiftState shift)
{
    // Shift is left out, so that Shift+Tab counts as plain. Ctrl and Alt together match none of
    // the branches and end at the return false below.
    const bool plain = !shift.Ctrl && !shift.Alt;
    if (shift.Alt && !shift.Ctrl && key == vkF4) {
        CloseRequested();
        return true;
    }
    if (shift.Ctrl && !shift.Alt) {
        if (key == vkAdd || key == vkOemPlus)
            TWebBrowser::Zoom(1);
        else if (key == vkSubtract || key == vkOemMinus)
            TWebBrowser::Zoom(-1);
        else if (key == vk0 || key == vkNumpad0)
            TWebBrowser::Zoom(0);
        else
            return false;
        return true;
    }
    if (plain && key == vkF6) {
        // F6 goes back and forth: from a popup to the control its owner last had focused, and from
        // the owner to the page. It counts as used even when there is no page.
        if (FPopupParent != nullptr)
            FPopupParent->ReturnFocus();
        else if (TWebBrowser* page = KeyboardPage()) {
            FocusControl(nullptr);
            page->FocusPage(true);
        }
        return true;
    }
    if (!plain || OwnBrowser() != nullptr)
        return false;
    if (key == vkTab) {
        FFocusShown = true;
        MoveFocus(!shift.Shift);
        return true;
    }
    if ((key == vkReturn || key == vkSpace) && FFocused != nullptr && Reachable(FFocused)) {
        FFocusShown = true;
        FFocused->Click();
        return true;
    }
    return false;
}

void TForm::BrowserFocusLeft(bool forward)
{
    // Tab past the last link enters the owner at its first reachable tab stop, Shift+Tab before
    // the first link at its last one.
    if (FPopupParent != nullptr)
        vcl::RunHandler([this, forward] { FPopupParent->TakeFocus(forward); });
}

void TForm::TakeFocus(bool forward)
{
    Application->Platform().FocusWindow(FWindow);
    FFocusShown = true;
    // With no control focused, MoveFocus starts from the end of the order and never hands the
    // keyboard straight back to the page.
    FocusControl(nullptr);
    MoveFocus(forward);
}

void TForm::ReturnFocus()
{
    // FLeftFocused may have been hidden, disabled or removed since; the first reachable tab stop
    // then stands in.
    if (FLeftFocused == nullptr || !Reachable(FLeftFocused)) {
        TakeFocus(true);
        return;
    }
    Application->Platform().FocusWindow(FWindow);
    FFocusShown = true;
    FocusControl(FLeftFocused);
}

// One focus drawn at a time: a page's link, or a button of the menu.
void TForm::KeyboardTakenByOther()
{
    if (FFocused != nullptr)
        vcl::RunHandler([this] { FocusControl(nullptr); });
}

// A control nobody can see or press (hidden, disabled, or outside the window, as a
// layout may put one) is passed over.
bool TForm::Reachable(const TControl* control)
{
    return control->Shown() && control->Enabled();
}

// Every tab stop, shown or not, in tab order.
std::vector<TControl*> TForm::TabStops() const
{
    std::vector<TControl*> stops;
    for (TControl* control : FControls)
        if (control->TabStop())
            stops.push_back(control);
    // A stable sort keeps equal orders as they stand in FControls: A, B, C with orders 2, 1, 1
    // come out as B, C, A. Hidden stops are included so that the indexes used by AccessibleItems
    // and AccessiblePress stay the same.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
    return stops;
}

// Past the last tab stop (or before the first) the page takes the keyboard, if there
// is one; otherwise the focus goes round.
void TForm::MoveFocus(bool forward)
{
    std::vector<TControl*> stops = TabStops();
    if (!forward)
        std::reverse(stops.begin(), stops.end());
    auto from = std::find(stops.begin(), stops.end(), FFocused);
    // The search starts after the focused stop, even a hidden one, or at the first when there is
    // none. With A focused, B disabled and C reachable, forward gives C; from C nothing follows,
    // so the page is tried and then the search wraps round to A.
    auto next = std::find_if(from == stops.end() ? stops.begin() : from + 1, stops.end(), Reachable);
    if (next == stops.end() && from != stops.end()) {
        if (TWebBrowser* page = KeyboardPage()) {
            FocusControl(nullptr);
            page->FocusPage(forward);
            return;
        }
        next = std::find_if(stops.begin(), stops.end(), Reachable);
    }
    FocusControl(next == stops.end() ? nullptr : *next);
}

void TForm::FocusControl(TControl* control)
{
    TControl* before = FFocused;
    FFocused = control;
    // Focusing the same control again leaves FLeftFocused alone but still repaints, as FFocusShown
    // may have changed.
    if (before != nullptr && before != control)
        FLeftFocused = before;
    if (before != nullptr)
        before->Invalidate();
    if (control != nullptr)
        control->Invalidate();
    Application->Platform().AccessibleChanged(FWindow);
}

TWebBrowser* TForm::OwnBrowser() const
{
    for (TControl* control : FControls)
        if (auto* browser = dynamic_cast<TWebBrowser*>(control))
            return browser;
    return nullptr;
}

TWebBrowser* TForm::KeyboardPage() const
{
    if (TWebBrowser* own = OwnBrowser())
        return own;
    // Only forms directly attached to this one are searched, in the order they were attached, and
    // hidden ones are passed over.
    for (const TForm* form : FPopupChildren)
        if (form->Visible())
            if (TWebBrowser* browser = form->OwnBrowser())
                return browser;
    return nullptr;
}

// The tab stops, each named by its caption, else by its hint; the hint describes it.
std::vector<AccessibleItem> TForm::AccessibleItems() const
{
    std::vector<AccessibleItem> items;
    for (const TControl* control : TabStops()) {
        AccessibleItem item;
        item.name = control->Caption().empty() ? control->Hint() : control->Caption();
        item.description = control->Caption().empty() ? std::string() : control->Hint();
        item.bounds = control->BoundsRect();
        item.visible = control->Shown();
        item.focusable = Reachable(control);
        item.focused = control == FFocused;
        item.selected = control->Latched();
        items.push_back(item);
    }
    return items;
}

void TForm::AccessiblePress(std::size_t index)
{
    const std::vector<TControl*> stops = TabStops();
    // Tested again here, because the control may have been hidden or disabled since the list of
    // items was read.
    if (index >= stops.size() || !Reachable(stops[index]))
        return;
    TControl* control = stops[index];
    vcl::RunHandler([control] { control->Click(); });
}

// The window manager may place a window elsewhere than asked (a screen smaller than the
// window, say): the forms it owns move with it, so that they keep their places on it.
// Their places are kept as offsets: the positions the desktop reports may be stale.
void TForm::Moved(TPoint topLeft)
{
    if (topLeft == TPoint{Left(), Top()})
        return;
    // The base version records the new place without asking the backend to move the window, which
    // would answer the desktop's report with another move.
    TControl::SetBounds(topLeft.X, topLeft.Y, Width(), Height());
    vcl::RunHandler([this] {
        for (TForm* form : FPopupChildren)
            if (form->Visible())
                form->SetBounds(Left() + form->FOwnerOffset.X, Top() + form->FOwnerOffset.Y, form->Width(),
                                form->Height());
    });
}

std::string TForm::HintAt(TPoint p) const
{
    const TControl* control = ControlAt(p);
    return control != nullptr ? control->EffectiveHint() : std::string();
}

void TForm::RunHandler(const TNotifyEvent& handler)
{
    // The prefix is needed because this member hides the free function of the same name. An event
    // without a handler does nothing.
    vcl::RunHandler([this, &handler] {
        if (handler)
            handler(this);
    });
}

} // namespace vcl
