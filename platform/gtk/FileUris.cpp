/*
 * Converts file paths to URIs and back, replacing a folder whose name is not UTF-8 by its /proc
 * descriptor path. The descriptors stay open for the object's lifetime, because the aliases handed
 * out resolve through them.
 */
#include "platform/gtk/FileUris.h"

#include "platform/framework/Types.h"

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

namespace platform {

namespace {

std::string UriOf(const std::string& path)
{
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri == nullptr)
        throw vcl::EFrameworkError("The address " + path + " cannot be navigated to");
    std::string text = uri;
    g_free(uri);
    return text;
}

std::string ProcName(int descriptor)
{
    // The closing slash keeps descriptor 1 from matching the alias of descriptor 12 in Reported.
    return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(descriptor) + "/";
}

// The path up to and including the last folder whose name is not UTF-8; empty when
// every folder's is.
std::string FolderToAlias(const std::string& path)
{
    // Only folders are examined; the name after the last slash is not. Each piece checked starts
    // at its slash, which is valid UTF-8 itself.
    const std::size_t last = path.rfind('/');
    std::string folder;
    for (std::size_t at = 0; at < last;) {
        const std::size_t end = path.find('/', at + 1);
        if (!g_utf8_validate(path.data() + at, static_cast<gssize>(end - at), nullptr))
            folder = path.substr(0, end + 1);
        at = end;
    }
    return folder;
}

} // namespace

FileUris::~FileUris()
{
    for (const auto& [folder, descriptor] : FFolders)
        close(descriptor);
}

std::string FileUris::ForPath(const std::string& path)
{
    const std::string folder = FolderToAlias(path);
    if (folder.empty())
        return UriOf(path);
    // One descriptor per folder, reused for later pages, so a folder keeps the same alias.
    auto it = FFolders.find(folder);
    if (it == FFolders.end()) {
        const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            return UriOf(path); // the engine then says what it says of a missing page
        it = FFolders.emplace(folder, descriptor).first;
    }
    // With descriptor 7 on the folder, its page web/a.htm becomes /proc/<pid>/fd/7/web/a.htm.
    return UriOf(ProcName(it->second) + path.substr(folder.size()));
}

std::string FileUris::Reported(const std::string& uri) const
{
    for (const auto& [folder, descriptor] : FFolders) {
        const std::string alias = UriOf(ProcName(descriptor));
        // Swaps the alias for the folder's own URI; addresses under no known alias come back
        // unchanged.
        if (uri.compare(0, alias.size(), alias) == 0)
            return UriOf(folder) + uri.substr(alias.size());
    }
    return uri;
}

} // namespace platform
