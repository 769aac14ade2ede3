/*
 * Turns the bytes of JPEG, BMP and icon files into 32-bit pixels, alpha in the top byte and the
 * top row first. NewGraphicFor picks the graphic class from the file name, and the load methods of
 * TGraphic call that class's Decode, or ReadSize when the dimensions are enough for now. Bitmaps
 * and icons are read through ByteReader, which throws EFrameworkError on a bad offset; JPEG data
 * goes through libjpeg, whose longjmp errors become the same exception once its frames are gone. A
 * picture loaded as a pair stays encoded until PixelsForScale first asks for one of its two sizes.
 */
#include "platform/framework/Graphics.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace vcl {

namespace {

// Larger pictures are taken for damaged or hostile data, not for artwork.
constexpr unsigned kMaxSide = 8192;

constexpr std::uint32_t kOpaque = 0xFF000000;

std::uint32_t Argb(unsigned r, unsigned g, unsigned b) { return kOpaque | r << 16 | g << 8 | b; }

// ---- JPEG ----

// Bounds what hostile files can cost: the memory libjpeg may take and the scans it reads.
constexpr long kJpegMemoryLimit = 512L * 1024 * 1024;
constexpr int kJpegMaxScans = 200;

// The libjpeg part must stay the first member: the callbacks get a pointer to pub and cast it back
// to the whole struct to reach jump and message.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg is C: errors leave it by longjmp, never by a C++ exception through its frames.
[[noreturn]] void JpegErrorExit(j_common_ptr info)
{
    auto* error = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->format_message)(info, error->message);
    // Lands in the setjmp of DecodeJpeg with the value 1. The message is formatted first because
    // it is kept in the session, which outlives the jump.
    std::longjmp(error->jump, 1);
}

// Warnings mean damaged data (libjpeg would go on with made-up pixels): fail instead.
void JpegEmitMessage(j_common_ptr info, int level)
{
    // libjpeg passes -1 for a warning and 0 or more for trace messages, which are dropped here.
    if (level < 0)
        JpegErrorExit(info);
}

// libjpeg calls this while it works, so a progressive file with very many scans is stopped on the
// way: scan 200 still passes, scan 201 ends the decoding with a message of its own.
void JpegProgress(j_common_ptr info)
{
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number <= kJpegMaxScans)
        return;
    auto* error = reinterpret_cast<JpegErrorManager*>(info->err);
    std::snprintf(error->message, sizeof error->message, "more than %d scans", kJpegMaxScans);
    std::longjmp(error->jump, 1);
}

// Everything the decoder touches lives here, outside the frame that calls setjmp, so a
// longjmp out of libjpeg skips no destructor.
struct JpegSession {
    jpeg_decompress_struct info{};
    JpegErrorManager error{};
    jpeg_progress_mgr progress{};
    std::vector<JSAMPLE> row;
    TPixels pixels;

    JpegSession()
    {
        // jpeg_std_error fills in the whole error table, so the two replacements below have to
        // come after it. info.err must be set before jpeg_create_decompress, which can already
        // report errors.
        info.err = jpeg_std_error(&error.pub);
        error.pub.error_exit = JpegErrorExit;
        error.pub.emit_message = JpegEmitMessage;
        progress.progress_monitor = JpegProgress;
    }
    // Runs after success, failure and a size-only read alike. The struct starts zeroed, and
    // libjpeg's destroy call does nothing when no memory manager was ever created.
    ~JpegSession() { jpeg_destroy_decompress(&info); }
    JpegSession(const JpegSession&) = delete;
    JpegSession& operator=(const JpegSession&) = delete;

    // The row just read into `row`, as row `y` of the pixels (sized beforehand).
    void StoreRow(std::size_t y)
    {
        const auto width = static_cast<std::size_t>(info.output_width);
        std::uint32_t* out = pixels.argb.data() + y * width;
        const JSAMPLE* p = row.data();
        // One component is grey and is repeated for red, green and blue. Otherwise there are
        // three, because DecodeJpeg asks for either greyscale or RGB output.
        if (info.output_components == 1)
            for (std::size_t x = 0; x < width; ++x)
                out[x] = Argb(p[x], p[x], p[x]);
        else
            for (std::size_t x = 0; x < width; ++x, p += 3)
                out[x] = Argb(p[0], p[1], p[2]);
    }
};

