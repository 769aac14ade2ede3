// The Win32 backend's windows: popup windows of a class for each role, each with a
// 32-bit DIB section that the framework draws on, put on the screen by WM_PAINT and by
// direct flushes.
#include "platform/os/win32/Utf16.h"
#include "platform/win32/Win32Backend.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace platform {

namespace {

using vcl::TColor;
using vcl::TRect;
using vcl::WindowId;

// RegisterFormClass loads the class icon from the program's resources under this number.
constexpr WORD ProgramIcon = 1;

RECT ToRect(const TRect& r)
{
    return {r.Left, r.Top, r.Right, r.Bottom};
}

// What a form with a border has beyond a borderless one.
constexpr DWORD FrameBits = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// WS_CLIPCHILDREN is on every form because copying the surface to the window would otherwise paint
// over child windows such as the browser control.
DWORD StyleBits(bool borderless)
{
    return WS_POPUP | WS_CLIPCHILDREN | (borderless ? 0 : FrameBits);
}

// The framework's sizes are client sizes; a window with a caption is larger.
SIZE OuterSize(HWND hwnd, int width, int height)
{
    // The style is read back from the window, so a caller that changes the frame must set the new
    // style before it asks for the size. With a caption the adjusted left and top turn negative,
    // hence the subtractions.
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
    return {r.right - r.left, r.bottom - r.top};
}

// The negative height makes the rows run from the top down, the first pixel in memory being the
// top left one. At 32 bits a row needs no padding, so width * height pixels fill the bitmap
// exactly.
BITMAPINFO TopDown32(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

void Fill(HDC dc, const RECT& r, TColor color)
{
    HBRUSH brush = CreateSolidBrush(color); // TColor is a COLORREF
    ::FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// Drawing on a surface confined to the clip rectangle, and everything the drawing
// selects into the DC undone afterwards.
class ClipScope {
public:
    // The clip is narrowed after SaveDC, so restoring the saved state also brings back the former
    // clip.
    ClipScope(HDC dc, const TRect& clip) : FDC(dc), FSaved(SaveDC(dc))
    {
        IntersectClipRect(dc, clip.Left, clip.Top, clip.Right, clip.Bottom);
    }
    ~ClipScope() { RestoreDC(FDC, FSaved); }
    // A copy would restore the same saved state a second time.
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    HDC FDC;
    int FSaved;
};

// True only if the top byte of each pixel is 0xFF. StretchDraw uses the answer to choose between a
// plain stretch and blending.
bool Opaque(const vcl::TPixels& pixels)
{
    return std::all_of(pixels.argb.begin(), pixels.argb.end(), [](std::uint32_t p) { return (p >> 24) == 0xFF; });
}

// AlphaBlend expects colours already multiplied by their alpha, so the pixels go through
// Premultiply into a temporary DIB section first. Pure red at alpha 128 is held there as red of
// about 128.
void BlendPixels(HDC dc, const TRect& rect, const vcl::TPixels& pixels)
{
    const BITMAPINFO info = TopDown32(pixels.width, pixels.height);
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (picture == nullptr)
        throw vcl::EFrameworkError("A picture of " + std::to_string(pixels.width) + " x " +
                                   std::to_string(pixels.height) + " pixels cannot be drawn");
    // 0xAARRGGBB in memory is the DIB's blue, green, red, alpha.
    vcl::Premultiply(pixels, static_cast<std::uint32_t*>(bits));
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ first = SelectObject(source, picture);
    // The constant alpha of 255 adds no transparency of its own; only the alpha in the pixels
    // counts.
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, rect.Left, rect.Top, rect.Width(), rect.Height(), source, 0, 0, pixels.width, pixels.height,
               blend);
    // A bitmap cannot be deleted properly while it is selected into a DC, so the DC's first one
    // goes back before the clean-up.
    SelectObject(source, first);
    DeleteDC(source);
    DeleteObject(picture);
}

// The entry of an .ico file nearest to size pixels (the deeper one between equals), as
// an icon; null when the data holds none.
HICON IconFromFile(const std::string& data, int size)
{
    // Reads a little-endian 16-bit value. The casts to unsigned char keep bytes above 0x7F from
    // becoming negative. Nothing here checks the range, so callers must have made sure that the
    // bytes exist.
    auto word = [&data](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(data[at]) |
                                     static_cast<unsigned char>(data[at + 1]) << 8);
    };
    auto dword = [&word](std::size_t at) { return word(at) | word(at + 2) << 16; };
    // The size test stands first so that the reads after it stay inside the data. The six-byte
    // header holds zero, the type 1 for icons and the number of entries.
    if (data.size() < 6 || word(0) != 0 || word(2) != 1)
        return nullptr;
    const std::size_t count = word(4);
    std::size_t best = 0;
    int bestDistance = 0;
    unsigned bestBits = 0;
    // The loop ends at the stated count or at the last entry that fits whole, whichever comes
    // first. Data of 38 bytes has room for two entries, 6 + 16 * 2, even if the header claims
    // more.
    for (std::size_t i = 0; i < count && 6 + 16 * (i + 1) <= data.size(); ++i) {
        const std::size_t entry = 6 + 16 * i;
        // One byte cannot hold 256, so the format writes that width as 0.
        const int width = data[entry] == 0 ? 256 : static_cast<unsigned char>(data[entry]);
        const int distance = std::abs(width - size);
        const unsigned bits = word(entry + 6);
        // An offset of 0 means nothing is chosen yet, since the first entry starts at 6. For size
        // 32 and entries of 16 pixels, 32 pixels at 8 bits and 32 pixels at 32 bits, the distances
        // are 16, 0 and 0, and the last wins on depth.
        if (best == 0 || distance < bestDistance || (distance == bestDistance && bits > bestBits)) {
            best = entry;
            bestDistance = distance;
            bestBits = bits;
        }
    }
    if (best == 0)
        return nullptr;
    const std::size_t bytes = dword(best + 8);
    const std::size_t offset = dword(best + 12);
    // Subtracting avoids a sum that could overflow. With 1000 bytes of data, an offset of 900 and
    // a length of 200, only 100 bytes remain and the entry is refused.
    if (offset > data.size() || bytes > data.size() - offset)
        return nullptr;
    auto* image = reinterpret_cast<PBYTE>(const_cast<char*>(data.data() + offset));
    // The image is scaled to size x size if it differs. The caller owns the icon and must release
    // it with DestroyIcon.
    return CreateIconFromResourceEx(image, static_cast<DWORD>(bytes), TRUE, 0x00030000, size, size,
                                    LR_DEFAULTCOLOR);
}

// Replaces the surface and keeps what was drawn. The new bitmap is made before the old one is
// touched, so a failure throws with the window's surface unchanged.
void ResizeSurface(Win32FormWindow& w, int width, int height)
{
    if (w.bitmap != nullptr && w.width == width && w.height == height)
        return;
    const BITMAPINFO info = TopDown32(width, height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr)
        throw vcl::EFrameworkError("A window surface of " + std::to_string(width) + " x " +
                                   std::to_string(height) + " pixels cannot be made");
    HDC surface = CreateCompatibleDC(nullptr);
    HGDIOBJ first = SelectObject(surface, bitmap);
    // The fill covers the area the old picture does not reach: going from 100 to 120 pixels wide
    // leaves 20 columns on the right in the window's colour.
    Fill(surface, {0, 0, width, height}, w.color);
    if (w.bitmap != nullptr) {
        BitBlt(surface, 0, 0, w.width, w.height, w.surface, 0, 0, SRCCOPY);
        // The old bitmap must leave its DC before it can be deleted.
        SelectObject(w.surface, w.firstBitmap);
        DeleteObject(w.bitmap);
        DeleteDC(w.surface);
    }
    w.surface = surface;
    w.bitmap = bitmap;
    w.firstBitmap = first;
    w.width = width;
    w.height = height;
}

// The framework's callbacks never throw, so nothing leaves a window procedure.
LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // CreateWindow passes the Win32FormWindow as the creation parameter, and it is kept in the
    // window's user data for later messages. From here on Handle is called, even while
    // CreateWindowExW is still running and the window has no surface yet.
    if (msg == WM_NCCREATE) {
        auto* created = static_cast<Win32FormWindow*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (created != nullptr)
            created->hwnd = hwnd; // before CreateWindowExW returns it
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* w = reinterpret_cast<Win32FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // The user data is null before WM_NCCREATE and again once DestroyWindow has cleared it; such
    // messages get the default handling.
    if (w == nullptr || w->client == nullptr)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    const bool handled = w->backend->Handle(*w, msg, wParam, lParam, result);
    return handled ? result : DefWindowProcW(hwnd, msg, wParam, lParam);
}

} // namespace

