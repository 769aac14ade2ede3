#include "viewer/html_frm.h"

#include "app/configs.h"
#include "app/princ.h"
#include "platform/framework/Application.h"
#include "support/funcoes.h"
#include "viewer/DocumentLink.h"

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
    BindHandler<vcl::TWebBrowserTitleChange>(
        "WebBrowser1TitleChange",
        [this](vcl::TObject* Sender, const std::string& Text) { WebBrowser1TitleChange(Sender, Text); });
}

void Thtml_form::SetLayoutProperty(const std::string& name, const vcl::LayoutValue& value)
{
    if (name == "PageAreaLeft")
        FPageArea.X = value.AsInteger(name);
    else if (name == "PageAreaTop")
        FPageArea.Y = value.AsInteger(name);
    else
        vcl::TForm::SetLayoutProperty(name, value);
}

// Above the main window only, so that a document opened from a link comes up in front.
// Untitled until its page tells its title: never named as the menu is. Its size and its
// browser's place are the layout's. It shows the disc's files only, never the machine's.
void Thtml_form::FormCreate(vcl::TObject*)
{
    SetPopupParent(fPrinc);
    WebBrowser1->ShowOnlyInside(AppFolder);
    SetColor(vcl::clWhite);
}

// Placed once, when it turns visible; it does not follow the main window later.
void Thtml_form::FormShow(vcl::TObject*)
{
    const vcl::TPoint p = fPrinc->ClientToScreen(FPageArea);
    SetBounds(p.X, p.Y, Width(), Height());
}

// A link the reader followed, whose address carries arq=, opens that document in the
// word processor; the page shows in the viewer as usual. Navigations the reader did not
// make (a page's frames as it loads, its scripts) open nothing.
void Thtml_form::WebBrowser1NavigateComplete2(vcl::TObject*, vcl::TObject*, std::string& URL)
{
    if (!WebBrowser1->ReaderNavigation())
        return;
    const std::string command = DocumentLinkCommand(URL, AppFolder);
    if (!command.empty())
        OpenWithWord(command);
}

// Named by its page, so that a screen reader says which page a section has opened.
void Thtml_form::WebBrowser1TitleChange(vcl::TObject*, const std::string& Text)
{
    SetCaption(Text);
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