// False with session.error.message set when the data cannot be decoded; sizeOnly reads
// the header alone. Holds no object
// with a destructor: libjpeg may longjmp back to the setjmp here at any call.
bool DecodeJpeg(JpegSession& s, std::string_view data, bool sizeOnly)
{
    // Must come before the first libjpeg call, since any of them may jump here. After a jump no
    // local variable is read; the reason is already in s.error.message.
    if (setjmp(s.error.jump) != 0)
        return false;
    // Creating the decompressor clears the struct except for its error pointer, so the memory
    // limit and the progress hook can only be set after this call.
    jpeg_create_decompress(&s.info);
    s.info.mem->max_memory_to_use = kJpegMemoryLimit;
    s.info.progress = &s.progress;
    jpeg_mem_src(&s.info, reinterpret_cast<const unsigned char*>(data.data()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&s.info, TRUE);
    // Checked on the header alone, before any buffer is sized from these numbers. A side of
    // exactly 8192 still passes. This failure fills in the message itself and returns without a
    // jump.
    if (s.info.image_width > kMaxSide || s.info.image_height > kMaxSide) {
        std::snprintf(s.error.message, sizeof s.error.message, "absurd size %u x %u",
                      s.info.image_width, s.info.image_height);
        return false;
    }
    // The pixel array stays empty here; the session's destructor drops the decompressor although
    // decoding never started.
    if (sizeOnly) {
        s.pixels.width = static_cast<int>(s.info.image_width);
        s.pixels.height = static_cast<int>(s.info.image_height);
        return true;
    }
    s.info.out_color_space = s.info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&s.info);
    // The output width and component count are settled by jpeg_start_decompress, so the buffers
    // cannot be sized earlier.
    s.row.resize(static_cast<std::size_t>(s.info.output_width) *
                 static_cast<std::size_t>(s.info.output_components));
    s.pixels.width = static_cast<int>(s.info.output_width);
    s.pixels.height = static_cast<int>(s.info.output_height);
    s.pixels.argb.resize(static_cast<std::size_t>(s.info.output_width) * s.info.output_height);
    while (s.info.output_scanline < s.info.output_height) {
        JSAMPROW rowPointer = s.row.data();
        // jpeg_read_scanlines advances output_scanline, so the row's index is taken before the
        // call.
        const std::size_t y = s.info.output_scanline;
        if (jpeg_read_scanlines(&s.info, &rowPointer, 1) == 1)
            s.StoreRow(y);
    }
    jpeg_finish_decompress(&s.info);
    return true;
}

// ---- Windows bitmaps and icons ----

// Bounds-checked little-endian reads over a picture's bytes; every failure names the picture.
class ByteReader {
public:
    ByteReader(std::string_view data, const std::string& source, const char* kind)
        : FData(data), FSource(source), FKind(kind)
    {
    }

    std::string_view Bytes(std::size_t offset, std::size_t count) const
    {
        // Compares by subtraction because offset + count could wrap around. With 100 bytes, offset
        // 98 and count 4, the test is 4 > 2 and fails. Offset 100 with count 0 is allowed and
        // gives an empty view.
        if (offset > FData.size() || count > FData.size() - offset)
            Fail("the data ends early or an offset points outside it");
        return FData.substr(offset, count);
    }
    // The same picture's bytes from offset on, count long.
    ByteReader Part(std::size_t offset, std::size_t count) const
    {
        // Offsets in the new reader count from the start of the part, and its end is the new
        // limit, so an icon image cannot read into its neighbour.
        return ByteReader(Bytes(offset, count), FSource, FKind);
    }
    unsigned U8(std::size_t offset) const { return static_cast<unsigned char>(Bytes(offset, 1)[0]); }
    std::uint16_t U16(std::size_t offset) const
    {
        // Low byte first: the bytes 34 12 (hex) give 0x1234. The wider reads are built from U8, so
        // each byte passes the bounds check in Bytes.
        return static_cast<std::uint16_t>(U8(offset) | U8(offset + 1) << 8);
    }
    std::uint32_t U32(std::size_t offset) const
    {
        return static_cast<std::uint32_t>(U16(offset)) |
               static_cast<std::uint32_t>(U16(offset + 2)) << 16;
    }
    std::int32_t I32(std::size_t offset) const { return static_cast<std::int32_t>(U32(offset)); }

