// Plain value types shared by the framework and the units above it.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace vcl {

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Width() <= 0 || Height() <= 0; }
    // Moves both corners by dx and dy.
    void Offset(int dx, int dy)
    {
        Left += dx;
        Right += dx;
        Top += dy;
        Bottom += dy;
    }
    bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
    bool Covers(const TRect& o) const
    {
        return Left <= o.Left && Top <= o.Top && o.Right <= Right && o.Bottom <= Bottom;
    }
    bool Intersects(const TRect& o) const
    {
        return Left < o.Right && o.Left < Right && Top < o.Bottom && o.Top < Bottom;
    }
    bool operator==(const TRect&) const = default;
};

// The part two rectangles share; empty (zero or negative size) when they do not meet.
inline TRect Intersection(const TRect& a, const TRect& b)
{
    return {a.Left > b.Left ? a.Left : b.Left, a.Top > b.Top ? a.Top : b.Top,
            a.Right < b.Right ? a.Right : b.Right, a.Bottom < b.Bottom ? a.Bottom : b.Bottom};
}

// 0x00BBGGRR, as the original framework stores colours.
using TColor = std::uint32_t;
constexpr TColor clWhite = 0x00FFFFFF;
constexpr TColor clBlack = 0x00000000;
constexpr TColor clBtnFace = 0x00F0F0F0;

constexpr std::uint8_t RedOf(TColor c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t GreenOf(TColor c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t BlueOf(TColor c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }

using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crDrag = -12;
constexpr TCursor crHandPoint = -21;

// A framework notification delivered to a control; the receiver sets Result.
struct TMessage {
    unsigned Msg = 0;
    std::intptr_t WParam = 0;
    std::intptr_t LParam = 0;
    std::intptr_t Result = 0;
};

constexpr unsigned WM_QUERYNEWPALETTE = 0x030F;
constexpr unsigned CM_ENABLEDCHANGED = 0xB00C;
constexpr unsigned CM_MOUSEENTER = 0xB013;
constexpr unsigned CM_MOUSELEAVE = 0xB014;

using HPALETTE = std::uintptr_t;

// Keys by their Windows virtual-key codes, as the original framework reports them.
using TKey = unsigned;
constexpr TKey vkTab = 0x09;
constexpr TKey vkReturn = 0x0D;
constexpr TKey vkSpace = 0x20;
constexpr TKey vk0 = 0x30;
constexpr TKey vkNumpad0 = 0x60;
constexpr TKey vkAdd = 0x6B;
constexpr TKey vkSubtract = 0x6D;
constexpr TKey vkF4 = 0x73;
constexpr TKey vkF6 = 0x75;
constexpr TKey vkOemPlus = 0xBB;
constexpr TKey vkOemMinus = 0xBD;

struct TShiftState {
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
};

// Raised by the framework for faults it reports through the standard error box.
class EFrameworkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace vcl
