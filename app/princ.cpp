#include "app/princ.h"

#include "app/configs.h"
#include "app/som.h"
#include "platform/framework/Application.h"
#include "platform/framework/SysUtils.h"
#include "platform/os/Os.h"
#include "support/funcoes.h"
#include "viewer/html_frm.h"

#include <algorithm>

TfPrinc* fPrinc = nullptr;

TfPrinc::TfPrinc(vcl::TComponent* AOwner) : vcl::TForm(AOwner, "layouts/princ.layout")
{
    const auto parse = [](const std::string& text) { return ParseSections(text, SectionsResource); };
    UseSections(vcl::Application->Resources().Load<std::vector<TSection>>(SectionsResource, parse));

    BindNotify("sair_btnClick", &TfPrinc::sair_btnClick);
    BindNotify("desativasom_btnClick", &TfPrinc::desativasom_btnClick);
    BindNotify("ativasom_btnClick", &TfPrinc::ativasom_btnClick);
    BindNotify("section_btnClick", &TfPrinc::section_btnClick);
    BindNotify("FormCreate", &TfPrinc::FormCreate);
    BindNotify("FormDestroy", &TfPrinc::FormDestroy);
}

// Each section's button, and the window's other controls, as fields the layout fills.
void TfPrinc::UseSections(std::vector<TSection> sections)
{
    for (const TSectionButton& s : FSections)
        UnbindField(s.Section.ButtonName);
    FSections.clear();
    for (TSection& section : sections)
        FSections.push_back({std::move(section), nullptr});
    for (TSectionButton& s : FSections)
        BindField(s.Section.ButtonName, s.Button);
    BindField("sair_btn", sair_btn);
    BindField("desativasom_btn", desativasom_btn);
    BindField("ativasom_btn", ativasom_btn);
    BindField("Image1", Image1);
}

// The look's section table names the look's buttons: with the program's own layout goes
// the program's own table.
void TfPrinc::LookLayoutRefused()
{
    UseSections(ParseSections(vcl::Application->Platform().LoadResource(SectionsResource), SectionsResource));
}

// The layout has sized the window and placed its background.
void TfPrinc::FormCreate(vcl::TObject*)
{
    CenterOnScreen();
    AppFolder = vcl::ExtractFilePath(os::GetModuleFileName());
    SetSoundEnabled(true);
    // Once the menu is on the screen: the panels' search and the watcher's start need
    // not hold up its first frame.
    vcl::Application->AfterFirstFrame(HideTaskbar);
    SelectSection(0);
}

void TfPrinc::FormDestroy(vcl::TObject*)
{
    ClosePage();
    ShowTaskbar();
}

// In the primary monitor's work area, so that the menu opens whole on one screen: drawn
// at a smaller scale than the desktop's where it fits only so (1366 x 768 at 200 %). Each
// half is rounded down on its own: in a 1024 x 768 area at the origin the window lands
// at (117, 88). In an area smaller than the window even at scale 1 its left edge stays
// on screen, and the rows from the bar down: the header is what is cut, not the buttons.
void TfPrinc::CenterOnScreen()
{
    vcl::Screen->FitScaleTo(Width(), Height());
    const vcl::TRect area = vcl::Screen->WorkAreaRect();
    int left = area.Left + area.Width() / 2 - Width() / 2;
    int top = area.Top + area.Height() / 2 - Height() / 2;
    if (Width() > area.Width())
        left = area.Left;
    if (Height() > area.Height())
        top = std::max(area.Bottom - Height(), area.Top - sair_btn->Top());
    SetLeft(left);
    SetTop(top);
}

void TfPrinc::SelectSection(int code)
{
    const int count = static_cast<int>(FSections.size());
    if (code < 0 || code >= count || !FSections[code].Section.KeepViewer)
        ClosePage();
    for (int i = 0; i < count; ++i) {
        FSections[i].Button->SetClicked(i == code);
        if (i == code)
            ShowPage(FSections[i].Section.Page);
    }
    if (code == -1)
        Close();
}

void TfPrinc::sair_btnClick(vcl::TObject*)
{
    PlayClickSound();
    SelectSection(-1);
}

void TfPrinc::desativasom_btnClick(vcl::TObject*)
{
    PlayClickSound();
    desativasom_btn->SetVisible(false);
    ativasom_btn->SetVisible(true);
    SetSoundEnabled(true);
}

void TfPrinc::ativasom_btnClick(vcl::TObject*)
{
    PlayClickSound();
    ativasom_btn->SetVisible(false);
    desativasom_btn->SetVisible(true);
    SetSoundEnabled(false);
}

void TfPrinc::section_btnClick(vcl::TObject* Sender)
{
    PlayClickSound();
    const auto pressed = std::find_if(FSections.begin(), FSections.end(),
                                      [Sender](const TSectionButton& s) { return s.Button == Sender; });
    SelectSection(static_cast<int>(pressed - FSections.begin()));
}