bool Win32Backend::RegisterFormClass(const wchar_t* name)
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = FormProc;
    type.hInstance = instance;
    type.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(ProgramIcon));
    type.hCursor = CursorFor(vcl::crDefault);
    type.lpszClassName = name;
    return RegisterClassExW(&type) != 0;
}

// A class of its own for each role, so that other programs tell the windows apart
// whatever their titles.
const wchar_t* Win32Backend::ClassFor(const std::string& role)
{
    // The shared class is not registered here, so that must have happened before the first window
    // without a role is made.
    if (role.empty())
        return FormClass;
    // The set registers a role's class once: a second window of the role finds the name present.
    // Set elements do not move when others are added, so the returned pointer stays valid.
    auto [it, added] = FRoleClasses.insert(os::Utf16(role));
    if (added && !RegisterFormClass(it->c_str())) {
        // The error code is read before other calls can overwrite it. Erasing the name lets a
        // later window of this role try the registration again.
        const DWORD error = GetLastError();
        FRoleClasses.erase(it);
        throw vcl::EFrameworkError("The window class " + role + " cannot be registered (error " +
                                   std::to_string(error) + ")");
    }
    return it->c_str();
}

WindowId Win32Backend::CreateWindow(vcl::WindowClient* client, const vcl::WindowStyle& style)
{
    auto w = std::make_unique<Win32FormWindow>();
    w->backend = this;
    w->client = client;
    w->hwnd = CreateWindowExW(0, ClassFor(style.role), os::Utf16(style.title).c_str(), StyleBits(style.borderless),
                              0, 0, 1, 1, nullptr, nullptr, GetModuleHandleW(nullptr), w.get());
    if (w->hwnd == nullptr)
        throw vcl::EFrameworkError("A window cannot be created (error " + std::to_string(GetLastError()) + ")");
    // The id is the address of the heap object, which stays the same when the unique_ptr moves
    // into the map.
    const WindowId id = reinterpret_cast<WindowId>(w.get());
    Win32FormWindow& raw = *w;
    FWindows[id] = std::move(w);
    // The map entry must exist by now, because SetWindowStyle finds the window through At. It also
    // sets the colour that ResizeSurface then fills with.
    SetWindowStyle(id, style);
    ResizeSurface(raw, 1, 1);
    return id;
}

