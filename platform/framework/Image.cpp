/*
 * Shows a picture inside a control's client area, at its own size, stretched or centred. Each
 * setter that alters a value, and each change FPicture reports through OnChange, ends in
 * PictureChanged, which refits the bounds, recomputes csOpaque and asks for a repaint. Paint works
 * out the target rectangle afresh, so no drawing position is stored.
 */
#include "platform/framework/Image.h"

#include "platform/framework/Layout.h"

namespace vcl {

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner)
{
    SetControlStyle(ControlStyle() | csReplicatable);
    FPicture.OnChange = [this](TObject*) { PictureChanged(); };
    SetBounds(Left(), Top(), 105, 105);
}

void TImage::SetStretch(bool value)
{
    if (value == FStretch)
        return;
    FStretch = value;
    PictureChanged();
}

void TImage::SetCenter(bool value)
{
    if (value == FCenter)
        return;
    FCenter = value;
    PictureChanged();
}

void TImage::SetTransparent(bool value)
{
    if (value == FTransparent)
        return;
    FTransparent = value;
    PictureChanged();
}

void TImage::PictureChanged()
{
    // Resizing comes first because the opacity test below compares the picture with the control's
    // size.
    if (AutoSize() && FPicture.Width() > 0 && FPicture.Height() > 0)
        SetBounds(Left(), Top(), FPicture.Width(), FPicture.Height());
    TGraphic* graphic = FPicture.Graphic();
    // Opaque means the picture covers the whole control: an unstretched 80 by 60 picture in a 105
    // by 105 control does not.
    const bool opaque = graphic != nullptr && !FTransparent &&
                        (FStretch || (graphic->Width() >= Width() && graphic->Height() >= Height()));
    SetControlStyle(opaque ? (ControlStyle() | csOpaque) : (ControlStyle() & ~csOpaque));
    if (graphic != nullptr && dynamic_cast<TIcon*>(graphic) == nullptr)
        graphic->SetTransparent(FTransparent);
    Invalidate();
}

TRect TImage::DestRect() const
{
    TRect r{0, 0, FPicture.Width(), FPicture.Height()};
    if (FStretch)
        r = {0, 0, ClientWidth(), ClientHeight()};
    if (FCenter) {
        // A 40 pixel wide picture in a 105 pixel client area moves right by 32; a wider one gets a
        // negative offset and is cut on both sides.
        const int dx = (ClientWidth() - r.Width()) / 2;
        const int dy = (ClientHeight() - r.Height()) / 2;
        r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
    }
    return r;
}

void TImage::Paint()
{
    Canvas()->StretchDraw(DestRect(), FPicture.Graphic());
}

bool TImage::CanAutoSize(int& NewWidth, int& NewHeight)
{
    return AutoSizeTo(FPicture, NewWidth, NewHeight);
}

void TImage::SetLayoutProperty(const std::string& name, const LayoutValue& value)
{
    if (name == "Picture")
        FPicture.SetGraphic(value.AsGraphic(name));
    else if (name == "Stretch")
        SetStretch(value.AsBoolean(name));
    else if (name == "Center")
        SetCenter(value.AsBoolean(name));
    else if (name == "Transparent")
        SetTransparent(value.AsBoolean(name));
    else
        TGraphicControl::SetLayoutProperty(name, value);
}

} // namespace vcl
