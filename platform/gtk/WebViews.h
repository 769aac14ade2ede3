// The web views of the GTK backend: each a child of a window's GtkLayout, all in the one
// web process of SharedWebProcess. WebKitGTK is opened once the windows are painted;
// without it each page opens in the desktop's web browser instead.
#pragma once

#include "platform/framework/Backend.h"
#include "platform/gtk/ExternalBrowser.h"
#include "platform/gtk/FileUris.h"
#include "platform/gtk/SharedWebProcess.h"

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <string>

namespace platform {

class WebViews {
public:
    WebViews();
    ~WebViews();
    WebViews(const WebViews&) = delete;
    WebViews& operator=(const WebViews&) = delete;

    vcl::BrowserId Create(GtkWidget* layout, const vcl::TRect& bounds, vcl::BrowserClient* client);
    void Destroy(vcl::BrowserId id);
    void SetBounds(vcl::BrowserId id, const vcl::TRect& bounds);
    void SetVisible(vcl::BrowserId id, bool visible);
    void Navigate(vcl::BrowserId id, const std::string& address);
    void Focus(vcl::BrowserId id);
    // The views of the window with this layout have lost the keyboard: nothing in their
    // pages keeps showing the focus.
    void LetGo(GtkWidget* layout);
    void SetZoom(vcl::BrowserId id, double zoom);
    void SetTexts(const vcl::BrowserTexts& texts) { FExternal.SetTexts(texts); }

    // Start-up is over (the windows are on the screen): the views waiting for it are
    // made, and later ones at once.
    void Start();

    struct Browser; // one view and what it waits for

private:
    void Realize(Browser& b);
    void Unrealize(Browser& b);
    void ProcessLost();
    Browser& At(vcl::BrowserId id);
    static gboolean OnStartTimeout(gpointer self);

    std::map<vcl::BrowserId, std::unique_ptr<Browser>> FBrowsers;
    const webkit::Library* FWebKit = nullptr; // known once started
    std::unique_ptr<SharedWebProcess> FProcess;
    ExternalBrowser FExternal;
    FileUris FUris;
    bool FStarted = false;
    guint FStartTimeout = 0;
};

} // namespace platform
