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

// Above the main window only, so that a document opened from a link comes up in front.
void Thtml_form::FormCreate(vcl::TObject*)
{
    SetPopupParent(fPrinc);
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

// arq is looked for in the query only, and the folder is the page's own, taken before
// the query: a disc folder whose path holds "arq=", or a value holding folders, would
// otherwise give a path that does not exist.
std::string DocumentLinkCommand(std::string& URL)
{
    const std::size_t query = URL.find('?');
    if (query == std::string::npos)
        return {};
    std::string value = GetUrlParam("arq", URL.substr(query + 1));
    if (value.empty())
        return {};
    // Only the disc's own pages may start a program: a page from the web never does.
    if (!vcl::StartsText("file:", URL))
        return {};
    const std::string delim(1, os::PathDelim);
    URL = UrlDecode(URL.substr(0, query));
    URL = vcl::StringReplace(URL, os::FileUrlPrefix, "", vcl::rfIgnoreCase);
    URL = vcl::StringReplace(URL, "/", delim, vcl::rfReplaceAll);
    URL = vcl::ExtractFilePath(URL);
    value = vcl::StringReplace(UrlDecode(value), "/", delim, vcl::rfReplaceAll);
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
