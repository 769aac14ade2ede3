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

namespace {

// A page of the disc's html folder, with the platform's delimiter.
std::string Page(const char* name)
{
    return std::string("html") + os::PathDelim + name;
}

} // namespace

TfPrinc::TfPrinc(vcl::TComponent* AOwner) : vcl::TForm(AOwner, "layouts/princ.layout")
{
    BindField("sair_btn", sair_btn);
    BindField("inicial_btn", inicial_btn);
    BindField("apresentacao_btn", apresentacao_btn);
    BindField("desativasom_btn", desativasom_btn);
    BindField("ativasom_btn", ativasom_btn);
    BindField("Image1", Image1);
    BindField("trabalhos2_btn", trabalhos2_btn);
    BindField("trabalhos_btn", trabalhos_btn);
    BindField("ficha_btn", ficha_btn);

    BindNotify("sair_btnClick", &TfPrinc::sair_btnClick);
    BindNotify("promo_btnClick", &TfPrinc::promo_btnClick);
    BindNotify("desativasom_btnClick", &TfPrinc::desativasom_btnClick);
    BindNotify("ativasom_btnClick", &TfPrinc::ativasom_btnClick);
    BindNotify("apresentacao_btnClick", &TfPrinc::apresentacao_btnClick);
    BindNotify("programa_btnClick", &TfPrinc::programa_btnClick);
    BindNotify("trabalhos2_btnClick", &TfPrinc::trabalhos2_btnClick);
    BindNotify("ficha_btnClick", &TfPrinc::ficha_btnClick);
    BindNotify("inicial_btnClick", &TfPrinc::inicial_btnClick);
    BindNotify("expediente_btnClick", &TfPrinc::expediente_btnClick);
    BindNotify("trabalhos_btnClick", &TfPrinc::trabalhos_btnClick);
    BindNotify("FormCreate", &TfPrinc::FormCreate);
    BindNotify("FormDestroy", &TfPrinc::FormDestroy);
}

void TfPrinc::FormCreate(vcl::TObject*)
{
    SetWidth(790);
    SetHeight(593);
    Image1->SetLeft(0);
    Image1->SetTop(0);
    CenterOnScreen();
    AppFolder = vcl::ExtractFilePath(os::GetModuleFileName());
    SetSoundEnabled(true);
    // Once the menu is on the screen: the panels' search and the watcher's start need
    // not hold up its first frame.
    vcl::Application->AfterFirstFrame(HideTaskbar);
    SelectSection(8);
}

void TfPrinc::FormDestroy(vcl::TObject*)
{
    ClosePage();
    ShowTaskbar();
}

// In the primary monitor's work area, so that the menu opens whole on one screen. Each
// half is rounded down on its own: in a 1024 x 768 area at the origin the window lands
// at (117, 88). In an area smaller than the window its left edge stays on screen, and
// the rows from the bar down: the header is what is cut, not the buttons.
void TfPrinc::CenterOnScreen()
{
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
    if (code == 0) {
        apresentacao_btn->SetClicked(true);
        ShowPage(Page("apresentacao.htm"));
    } else {
        apresentacao_btn->SetClicked(false);
        ClosePage();
    }
    if (code == 7) {
        trabalhos2_btn->SetClicked(true);
        ShowPage(Page("zaplo.htm"));
    } else {
        trabalhos2_btn->SetClicked(false);
    }
    if (code == 6) {
        trabalhos_btn->SetClicked(true);
        ShowPage(Page("livros.htm"));
    } else {
        trabalhos_btn->SetClicked(false);
    }
    if (code == 2) {
        ficha_btn->SetClicked(true);
        ShowPage(Page("ficha.htm"));
    } else {
        ficha_btn->SetClicked(false);
    }
    if (code == 8) {
        inicial_btn->SetClicked(true);
        ShowPage(Page("index.htm"));
    } else {
        inicial_btn->SetClicked(false);
    }
    if (code == -1)
        Close();
}

void TfPrinc::sair_btnClick(vcl::TObject*)
{
    PlayClickSound();
    SelectSection(-1);
}

void TfPrinc::promo_btnClick(vcl::TObject*)
{
    PlayClickSound();
    SelectSection(5);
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

void TfPrinc::apresentacao_btnClick(vcl::TObject*)
{
    PlayClickSound();
    SelectSection(0);
}

void TfPrinc::programa_btnClick(vcl::TObject*)
{
    PlayClickSound();
    SelectSection(1);
}

void TfPrinc::trabalhos2_btnClick(vcl::TObject*)
{
    PlayClickSound();
    SelectSection(7);
}

void TfPrinc::ficha_btnClick(vcl::TObject*)
{
    PlayClickSound();
    SelectSection(2);
}

void TfPrinc::inicial_btnClick(vcl::TObject*)
{
    PlayClickSound();
    SelectSection(8);
}

void TfPrinc::expediente_btnClick(vcl::TObject*)
{
    PlayClickSound();
    SelectSection(3);
}

void TfPrinc::trabalhos_btnClick(vcl::TObject*)
{
    PlayClickSound();
    SelectSection(6);
}
