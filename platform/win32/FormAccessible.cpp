/*
 * Answers screen readers' questions about a form's window from the list its client gives through
 * AccessibleItems, fetched afresh for each question, so that a child id is a position in the list
 * of that moment. Questions such as name, role, state and place go through ForChild: Item checks
 * the id, then either the system's object or a small function for the control answers. Changed
 * works the other way, comparing the list with the last focus and selection announced and raising
 * window events. Detach clears the client, which cuts the object off from the form while outside
 * references may still keep it alive.
 */
#include "platform/win32/FormAccessible.h"

#include "platform/os/win32/Utf16.h"

namespace platform {

namespace {

// The caller owns the string and frees it with SysFreeString. Empty text gives a null string with
// S_FALSE, a success code that means there is nothing to tell; only a failed allocation is an
// error.
HRESULT Text(const std::string& text, BSTR* out)
{
    *out = nullptr;
    if (text.empty())
        return S_FALSE;
    *out = SysAllocString(os::Utf16(text).c_str());
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// VariantInit does not free what the VARIANT held, so v must be an output that owns nothing yet.
void SetInteger(VARIANT* v, long value)
{
    VariantInit(v);
    v->vt = VT_I4;
    v->lVal = value;
}

} // namespace

FormAccessible::FormAccessible(HWND hwnd, vcl::WindowClient* client, std::function<void(std::function<void()>)> later)
    : FWindow(hwnd), FClient(client), FLater(std::move(later))
{
    // The result is not checked here: without a standard object FStandard is null, and the methods
    // that use it test for that, directly or through Item.
    CreateStdAccessibleObject(hwnd, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&FStandard));
}

FormAccessible::~FormAccessible()
{
    if (FStandard != nullptr)
        FStandard->Release();
}

void FormAccessible::Detach()
{
    // Cleared before Release, which may delete this object. Whoever calls Detach gives up the
    // reference that the object was created with (FRefs starts at 1) and must not use the pointer
    // afterwards without one of its own.
    FClient = nullptr;
    Release();
}

void FormAccessible::Changed()
{
    if (FClient == nullptr)
        return;
    const std::vector<vcl::AccessibleItem> items = FClient->AccessibleItems();
    // CHILDID_SELF is 0, which no control has as its id, so it can stand for "none" here.
    long focused = CHILDID_SELF;
    long selected = CHILDID_SELF;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].focused)
            focused = static_cast<long>(i) + 1;
        if (items[i].selected)
            selected = static_cast<long>(i) + 1;
    }
    // Losing the focus raises no focus event, but it is remembered below: when control 2 loses the
    // focus and a later call finds it focused again, it is announced again.
    if (focused != FFocused && focused != CHILDID_SELF)
        NotifyWinEvent(EVENT_OBJECT_FOCUS, FWindow, OBJID_CLIENT, focused);
    if (selected != FSelected && selected != CHILDID_SELF)
        NotifyWinEvent(EVENT_OBJECT_SELECTION, FWindow, OBJID_CLIENT, selected);
    FFocused = focused;
    FSelected = selected;
    NotifyWinEvent(EVENT_OBJECT_STATECHANGE, FWindow, OBJID_CLIENT, CHILDID_SELF);
}

// S_OK with self set promises that FStandard is not null, which lets the onSelf functions use it
// unchecked. The item is filled in only when self is false.
HRESULT FormAccessible::Item(const VARIANT& child, vcl::AccessibleItem& item, bool& self) const
{
    if (FClient == nullptr)
        return RPC_E_DISCONNECTED;
    if (child.vt != VT_I4)
        return E_INVALIDARG;
    self = child.lVal == CHILDID_SELF;
    if (self)
        return FStandard != nullptr ? S_OK : E_FAIL;
    const std::vector<vcl::AccessibleItem> items = FClient->AccessibleItems();
    // Ids count from 1 and the list from 0: with three controls, id 3 reads items[2] and id 4 is
    // refused.
    if (child.lVal < 1 || static_cast<std::size_t>(child.lVal) > items.size())
        return E_INVALIDARG;
    item = items[static_cast<std::size_t>(child.lVal) - 1];
    return S_OK;
}

// --- IUnknown, IDispatch ---

HRESULT FormAccessible::QueryInterface(REFIID riid, void** object)
{
    // One pointer serves all three, because IAccessible derives from IDispatch and that from
    // IUnknown. The caller receives a reference of its own and must release it.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible) {
        *object = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG FormAccessible::AddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&FRefs));
}

ULONG FormAccessible::Release()
{
    // The count is kept in a local, since FRefs is gone once the object has been deleted.
    const LONG refs = InterlockedDecrement(&FRefs);
    if (refs == 0)
        delete this;
    return static_cast<ULONG>(refs);
}

