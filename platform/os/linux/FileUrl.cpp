/*
 * Turns a file URL into a local path through GLib; empty text means it names no local file.
 */
#include "platform/os/FileUrl.h"

#include <glib.h>

#include <cstring>

namespace os {

std::string PathFromFileUrl(const std::string& url)
{
    // GLib would read only up to the NUL.
    if (url.find('\0') != std::string::npos)
        return {};
    gchar* host = nullptr;
    gchar* path = g_filename_from_uri(url.c_str(), &host, nullptr);
    const bool local = path != nullptr && (host == nullptr || std::strcmp(host, "localhost") == 0);
    std::string result = local ? path : "";
    g_free(path);
    g_free(host);
    return result;
}

} // namespace os
