// The URL text routines on any bytes: the input is a parameter name, a newline and
// an address; the address also goes to UrlDecode and its head to HexToInt.
#include "support/funcoes.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\n');
    const std::string name = split == std::string::npos ? std::string() : input.substr(0, split);
    const std::string url = split == std::string::npos ? input : input.substr(split + 1);

    const std::string value = GetUrlParam(name, url);
    if (value.size() > 2000 || (!value.empty() && url.find(value) == std::string::npos))
        __builtin_trap();
    if (UrlDecode(url).size() > url.size())
        __builtin_trap();
    HexToInt(url.substr(0, 255));
    return 0;
}
