/*
 * Turns drawing in a control's own coordinates into backend calls on the form's surface. Attach
 * sets the form, the control's place on it and the clip; each drawing call then shifts its
 * rectangle, draws through the backend and ends in Flush. While the form is null, drawing does
 * nothing. The bounds are copies, so they must be attached again after the control moves.
 */
#include "platform/framework/Graphics.h"

#include "platform/framework/Application.h"
#include "platform/framework/Backend.h"
#include "platform/framework/Form.h"

namespace vcl {

void TCanvas::Attach(TForm* form, TRect controlBounds, TRect clip)
{
    FForm = form;
    FBounds = controlBounds;
    FClip = clip;
}

TRect TCanvas::ToForm(const TRect& r) const
{
    // For a control at (100, 50), {0, 0, 20, 10} becomes {100, 50, 120, 60}.
    return {r.Left + FBounds.Left, r.Top + FBounds.Top, r.Right + FBounds.Left, r.Bottom + FBounds.Top};
}

// Outside the form's paint pass, what was drawn is put on the screen as it stands.
void TCanvas::Flush(const TRect& formRect)
{
    if (!FForm->Painting())
        Application->Platform().FlushRect(FForm->Handle(), formRect);
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2)
{
    if (FForm == nullptr)
        return;
    const TRect r = ToForm({X1, Y1, X2, Y2});
    Backend& backend = Application->Platform();
    if (Brush.Style == TBrushStyle::bsSolid)
        backend.FillRect(FForm->Handle(), r, FClip, Brush.Color);
    backend.FrameRect(FForm->Handle(), r, FClip, Pen.Color, Pen.Style == TPenStyle::psDash);
    Flush(r);
}

void TCanvas::FillRect(const TRect& rect)
{
    if (FForm == nullptr)
        return;
    const TRect r = ToForm(rect);
    Application->Platform().FillRect(FForm->Handle(), r, FClip, Brush.Color);
    Flush(r);
}

void TCanvas::StretchDraw(const TRect& rect, const TGraphic* graphic)
{
    if (FForm == nullptr || graphic == nullptr || graphic->Empty())
        return;
    const TRect r = ToForm(rect);
    Backend& backend = Application->Platform();
    backend.StretchDraw(FForm->Handle(), r, FClip, graphic->PixelsForScale(backend.WindowScale(FForm->Handle())));
    Flush(r);
}

} // namespace vcl
