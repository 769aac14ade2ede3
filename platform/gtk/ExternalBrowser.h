// Where WebKitGTK is missing: the pages open in the desktop's web browser, after a
// message that says why.
#pragma once

#include "platform/framework/Backend.h"

#include <gtk/gtk.h>

#include <string>

namespace platform {

class ExternalBrowser {
public:
    ExternalBrowser() = default;
    ~ExternalBrowser();
    ExternalBrowser(const ExternalBrowser&) = delete;
    ExternalBrowser& operator=(const ExternalBrowser&) = delete;

    // Says why, above parent, once; a page asked for meanwhile opens when it is closed.
    void Explain(GtkWindow* parent);
    void Open(const std::string& uri);
    void SetTexts(const vcl::BrowserTexts& texts) { FTexts = texts; }

private:
    static void OnResponse(GtkDialog* dialog, gint response, ExternalBrowser* self);

    vcl::BrowserTexts FTexts;
    GtkWidget* FMessage = nullptr;
    bool FExplained = false;
    std::string FWaiting;
};

} // namespace platform
