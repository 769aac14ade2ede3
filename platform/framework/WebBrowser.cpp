#include "platform/framework/WebBrowser.h"

#include "platform/framework/Application.h"
#include "platform/framework/Form.h"
#include "platform/framework/Layout.h"

namespace vcl {

TWebBrowser::TWebBrowser(TComponent* AOwner) : TControl(AOwner) {}

TWebBrowser::~TWebBrowser()
{
    if (FBrowser != 0)
        Application->Platform().DestroyBrowser(FBrowser);
}

void TWebBrowser::SetParent(TForm* parent)
{
    TControl::SetParent(parent);
    if (parent != nullptr && FBrowser == 0)
        FBrowser = Application->Platform().CreateBrowser(parent->Handle(), BoundsRect(), this);
}

void TWebBrowser::SetVisible(bool value)
{
    TControl::SetVisible(value);
    if (FBrowser != 0)
        Application->Platform().SetBrowserVisible(FBrowser, value);
}

void TWebBrowser::BoundsChanged()
{
    if (FBrowser != 0)
        Application->Platform().SetBrowserBounds(FBrowser, BoundsRect());
}

void TWebBrowser::Navigate(const std::string& address)
{
    if (FBrowser == 0)
        throw EFrameworkError("The browser is not placed on a window");
    Application->Platform().Navigate(FBrowser, address);
}

void TWebBrowser::NavigateComplete(const std::string& url, bool byReader)
{
    std::string URL = url;
    FReaderNavigation = byReader;
    RunHandler([this, &URL] {
        if (OnNavigateComplete2)
            OnNavigateComplete2(this, this, URL);
    });
    FReaderNavigation = false;
}

void TWebBrowser::SetLayoutProperty(const std::string& name, const LayoutValue& value)
{
    if (name == "OnNavigateComplete2")
        OnNavigateComplete2 = value.AsHandler<TWebBrowserNavigateComplete2>(name);
    else if (name == "TabOrder")
        FTabOrder = value.AsInteger(name);
    else if (name == "ControlData")
        FControlData = value.AsString(name);
    else
        TControl::SetLayoutProperty(name, value);
}

} // namespace vcl
