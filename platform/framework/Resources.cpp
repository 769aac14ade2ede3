/*
 * Resolves a resource path to bytes, trying the look folder's copy before the embedded resource.
 * Load asks ReadLookCopy, which yields false both for an absent copy and for a refused one, so
 * either way the embedded bytes follow. Refusals collect in FRefused for as long as the object
 * lives.
 */
#include "platform/framework/Resources.h"

#include "platform/framework/Backend.h"
#include "platform/framework/SysUtils.h"
#include "platform/os/Files.h"
#include "platform/os/Os.h"

namespace vcl {

TResources::TResources(Backend& backend)
    : TResources([&backend](const std::string& path) { return backend.LoadResource(path); })
{
}

void TResources::SetLookFolder(const std::string& folder)
{
    FLookFolder = !folder.empty() && os::DirectoryExists(folder) ? folder : std::string();
    // PathInsideFolder rejects a folder without its closing delimiter, so without this every copy
    // would be refused.
    if (!FLookFolder.empty() && FLookFolder.back() != os::PathDelim)
        FLookFolder += os::PathDelim;
}

std::string TResources::Load(const std::string& path)
{
    std::string copy;
    return ReadLookCopy(path, copy) ? copy : Embedded(path);
}

bool TResources::ReadLookCopy(const std::string& path, std::string& copy)
{
    if (FLookFolder.empty())
        return false;
    std::string file = FLookFolder + path;
    for (char& c : file)
        c = c == '/' ? os::PathDelim : c;
    std::uint64_t size = 0;
    // Having no copy is the ordinary case, so it is not recorded as a refusal.
    if (!os::GetFileSize(file, size))
        return false;
    if (PathInsideFolder(file, FLookFolder).empty())
        Refuse(path, "it lies outside the look folder");
    else if (size > MaxLookFileSize)
        Refuse(path, "it is larger than 16 MiB");
    else
        return os::ReadWholeFile(file, copy);
    return false;
}

std::string TResources::Embedded(const std::string& path)
{
    return FEmbedded(path);
}

void TResources::Refuse(const std::string& path, const std::string& why)
{
    FRefused.push_back(path);
    // Counted after the push, so a handler set after the first refusal is not called.
    if (FRefused.size() == 1 && FOnRefused)
        FOnRefused(FLookFolder + path, why);
}

} // namespace vcl
