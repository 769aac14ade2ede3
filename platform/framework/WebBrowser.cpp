/*
 * Connects the control to a browser that the application's platform backend creates and drives.
 * The backend browser comes into being when the control first gets a parent, and FBrowser stays 0
 * until then, which the other methods test before calling the backend. Navigation and title events
 * come back through the BrowserClient overrides and go on to the form's handlers. The zoom step
 * and the list of live controls are shared by all instances.
 */
#include "platform/framework/WebBrowser.h"

#include "platform/framework/Application.h"
#include "platform/framework/Form.h"
#include "platform/framework/Layout.h"
#include "platform/framework/SysUtils.h"
#include "platform/os/FileUrl.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace vcl {

namespace {

constexpr double ZoomSteps[] = {0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// Index of 1.0 in ZoomSteps, counted from 0; it must move when steps are added before it.
constexpr std::size_t OwnSize = 5;
std::size_t ZoomStep = OwnSize;
std::vector<TWebBrowser*> Browsers;

} // namespace

TWebBrowser::TWebBrowser(TComponent* AOwner) : TControl(AOwner)
{
    Browsers.push_back(this);
}

TWebBrowser::~TWebBrowser()
{
    // Taken off the list so that a later Zoom does not touch a destroyed control.
    std::erase(Browsers, this);
    if (FBrowser != 0)
        Application->Platform().DestroyBrowser(FBrowser);
}

void TWebBrowser::SetParent(TForm* parent)
{
    TControl::SetParent(parent);
    // Creation needs the parent's window handle, hence not in the constructor; the test for 0
    // keeps a second call from creating another browser.
    if (parent != nullptr && FBrowser == 0) {
        FBrowser = Application->Platform().CreateBrowser(parent->Handle(), BoundsRect(), this);
        if (ZoomStep != OwnSize)
            Application->Platform().SetBrowserZoom(FBrowser, ZoomFactor());
    }
}

void TWebBrowser::FocusPage(bool forward)
{
    if (FBrowser == 0)
        return;
    Application->Platform().FocusWindow(Parent()->Handle());
    Application->Platform().FocusBrowser(FBrowser, forward);
}

void TWebBrowser::Zoom(int step)
{
    const std::size_t last = std::size(ZoomSteps) - 1;
    // Only the sign of step counts: 3 moves one step, from 1.0 to 1.1. At either end of the table
    // the zoom stays where it is.
    if (step == 0)
        ZoomStep = OwnSize;
    else if (step > 0)
        ZoomStep = std::min(last, ZoomStep + 1);
    else if (ZoomStep > 0)
        --ZoomStep;
    for (TWebBrowser* browser : Browsers)
        if (browser->FBrowser != 0)
            Application->Platform().SetBrowserZoom(browser->FBrowser, ZoomFactor());
}

double TWebBrowser::ZoomFactor()
{
    return ZoomSteps[ZoomStep];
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
    // The handler may overwrite the address, so it gets a local copy; its change goes no further.
    std::string URL = url;
    FReaderNavigation = byReader;
    RunHandler([this, &URL] {
        if (OnNavigateComplete2)
            OnNavigateComplete2(this, this, URL);
    });
    FReaderNavigation = false;
}

void TWebBrowser::TitleChange(const std::string& title)
{
    RunHandler([this, &title] {
        if (OnTitleChange)
            OnTitleChange(this, title);
    });
}

bool TWebBrowser::MayShow(const std::string& fileUrl)
{
    if (FFolder.empty())
        return true;
    const std::string path = os::PathFromFileUrl(fileUrl.substr(0, fileUrl.find_first_of("?#")));
    // An address that yields no path is refused as well.
    return !path.empty() && !PathInsideFolder(path, FFolder).empty();
}

void TWebBrowser::SetLayoutProperty(const std::string& name, const LayoutValue& value)
{
    if (name == "OnNavigateComplete2")
        OnNavigateComplete2 = value.AsHandler<TWebBrowserNavigateComplete2>(name);
    else if (name == "OnTitleChange")
        OnTitleChange = value.AsHandler<TWebBrowserTitleChange>(name);
    else if (name == "ControlData")
        FControlData = value.AsString(name);
    else
        TControl::SetLayoutProperty(name, value);
}

} // namespace vcl
