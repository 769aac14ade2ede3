// A picture button without a window of its own: it shows one of four pictures by
// state (normal, pointer over, pressed or latched, disabled).
#pragma once

#include "platform/framework/Control.h"
#include "platform/framework/Layout.h"

#include <cstdint>
#include <memory>
#include <string>

// Entering sets ibsOver; leaving and the end of a click set ibsNormal; ibsPressed lasts for the
// short wait inside Click. The latch is kept apart from these.
enum TImageButtonState : std::uint8_t { ibsNormal = 0, ibsOver = 1, ibsPressed = 2 };

class TImage3StateButton : public vcl::TGraphicControl {
public:
    explicit TImage3StateButton(vcl::TComponent* AOwner);
    ~TImage3StateButton() override;

    bool CanAutoSize(int& NewWidth, int& NewHeight) override;
    void Paint() override;
    void Click() override;
    void Dispatch(vcl::TMessage& message) override;
    vcl::HPALETTE GetPalette() const;

    // The pointer and click state only; a latched button at rest still gives ibsNormal.
    TImageButtonState State() const { return FState; }

    bool Clicked() const { return FClicked; }
    void SetClicked(bool value);
    bool Latched() const override { return FClicked; }
    vcl::TPicture* PictureUp() const { return FPictureUp.get(); }
    void SetPictureUp(const vcl::TPicture* value) { FPictureUp->Assign(value); }
    vcl::TPicture* PictureOver() const { return FPictureOver.get(); }
    void SetPictureOver(const vcl::TPicture* value) { FPictureOver->Assign(value); }
    vcl::TPicture* PictureDown() const { return FPictureDown.get(); }
    void SetPictureDown(const vcl::TPicture* value) { FPictureDown->Assign(value); }
    vcl::TPicture* PictureDisabled() const { return FPictureDisabled.get(); }
    void SetPictureDisabled(const vcl::TPicture* value) { FPictureDisabled->Assign(value); }
    bool Stretch() const { return FStretch; }
    void SetStretch(bool value);
    bool Center() const { return FCenter; }
    void SetCenter(bool value);
    bool IncrementalDisplay() const { return FIncrementalDisplay; }
    void SetIncrementalDisplay(bool value) { FIncrementalDisplay = value; }
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool value);
    bool ChangeMouseCursor() const { return FChangeMouseCursor; }
    void SetChangeMouseCursor(bool value) { FChangeMouseCursor = value; }
    const vcl::TNotifyEvent& OnMouseOver() const { return FOnMouseOver; }
    void SetOnMouseOver(vcl::TNotifyEvent value) { FOnMouseOver = std::move(value); }
    const vcl::TNotifyEvent& OnMouseOut() const { return FOnMouseOut; }
    void SetOnMouseOut(vcl::TNotifyEvent value) { FOnMouseOut = std::move(value); }

    void SetLayoutProperty(const std::string& name, const vcl::LayoutValue& value) override;

private:
    void CMMouseEnter(vcl::TMessage& message);
    void CMMouseLeave(vcl::TMessage& message);
    void CMEnabledChanged(vcl::TMessage& message);
    // Lends one of the button's own pictures; the caller must not free it.
    const vcl::TPicture* ShownPicture() const;
    void DrawFocus(vcl::TCanvas& canvas);
    vcl::TRect PictureRect() const;
    void PictureUpChanged();
    bool RequestFormPalette();
    // Serves events while it waits, so code after a call must expect the button's state to have
    // changed.
    void BusyWait(int ms);

    TImageButtonState FState = ibsNormal;
    bool FClicked = false;
    // The constructor creates all four pictures and only the destructor lets them go, so methods
    // use them without a null test. A picture may still hold no graphic.
    std::unique_ptr<vcl::TPicture> FPictureUp;
    std::unique_ptr<vcl::TPicture> FPictureOver;
    std::unique_ptr<vcl::TPicture> FPictureDown;
    std::unique_ptr<vcl::TPicture> FPictureDisabled;
    bool FStretch = false;
    bool FCenter = false;
    bool FIncrementalDisplay = false;
    bool FTransparent = false;
    // True only while Paint draws; RestoreFlag resets it even when drawing throws.
    bool FPainting = false;
    bool FProportional = false;
    bool FChangeMouseCursor = false;
    // Either handler may be empty; both are tested before the call.
    vcl::TNotifyEvent FOnMouseOver;
    vcl::TNotifyEvent FOnMouseOut;
};