// An unknown id is ignored here, while the methods that go through At throw for one.
void Win32Backend::DestroyWindow(WindowId id)
{
    auto it = FWindows.find(id);
    if (it == FWindows.end())
        return;
    Win32FormWindow& w = *it->second;
    if (w.accessible != nullptr)
        w.accessible->Detach();
    SetWindowLongPtrW(w.hwnd, GWLP_USERDATA, 0); // what comes while it goes is not ours
    ::DestroyWindow(w.hwnd);                     // its tooltip, which it owns, too
    for (HICON icon : w.icons)
        if (icon != nullptr)
            DestroyIcon(icon);
    SelectObject(w.surface, w.firstBitmap);
    DeleteObject(w.bitmap);
    DeleteDC(w.surface);
    // This frees the object w refers to, so it has to come last.
    FWindows.erase(it);
}

void Win32Backend::SetWindowStyle(WindowId id, const vcl::WindowStyle& style)
{
    Win32FormWindow& w = At(id);
    const auto old = static_cast<DWORD>(GetWindowLongPtrW(w.hwnd, GWL_STYLE));
    const DWORD frame = StyleBits(style.borderless) & FrameBits;
    // Only the frame bits are compared and replaced; the other style bits, visibility among them,
    // stay as they are.
    if ((old & FrameBits) != frame) {
        SetWindowLongPtrW(w.hwnd, GWL_STYLE, static_cast<LONG_PTR>((old & ~FrameBits) | frame));
        // Measured after the style change, so that the client area keeps its size while the frame
        // appears or goes. SWP_FRAMECHANGED makes Windows apply the new frame.
        const SIZE outer = OuterSize(w.hwnd, w.width, w.height);
        SetWindowPos(w.hwnd, nullptr, 0, 0, outer.cx, outer.cy,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // An owned window stays above its owner, and only above it.
    const HWND owner = style.owner != 0 ? At(style.owner).hwnd : nullptr;
    // For a top-level window this value is the owner, not a parent.
    if (reinterpret_cast<HWND>(GetWindowLongPtrW(w.hwnd, GWLP_HWNDPARENT)) != owner)
        SetWindowLongPtrW(w.hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    // The topmost state is changed through SetWindowPos, since writing the extended style bit does
    // not move the window in the stacking order.
    const bool topmost = (GetWindowLongPtrW(w.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    if (topmost != style.stayOnTop)
        SetWindowPos(w.hwnd, style.stayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowTextW(w.hwnd, os::Utf16(style.title).c_str());
    // What is already drawn keeps its old colour; nothing is repainted here.
    w.color = style.color;
}

void Win32Backend::SetWindowIcon(WindowId id, const std::string& icoData)
{
    Win32FormWindow& w = At(id);
    const int sizes[2] = {GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CXICON)};
    // ICON_SMALL is 0 and ICON_BIG is 1, so kind also indexes sizes and w.icons.
    for (WPARAM kind : {ICON_SMALL, ICON_BIG}) {
        // Without a usable image the window keeps the icon it had for this kind.
        HICON icon = IconFromFile(icoData, sizes[kind]);
        if (icon == nullptr)
            continue;
        // The window gets the new icon before the old one is destroyed, so it never refers to a
        // dead handle.
        SendMessageW(w.hwnd, WM_SETICON, kind, reinterpret_cast<LPARAM>(icon));
        if (w.icons[kind] != nullptr)
            DestroyIcon(w.icons[kind]);
        w.icons[kind] = icon;
    }
}

// Not aware of the display's scale: Windows enlarges the whole window itself.
int Win32Backend::WindowScale(WindowId) { return 1; }

void Win32Backend::SetWindowBounds(WindowId id, const TRect& r)
{
    Win32FormWindow& w = At(id);
    // A DIB section cannot have a zero side, so an empty rectangle gives a surface of 1 x 1.
    const int width = std::max(1, r.Width());
    const int height = std::max(1, r.Height());
    const SIZE outer = OuterSize(w.hwnd, width, height);
    // The surface is resized first, so messages sent during SetWindowPos already find it at the
    // new size.
    ResizeSurface(w, width, height);
    SetWindowPos(w.hwnd, nullptr, r.Left, r.Top, outer.cx, outer.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A window kept above another takes the keyboard only when given it (Tab, F6, a click):
// a section opened from the keyboard leaves it in the menu.
void Win32Backend::ShowWindow(WindowId id)
{
    HWND hwnd = At(id).hwnd;
    const bool owned = GetWindow(hwnd, GW_OWNER) != nullptr;
    ::ShowWindow(hwnd, owned ? SW_SHOWNA : SW_SHOW);
    SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | (owned ? SWP_NOACTIVATE : 0));
}

void Win32Backend::HideWindow(WindowId id) { ::ShowWindow(At(id).hwnd, SW_HIDE); }

// GetActiveWindow knows only the calling thread's windows, so the answer is false while another
// program is in front.
bool Win32Backend::IsWindowActive(WindowId id) { return GetActiveWindow() == At(id).hwnd; }

void Win32Backend::FocusWindow(WindowId id)
{
    HWND hwnd = At(id).hwnd;
    // Windows may refuse to bring a program to the front while the user works in another.
    SetForegroundWindow(hwnd);
    SetFocus(hwnd);
}

// Until a screen reader has asked for the window there is no accessible object, and nothing to
// tell.
void Win32Backend::AccessibleChanged(WindowId id)
{
    Win32FormWindow& w = At(id);
    if (w.accessible != nullptr)
        w.accessible->Changed();
}

// What the window does not handle itself goes to the system's default handling.
void Win32Backend::PostToWindow(WindowId id, unsigned msg) { PostMessageW(At(id).hwnd, msg, 0, 0); }

// Drawing changes only the surface; it reaches the screen through InvalidateRect and a later
// WM_PAINT, or through FlushRect.
void Win32Backend::FillRect(WindowId id, const TRect& rect, const TRect& clip, TColor color)
{
    Win32FormWindow& w = At(id);
    ClipScope scope(w.surface, clip);
    Fill(w.surface, ToRect(rect), color);
}

void Win32Backend::FrameRect(WindowId id, const TRect& rect, const TRect& clip, TColor color, bool dashed)
{
    Win32FormWindow& w = At(id);
    HPEN pen = CreatePen(dashed ? PS_DASH : PS_SOLID, 1, color);
    {
        // The inner block ends before DeleteObject, so the scope has already taken the pen out of
        // the DC.
        ClipScope scope(w.surface, clip);
        SelectObject(w.surface, pen);
        SelectObject(w.surface, GetStockObject(NULL_BRUSH));
        SetBkMode(w.surface, TRANSPARENT); // the gaps of a dashed frame show what is beneath
        // The right and bottom edges are exclusive: a rectangle from 0 to 10 draws its lines on
        // pixels 0 and 9.
        Rectangle(w.surface, rect.Left, rect.Top, rect.Right, rect.Bottom);
    }
    DeleteObject(pen);
}

void Win32Backend::StretchDraw(WindowId id, const TRect& rect, const TRect& clip, const vcl::TPixels& pixels)
{
    if (pixels.width <= 0 || pixels.height <= 0 || rect.Width() == 0 || rect.Height() == 0)
        return;
    Win32FormWindow& w = At(id);
    ClipScope scope(w.surface, clip);
    if (!Opaque(pixels)) {
        BlendPixels(w.surface, rect, pixels);
        return;
    }
    const BITMAPINFO info = TopDown32(pixels.width, pixels.height);
    // Shrinking drops rows and columns instead of merging their colours bitwise; ClipScope
    // restores the former mode.
    SetStretchBltMode(w.surface, COLORONCOLOR);
    StretchDIBits(w.surface, rect.Left, rect.Top, rect.Width(), rect.Height(), 0, 0, pixels.width, pixels.height,
                  pixels.argb.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

void Win32Backend::InvalidateRect(WindowId id, const TRect& r)
{
    // FALSE leaves the background unerased, which avoids flicker as the surface is to cover the
    // area.
    const RECT area = ToRect(r);
    ::InvalidateRect(At(id).hwnd, &area, FALSE);
}

// Copies to the screen at once instead of waiting for WM_PAINT. Surface and client area share
// coordinates, so source and target positions are the same.
void Win32Backend::FlushRect(WindowId id, const TRect& r)
{
    Win32FormWindow& w = At(id);
    HDC screen = GetDC(w.hwnd);
    BitBlt(screen, r.Left, r.Top, r.Width(), r.Height(), w.surface, r.Left, r.Top, SRCCOPY);
    ReleaseDC(w.hwnd, screen);
}

// Throws std::out_of_range for an id that is not in the map.
Win32FormWindow& Win32Backend::At(WindowId id) { return *FWindows.at(id); }

// Compares each form's handle in turn; a handle that is no form's, such as a child window's, gives
// null.
Win32FormWindow* Win32Backend::WindowOf(HWND hwnd)
{
    for (auto& [id, w] : FWindows)
        if (w->hwnd == hwnd)
            return w.get();
    return nullptr;
}

} // namespace platform