    [[noreturn]] void Fail(const std::string& why) const
    {
        throw EFrameworkError(FSource + ": cannot read the " + FKind + ": " + why);
    }

private:
    // The reader owns neither the bytes nor the source name, so both must outlive it and every
    // reader made from it by Part.
    std::string_view FData;
    const std::string& FSource;
    const char* FKind;
};

constexpr std::size_t kInfoHeaderSize = 40; // BITMAPINFOHEADER; V4 and V5 extend it
constexpr std::uint32_t kBiRgb = 0;

struct DibInfo {
    std::size_t headerSize = 0;
    int width = 0;
    int height = 0; // rows of the colour image
    bool topDown = false;
    int bitCount = 0;
    std::size_t paletteEntries = 0; // stored after the header, for 8 bits per pixel and fewer
};

// The header of a device-independent bitmap at offset `at`. Icons store twice the height:
// the colour rows, then as many rows of the 1-bit mask.
DibInfo ReadDibInfo(const ByteReader& r, std::size_t at, bool iconHeight)
{
    DibInfo info;
    info.headerSize = r.U32(at);
    if (info.headerSize < kInfoHeaderSize)
        r.Fail("unsupported header of " + std::to_string(info.headerSize) + " bytes");
    // Makes sure that a longer header lies wholly inside the data too, since the palette is looked
    // for right behind it.
    r.Bytes(at, info.headerSize);
    const std::int32_t width = r.I32(at + 4);
    const std::int32_t height = r.I32(at + 8);
    info.bitCount = r.U16(at + 14);
    if (r.U32(at + 16) != kBiRgb)
        r.Fail("compressed images are not supported");
    // Widened before negating, because the lowest 32-bit value has no positive counterpart. A
    // negative height marks rows stored top first. For an icon, a stored height of 64 means 32
    // image rows, and the limit below doubles to match.
    const long long rows = height < 0 ? -static_cast<long long>(height) : height;
    const long long rowsPerImageRow = iconHeight ? 2 : 1;
    if (width <= 0 || width > static_cast<int>(kMaxSide) || rows < rowsPerImageRow ||
        rows > rowsPerImageRow * kMaxSide)
        r.Fail("bad size " + std::to_string(width) + " x " + std::to_string(height));
    info.width = width;
    info.height = static_cast<int>(rows / rowsPerImageRow);
    info.topDown = height < 0;
    if (info.bitCount <= 8) {
        const std::uint32_t used = r.U32(at + 32);
        const std::size_t entries = std::size_t{1} << info.bitCount;
        if (used > entries)
            r.Fail("a palette of " + std::to_string(used) + " colours for " +
                   std::to_string(info.bitCount) + " bits per pixel");
        // A count of 0 stands for a full palette, so 4 bits per pixel give 16 entries. The number
        // matters beyond the colours: in an icon it decides where the pixel rows begin. Depths
        // that cannot be decoded are refused by the callers.
        info.paletteEntries = used == 0 ? entries : used;
    }
    return info;
}

std::size_t RowStride(int width, int bitCount)
{
    // Bits per row rounded up to whole 32-bit words, then turned into bytes. Five pixels of 24
    // bits are 120 bits: (120 + 31) / 32 = 4 words, or 16 bytes.
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
}

