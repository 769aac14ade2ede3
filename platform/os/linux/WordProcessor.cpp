// LibreOffice, where Debian, Fedora and LibreOffice's own packages put it. Nothing
// registers a word processor with the system here.
#include "platform/os/WordProcessor.h"

namespace os {

const char* const WordProcessorFile = "soffice";
const char* const WordProcessorNeeded = "LibreOfficeNeeded";

const std::vector<std::string>& WordProcessorPlaces()
{
    static const std::vector<std::string> places = {
        "/usr/lib/libreoffice/program/",
        "/usr/lib64/libreoffice/program/",
        "/opt/",
        "/usr/",
    };
    return places;
}

const std::vector<std::string>& LastWordProcessorPlaces()
{
    static const std::vector<std::string> none;
    return none;
}

std::string RegisteredWordProcessor()
{
    return {};
}

} // namespace os
