#include "viewer/html_frm.h"

#include "app/configs.h"
#include "app/princ.h"
#include "platform/framework/Application.h"
#include "platform/framework/SysUtils.h"
#include "platform/os/Os.h"
#include "support/funcoes.h"

Thtml_form* html_form = nullptr;

Thtml_form::Thtml_form(vcl::TComponent* AOwner) : vcl::TForm(AOwner, "layouts/html_frm.layout")
{
    BindField("WebBrowser1", WebBrowser1);
    BindNotify("FormCreate", &Thtml_form::FormCreate);
    BindNotify("FormShow", &Thtml_form::FormShow);
    BindHandler<vcl::TWebBrowserNavigateComplete2>(
        "WebBrowser1NavigateComplete2", [this](vcl::TObject* Sender, vcl::TObject* pDisp, std::string& URL) {
            WebBrowser1NavigateComplete2(Sender, pDisp, URL);
        });
}

void Thtml_form::FormCreate(vcl::TObject*)
{
    SetWidth(731);
    SetHeight(403);
    SetColor(vcl::clWhite);
    WebBrowser1->SetLeft(-2);
    WebBrowser1->SetTop(-2);
}

// Placed once, when it turns visible; it does not follow the main window later.
void Thtml_form::FormShow(vcl::TObject*)
{
    const vcl::TPoint p = fPrinc->ClientToScreen({35, 175});
    SetBounds(p.X, p.Y, Width(), Height());
}

// A link whose address carries arq= opens that document, from the folder of the page
// the link points to, in the word processor; the page shows in the viewer as usual.
void Thtml_form::WebBrowser1NavigateComplete2(vcl::TObject*, vcl::TObject*, std::string& URL)
{
    const std::string command = DocumentLinkCommand(URL);
    if (!command.empty())
        OpenWithWord(command);
}

std::string DocumentLinkCommand(std::string& URL)
{
    std::string value = GetUrlParam("arq", URL);
    if (value.empty())
        return {};
    // Only the disc's own pages may start a program: a page from the web never does.
    if (!vcl::StartsText("file:", URL))
        return {};
    URL = UrlDecode(URL);
    URL = vcl::StringReplace(URL, os::FileUrlPrefix, "", vcl::rfIgnoreCase);
    URL = vcl::StringReplace(URL, "/", std::string(1, os::PathDelim), vcl::rfReplaceAll);
    URL = vcl::ExtractFilePath(URL);
    value = UrlDecode(value);
    return '"' + URL + value + '"';
}

void ShowPage(const std::string& page)
{
    if (html_form == nullptr)
        html_form = vcl::NewForm<Thtml_form>(nullptr);
    // A plain file path, not a file URL.
    html_form->WebBrowser1->Navigate(AppFolder + page);
    html_form->Show();
}

void ClosePage()
{
    if (html_form == nullptr)
        return;
    html_form->Hide();
    vcl::Free(html_form);
    html_form = nullptr;
}