// A full palette for the bit depth: entries the file does not store are opaque black.
std::vector<std::uint32_t> ReadPalette(const ByteReader& r, std::size_t at, const DibInfo& info)
{
    // Sized by the bit depth and not by the stored count, so that every index DibPixel can extract
    // has an entry.
    std::vector<std::uint32_t> palette(std::size_t{1} << info.bitCount, kOpaque);
    const std::string_view stored = r.Bytes(at, info.paletteEntries * 4);
    for (std::size_t i = 0; i < info.paletteEntries; ++i) {
        const auto c = [&](std::size_t k) { return static_cast<unsigned char>(stored[4 * i + k]); };
        // Entries are stored as blue, green, red and a fourth byte, which is ignored.
        palette[i] = Argb(c(2), c(1), c(0));
    }
    return palette;
}

// Pixel x of a row: BGR for 24 bits, BGRA for 32 (alpha as stored), else a palette index.
std::uint32_t DibPixel(std::string_view row, std::size_t x, int bitCount,
                       const std::vector<std::uint32_t>& palette)
{
    const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(row[i])); };
    if (bitCount == 24)
        return Argb(b(3 * x + 2), b(3 * x + 1), b(3 * x));
    if (bitCount == 32)
        return b(4 * x + 3) << 24 | b(4 * x + 2) << 16 | b(4 * x + 1) << 8 | b(4 * x);
    // The leftmost pixel sits in the highest bits of a byte. At 4 bits per pixel, x = 2 starts at
    // bit 8, so byte 1 is shifted by 4; x = 3 starts at bit 12 and takes the low half of the same
    // byte with a shift of 0.
    const std::size_t bit = x * static_cast<std::size_t>(bitCount);
    const unsigned shift = static_cast<unsigned>(8 - bitCount) - static_cast<unsigned>(bit % 8);
    return palette[(b(bit / 8) >> shift) & ((1U << bitCount) - 1)];
}

// The rows at offset, padded to 4 bytes each, as top-row-first pixels.
TPixels DecodeDibRows(const ByteReader& r, std::size_t at, const DibInfo& info,
                      const std::vector<std::uint32_t>& palette)
{
    const std::size_t stride = RowStride(info.width, info.bitCount);
    const auto width = static_cast<std::size_t>(info.width);
    const auto height = static_cast<std::size_t>(info.height);
    // This one check covers all rows; the substr and the pixel reads below stay within it.
    const std::string_view rows = r.Bytes(at, stride * height);
    TPixels pixels{info.width, info.height, std::vector<std::uint32_t>(width * height)};
    for (std::size_t y = 0; y < height; ++y) {
        // Bottom-up storage is flipped here: with 3 rows, output row 0 comes from stored row 2.
        const std::size_t stored = info.topDown ? y : height - 1 - y;
        const std::string_view row = rows.substr(stored * stride, stride);
        for (std::size_t x = 0; x < width; ++x)
            pixels.argb[y * width + x] = DibPixel(row, x, info.bitCount, palette);
    }
    return pixels;
}

// ---- icons ----

constexpr int kIconHeaderSize = 6;
constexpr int kIconEntrySize = 16;

bool IsPng(std::string_view image)
{
    return image.starts_with("\x89PNG");
}

// The bitmap image of the directory with the most pixels (then the most bits per
// pixel): the PNG images that icons hold beside bitmaps (of 256 pixels, usually) come
// only when there is no bitmap. Every entry must lie inside the file.
ByteReader LargestIconImage(const ByteReader& file)
{
    const std::size_t count = file.U16(4);
    std::size_t bestOffset = 0;
    std::size_t bestSize = 0;
    long long bestArea = -1;
    int bestBits = -1;
    bool bestPng = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = kIconHeaderSize + kIconEntrySize * i;
        // The directory has one byte per side, so 256 is written as 0.
        const unsigned width = file.U8(entry) == 0 ? 256 : file.U8(entry);
        const unsigned height = file.U8(entry + 1) == 0 ? 256 : file.U8(entry + 1);
        const int bits = file.U16(entry + 6);
        const std::size_t size = file.U32(entry + 8);
        const std::size_t offset = file.U32(entry + 12);
        // Taking the bytes of each entry, even one that will not be chosen, is what rejects a
        // directory pointing outside the file.
        const bool png = IsPng(file.Bytes(offset, size));
        const long long area = static_cast<long long>(width) * height;
        const bool larger = area > bestArea || (area == bestArea && bits > bestBits);
        // The first entry is always taken; after that a bitmap displaces a PNG of whatever size,
        // and within one kind the larger wins. Given a 256-pixel PNG, a 48-pixel bitmap and a
        // 32-pixel bitmap, the second is kept. On a full tie the earlier entry stays.
        if (bestArea < 0 || (bestPng && !png) || (png == bestPng && larger)) {
            bestOffset = offset;
            bestSize = size;
            bestArea = area;
            bestBits = bits;
            bestPng = png;
        }
    }
    return file.Part(bestOffset, bestSize);
}

