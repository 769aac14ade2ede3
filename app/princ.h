// The main window: the disc's start-up menu.
#pragma once

#include "app/sections.h"
#include "controls/Image3StateButton.h"
#include "platform/framework/Form.h"
#include "platform/framework/Image.h"

#include <vector>

class TfPrinc : public vcl::TForm {
public:
    explicit TfPrinc(vcl::TComponent* AOwner);

    // A section of the table and its button in the layout.
    struct TSectionButton {
        TSection Section;
        TImage3StateButton* Button = nullptr;
    };

    TImage3StateButton* sair_btn = nullptr;
    TImage3StateButton* desativasom_btn = nullptr;
    TImage3StateButton* ativasom_btn = nullptr;
    vcl::TImage* Image1 = nullptr;

    void sair_btnClick(vcl::TObject* Sender);
    void desativasom_btnClick(vcl::TObject* Sender);
    void ativasom_btnClick(vcl::TObject* Sender);
    // Every section's button: selects the section that Sender belongs to.
    void section_btnClick(vcl::TObject* Sender);
    void FormCreate(vcl::TObject* Sender);
    void FormDestroy(vcl::TObject* Sender);

    void CenterOnScreen();
    // 0 to Sections().size() - 1 latch that section's button and open its page; -1
    // closes the window. Every code but a section that keeps the viewer closes the
    // open viewer first.
    void SelectSection(int code);

    // In the table's order: the bar's from the left, then the upright button.
    const std::vector<TSectionButton>& Sections() const { return FSections; }

protected:
    void LookLayoutRefused() override;

private:
    void UseSections(std::vector<TSection> sections);

    // Read before the layout, which must hold a button for each; changed only before the
    // layout is applied.
    std::vector<TSectionButton> FSections;
};

extern TfPrinc* fPrinc;
