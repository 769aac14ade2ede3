// The embedded web browser control.
#pragma once

#include "platform/framework/Control.h"

#include <cstdint>

namespace vcl {

// Sender is the control; pDisp the browser object of the frame that navigated (this
// framework reports the control itself for every frame); URL the address as the
// browser reports it, which the handler may overwrite.
using TWebBrowserNavigateComplete2 =
    std::function<void(TObject* Sender, TObject* pDisp, std::string& URL)>;

class TWebBrowser : public TControl {
public:
    explicit TWebBrowser(TComponent* AOwner);
    ~TWebBrowser() override;

    // Starts loading address: a plain file path or a URL. Throws EFrameworkError when
    // the browser refuses it.
    void Navigate(const std::string& address);

    TWebBrowserNavigateComplete2 OnNavigateComplete2;
    // Called by the backend for every committed navigation, frames included.
    void NavigateComplete(const std::string& url);

    void SetParent(TForm* parent) override;
    void SetVisible(bool value) override;
    void SetLayoutProperty(const std::string& name, const LayoutValue& value) override;

protected:
    void BoundsChanged() override;

private:
    std::uintptr_t FBrowser = 0;
};

} // namespace vcl
