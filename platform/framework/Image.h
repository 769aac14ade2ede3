// The plain picture control.
#pragma once

#include "platform/framework/Control.h"

namespace vcl {

// A control that owns its picture and keeps its opacity style and bounds in step with it. Changes
// made through Picture() are noticed too, because FPicture's OnChange leads to PictureChanged.
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* AOwner);

    TPicture* Picture() { return &FPicture; }
    void SetPicture(const TPicture* value) { FPicture.Assign(value); }
    bool Stretch() const { return FStretch; }
    void SetStretch(bool value);
    bool Center() const { return FCenter; }
    void SetCenter(bool value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);

    void Paint() override;
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;
    void SetLayoutProperty(const std::string& name, const LayoutValue& value) override;

private:
    void PictureChanged();
    // Result is in client coordinates and may reach beyond the client area when the picture is
    // larger.
    TRect DestRect() const;

    TPicture FPicture;
    bool FStretch = false;
    bool FCenter = false;
    bool FTransparent = false;
};

} // namespace vcl
