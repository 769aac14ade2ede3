// Feeds arbitrary text to the layout parser and reads every value it yields through each
// accessor. Each may only succeed or raise EFrameworkError.
#include "platform/framework/Layout.h"

#include "platform/framework/Graphics.h"

#include <cstddef>
#include <cstdint>

namespace {

template <class Read>
void Try(Read read)
{
    try {
        read();
    } catch (const vcl::EFrameworkError&) {
    }
}

void ReadAll(const vcl::LayoutObject& object)
{
    for (const auto& property : object.properties) {
        const std::string& name = property.first;
        const vcl::LayoutValue& value = property.second;
        Try([&] { value.AsInteger(name); });
        Try([&] { value.AsBoolean(name); });
        Try([&] { value.AsIdentifier(name); });
        Try([&] { value.AsString(name); });
        Try([&] { value.AsGraphic(name); });
    }
    for (const vcl::LayoutObject& child : object.children)
        ReadAll(child);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        ReadAll(vcl::ParseLayout(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.layout"));
    } catch (const vcl::EFrameworkError&) {
    }
    return 0;
}
