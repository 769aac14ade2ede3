// The main window: the disc's start-up menu.
#pragma once

#include "controls/Image3StateButton.h"
#include "platform/framework/Form.h"
#include "platform/framework/Image.h"

class TfPrinc : public vcl::TForm {
public:
    explicit TfPrinc(vcl::TComponent* AOwner);

    TImage3StateButton* sair_btn = nullptr;
    TImage3StateButton* inicial_btn = nullptr;
    TImage3StateButton* apresentacao_btn = nullptr;
    TImage3StateButton* desativasom_btn = nullptr;
    TImage3StateButton* ativasom_btn = nullptr;
    vcl::TImage* Image1 = nullptr;
    TImage3StateButton* trabalhos2_btn = nullptr;
    TImage3StateButton* trabalhos_btn = nullptr;
    TImage3StateButton* ficha_btn = nullptr;

    void sair_btnClick(vcl::TObject* Sender);
    void promo_btnClick(vcl::TObject* Sender);
    void desativasom_btnClick(vcl::TObject* Sender);
    void ativasom_btnClick(vcl::TObject* Sender);
    void apresentacao_btnClick(vcl::TObject* Sender);
    void programa_btnClick(vcl::TObject* Sender);
    void trabalhos2_btnClick(vcl::TObject* Sender);
    void ficha_btnClick(vcl::TObject* Sender);
    void inicial_btnClick(vcl::TObject* Sender);
    void expediente_btnClick(vcl::TObject* Sender);
    void trabalhos_btnClick(vcl::TObject* Sender);
    void FormCreate(vcl::TObject* Sender);
    void FormDestroy(vcl::TObject* Sender);

    void CenterOnScreen();
    // -1 closes the window; 0, 2, 6, 7 and 8 latch a button and open its page; every
    // code but 0 closes the open viewer first.
    void SelectSection(int code);
};

extern TfPrinc* fPrinc;