HRESULT FormAccessible::GetTypeInfoCount(UINT* count)
{
    *count = 0;
    // A count of 0 says that there is no type information, in keeping with GetTypeInfo's
    // E_NOTIMPL.
    return S_OK;
}

HRESULT FormAccessible::GetTypeInfo(UINT, LCID, ITypeInfo**)
{
    return E_NOTIMPL;
}

HRESULT FormAccessible::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*)
{
    return E_NOTIMPL;
}

HRESULT FormAccessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)
{
    return E_NOTIMPL;
}

// --- IAccessible ---

HRESULT FormAccessible::get_accParent(IDispatch** parent)
{
    if (FClient == nullptr || FStandard == nullptr)
        return RPC_E_DISCONNECTED;
    return FStandard->get_accParent(parent);
}

HRESULT FormAccessible::get_accChildCount(long* count)
{
    if (FClient == nullptr)
        return RPC_E_DISCONNECTED;
    *count = static_cast<long>(FClient->AccessibleItems().size());
    return S_OK;
}

// Each control is a simple element: it has no object of its own.
HRESULT FormAccessible::get_accChild(VARIANT child, IDispatch** object)
{
    *object = nullptr;
    // S_FALSE with a null object tells the caller to go on asking this object, with the child's
    // id.
    return ForChild(
        child, [&] { return FStandard->get_accChild(child, object); },
        [&](const vcl::AccessibleItem&) { return S_FALSE; });
}

HRESULT FormAccessible::get_accName(VARIANT child, BSTR* name)
{
    return ForChild(
        child, [&] { return FStandard->get_accName(child, name); },
        [&](const vcl::AccessibleItem& item) { return Text(item.name, name); });
}

HRESULT FormAccessible::get_accValue(VARIANT child, BSTR* value)
{
    *value = nullptr;
    // The value is set to null beforehand, because neither a refused id nor the answer for a
    // control writes to it.
    return ForChild(
        child, [&] { return FStandard->get_accValue(child, value); },
        [&](const vcl::AccessibleItem&) { return DISP_E_MEMBERNOTFOUND; });
}

HRESULT FormAccessible::get_accDescription(VARIANT child, BSTR* description)
{
    return ForChild(
        child, [&] { return FStandard->get_accDescription(child, description); },
        [&](const vcl::AccessibleItem& item) { return Text(item.description, description); });
}

HRESULT FormAccessible::get_accRole(VARIANT child, VARIANT* role)
{
    return ForChild(
        child, [&] { return FStandard->get_accRole(child, role); },
        [&](const vcl::AccessibleItem&) {
            SetInteger(role, ROLE_SYSTEM_PUSHBUTTON);
            return S_OK;
        });
}

HRESULT FormAccessible::get_accState(VARIANT child, VARIANT* state)
{
    return ForChild(
        child, [&] { return FStandard->get_accState(child, state); },
        [&](const vcl::AccessibleItem& item) {
            // The flags are independent and add up: a control that is visible, focusable and
            // focused gives STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED.
            long bits = 0;
            if (item.focusable)
                bits |= STATE_SYSTEM_FOCUSABLE;
            if (item.focused)
                bits |= STATE_SYSTEM_FOCUSED;
            if (!item.visible)
                bits |= STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN;
            if (item.selected)
                bits |= STATE_SYSTEM_SELECTED;
            SetInteger(state, bits);
            return S_OK;
        });
}

HRESULT FormAccessible::get_accHelp(VARIANT, BSTR* help)
{
    *help = nullptr;
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT FormAccessible::get_accHelpTopic(BSTR* file, VARIANT, long* topic)
{
    *file = nullptr;
    *topic = 0;
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT FormAccessible::get_accKeyboardShortcut(VARIANT, BSTR* shortcut)
{
    *shortcut = nullptr;
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT FormAccessible::get_accFocus(VARIANT* child)
{
    if (FClient == nullptr)
        return RPC_E_DISCONNECTED;
    const std::vector<vcl::AccessibleItem> items = FClient->AccessibleItems();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].focused) {
            SetInteger(child, static_cast<long>(i) + 1);
            return S_OK;
        }
    // No control has the focus, so the system's object tells whether the window itself has it.
    return FStandard != nullptr ? FStandard->get_accFocus(child) : S_FALSE;
}

// The latched control: the button of the section shown.
HRESULT FormAccessible::get_accSelection(VARIANT* children)
{
    // Done before the first return, so that the caller finds VT_EMPTY when there is no selection
    // or no client.
    VariantInit(children);
    if (FClient == nullptr)
        return RPC_E_DISCONNECTED;
    const std::vector<vcl::AccessibleItem> items = FClient->AccessibleItems();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].selected) {
            SetInteger(children, static_cast<long>(i) + 1);
            return S_OK;
        }
    return S_FALSE;
}

