// The word launcher with what it uses given, so that tests can choose the places, the
// desktop's application and how the message is shown; OpenWithWord gives the program's own.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct TWordLauncher {
    // Off the GUI thread: the path of the program to start, or empty text. It must not
    // reach anything that the program's end frees: it may still run then.
    std::function<std::string()> Search;
    // On the GUI thread: opens the document (a plain path) with the desktop's
    // application for its type; whether one took it.
    std::function<bool(const std::string& path)> OpenWithDefault;
    // On the GUI thread; returns when the user has closed it.
    std::function<void(const std::string& text)> ShowMessage;
};

// The first program found by FindProgram in the places, in order, or empty text.
std::string FindInPlaces(const std::vector<std::string>& Places, const std::string& Mask);

// Whether Document (a quoted path) is one that no program must be given: a double quote
// anywhere but at its ends, or a path that ends in a delimiter or a backslash.
bool DocumentRefused(const std::string& Document);

// Refuses, silently, a Document that DocumentRefused refuses. Otherwise returns at once and
// searches off the GUI thread; back on it, starts the program found on Document, or
// else hands the document to the desktop's application, or else shows the message that
// the word processor is needed, unless that message already shows.
void OpenWithProgram(const TWordLauncher& launcher, const std::string& Document);
