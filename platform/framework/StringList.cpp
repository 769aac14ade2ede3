/*
 * Joins the entries in order; an empty list gives empty text.
 */
#include "platform/framework/StringList.h"

namespace vcl {

std::string TStringList::Text() const
{
    std::string text;
    for (const std::string& s : FItems)
        text += s + "\r\n";
    return text;
}

} // namespace vcl
