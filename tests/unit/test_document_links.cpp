// The document-link rule against its table of cases (tests/cases/document_links.tsv,
// which the disc check's tests read too): each address of this platform gives its
// document, or nothing; what it gives, the word launcher takes as one argument.
#include "platform/os/Process.h"
#include "support/WordLauncher.h"
#include "viewer/DocumentLink.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

#ifdef _WIN32
const std::string Platform = "windows";
#else
const std::string Platform = "linux";
#endif

struct LinkCase {
    int line;
    std::string disc;
    std::string address;
    std::string document; // empty: nothing opens
};

// "%XX" is the byte XX; everything else stands for itself.
std::string Bytes(const std::string& text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
        fields.push_back(field);
    return fields;
}

std::vector<LinkCase> ThisPlatformsCases()
{
    std::ifstream table(SOURCE_DIR "/tests/cases/document_links.tsv", std::ios::binary);
    EXPECT_TRUE(table) << "no table of cases";
    std::vector<LinkCase> cases;
    int number = 0;
    for (std::string line; std::getline(table, line);) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> f = Fields(line);
        EXPECT_EQ(f.size(), 4u) << "line " << number << ": " << line;
        if (f.size() == 4 && f[0] == Platform)
            cases.push_back({number, Bytes(f[1]), f[2], f[3] == "-" ? "" : Bytes(f[3])});
    }
    return cases;
}

TEST(DocumentLinks, EachAddressOfTheTableOpensItsDocument)
{
    const std::vector<LinkCase> cases = ThisPlatformsCases();
    EXPECT_GT(cases.size(), 40u);
    for (const LinkCase& c : cases) {
        const std::string command = DocumentLinkCommand(c.address, c.disc);
        EXPECT_EQ(command, c.document.empty() ? "" : '"' + c.document + '"')
            << "line " << c.line << ": " << c.address;
    }
}

TEST(DocumentLinks, TheWordLauncherTakesEachDocumentAsOneArgument)
{
    for (const LinkCase& c : ThisPlatformsCases()) {
        if (c.document.empty())
            continue;
        const std::string command = '"' + c.document + '"';
        EXPECT_FALSE(DocumentRefused(command)) << "line " << c.line;
#ifndef _WIN32 // Windows splits the line itself
        const std::vector<std::string> expected = {"/p/soffice", c.document};
        EXPECT_EQ(os::SplitCommandLine("\"/p/soffice\"  " + command), expected) << "line " << c.line;
#endif
    }
}

} // namespace
