// The executable's resources: every file of the bundle as RCDATA named by its path
// there, the layouts in the ANSI code page, and the program icon as icon 1.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string ResourceFolder = SOURCE_DIR "/resources/";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The names of the bundle's files, as its description lists them.
std::vector<std::string> BundleNames()
{
    const std::string xml = ReadFile(ResourceFolder + "anais.gresource.xml");
    std::vector<std::string> names;
    for (std::size_t at = 0; (at = xml.find("<file>", at)) != std::string::npos;) {
        at += 6;
        names.push_back(xml.substr(at, xml.find("</file>", at) - at));
    }
    return names;
}

std::string Resource(const std::string& name)
{
    const HRSRC found = ::FindResourceA(nullptr, name.c_str(), MAKEINTRESOURCEA(10)); // RT_RCDATA
    if (found == nullptr)
        return "(missing)";
    const auto* data = static_cast<const char*>(::LockResource(::LoadResource(nullptr, found)));
    return std::string(data, ::SizeofResource(nullptr, found));
}

std::string Utf8ToAnsi(const std::string& text)
{
    std::wstring wide(text.size(), L'\0');
    wide.resize(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                                               static_cast<int>(text.size()), wide.data(),
                                                               static_cast<int>(wide.size()))));
    std::string ansi(wide.size(), '\0');
    BOOL lossy = FALSE;
    ansi.resize(static_cast<std::size_t>(::WideCharToMultiByte(1252, 0, wide.data(), static_cast<int>(wide.size()),
                                                               ansi.data(), static_cast<int>(ansi.size()),
                                                               nullptr, &lossy)));
    return lossy ? "(not representable in 1252)" : ansi;
}

TEST(Win32Resources, EveryFileOfTheBundleIsRcdataNamedByItsPath)
{
    const std::vector<std::string> names = BundleNames();
    ASSERT_EQ(names.size(), 19u);
    for (const std::string& name : names) {
        const std::string source = ReadFile(ResourceFolder + name);
        ASSERT_FALSE(source.empty()) << name;
        EXPECT_EQ(Resource(name), name.ends_with(".layout") ? Utf8ToAnsi(source) : source) << name;
    }
}

TEST(Win32Resources, TheLayoutsTextIsAnsi)
{
    EXPECT_NE(Resource("layouts/princ.layout").find("'Encerrar a Apresenta\xE7\xE3o'"), std::string::npos);
}

TEST(Win32Resources, TheProgramIconIsIconOne)
{
    EXPECT_NE(::FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(14)), nullptr); // RT_GROUP_ICON
    EXPECT_NE(::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1)), nullptr);
}

} // namespace
