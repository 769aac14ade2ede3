// Feeds arbitrary bytes to the picture decoders: the first byte picks the decoder, the rest is
// the file. A decoder may only succeed or raise EFrameworkError.
#include "platform/framework/Graphics.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

std::unique_ptr<vcl::TGraphic> DecoderFor(std::uint8_t selector)
{
    switch (selector % 3) {
    case 0:
        return std::make_unique<vcl::TJPEGImage>();
    case 1:
        return std::make_unique<vcl::TBitmap>();
    default:
        return std::make_unique<vcl::TIcon>();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::unique_ptr<vcl::TGraphic> graphic = DecoderFor(data[0]);
    try {
        graphic->LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), "fuzz");
    } catch (const vcl::EFrameworkError&) {
        return 0;
    }
    const vcl::TPixels& pixels = graphic->Pixels();
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.argb.size() != static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height))
        std::abort();
    return 0;
}
