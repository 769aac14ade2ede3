// Pictures and the canvas they are drawn on.
#pragma once

#include "platform/framework/Types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

// Decoded pixels, top row first, each pixel 0xAARRGGBB (alpha 0xFF where opaque).
struct TPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
    bool opaque = true; // every alpha is 0xFF
};

// The pixels with each colour multiplied by its alpha, as cairo's ARGB32 and GDI's
// AlphaBlend take them; out holds argb.size() values.
void Premultiply(const TPixels& pixels, std::uint32_t* out);

class TGraphic : public TObject {
public:
    int Width() const { return FPixels.width; }
    int Height() const { return FPixels.height; }
    bool Empty() const { return FPixels.width == 0 || FPixels.height == 0; }
    // The picture's own pixels.
    const TPixels& Pixels() const { return Decoded(FPixels, FUndecoded); }
    // The pixels to draw on a surface of that scale: those made at twice the size where
    // the scale is 2 or more and they were given, else the picture's own. A size taken
    // undecoded is decoded here, the first time it is drawn.
    const TPixels& PixelsForScale(int scale) const;
    // Takes the picture and the same picture made at twice the size, reading only their
    // sizes: each is decoded when first drawn, so the size a surface never draws costs
    // nothing. Throws EFrameworkError naming the source whose size cannot be read or a
    // double that is not twice the size.
    void LoadPairFromBytes(std::string data, const std::string& source, std::string doubleData,
                           const std::string& doubleSource);

    virtual bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool value) { FTransparent = value; }
    // True-colour pictures carry no palette.
    virtual HPALETTE Palette() const { return 0; }
    bool PaletteModified() const { return FPaletteModified; }
    void SetPaletteModified(bool value) { FPaletteModified = value; }

    virtual std::unique_ptr<TGraphic> Clone() const = 0;
    // Decodes the picture now; throws EFrameworkError naming `source` when the data
    // cannot be decoded.
    virtual void LoadFromBytes(std::string_view data, const std::string& source);

protected:
    // The picture in data; throws EFrameworkError naming `source` when it cannot be decoded.
    virtual TPixels Decode(std::string_view data, const std::string& source) const = 0;
    // Its width and height (no pixels), from the header alone.
    virtual TPixels ReadSize(std::string_view data, const std::string& source) const = 0;

    mutable TPixels FPixels;
    bool FTransparent = false;
    bool FPaletteModified = false;

private:
    // A picture's bytes kept until it is first drawn; clones share them.
    struct TUndecoded {
        std::string data;
        std::string source;
    };
    const TPixels& Decoded(TPixels& pixels, std::shared_ptr<const TUndecoded>& undecoded) const;

    mutable std::shared_ptr<const TUndecoded> FUndecoded; // null: FPixels is decoded
    mutable TPixels FDouble;                              // empty and no FDoubleUndecoded: none
    mutable std::shared_ptr<const TUndecoded> FDoubleUndecoded;
};

// JPEG pictures, decoded with libjpeg.
class TJPEGImage : public TGraphic {
public:
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TJPEGImage>(*this); }

protected:
    TPixels Decode(std::string_view data, const std::string& source) const override;
    TPixels ReadSize(std::string_view data, const std::string& source) const override;
};

// Windows bitmaps (BMP files) of 24 bits per pixel.
class TBitmap : public TGraphic {
public:
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TBitmap>(*this); }

protected:
    TPixels Decode(std::string_view data, const std::string& source) const override;
    TPixels ReadSize(std::string_view data, const std::string& source) const override;
};

// Windows icon files (.ico); the largest image of the file is kept. An icon keeps its
// own transparency: the mask decides, not the Transparent flag.
class TIcon : public TGraphic {
public:
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TIcon>(*this); }
    void LoadFromBytes(std::string_view data, const std::string& source) override;
    const std::string& Data() const { return FData; } // the file as loaded, for window icons

protected:
    TPixels Decode(std::string_view data, const std::string& source) const override;
    TPixels ReadSize(std::string_view data, const std::string& source) const override;

private:
    std::string FData;
};

// Every bitmap image of an icon file, in the file's order (its PNG images are passed
// over); throws EFrameworkError naming `source` when one cannot be decoded.
std::vector<TPixels> DecodeIconImages(std::string_view data, const std::string& source);

// The graphic kind for a resource name by its ending (.jpg/.jpeg, .bmp, .ico); throws
// EFrameworkError for any other ending.
std::unique_ptr<TGraphic> NewGraphicFor(const std::string& resource);

// Holds at most one graphic, owned. Assign copies; OnChange runs after every change.
class TPicture : public TObject {
public:
    TGraphic* Graphic() const { return FGraphic.get(); }
    int Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int Height() const { return FGraphic ? FGraphic->Height() : 0; }
    void Assign(const TPicture* source);
    void SetGraphic(std::unique_ptr<TGraphic> graphic);
    TNotifyEvent OnChange;

private:
    void Changed();
    std::unique_ptr<TGraphic> FGraphic;
};

enum class TPenStyle { psSolid, psDash };
enum class TBrushStyle { bsSolid, bsClear };

struct TPen {
    TPenStyle Style = TPenStyle::psSolid;
    TColor Color = clBlack;
};

struct TBrush {
    TBrushStyle Style = TBrushStyle::bsSolid;
    TColor Color = clWhite;
};

class TForm;

// Draws on a form's surface. Coordinates are the owning control's client coordinates;
// drawing is clipped to the control. What is drawn stays on the surface and reaches
// the screen without a further repaint of the controls beneath.
class TCanvas {
public:
    TPen Pen;
    TBrush Brush;

    void Rectangle(int X1, int Y1, int X2, int Y2);
    void FillRect(const TRect& rect);
    // Scales the graphic into rect; draws nothing when graphic is null or empty.
    void StretchDraw(const TRect& rect, const TGraphic* graphic);

    // Set by the owning control each time it draws: its bounds on the form and the
    // part of the form that may be drawn on.
    void Attach(TForm* form, TRect controlBounds, TRect clip);

private:
    TRect ToForm(const TRect& r) const;
    void Flush(const TRect& formRect);
    TForm* FForm = nullptr;
    TRect FBounds;
    TRect FClip;
};

} // namespace vcl
