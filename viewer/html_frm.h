// The page viewer: a borderless window holding only the browser, laid over the main
// window's page area and kept above the main window only.
#pragma once

#include "platform/framework/Form.h"
#include "platform/framework/WebBrowser.h"

#include <string>

class Thtml_form : public vcl::TForm {
public:
    explicit Thtml_form(vcl::TComponent* AOwner);

    vcl::TWebBrowser* WebBrowser1 = nullptr;

    void FormCreate(vcl::TObject* Sender);
    void FormShow(vcl::TObject* Sender);
    void WebBrowser1NavigateComplete2(vcl::TObject* Sender, vcl::TObject* pDisp, std::string& URL);
    void WebBrowser1TitleChange(vcl::TObject* Sender, const std::string& Text);

    // The layout's PageAreaLeft and PageAreaTop too: the point of the main window's
    // client area where the viewer is shown.
    void SetLayoutProperty(const std::string& name, const vcl::LayoutValue& value) override;

private:
    vcl::TPoint FPageArea;
};

// The one viewer, or null. Only ShowPage sets it and only ClosePage clears it.
extern Thtml_form* html_form;

// Opens the viewer if there is none and shows the page (relative to AppFolder) in it.
void ShowPage(const std::string& page);
// Hides and destroys the viewer, if there is one.
void ClosePage();
