// The word launcher with its places given, so that tests can choose the places and
// how the message is shown; OpenWithWord calls it with the program's constant table.
#pragma once

#include <functional>
#include <string>
#include <vector>

using TShowMessage = std::function<void(const std::string& text)>;

// Refuses a Document with a double quote anywhere but at its ends, silently. Otherwise
// searches the places in order with FindProgram for Mask and starts the first program
// found on Document, or shows the message that the word processor is needed.
void OpenWithProgram(const std::vector<std::string>& Places, const std::string& Mask,
                     const std::string& Document, const TShowMessage& ShowMessage);
