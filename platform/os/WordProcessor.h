// Where this system keeps its word processor: the places searched for it, the name of
// its program file, and its registration with the system.
#pragma once

#include <string>
#include <vector>

namespace os {

// The word processor's program file, matched without regard to letter case.
extern const char* const WordProcessorFile;

// The name of the program's message that asks for this word processor.
extern const char* const WordProcessorNeeded;

// The folders searched for it, in order, before the desktop's application for the
// document's type is asked.
const std::vector<std::string>& WordProcessorPlaces();

// The folders searched only when that application has not taken the document: on
// Windows the whole of drive C:, a walk of seconds to minutes on a real disk.
const std::vector<std::string>& LastWordProcessorPlaces();

// The word processor the system has registered (on Windows its App Paths entry, the
// user's first, then the machine's), when that file exists; else empty text. Only read.
std::string RegisteredWordProcessor();

} // namespace os
