// The word launcher with what it uses given, so that tests can choose the places, the
// desktop's application and how the message is shown; OpenWithWord gives the program's own.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct TWordLauncher {
    // Off the GUI thread, for a word-processor document: the path of the program to
    // start, or empty text. Search looks where the word processor usually is, before the
    // desktop's application is asked; SearchLast where a walk takes long, after that
    // application has refused the document. They must not reach anything that the
    // program's end frees: they may still run then.
    std::function<std::string()> Search;
    std::function<std::string()> SearchLast;
    // On the GUI thread: opens the document (a plain path) with the desktop's
    // application for its type; whether one took it.
    std::function<bool(const std::string& path)> OpenWithDefault;
    // On the GUI thread; returns when the user has closed it.
    std::function<void(const std::string& text)> ShowMessage;
};

// The first program found by FindProgram in the places, in order, or empty text.
std::string FindInPlaces(const std::vector<std::string>& Places, const std::string& Mask);

// Whether the document (a plain path) is one for the word processor: .doc, .docx, .odt
// or .rtf, letter case ignored.
bool IsWordProcessorDocument(const std::string& path);

// Whether Document (a quoted path) is one that no program must be given: a double quote
// anywhere but at its ends, or a path that ends in a delimiter or a backslash.
bool DocumentRefused(const std::string& Document);

// Refuses, silently, a Document that DocumentRefused refuses. Otherwise returns at once. A
// word-processor document goes to the program that Search finds (off the GUI thread),
// else to the desktop's application for its type, else to the program that SearchLast
// finds; any other document to the desktop's application for its type. When none of
// them starts, the message names what is needed for that type, unless a message
// already shows.
void OpenWithProgram(const TWordLauncher& launcher, const std::string& Document);
