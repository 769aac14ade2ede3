// Pictures made at twice the size ("name@2x.ext" beside "name.ext") are read and drawn
// only on a surface of scale 2; elsewhere, and where there is none, the picture itself.
// Each size is decoded only when it is drawn.
#include "platform/framework/Application.h"
#include "platform/framework/Form.h"
#include "platform/framework/Image.h"
#include "platform/memory/MemoryBackend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace {

// A resource folder of the test's own, removed with what it holds; named at random, as
// other runs of the same test may be at work at the same time.
class ResourceFolder {
public:
    // create_directory gives false for a folder that exists already. The constructor then throws,
    // so the destructor does not run and another run's folder is neither shared nor removed.
    ResourceFolder()
        : FRoot(std::filesystem::temp_directory_path() / ("anais-scaled-" + std::to_string(std::random_device()())))
    {
        if (!std::filesystem::create_directory(FRoot))
            throw std::runtime_error(FRoot.string() + " exists already");
    }
    ~ResourceFolder() { std::filesystem::remove_all(FRoot); }
    // A copy would remove the folder a second time, while the other object still uses it.
    ResourceFolder(const ResourceFolder&) = delete;
    ResourceFolder& operator=(const ResourceFolder&) = delete;

    std::string Root() const { return FRoot.generic_string() + "/"; }
    // Creates the folders on the way and replaces a file that exists, which lets a test change a
    // picture between two forms.
    void File(const std::string& relative, const std::string& content) const
    {
        const std::filesystem::path path = FRoot / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

private:
    std::filesystem::path FRoot;
};

// Writes the low byte first, as the bitmap format wants: 54 in four bytes is 36 00 00 00 in
// hexadecimal. At most four bytes, the width of v.
void Put(std::string& s, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 24-bit bitmap of one colour.
std::string Bmp(int width, int height, std::uint32_t rgb)
{
    // Rows are padded to a multiple of four bytes: 41 pixels take 123 bytes and are stored in 124,
    // while 20 pixels fill 60 exactly.
    const int stride = (width * 3 + 3) / 4 * 4;
    std::string rows;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            Put(rows, rgb, 3);
        rows.append(static_cast<std::size_t>(stride - width * 3), '\0');
    }
    // A file header of 14 bytes and an information header of 40 make the 54 at which the rows
    // start. The 24 zero bytes at the end of the header stand for no compression and for default
    // values.
    std::string s = "BM";
    Put(s, static_cast<std::uint32_t>(54 + rows.size()), 4);
    Put(s, 0, 4);
    Put(s, 54, 4);
    Put(s, 40, 4);
    Put(s, static_cast<std::uint32_t>(width), 4);
    Put(s, static_cast<std::uint32_t>(height), 4);
    Put(s, 1, 2);
    Put(s, 24, 2);
    s.append(24, '\0');
    return s + rows;
}

class TPictureForm : public vcl::TForm {
public:
    explicit TPictureForm(vcl::TComponent* owner) : vcl::TForm(owner, "layouts/picture.layout")
    {
        // Ties the name in the layout to the member, which is null until then.
        BindField("Image1", Image1);
    }
    vcl::TImage* Image1 = nullptr;
};

// Two colours that differ in each channel, so that a drawn pixel tells which file it came from.
constexpr std::uint32_t Single = 0x112233;
constexpr std::uint32_t Double = 0x445566;

class ScaledPictures : public ::testing::Test {
protected:
    // The layout and the single-size picture are on disk before any form is made. Tests add the
    // double-size file themselves, and the application owns the backend that is kept here as a
    // plain pointer.
    ScaledPictures()
    {
        tree.File("layouts/picture.layout", "object F: TPictureForm\n  ClientWidth = 20\n  ClientHeight = 10\n"
                                            "  object Image1: TImage\n    AutoSize = True\n"
                                            "    Picture = 'pictures/p.bmp'\n  end\nend\n");
        tree.File("pictures/p.bmp", Bmp(20, 10, Single));
        auto owned = std::make_unique<platform::MemoryBackend>(tree.Root());
        backend = owned.get();
        application = new vcl::TApplication(std::move(owned));
    }
    ~ScaledPictures() override { vcl::Free(application); }

    // The pixels the picture was drawn from when the form was painted.
    const platform::DrawOp& Drawn()
    {
        // Each call makes a new form, so the picture is read again with the files and the
        // windowScale of that moment. The painting happens in ProcessMessages.
        TPictureForm* form = vcl::NewForm<TPictureForm>(application);
        form->Show();
        application->ProcessMessages();
        return LastDrawn(form);
    }
    // Searches backwards for the latest StretchDraw, as the list can hold other operations and
    // earlier paints. The reference points into the backend's record, so use it before the next
    // paint.
    const platform::DrawOp& LastDrawn(const vcl::TForm* form)
    {
        const auto& drawing = backend->Window(form->Handle()).drawing;
        for (auto op = drawing.rbegin(); op != drawing.rend(); ++op)
            if (op->kind == platform::DrawOp::Kind::StretchDraw)
                return *op;
        throw std::logic_error("the picture was not drawn");
    }

