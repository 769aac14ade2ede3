// What screen readers see of a form's window (MSAA): its client object, whose children
// are the form's painted controls as push buttons (simple elements 1..n), named and
// described by the form, pressed by their default action. The window itself (child 0)
// answers as the system's standard client object would.
#pragma once

#include "platform/framework/Backend.h"
#include "platform/win32/Win32.h"

#include <oleacc.h>

#include <functional>
#include <vector>

namespace platform {

class FormAccessible final : public IAccessible {
public:
    // later runs work when the message queue is next served.
    FormAccessible(HWND hwnd, vcl::WindowClient* client, std::function<void(std::function<void()>)> later);
    FormAccessible(const FormAccessible&) = delete;
    FormAccessible& operator=(const FormAccessible&) = delete;

    // The window goes: every call fails from then on, and the reference is released.
    void Detach();
    // The form's controls have changed: the one focused now is announced, and the one
    // latched now (the section shown) as the selection.
    void Changed();

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IDispatch: not offered (screen readers call the IAccessible methods).
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;
    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override;
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override;
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override;
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override;
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override;
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override;
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

private:
    ~FormAccessible();
    // The control for a child id (1..n), or null for the window itself or a bad id; fails
    // once detached.
    HRESULT Item(const VARIANT& child, vcl::AccessibleItem& item, bool& self) const;
    // The system's object answers for the window itself, onItem for one of its controls.
    template <typename OnSelf, typename OnItem>
    HRESULT ForChild(const VARIANT& child, OnSelf onSelf, OnItem onItem) const
    {
        vcl::AccessibleItem item;
        bool self = false;
        const HRESULT found = Item(child, item, self);
        if (FAILED(found))
            return found;
        return self ? onSelf() : onItem(item);
    }

    LONG FRefs = 1;
    HWND FWindow;
    vcl::WindowClient* FClient;
    std::function<void(std::function<void()>)> FLater;
    IAccessible* FStandard = nullptr; // the system's client object for the window
    long FFocused = CHILDID_SELF;
    long FSelected = CHILDID_SELF; // the latched control, announced when it changes
};

} // namespace platform
