// The program's texts in the conference's language: the resource messages.txt, made by
// make_artwork, one "Name = text" a line (UTF-8; '#' starts a comment line).
#pragma once

#include "platform/framework/Backend.h"

#include <map>
#include <string>
#include <string_view>

namespace messages {

using TMessages = std::map<std::string, std::string, std::less<>>;

// Throws std::runtime_error naming the line at a line that is not "Name = text" or when
// a text the program shows is missing.
TMessages ParseMessages(const std::string& text);

// The text of that name in the table; throws for a name that is not one of the program's
// texts.
std::string Text(const TMessages& table, std::string_view name);

// The text of that name, read through the program's resources, as above.
std::string Text(std::string_view name);

// The web views' texts (see vcl::BrowserTexts), read as Text reads them.
vcl::BrowserTexts BrowserTexts();

} // namespace messages