    // Members are destroyed after the destructor's body, so the folder outlives the application
    // that reads from it.
    ResourceFolder tree;
    platform::MemoryBackend* backend = nullptr;
    vcl::TApplication* application = nullptr;
};

TEST_F(ScaledPictures, TheDoubleSizePictureIsDrawnOnlyAtScaleTwo)
{
    tree.File("pictures/p@2x.bmp", Bmp(40, 20, Double));
    // The rectangle stays 20 x 10 logical pixels at each scale; the width of the source tells
    // which file was used. Scale 3 takes the double-size picture too.
    const struct {
        int scale;
        int width;
        std::uint32_t colour;
    } cases[] = {{1, 20, Single}, {2, 40, Double}, {3, 40, Double}};
    for (const auto& c : cases) {
        backend->windowScale = c.scale;
        const platform::DrawOp& op = Drawn();
        EXPECT_EQ(op.rect, (vcl::TRect{0, 0, 20, 10})) << "scale " << c.scale;
        EXPECT_EQ(op.pixelsWidth, c.width) << "scale " << c.scale;
        // The mask drops the top byte, which is not part of the colour.
        EXPECT_EQ(op.firstPixel & 0xFFFFFF, c.colour) << "scale " << c.scale;
    }
}

// A picture whose header is sound but whose rows are cut off: reading its size works,
// decoding it fails.
std::string Undecodable(int width, int height)
{
    // Keeps the 54 header bytes and a single pixel of three bytes, so the size can still be read
    // but the rows run out.
    const std::string whole = Bmp(width, height, Single);
    return whole.substr(0, 54 + 3);
}

TEST_F(ScaledPictures, OnlyTheSizeDrawnIsDecoded)
{
    const struct {
        int scale;
        bool singleDecodable;
        bool doubleDecodable;
        int width;
    } cases[] = {{1, true, false, 20}, {2, false, true, 40}, {3, false, true, 40}};
    // The file that must not be decoded is the broken one, so decoding it by mistake would raise
    // an error and fail the case.
    for (const auto& c : cases) {
        tree.File("pictures/p.bmp", c.singleDecodable ? Bmp(20, 10, Single) : Undecodable(20, 10));
        tree.File("pictures/p@2x.bmp", c.doubleDecodable ? Bmp(40, 20, Double) : Undecodable(40, 20));
        backend->windowScale = c.scale;
        const platform::DrawOp& op = Drawn();
        EXPECT_EQ(op.rect, (vcl::TRect{0, 0, 20, 10})) << "scale " << c.scale;
        EXPECT_EQ(op.pixelsWidth, c.width) << "scale " << c.scale;
    }
}

TEST_F(ScaledPictures, ASizeFirstDrawnAfterTheScaleChangedIsDecodedThen)
{
    tree.File("pictures/p@2x.bmp", Bmp(40, 20, Double));
    backend->windowScale = 2;
    TPictureForm* form = vcl::NewForm<TPictureForm>(application);
    form->Show();
    application->ProcessMessages();
    EXPECT_EQ(LastDrawn(form).firstPixel & 0xFFFFFF, Double);

    // The same form is painted again after the change, so the single-size picture has to be
    // decoded at this point. Invalidate is needed, as setting the backend's field asks for no
    // paint.
    backend->windowScale = 1;
    form->Invalidate();
    application->ProcessMessages();
    EXPECT_EQ(LastDrawn(form).pixelsWidth, 20);
    EXPECT_EQ(LastDrawn(form).firstPixel & 0xFFFFFF, Single);
}

TEST_F(ScaledPictures, WithoutADoubleSizePictureThePictureItselfIsDrawn)
{
    backend->windowScale = 2;
    EXPECT_EQ(Drawn().pixelsWidth, 20);
}

TEST_F(ScaledPictures, ADoubleSizePictureOfAnotherSizeIsAnErrorNamingIt)
{
    // Twice 20 x 10 is 40 x 20, so 41 columns do not match. The error comes while the form is
    // created, before anything is drawn.
    tree.File("pictures/p@2x.bmp", Bmp(41, 20, Double));
    backend->windowScale = 2;
    try {
        vcl::NewForm<TPictureForm>(application);
        FAIL() << "no error";
    } catch (const vcl::EFrameworkError& e) {
        EXPECT_NE(std::string(e.what()).find("pictures/p@2x.bmp: 41 x 20 pixels, not twice"), std::string::npos)
            << e.what();
    }
}

} // namespace

namespace {

TEST_F(ScaledPictures, ALooksPictureIsNotPairedWithTheEmbeddedDoubleSizeOne)
{
    constexpr std::uint32_t Look = 0x778899;
    tree.File("pictures/p@2x.bmp", Bmp(40, 20, Double));
    tree.File("look/pictures/p.bmp", Bmp(20, 10, Look));
    // Set before Drawn makes the form. The look's p.bmp then takes the place of the usual one, and
    // since the look has no double-size file, 20 pixels are drawn even at scale 2.
    application->Resources().SetLookFolder(tree.Root() + "look");
    backend->windowScale = 2;
    const platform::DrawOp& op = Drawn();
    EXPECT_EQ(op.pixelsWidth, 20);
    EXPECT_EQ(op.firstPixel & 0xFFFFFF, Look);
}

} // namespace