// Icons of 32 bits whose alpha is all zero predate alpha channels: they are opaque.
void OpaqueWhenNoAlpha(TPixels& pixels)
{
    // A single pixel with some alpha is enough to leave all the stored alpha values as they are.
    if (std::none_of(pixels.argb.begin(), pixels.argb.end(), [](std::uint32_t p) { return p >> 24 != 0; }))
        for (std::uint32_t& p : pixels.argb)
            p |= kOpaque;
}

void ApplyIconMask(const ByteReader& image, std::size_t at, const DibInfo& info, TPixels& pixels)
{
    DibInfo maskInfo = info;
    maskInfo.bitCount = 1;
    // The mask is decoded as a 1-bit bitmap of the same size and row order, with its own row
    // padding. Its two-colour palette maps bit 0 to a non-zero value and bit 1 to 0, so the pixels
    // found to be 0 below are the transparent ones. They lose their alpha and keep their colour
    // bits.
    const TPixels mask = DecodeDibRows(image, at, maskInfo, {~std::uint32_t{0}, 0});
    for (std::size_t i = 0; i < pixels.argb.size(); ++i)
        if (mask.argb[i] == 0)
            pixels.argb[i] &= ~kOpaque;
}

// One bitmap image of an icon: the colour rows, then the mask's.
TPixels DecodeIconImage(const ByteReader& image)
{
    const DibInfo info = ReadDibInfo(image, 0, true);
    const int bits = info.bitCount;
    // Has to come before any row is decoded: DibPixel handles just these depths, and with 16 bits
    // its palette shift would make no sense.
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        image.Fail(std::to_string(bits) + " bits per pixel");
    // Colour rows follow the palette at 4 bytes per entry: a 40-byte header with 16 entries puts
    // them at offset 104.
    const std::size_t colours = info.headerSize + info.paletteEntries * 4;
    TPixels pixels =
        DecodeDibRows(image, colours, info, bits <= 8 ? ReadPalette(image, info.headerSize, info)
                                                      : std::vector<std::uint32_t>{});
    // Goes before the mask. In the other order, an image without alpha would have its masked
    // pixels made opaque again.
    if (bits == 32)
        OpaqueWhenNoAlpha(pixels);
    ApplyIconMask(image, colours + RowStride(info.width, bits) * static_cast<std::size_t>(info.height),
                  info, pixels);
    // Worked out last, from the final alpha values; one pixel below 0xFF makes the image not
    // opaque.
    pixels.opaque =
        std::all_of(pixels.argb.begin(), pixels.argb.end(), [](std::uint32_t p) { return (p >> 24) == 0xFF; });
    return pixels;
}

ByteReader IconFile(std::string_view data, const std::string& source)
{
    const ByteReader file(data, source, "icon");
    // The type must be 1, and an empty directory is refused, so LargestIconImage has at least one
    // entry to choose.
    if (file.U16(0) != 0 || file.U16(2) != 1 || file.U16(4) == 0)
        file.Fail("not an icon file");
    return file;
}

