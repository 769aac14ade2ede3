// The Windows command-line split on any bytes: arguments only ever lose characters.
#include "platform/os/Process.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    std::size_t total = 0;
    for (const std::string& arg : os::SplitCommandLine(line))
        total += arg.size();
    if (total > line.size())
        __builtin_trap();
    return 0;
}
