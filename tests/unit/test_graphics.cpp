/*
 * Builds small BMP, ICO and JPEG files in memory and checks how the graphic classes decode them,
 * reject damaged data and are chosen by a resource's ending. Little-endian writers feed the
 * header, row and palette builders, which Bmp and Ico join into whole files, while the JPEG
 * fixtures come from libjpeg's encoder. Good files go through LoadFromBytes and are compared with
 * the colours they were built from; damaged ones must raise an EFrameworkError whose message
 * starts with the resource name. The closing tests cover how TPicture copies, adopts and clears a
 * graphic and raises OnChange.
 */
#include "platform/framework/Graphics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <jpeglib.h>

namespace vcl {
namespace {

// ---- fixtures written byte by byte ----

void Put16(std::string& s, unsigned v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Writes the low half first, so the byte order is little-endian on any host: 0x01020304 becomes 04
// 03 02 01.
void Put32(std::string& s, std::uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// The tests fill this by position, as in {40, kW, 2 * kH, 24, 0, 0}, so the order of the fields
// must not change: two swapped integers could still compile and describe another picture.
struct DibHeader {
    std::uint32_t size = 40;
    std::int32_t width = 0;
    std::int32_t height = 0; // as stored: negative for top-down, doubled for icons
    unsigned bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
};

std::string InfoHeader(const DibHeader& h)
{
    std::string s;
    Put32(s, h.size);
    // The cast keeps the two's complement bits, so a top-down height of -2 is stored as
    // 0xFFFFFFFE.
    Put32(s, static_cast<std::uint32_t>(h.width));
    Put32(s, static_cast<std::uint32_t>(h.height));
    Put16(s, 1); // planes
    Put16(s, h.bitCount);
    Put32(s, h.compression);
    Put32(s, 0); // image size
    Put32(s, 2835);
    Put32(s, 2835);
    Put32(s, h.colorsUsed);
    Put32(s, 0); // important colours
    // The fields above take 40 bytes. A header size of 108 or 124 is filled up with zeros, so the
    // stored size and the real length agree.
    s.resize(h.size, '\0');
    return s;
}

// Rows padded to 4 bytes, bottom row first unless topDown. value(x, y) is a palette index for
// 8 bits and fewer, else 0xAARRGGBB written as BGR or BGRA.
std::string DibRows(int width, int height, unsigned bitCount, bool topDown,
                    const std::function<std::uint32_t(int, int)>& value)
{
    // Rounds the row up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // units, so 12 bytes. Three pixels of 1 bit still take 4 bytes.
    const std::size_t stride = (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
    std::string s;
    for (int i = 0; i < height; ++i) {
        // Row i of the file holds picture row y. With height 2 and bottom-up storage, i = 0 writes
        // y = 1.
        const int y = topDown ? i : height - 1 - i;
        std::string row(stride, '\0');
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = value(x, y);
            if (bitCount >= 24) {
                // Taking the lowest byte first gives blue, green, red; the alpha byte in the top 8
                // bits is reached at 32 bits alone.
                for (unsigned k = 0; k < bitCount / 8; ++k)
                    row[x * bitCount / 8 + k] = static_cast<char>(v >> (8 * k));
            } else {
                const std::size_t bit = static_cast<std::size_t>(x) * bitCount;
                // The leftmost pixel sits in the highest bits of its byte: at 4 bits, x = 0 is
                // shifted by 4 and x = 1 by 0. The value is merged by OR into a zeroed row, so it
                // must fit into bitCount bits or it would spill into its neighbour.
                row[bit / 8] = static_cast<char>(row[bit / 8] | v << (8 - bitCount - bit % 8));
            }
        }
        s += row;
    }
    return s;
}

// Palette entries are four bytes with the last one zero. The alpha of the given colours is dropped
// here, so the opaque pixels the tests expect have to come from the decoder.
std::string Palette(const std::vector<std::uint32_t>& colours)
{
    std::string s;
    for (std::uint32_t c : colours)
        Put32(s, c & 0x00FFFFFF);
    return s;
}

// A 3 x 2 picture: its row stride of 9 bytes needs padding.
constexpr int kW = 3;
constexpr int kH = 2;
// All six colours differ and so do the channels within each, so a swapped row, column or channel
// shows up as a wrong pixel.
const std::uint32_t kPicture[kH][kW] = {{0xFF102030, 0xFF405060, 0xFF708090},
                                        {0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203}};

std::uint32_t PictureAt(int x, int y) { return kPicture[y][x]; }

std::string Bmp(std::uint32_t headerSize, bool topDown)
{
    // The sign of the height and the order of the rows follow the same flag, so both layouts
    // describe the same picture.
    const std::string header = InfoHeader({headerSize, kW, topDown ? -kH : kH, 24, 0, 0});
    const std::string rows = DibRows(kW, kH, 24, topDown, PictureAt);
    std::string s = "BM";
    // The file header is 14 bytes. With a 40-byte header the pixels start at 54, and two rows of
    // 12 bytes make a file of 78 bytes.
    Put32(s, static_cast<std::uint32_t>(14 + header.size() + rows.size()));
    Put32(s, 0);
    Put32(s, static_cast<std::uint32_t>(14 + header.size()));
    return s + header + rows;
}

// The width, height and bit count go into the directory entry, while dib carries its own header.
// Nothing ties the two together, so a fixture has to give both consistently.
struct IconImage {
    int width;
    int height;
    unsigned bitCount;
    std::string dib;
};

std::string Ico(const std::vector<IconImage>& images)
{
    std::string s;
    Put16(s, 0);
    Put16(s, 1);
    Put16(s, static_cast<unsigned>(images.size()));
    // Image data starts after the 6-byte file header and one 16-byte entry per image, so at 38 for
    // two images. The offset then grows by each image's length.
    std::size_t offset = 6 + 16 * images.size();
    for (const IconImage& image : images) {
        // The directory has one byte per side, so a side of 256 is stored as 0.
        s.push_back(static_cast<char>(image.width & 0xFF));
        s.push_back(static_cast<char>(image.height & 0xFF));
        s.push_back(0); // colour count
        s.push_back(0);
        Put16(s, 1);
        Put16(s, image.bitCount);
        Put32(s, static_cast<std::uint32_t>(image.dib.size()));
        Put32(s, static_cast<std::uint32_t>(offset));
        offset += image.dib.size();
    }
    // The data must follow in the order of the entries, because the offsets above were added up in
    // that order.
    for (const IconImage& image : images)
        s += image.dib;
    return s;
}

// The mask of the icon fixtures: two pixels of the 3 x 2 picture are transparent.
bool MaskedAt(int x, int y) { return (x == 0 && y == 0) || (x == 2 && y == 1); }

// The mask is stored bottom-up like the colour rows; a set bit marks a transparent pixel.
std::string MaskRows(int width, int height)
{
    return DibRows(width, height, 1, false, [](int x, int y) { return MaskedAt(x, y) ? 1u : 0u; });
}

// A plain icon image of the given size, every pixel one colour, with no mask bit set.
IconImage PlainIconImage(int size, std::uint32_t colour)
{
    // The stored height is doubled because it counts the colour rows and the mask rows together: a
    // 16 x 16 icon says 32.
    std::string dib = InfoHeader({40, size, 2 * size, 24, 0, 0}) +
                      DibRows(size, size, 24, false, [&](int, int) { return colour; }) +
                      DibRows(size, size, 1, false, [](int, int) { return 0u; });
    return {size, size, 24, dib};
}

// ---- JPEG fixtures, encoded with libjpeg ----

// Encodes samples (RGB triples or gray bytes) without chroma subsampling at full quality.
std::string EncodeJpeg(int width, int height, bool gray, const std::vector<unsigned char>& samples,
                       bool progressive = false)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // This installs libjpeg's standard handler, which ends the process on a fatal error. That is
    // acceptable here because the input is built by the tests.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // With a null buffer and size 0, jpeg_mem_dest allocates the output itself and leaves it to
    // the caller to free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = gray ? 1 : 3;
    info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the colour space set above and overwrite the quality and the sampling
    // factors, so this call has to stand between them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    // For RGB input the defaults halve the chroma resolution both ways. One chroma block would
    // then span both colours of the 16-pixel fixture and blend them at the border.
    for (int c = 0; c < info.num_components; ++c)
        info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = static_cast<std::size_t>(width) * (gray ? 1 : 3);
    // libjpeg advances next_scanline itself, so the loop needs no counter of its own.
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const, although compression just reads the samples.
        auto* row = const_cast<unsigned char*>(&samples[info.next_scanline * stride]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Destroying the compressor does not release the memory destination's buffer, so it is still
    // valid here and is copied before it is freed.
    std::string data(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return data;
}

// 16 x 8: an 8 x 8 block of each colour, so that full quality keeps them nearly exact.
const unsigned char kLeft[3] = {200, 40, 60};
const unsigned char kRight[3] = {30, 90, 220};

// The colours change at x = 8, exactly on the edge of a coding block, so neither block contains a
// step that would cause ringing.
std::string TwoBlockJpeg(bool progressive = false)
{
    std::vector<unsigned char> samples;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const unsigned char* colour = x < 8 ? kLeft : kRight;
            samples.insert(samples.end(), colour, colour + 3);
        }
    return EncodeJpeg(16, 8, false, samples, progressive);
}

// Offset of the first segment with that marker, walking the segments after SOI.
std::size_t FindSegment(const std::string& jpeg, unsigned char marker)
{
    // The two bytes of SOI carry no length, so the walk starts behind them.
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[at]) == 0xFF) {
        if (static_cast<unsigned char>(jpeg[at + 1]) == marker)
            return at;
        // A segment's length counts its own two bytes but not the two of the marker, hence the
        // extra 2. The loop condition keeps four bytes readable for this.
        at += 2 + (static_cast<unsigned char>(jpeg[at + 2]) << 8 | static_cast<unsigned char>(jpeg[at + 3]));
    }
    ADD_FAILURE() << "no segment " << static_cast<int>(marker);
    return 0;
}

// The JPEG with its frame header claiming another size.
std::string WithFrameSize(std::string jpeg, unsigned width, unsigned height)
{
    // 0xC0 is the baseline frame header. A progressive file uses 0xC2, so this works on the
    // baseline fixture alone.
    const std::size_t sof = FindSegment(jpeg, 0xC0);
    // Marker, length and sample precision take five bytes; the height and then the width follow,
    // high byte first.
    jpeg[sof + 5] = static_cast<char>(height >> 8);
    jpeg[sof + 6] = static_cast<char>(height & 0xFF);
    jpeg[sof + 7] = static_cast<char>(width >> 8);
    jpeg[sof + 8] = static_cast<char>(width & 0xFF);
    return jpeg;
}

// ---- checks ----

std::uint32_t PixelAt(const TGraphic& g, int x, int y) { return g.Pixels().argb[y * g.Width() + x]; }

// The size checks are fatal so that PixelAt never indexes past the array, but they leave this
// function and not the calling test.
void ExpectPicture(const TGraphic& g, const std::function<std::uint32_t(int, int)>& expected)
{
    ASSERT_EQ(g.Width(), kW);
    ASSERT_EQ(g.Height(), kH);
    ASSERT_EQ(g.Pixels().argb.size(), static_cast<std::size_t>(kW * kH));
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            EXPECT_EQ(PixelAt(g, x, y), expected(x, y)) << std::hex << "at " << x << "," << y;
}

void ExpectNear(std::uint32_t argb, const unsigned char rgb[3], int tolerance)
{
    EXPECT_EQ(argb >> 24, 0xFFu);
    EXPECT_NEAR(static_cast<int>((argb >> 16) & 0xFF), rgb[0], tolerance);
    EXPECT_NEAR(static_cast<int>((argb >> 8) & 0xFF), rgb[1], tolerance);
    EXPECT_NEAR(static_cast<int>(argb & 0xFF), rgb[2], tolerance);
}

// The message of the EFrameworkError that loading raises; "(no error)" when it loads.
std::string LoadError(TGraphic& g, const std::string& data)
{
    // Any other exception type passes through and fails the test, so the helper also checks which
    // error class the loaders raise.
    try {
        g.LoadFromBytes(data, "pictures/x");
    } catch (const EFrameworkError& e) {
        return e.what();
    }
    return "(no error)";
}

void ExpectLoadError(TGraphic& g, const std::string& data, const std::string& fragment)
{
    const std::string message = LoadError(g, data);
    // Searching backwards from position 0 can match at the very start alone, so this tests for a
    // prefix.
    EXPECT_EQ(message.rfind("pictures/x: ", 0), 0u) << message;
    EXPECT_NE(message.find(fragment), std::string::npos) << message;
}

// Every proper prefix of a good file fails cleanly.
void ExpectEveryTruncationFails(TGraphic& g, const std::string& data)
{
    // Runs from the empty string up to one byte short of the whole file. A prefix that loads
    // yields "(no error)", which lacks the resource name and so fails the check.
    for (std::size_t n = 0; n < data.size(); ++n) {
        const std::string message = LoadError(g, data.substr(0, n));
        EXPECT_EQ(message.rfind("pictures/x: ", 0), 0u) << "prefix of " << n << " bytes: " << message;
    }
}

// ---- bitmaps ----

struct BmpLayout {
    std::uint32_t headerSize;
    bool topDown;
};

class BitmapLayouts : public testing::TestWithParam<BmpLayout> {};

// Both row orders and all header sizes must give the same pixels. The file holds three bytes per
// pixel, so the 0xFF alpha in the expected colours is added by the decoder.
TEST_P(BitmapLayouts, DecodeToTopRowFirstOpaquePixels)
{
    TBitmap bitmap;
    bitmap.LoadFromBytes(Bmp(GetParam().headerSize, GetParam().topDown), "pictures/x.bmp");
    ExpectPicture(bitmap, PictureAt);
}

INSTANTIATE_TEST_SUITE_P(Headers, BitmapLayouts,
                         testing::Values(BmpLayout{40, false}, BmpLayout{40, true}, BmpLayout{108, false},
                                         BmpLayout{124, true}));

TEST(Bitmap, EveryTruncationFails)
{
    TBitmap bitmap;
    // The last three bytes are row padding, so a file that lacks nothing but padding must fail as
    // well.
    ExpectEveryTruncationFails(bitmap, Bmp(40, false));
}

// The good bitmap with 4 bytes at offset replaced by value.
std::string BmpPatched(std::size_t offset, std::uint32_t value)
{
    std::string data = Bmp(40, false);
    std::string bytes;
    Put32(bytes, value);
    // Four bytes are always replaced. A patch of the bit count at 28 therefore also rewrites the
    // low half of the compression at 30, with the zeros it already held.
    data.replace(offset, 4, bytes);
    return data;
}

// The fragment is searched for in the message, so it names the reason and not the whole text.
struct BadInput {
    std::string name;
    std::string data;
    std::string fragment;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// BadInput. It keeps the binary file contents out of the test output.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

class BadBitmaps : public testing::TestWithParam<BadInput> {};

TEST_P(BadBitmaps, RaiseNamingThePicture)
{
    TBitmap bitmap;
    // Each input breaks one thing. TallerThanData, for example, claims three rows of 12 bytes, 36
    // in all, where 24 are stored.
    ExpectLoadError(bitmap, GetParam().data, GetParam().fragment);
}

// Offsets in the file: 10 pixel data, 14 header size, 18 width, 22 height, 28 bits, 30 compression.
INSTANTIATE_TEST_SUITE_P(Inputs, BadBitmaps, testing::Values(
    BadInput{"NotBm", "XX" + Bmp(40, false).substr(2), "not a BMP file"},
    BadInput{"Empty", "", "data ends early"},
    BadInput{"EightBits", BmpPatched(28, 8), "8 bits per pixel (only 24 are supported)"},
    BadInput{"ThirtyTwoBits", BmpPatched(28, 32), "32 bits per pixel"},
    BadInput{"Rle", BmpPatched(30, 1), "compressed images are not supported"},
    BadInput{"Bitfields", BmpPatched(30, 3), "compressed images are not supported"},
    BadInput{"CoreHeader", BmpPatched(14, 12), "unsupported header of 12 bytes"},
    BadInput{"HeaderPastEnd", BmpPatched(14, 4000), "data ends early"},
    BadInput{"ZeroWidth", BmpPatched(18, 0), "bad size 0 x 2"},
    BadInput{"NegativeWidth", BmpPatched(18, 0xFFFFFFFF), "bad size -1 x 2"},
    BadInput{"ZeroHeight", BmpPatched(22, 0), "bad size 3 x 0"},
    BadInput{"HugeWidth", BmpPatched(18, 8193), "bad size 8193 x 2"},
    BadInput{"HugeTopDown", BmpPatched(22, static_cast<std::uint32_t>(-8193)), "bad size 3 x -8193"},
    BadInput{"MostNegativeHeight", BmpPatched(22, 0x80000000), "bad size 3 x -2147483648"},
    BadInput{"TallerThanData", BmpPatched(22, 3), "data ends early"},
    BadInput{"PixelsPastEnd", BmpPatched(10, 0xFFFFFFF0), "data ends early"}));

TEST(Bitmap, FailedLoadKeepsThePreviousPicture)
{
    TBitmap bitmap;
    bitmap.LoadFromBytes(Bmp(40, false), "pictures/x.bmp");
    // The signature is right but nothing follows it, so the load gets past the first check before
    // it fails.
    EXPECT_THROW(bitmap.LoadFromBytes("BM", "pictures/x.bmp"), EFrameworkError);
    ExpectPicture(bitmap, PictureAt);
}

// ---- icons ----

struct IconDepth {
    unsigned bitCount;
    std::uint32_t colorsUsed; // palette entries stored; 0 for all of the depth
};

void PrintTo(const IconDepth& c, std::ostream* os) { *os << c.bitCount << " bits"; }

// The 3 x 2 picture at a bit depth; at 8 bits and fewer it uses the palette of its six colours
// (two colours at 1 bit: the picture's first two).
std::string IconDib(const IconDepth& depth)
{
    const unsigned bits = depth.bitCount;
    const DibHeader header{40, kW, 2 * kH, bits, 0, depth.colorsUsed};
    if (bits > 8)
        return InfoHeader(header) + DibRows(kW, kH, bits, false, PictureAt) + MaskRows(kW, kH);
    // A stored colour count of 0 means the full palette, 16 entries at 4 bits; a count of 6 at 8
    // bits shortens the palette and moves the pixels forward.
    std::vector<std::uint32_t> palette(depth.colorsUsed != 0 ? depth.colorsUsed : 1u << bits, 0);
    // Stops at the smaller of six colours and the palette's length, so a 1-bit icon gets the first
    // two and larger palettes keep zeros at the end.
    for (int i = 0; i < kW * kH && static_cast<std::size_t>(i) < palette.size(); ++i)
        palette[static_cast<std::size_t>(i)] = PictureAt(i % kW, i / kW);
    // Pixels are numbered row by row and wrapped to the depth: at 1 bit, pixel (1, 1) has number 4
    // and index 0.
    const auto index = [&](int x, int y) { return static_cast<std::uint32_t>(y * kW + x) % (1u << bits); };
    return InfoHeader(header) + Palette(palette) + DibRows(kW, kH, bits, false, index) + MaskRows(kW, kH);
}

// Repeats the wrapping of IconDib and must change with it. At 1 bit, pixel (2, 1) has number 5 and
// index 1, and as it is masked the result is 0x00405060.
std::uint32_t ExpectedIconPixel(unsigned bits, int x, int y)
{
    const int i = bits > 8 ? y * kW + x : (y * kW + x) % (1 << bits);
    const std::uint32_t colour = PictureAt(i % kW, i / kW);
    return MaskedAt(x, y) ? colour & 0x00FFFFFF : colour;
}

class IconDepths : public testing::TestWithParam<IconDepth> {};

TEST_P(IconDepths, DecodeWithTheMaskAsTransparency)
{
    const unsigned bits = GetParam().bitCount;
    const std::string file = Ico({{kW, kH, bits, IconDib(GetParam())}});
    TIcon icon;
    icon.LoadFromBytes(file, "pictures/x.ico");
    ExpectPicture(icon, [&](int x, int y) { return ExpectedIconPixel(bits, x, y); });
    // The icon keeps the file's bytes unchanged beside the decoded pixels.
    EXPECT_EQ(icon.Data(), file);
}

TEST_P(IconDepths, EveryTruncationFails)
{
    TIcon icon;
    ExpectEveryTruncationFails(icon, Ico({{kW, kH, GetParam().bitCount, IconDib(GetParam())}}));
}

INSTANTIATE_TEST_SUITE_P(Depths, IconDepths,
                         testing::Values(IconDepth{1, 0}, IconDepth{4, 0}, IconDepth{8, 0}, IconDepth{8, 6},
                                         IconDepth{24, 0}, IconDepth{32, 0}));

// Icons of 32 bits keep their alpha, cleared where the mask is set; an alpha channel of
// zeros only means the icon has none.
TEST(Icon, ThirtyTwoBitsKeepTheirAlphaUnderTheMask)
{
    using Alpha = std::function<std::uint32_t(int, int)>;
    // The alpha runs from 0 at the top left to 0xC0 at the bottom right, so the channel is not all
    // zeros and has to be kept.
    const Alpha ramp = [](int x, int y) { return static_cast<std::uint32_t>(0x40 * (x + y)); };
    const Alpha none = [](int, int) { return 0u; };
    const Alpha opaque = [](int, int) { return 0xFFu; };
    struct AlphaCase {
        Alpha stored;
        Alpha shown;
    };
    // The first case must come back as stored; in the second, an all-zero channel must come back
    // as fully opaque.
    for (const AlphaCase& c : {AlphaCase{ramp, ramp}, AlphaCase{none, opaque}}) {
        const auto colour = [&](const Alpha& alpha, int x, int y) {
            return (PictureAt(x, y) & 0x00FFFFFF) | alpha(x, y) << 24;
        };
        const std::string dib = InfoHeader({40, kW, 2 * kH, 32, 0, 0}) +
                                DibRows(kW, kH, 32, false, [&](int x, int y) { return colour(c.stored, x, y); }) +
                                MaskRows(kW, kH);
        TIcon icon;
        icon.LoadFromBytes(Ico({{kW, kH, 32, dib}}), "pictures/x.ico");
        ExpectPicture(icon, [&](int x, int y) {
            return MaskedAt(x, y) ? PictureAt(x, y) & 0x00FFFFFF : colour(c.shown, x, y);
        });
    }
}

TEST(Icon, KeepsTheLargestImageWhereverItLies)
{
    const IconImage small = PlainIconImage(16, 0xFF111111);
    const IconImage large = PlainIconImage(32, 0xFF222222);
    // A larger PNG image beside them, as Windows icons have at 256 pixels, is passed over.
    const IconImage png{0, 0, 32, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0')};
    // The large image stands first, last and behind a PNG entry, so neither its position nor a
    // skipped neighbour may decide the choice.
    for (const auto& images : {std::vector<IconImage>{small, large}, std::vector<IconImage>{large, small},
                               std::vector<IconImage>{png, small, large}, std::vector<IconImage>{small, png, large}}) {
        TIcon icon;
        icon.LoadFromBytes(Ico(images), "pictures/x.ico");
        EXPECT_EQ(icon.Width(), 32);
        EXPECT_EQ(icon.Height(), 32);
        EXPECT_EQ(PixelAt(icon, 31, 31), 0xFF222222u);
    }
}

// What a window icon is made of: every bitmap image in the file's order, no PNG image.
TEST(Icon, EveryBitmapImageIsDecodedForTheWindowIcon)
{
    const IconImage small = PlainIconImage(16, 0xFF111111);
    const IconImage large = PlainIconImage(32, 0xFF222222);
    const IconImage png{0, 0, 32, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0')};
    const std::vector<TPixels> images = DecodeIconImages(Ico({large, png, small}), "pictures/x.ico");
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].width, 32);
    EXPECT_EQ(images[0].argb.back(), 0xFF222222u);
    EXPECT_EQ(images[1].width, 16);
    EXPECT_EQ(images[1].argb.front(), 0xFF111111u);
    // 40 bytes hold the 22 bytes of the directory and 18 of the image's header, so the cut falls
    // inside that header.
    EXPECT_THROW(DecodeIconImages(Ico({small}).substr(0, 40), "pictures/x.ico"), EFrameworkError);
}

TEST(Icon, EveryTruncationOfAManyImageFileFails)
{
    TIcon icon;
    // The larger image comes first, so many of the prefixes hold it complete and cut into the
    // second. They must fail all the same.
    ExpectEveryTruncationFails(icon, Ico({PlainIconImage(4, 0xFF333333), PlainIconImage(2, 0xFF444444)}));
}

std::string IcoPatched(std::size_t offset, std::uint32_t value, std::size_t width = 4)
{
    std::string data = Ico({{kW, kH, 24, IconDib({24, 0})}});
    std::string bytes;
    Put32(bytes, value);
    // The width matters where fields are two bytes long: a four-byte patch of the type at 2 would
    // also clear the image count at 4.
    data.replace(offset, width, bytes.substr(0, width));
    return data;
}

class BadIcons : public testing::TestWithParam<BadInput> {};

TEST_P(BadIcons, RaiseNamingThePicture)
{
    TIcon icon;
    ExpectLoadError(icon, GetParam().data, GetParam().fragment);
    // A failed first load must not leave the rejected bytes behind in Data.
    EXPECT_TRUE(icon.Data().empty());
}

// One image: the directory entry at 6 (size at 14, offset at 18), the DIB header at 22
// (height at 30, bits at 36, compression at 38).
INSTANTIATE_TEST_SUITE_P(Inputs, BadIcons, testing::Values(
    BadInput{"Empty", "", "data ends early"},
    BadInput{"Reserved", IcoPatched(0, 1, 2), "not an icon file"},
    BadInput{"Cursor", IcoPatched(2, 2, 2), "not an icon file"},
    BadInput{"NoImages", IcoPatched(4, 0, 2), "not an icon file"},
    BadInput{"MoreEntriesThanStored", IcoPatched(4, 9, 2), "data ends early"},
    BadInput{"ImagePastEnd", IcoPatched(18, 0xFFFFFFF0), "data ends early"},
    BadInput{"ImageTooLong", IcoPatched(14, 100000), "data ends early"},
    BadInput{"Png", Ico({{kW, kH, 32, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\0')}}),
             "PNG-compressed icon images are not supported"},
    BadInput{"SixteenBits", IcoPatched(36, 16, 2), "16 bits per pixel"},
    BadInput{"Rle", IcoPatched(38, 2), "compressed images are not supported"},
    BadInput{"OneRow", IcoPatched(30, 1), "bad size 3 x 1"},
    BadInput{"PaletteTooLarge", Ico({{kW, kH, 4, InfoHeader({40, kW, 2 * kH, 4, 0, 17})}}),
             "a palette of 17 colours for 4 bits per pixel"}));

// ---- JPEG ----

TEST(Jpeg, DecodesColourBlocks)
{
    for (const bool progressive : {false, true}) {
        TJPEGImage jpeg;
        jpeg.LoadFromBytes(TwoBlockJpeg(progressive), "pictures/x.jpg");
        ASSERT_EQ(jpeg.Width(), 16);
        ASSERT_EQ(jpeg.Height(), 8);
        ASSERT_EQ(jpeg.Pixels().argb.size(), 128u);
        // The sampled pixels are the corners of both blocks. Columns 7 and 8 lie on either side of
        // the colour border, where bleeding would show first.
        for (const int y : {0, 7}) {
            ExpectNear(PixelAt(jpeg, 0, y), kLeft, 3);
            ExpectNear(PixelAt(jpeg, 7, y), kLeft, 3);
            ExpectNear(PixelAt(jpeg, 8, y), kRight, 3);
            ExpectNear(PixelAt(jpeg, 15, y), kRight, 3);
        }
    }
}

TEST(Jpeg, DecodesGrayscaleToEqualChannels)
{
    std::vector<unsigned char> samples;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            samples.push_back(x < 8 ? 50 : 200);
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(EncodeJpeg(16, 8, true, samples), "pictures/x.jpg");
    ASSERT_EQ(jpeg.Width(), 16);
    const unsigned char dark[3] = {50, 50, 50};
    const unsigned char light[3] = {200, 200, 200};
    for (int x = 0; x < 16; ++x) {
        const std::uint32_t p = PixelAt(jpeg, x, 3);
        // The channels must be exactly equal; the tolerance below applies to the brightness alone.
        EXPECT_EQ(p >> 16 & 0xFF, p & 0xFF);
        EXPECT_EQ(p >> 8 & 0xFF, p & 0xFF);
        ExpectNear(p, x < 8 ? dark : light, 1);
    }
}

TEST(Jpeg, EveryTruncationFails)
{
    TJPEGImage jpeg;
    // libjpeg by itself merely warns when data ends early and fills in the rest, so the loader has
    // to turn that into an error. Both encodings are tried because their scans are laid out
    // differently.
    ExpectEveryTruncationFails(jpeg, TwoBlockJpeg());
    ExpectEveryTruncationFails(jpeg, TwoBlockJpeg(true));
}

class BadJpegs : public testing::TestWithParam<BadInput> {};

TEST_P(BadJpegs, RaiseNamingThePicture)
{
    TJPEGImage jpeg;
    ExpectLoadError(jpeg, GetParam().data, GetParam().fragment);
}

// The resized files keep the compressed data of two blocks, so a claim of 64 x 64 runs out of
// data. GarbageAfterHeader keeps everything before the scan marker 0xDA and then adds filler
// bytes.
INSTANTIATE_TEST_SUITE_P(Inputs, BadJpegs, testing::Values(
    BadInput{"Empty", "", "cannot read the JPEG picture"},
    BadInput{"NotJpeg", Bmp(40, false), "cannot read the JPEG picture"},
    BadInput{"ZeroWidth", WithFrameSize(TwoBlockJpeg(), 0, 8), "cannot read the JPEG picture"},
    BadInput{"ZeroHeight", WithFrameSize(TwoBlockJpeg(), 16, 0), "cannot read the JPEG picture"},
    BadInput{"HugeWidth", WithFrameSize(TwoBlockJpeg(), 8193, 8), "absurd size 8193 x 8"},
    BadInput{"HugeHeight", WithFrameSize(TwoBlockJpeg(), 16, 20000), "absurd size 16 x 20000"},
    BadInput{"LargerThanItsData", WithFrameSize(TwoBlockJpeg(), 64, 64), "cannot read the JPEG picture"},
    BadInput{"GarbageAfterHeader", TwoBlockJpeg().substr(0, FindSegment(TwoBlockJpeg(), 0xDA)) +
                                       std::string(64, '\xFF'), "cannot read the JPEG picture"}));

// ---- kinds and pictures ----

struct KindCase {
    std::string resource;
    std::string kind; // "jpeg", "bitmap", "icon" or "" for an error
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.resource; }

class GraphicKinds : public testing::TestWithParam<KindCase> {};

TEST_P(GraphicKinds, FollowTheEndingWhateverItsCase)
{
    const KindCase& c = GetParam();
    if (c.kind.empty()) {
        // The ending must include its dot and stand last, so "jpg" and "x.jpg.txt" are refused.
        EXPECT_THROW(NewGraphicFor(c.resource), EFrameworkError);
        return;
    }
    const std::unique_ptr<TGraphic> g = NewGraphicFor(c.resource);
    // All three casts are compared, so a graphic of the wrong kind fails twice: for the kind it is
    // and for the kind it should be.
    EXPECT_EQ(dynamic_cast<TJPEGImage*>(g.get()) != nullptr, c.kind == "jpeg");
    EXPECT_EQ(dynamic_cast<TBitmap*>(g.get()) != nullptr, c.kind == "bitmap");
    EXPECT_EQ(dynamic_cast<TIcon*>(g.get()) != nullptr, c.kind == "icon");
    EXPECT_TRUE(g->Empty());
}

INSTANTIATE_TEST_SUITE_P(Endings, GraphicKinds, testing::Values(
    KindCase{"pictures/fundo.jpg", "jpeg"}, KindCase{"A.JPG", "jpeg"}, KindCase{"b.Jpeg", "jpeg"},
    KindCase{"pictures/ativasom_up.bmp", "bitmap"}, KindCase{"X.BMP", "bitmap"},
    KindCase{"pictures/anais.ico", "icon"}, KindCase{"I.Ico", "icon"},
    KindCase{"x.png", ""}, KindCase{"jpg", ""}, KindCase{"x.jpg.txt", ""}, KindCase{"", ""}));

std::unique_ptr<TGraphic> LoadedBitmap()
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromBytes(Bmp(40, false), "pictures/x.bmp");
    return bitmap;
}

// The copy must be a separate object of the same class that also carries the Transparent flag.
// Comparing the whole list of senders shows that OnChange came once and from the target.
TEST(Picture, AssignCopiesTheGraphicAndRaisesOnChange)
{
    TPicture source;
    source.SetGraphic(LoadedBitmap());
    source.Graphic()->SetTransparent(true);
    TPicture target;
    std::vector<TObject*> senders;
    target.OnChange = [&](TObject* sender) { senders.push_back(sender); };

    target.Assign(&source);
    ASSERT_NE(target.Graphic(), nullptr);
    EXPECT_NE(target.Graphic(), source.Graphic());
    EXPECT_NE(dynamic_cast<TBitmap*>(target.Graphic()), nullptr);
    EXPECT_EQ(target.Width(), kW);
    EXPECT_EQ(target.Height(), kH);
    EXPECT_TRUE(target.Graphic()->Transparent());
    EXPECT_EQ(senders, std::vector<TObject*>{&target});

    // Changing the copy afterwards must not reach the source, which shows that the two share no
    // state here.
    target.Graphic()->SetTransparent(false);
    EXPECT_TRUE(source.Graphic()->Transparent());
}

TEST(Picture, AssignFromNothingClearsAndRaisesOnChange)
{
    const TPicture empty;
    for (const TPicture* source : {static_cast<const TPicture*>(nullptr), &empty}) {
        TPicture target;
        // The bitmap is set before OnChange is attached, so the one change counted below comes
        // from Assign.
        target.SetGraphic(LoadedBitmap());
        int changes = 0;
        target.OnChange = [&](TObject*) { ++changes; };
        target.Assign(source);
        EXPECT_EQ(target.Graphic(), nullptr);
        EXPECT_EQ(target.Width(), 0);
        EXPECT_EQ(target.Height(), 0);
        EXPECT_EQ(changes, 1);
    }
}

TEST(Picture, SetGraphicAdoptsAndRaisesOnChange)
{
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &picture);
        ++changes;
    };
    std::unique_ptr<TGraphic> bitmap = LoadedBitmap();
    // The raw pointer is kept because ownership moves away in the next step. Comparing it shows
    // that the picture took this very object and made no copy.
    TGraphic* raw = bitmap.get();
    picture.SetGraphic(std::move(bitmap));
    EXPECT_EQ(picture.Graphic(), raw);
    picture.SetGraphic(nullptr);
    EXPECT_EQ(picture.Graphic(), nullptr);
    EXPECT_EQ(changes, 2);
}

} // namespace
} // namespace vcl
