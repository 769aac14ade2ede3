// The embedded web browser control.
#pragma once

#include "platform/framework/Backend.h"
#include "platform/framework/Control.h"

#include <cstdint>

namespace vcl {

// Sender is the control; pDisp the browser object of the frame that navigated (this
// framework reports the control itself for every frame); URL the address as the
// browser reports it, which the handler may overwrite.
using TWebBrowserNavigateComplete2 =
    std::function<void(TObject* Sender, TObject* pDisp, std::string& URL)>;
// Text: the title of the page shown, empty for a page without one.
using TWebBrowserTitleChange = std::function<void(TObject* Sender, const std::string& Text)>;

class TWebBrowser : public TControl, private BrowserClient {
public:
    explicit TWebBrowser(TComponent* AOwner);
    ~TWebBrowser() override;

    // Starts loading address: a plain file path or a URL. Throws EFrameworkError when
    // the browser refuses it.
    void Navigate(const std::string& address);
    // Gives the page the keyboard, at its first focusable element (forward) or its last.
    void FocusPage(bool forward);
    // One zoom for every page, in the steps of a web browser's: +1 larger, -1 smaller,
    // 0 the pages' own size. A new browser shows its pages at the zoom of the others.
    static void Zoom(int step);
    static double ZoomFactor();

    // Shows only the files inside folder (ending in the delimiter), their paths resolved;
    // every other file: address is refused. Empty (the default): any file.
    void ShowOnlyInside(const std::string& folder) { FFolder = folder; }

    TWebBrowserNavigateComplete2 OnNavigateComplete2;
    TWebBrowserTitleChange OnTitleChange;
    // While OnNavigateComplete2 runs: whether the reader made that navigation.
    bool ReaderNavigation() const { return FReaderNavigation; }

    void SetParent(TForm* parent) override;
    void SetVisible(bool value) override;
    void SetLayoutProperty(const std::string& name, const LayoutValue& value) override;

protected:
    void BoundsChanged() override;

private:
    // Every committed navigation, frames included: raises OnNavigateComplete2.
    void NavigateComplete(const std::string& url, bool byReader) override;
    void TitleChange(const std::string& title) override;
    bool MayShow(const std::string& fileUrl) override;

    BrowserId FBrowser = 0;
    bool FReaderNavigation = false;
    std::string FControlData;
    std::string FFolder;
};

} // namespace vcl
