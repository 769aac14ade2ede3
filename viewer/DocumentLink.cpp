#include "viewer/DocumentLink.h"

#include "platform/framework/SysUtils.h"
#include "platform/os/FileUrl.h"
#include "platform/os/Os.h"
#include "support/funcoes.h"

namespace {

// C0 controls, DEL and the C1 controls (U+0080 to U+009F, bytes C2 80 to C2 9F).
bool HasControlCharacter(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return true;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

// On both platforms a trailing "\" would also escape the closing quote of the command.
bool IsDocumentName(const std::string& name)
{
    return !name.empty() && !HasControlCharacter(name) && name.find('"') == std::string::npos && name.back() != '/' &&
           name.back() != '\\';
}

} // namespace

std::string DocumentLinkCommand(const std::string& URL, const std::string& DiscFolder)
{
    const std::string address = URL.substr(0, URL.find('#'));
    const std::size_t query = address.find('?');
    if (query == std::string::npos)
        return {};
    const std::string value = GetUrlParam("arq", address.substr(query + 1));
    if (value.empty())
        return {};
    const std::string page = vcl::PathInsideFolder(os::PathFromFileUrl(address.substr(0, query)), DiscFolder);
    const std::string name = UrlDecode(value);
    if (page.empty() || !IsDocumentName(name))
        return {};
    const std::string delim(1, os::PathDelim);
    const std::string document = vcl::PathInsideFolder(
        vcl::ExtractFilePath(page) + vcl::StringReplace(name, "/", delim, vcl::rfReplaceAll), DiscFolder);
    // A double quote in the disc's folders (Linux allows one) could not be handed to the
    // word processor as part of one argument.
    if (document.empty() || document.back() == os::PathDelim || document.find('"') != std::string::npos)
        return {};
    return '"' + document + '"';
}