HRESULT FormAccessible::get_accDefaultAction(VARIANT child, BSTR* action)
{
    return ForChild(
        child, [&] { return FStandard->get_accDefaultAction(child, action); },
        [&](const vcl::AccessibleItem&) {
            *action = SysAllocString(L"Press");
            return *action != nullptr ? S_OK : E_OUTOFMEMORY;
        });
}

HRESULT FormAccessible::accSelect(long, VARIANT)
{
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT FormAccessible::accLocation(long* left, long* top, long* width, long* height, VARIANT child)
{
    return ForChild(
        child, [&] { return FStandard->accLocation(left, top, width, height, child); },
        [&](const vcl::AccessibleItem& item) {
            // Bounds are in client coordinates and MSAA wants screen ones: with the client area's
            // corner at (100, 50), a control at (10, 20) is reported at (110, 70). Only the corner
            // is converted; width and height stay as they are.
            POINT origin{item.bounds.Left, item.bounds.Top};
            ClientToScreen(FWindow, &origin);
            *left = origin.x;
            *top = origin.y;
            *width = item.bounds.Width();
            *height = item.bounds.Height();
            return S_OK;
        });
}

HRESULT FormAccessible::accNavigate(long direction, VARIANT start, VARIANT* end)
{
    VariantInit(end);
    vcl::AccessibleItem item;
    bool self = false;
    const HRESULT found = Item(start, item, self);
    if (FAILED(found))
        return found;
    const long count = static_cast<long>(FClient->AccessibleItems().size());
    // 0 stays for a direction that none of the branches knows, and the range check below turns it
    // into S_FALSE.
    long to = 0;
    if (self && direction == NAVDIR_FIRSTCHILD)
        to = 1;
    else if (self && direction == NAVDIR_LASTCHILD)
        to = count;
    else if (self)
        return FStandard->accNavigate(direction, start, end);
    else if (direction == NAVDIR_NEXT || direction == NAVDIR_DOWN || direction == NAVDIR_RIGHT)
        to = start.lVal + 1;
    else if (direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP || direction == NAVDIR_LEFT)
        to = start.lVal - 1;
    // Moving does not wrap round: of three controls, next from 3 gives 4 and previous from 1 gives
    // 0, both S_FALSE with end left empty. A form without controls ends here too, as its last
    // child would be 0.
    if (to < 1 || to > count)
        return S_FALSE;
    SetInteger(end, to);
    return S_OK;
}

HRESULT FormAccessible::accHitTest(long x, long y, VARIANT* child)
{
    if (FClient == nullptr)
        return RPC_E_DISCONNECTED;
    POINT p{x, y};
    // The reverse of accLocation: the point comes in screen coordinates and is compared with
    // bounds in client ones.
    ScreenToClient(FWindow, &p);
    const std::vector<vcl::AccessibleItem> items = FClient->AccessibleItems();
    // Hidden controls are passed over, and where bounds overlap the first in the list wins.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].visible && items[i].bounds.Contains({p.x, p.y})) {
            SetInteger(child, static_cast<long>(i) + 1);
            return S_OK;
        }
    // The system's object gets x and y as they came, still in screen coordinates, not the
    // converted point.
    return FStandard != nullptr ? FStandard->accHitTest(x, y, child) : S_FALSE;
}

// Later, from the message loop: a click shows its pressed picture for a while, and the
// screen reader that asked is not kept waiting for it.
HRESULT FormAccessible::accDoDefaultAction(VARIANT child)
{
    return ForChild(
        child, [&] { return FStandard->accDoDefaultAction(child); },
        [&](const vcl::AccessibleItem&) {
            // Keeps the object alive until the work has run, as the caller and the window may both
            // let go of it first; the Release at the end of the work pairs with this.
            AddRef();
            // Back to a list position: child 2 presses item 1. ForChild has already refused ids
            // below 1, so the subtraction cannot wrap.
            const auto index = static_cast<std::size_t>(child.lVal) - 1;
            FLater([this, index] {
                // Asked again when the work runs, since Detach may have come in between; the press
                // is then dropped.
                if (FClient != nullptr)
                    FClient->AccessiblePress(index);
                Release();
            });
            return S_OK;
        });
}

HRESULT FormAccessible::put_accName(VARIANT, BSTR)
{
    return E_NOTIMPL;
}

HRESULT FormAccessible::put_accValue(VARIANT, BSTR)
{
    return E_NOTIMPL;
}

} // namespace platform
