// The document-link rule on any bytes: the input is a disc folder, a newline and the
// address of a page the reader went to. What the rule gives, the word launcher must take
// as one argument naming a file inside the disc folder, its path resolved (no "." or ".."
// segment left to climb out of it); anything else must be refused.
#include "platform/os/Process.h"
#include "support/WordLauncher.h"
#include "viewer/DocumentLink.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\n');
    std::string disc = split == std::string::npos ? "/d/" : input.substr(0, split);
    const std::string address = split == std::string::npos ? input : input.substr(split + 1);
    // The program's folder always ends in its delimiter.
    if (disc.empty() || disc.back() != '/')
        disc += '/';

    const std::string command = DocumentLinkCommand(address, disc);
    if (command.empty())
        return 0;
    if (command.size() < 3 || command.front() != '"' || command.back() != '"' || DocumentRefused(command))
        __builtin_trap();
    const std::string path = command.substr(1, command.size() - 2);
    if (path.compare(0, disc.size(), disc) != 0 || path.size() == disc.size() || path.back() == '/')
        __builtin_trap();
    for (std::size_t at = disc.size() - 1; at != std::string::npos;) {
        const std::size_t end = path.find('/', at + 1);
        const std::string segment = path.substr(at + 1, end == std::string::npos ? end : end - at - 1);
        if (segment.empty() || segment == "." || segment == "..")
            __builtin_trap();
        at = end;
    }
    const std::vector<std::string> expected = {"/p/soffice", path};
    if (os::SplitCommandLine("\"/p/soffice\"  " + command) != expected)
        __builtin_trap();
    return 0;
}