// Throws only after DecodeJpeg has returned, so no C++ exception crosses a libjpeg frame. With
// sizeOnly the result has its dimensions but no pixels.
TPixels DecodedJpeg(std::string_view data, const std::string& source, bool sizeOnly)
{
    JpegSession session;
    if (!DecodeJpeg(session, data, sizeOnly))
        throw EFrameworkError(source + ": cannot read the JPEG picture: " + session.error.message);
    return std::move(session.pixels);
}

constexpr std::size_t kFileHeaderSize = 14;

// The header of a BMP file of 24 bits per pixel.
DibInfo ReadBitmapInfo(const ByteReader& file)
{
    if (file.Bytes(0, 2) != "BM")
        file.Fail("not a BMP file");
    const DibInfo info = ReadDibInfo(file, kFileHeaderSize, false);
    // Allowing only this depth is what lets TBitmap::Decode pass an empty palette.
    if (info.bitCount != 24)
        file.Fail(std::to_string(info.bitCount) + " bits per pixel (only 24 are supported)");
    return info;
}

ByteReader LargestBitmapIconImage(std::string_view data, const std::string& source)
{
    const ByteReader image = LargestIconImage(IconFile(data, source));
    // LargestIconImage returns a PNG only when the icon holds no bitmap, so there is nothing else
    // to fall back on.
    if (IsPng(image.Bytes(0, 4)))
        image.Fail("PNG-compressed icon images are not supported");
    return image;
}

} // namespace

// Keeps the directory's order and skips PNG images, so the result can be empty for a valid icon.
// One damaged bitmap makes the whole call throw.
std::vector<TPixels> DecodeIconImages(std::string_view data, const std::string& source)
{
    const ByteReader file = IconFile(data, source);
    std::vector<TPixels> images;
    for (std::size_t i = 0; i < file.U16(4); ++i) {
        const std::size_t entry = kIconHeaderSize + kIconEntrySize * i;
        const ByteReader image = file.Part(file.U32(entry + 12), file.U32(entry + 8));
        if (!IsPng(image.Bytes(0, 4)))
            images.push_back(DecodeIconImage(image));
    }
    return images;
}

TPixels TJPEGImage::Decode(std::string_view data, const std::string& source) const
{
    return DecodedJpeg(data, source, false);
}

TPixels TJPEGImage::ReadSize(std::string_view data, const std::string& source) const
{
    return DecodedJpeg(data, source, true);
}

TPixels TBitmap::Decode(std::string_view data, const std::string& source) const
{
    const ByteReader file(data, source, "bitmap");
    // The rows start where the file header says, at byte 10, and not at a place computed from the
    // size of the bitmap header.
    return DecodeDibRows(file, file.U32(10), ReadBitmapInfo(file), {});
}

TPixels TBitmap::ReadSize(std::string_view data, const std::string& source) const
{
    const DibInfo info = ReadBitmapInfo(ByteReader(data, source, "bitmap"));
    return TPixels{info.width, info.height, {}};
}

TPixels TIcon::Decode(std::string_view data, const std::string& source) const
{
    return DecodeIconImage(LargestBitmapIconImage(data, source));
}

TPixels TIcon::ReadSize(std::string_view data, const std::string& source) const
{
    const DibInfo info = ReadDibInfo(LargestBitmapIconImage(data, source), 0, true);
    return TPixels{info.width, info.height, {}};
}

void TIcon::LoadFromBytes(std::string_view data, const std::string& source)
{
    // Decoding comes first: if it throws, FData keeps its earlier value.
    TGraphic::LoadFromBytes(data, source);
    FData = data;
}

void TGraphic::LoadFromBytes(std::string_view data, const std::string& source)
{
    // If Decode throws, the earlier picture is still whole. After success the double-size picture
    // and anything waiting to be decoded are dropped, so PixelsForScale gives these pixels at
    // every scale.
    FPixels = Decode(data, source);
    FUndecoded.reset();
    FDouble = TPixels{};
    FDoubleUndecoded.reset();
}

void TGraphic::LoadPairFromBytes(std::string data, const std::string& source, std::string doubleData,
                                 const std::string& doubleSource)
{
    // Only the headers are read here, and no member changes until both have been read and
    // compared: a 24 x 24 picture needs a double of exactly 48 x 48. Damage further on in the data
    // shows up later, as an exception from the first PixelsForScale call that needs it.
    TPixels size = ReadSize(data, source);
    TPixels doubleSize = ReadSize(doubleData, doubleSource);
    if (doubleSize.width != 2 * size.width || doubleSize.height != 2 * size.height)
        throw EFrameworkError(doubleSource + ": " + std::to_string(doubleSize.width) + " x " +
                              std::to_string(doubleSize.height) + " pixels, not twice the picture's " +
                              std::to_string(size.width) + " x " + std::to_string(size.height));
    // Holds just the dimensions for now; the pixel array is filled by Decoded.
    FPixels = std::move(size);
    FUndecoded = std::make_shared<const TUndecoded>(TUndecoded{std::move(data), source});
    FDouble = std::move(doubleSize);
    FDoubleUndecoded = std::make_shared<const TUndecoded>(TUndecoded{std::move(doubleData), doubleSource});
}

const TPixels& TGraphic::Decoded(TPixels& pixels, std::shared_ptr<const TUndecoded>& undecoded) const
{
    // Decodes on first use and then lets go of the encoded bytes. They are released only after
    // Decode succeeds, so a call that throws leaves them in place and the next call tries again.
    if (undecoded) {
        pixels = Decode(undecoded->data, undecoded->source);
        undecoded.reset();
    }
    return pixels;
}

const TPixels& TGraphic::PixelsForScale(int scale) const
{
    // Both tests are needed: before its first use the double exists only as encoded bytes,
    // afterwards only as pixels.
    const bool hasDouble = FDoubleUndecoded != nullptr || !FDouble.argb.empty();
    return scale >= 2 && hasDouble ? Decoded(FDouble, FDoubleUndecoded) : Decoded(FPixels, FUndecoded);
}

std::unique_ptr<TGraphic> NewGraphicFor(const std::string& resource)
{
    std::string name = resource;
    // Lower-cases a copy, ASCII letters only, so the result does not depend on the locale;
    // PHOTO.JPG is matched, and the error below still shows the name as given.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    if (name.ends_with(".jpg") || name.ends_with(".jpeg"))
        return std::make_unique<TJPEGImage>();
    if (name.ends_with(".bmp"))
        return std::make_unique<TBitmap>();
    if (name.ends_with(".ico"))
        return std::make_unique<TIcon>();
    throw EFrameworkError(resource + ": unknown picture kind (known: .jpg, .jpeg, .bmp, .ico)");
}

// Takes a clone, so the two pictures do not share one graphic object. A null source or one without
// a graphic empties this picture, and OnChange runs in that case as well.
void TPicture::Assign(const TPicture* source)
{
    if (source != nullptr && source->Graphic() != nullptr)
        FGraphic = source->Graphic()->Clone();
    else
        FGraphic.reset();
    Changed();
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic)
{
    FGraphic = std::move(graphic);
    // Called after the replacement, so a handler already sees the new graphic.
    Changed();
}

void TPicture::Changed()
{
    if (OnChange)
        OnChange(this);
}

// The caller provides room in out for one value per pixel. A picture with only its dimensions read
// has no pixels, and nothing is written for it.
void Premultiply(const TPixels& pixels, std::uint32_t* out)
{
    for (std::size_t i = 0; i < pixels.argb.size(); ++i) {
        const std::uint32_t p = pixels.argb[i];
        const std::uint32_t a = p >> 24;
        // Adding 127 rounds to the nearest value: alpha 128 and colour 200 give (25600 + 127) /
        // 255 = 100. Alpha 255 returns the colour unchanged and alpha 0 gives 0.
        auto scale = [a](std::uint32_t c) { return (c * a + 127) / 255; };
        out[i] = (a << 24) | (scale((p >> 16) & 0xFF) << 16) | (scale((p >> 8) & 0xFF) << 8) | scale(p & 0xFF);
    }
}

} // namespace vcl
