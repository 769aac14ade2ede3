// The program's executable, read as data: every file of the bundle as RCDATA named by
// its path there, as it is, but for the pictures made at twice the size; the manifest;
// the version information; the program icon in each of its sizes. And the manifest at
// work in this test, which carries the same.
#include "platform/os/win32/Utf16.h"
#include "platform/win32/Win32.h"

#include <gtest/gtest.h>


#include <fstream>
#include <iterator>
#include <memory>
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

// The pictures made at twice the size: a program unaware of the display's scale never
// reads them.
bool DoubleSize(const std::string& name)
{
    return name.find("@2x.") != std::string::npos;
}

struct ModuleFreer {
    void operator()(HMODULE module) const { ::FreeLibrary(module); }
};

class ProgramResources : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(FProgram, nullptr) << "cannot read " << PROGRAM_FILE; }

    std::string Resource(LPCWSTR name, LPCWSTR type) const
    {
        const HRSRC found = ::FindResourceW(FProgram.get(), name, type);
        if (found == nullptr)
            return "(missing)";
        const auto* data = static_cast<const char*>(::LockResource(::LoadResource(FProgram.get(), found)));
        return std::string(data, ::SizeofResource(FProgram.get(), found));
    }

    const std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFreer> FProgram{::LoadLibraryExW(
        os::Utf16(PROGRAM_FILE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)};
};

TEST_F(ProgramResources, EveryFileOfTheBundleIsRcdataNamedByItsPathAsItIsButThoseAtTwiceTheSize)
{
    const std::vector<std::string> names = BundleNames();
    ASSERT_EQ(names.size(), 37u);
    int doubled = 0;
    for (const std::string& name : names) {
        if (DoubleSize(name)) {
            ++doubled;
            EXPECT_EQ(Resource(os::Utf16(name).c_str(), RT_RCDATA), "(missing)") << name;
            continue;
        }
        const std::string source = ReadFile(ResourceFolder + name);
        ASSERT_FALSE(source.empty()) << name;
        EXPECT_EQ(Resource(os::Utf16(name).c_str(), RT_RCDATA), source) << name;
    }
    EXPECT_EQ(doubled, 16);
    // The layouts' text is UTF-8, as the program reads it.
    EXPECT_NE(Resource(L"layouts/princ.layout", RT_RCDATA).find("'Encerrar a Apresentação'"), std::string::npos);
}

TEST_F(ProgramResources, TheManifestAsksForCommonControls6Windows7To11TheUsersRightsAndNoDpiAwareness)
{
    const std::string manifest = Resource(MAKEINTRESOURCEW(1), RT_MANIFEST);
    for (const char* entry : {
             R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
             R"(<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>)", // Windows 7
             R"(<supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>)", // 8
             R"(<supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>)", // 8.1
             R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)", // 10 and 11
             R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
             R"(WindowsSettings">false</dpiAware>)",
             R"(WindowsSettings">unaware</dpiAwareness>)",
         })
        EXPECT_NE(manifest.find(entry), std::string::npos) << entry << " is not in\n" << manifest;
}

TEST_F(ProgramResources, TheVersionInformationNamesTheProductItsVersionAndPublisher)
{
    const std::wstring file = os::Utf16(PROGRAM_FILE);
    std::vector<char> info(::GetFileVersionInfoSizeW(file.c_str(), nullptr));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(::GetFileVersionInfoW(file.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    auto value = [&](const wchar_t* name) {
        wchar_t* text = nullptr;
        UINT length = 0;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\041604B0\\") + name;
        if (!::VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&text), &length) || length == 0)
            return std::string("(missing)");
        return os::Utf8(text);
    };
    EXPECT_EQ(value(L"ProductName"), ANAIS_PRODUCT_NAME);
    EXPECT_EQ(value(L"FileDescription"), ANAIS_DESCRIPTION);
    EXPECT_EQ(value(L"CompanyName"), ANAIS_PUBLISHER);
    EXPECT_EQ(value(L"ProductVersion"), ANAIS_VERSION);
    EXPECT_EQ(value(L"OriginalFilename"), "anais.exe");
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(version, ANAIS_VERSION);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

// Icon 1, the one Explorer shows for the executable, holds each size, and Windows picks
// each of them for its size and makes a 32-bit icon of it (the 256-pixel image is PNG).
TEST_F(ProgramResources, TheProgramIconHoldsEverySizeInThirtyTwoBitColour)
{
    std::string group = Resource(MAKEINTRESOURCEW(1), RT_GROUP_ICON);
    ASSERT_NE(group, "(missing)");
    auto* directory = reinterpret_cast<BYTE*>(group.data());
    for (const int size : {16, 24, 32, 48, 256}) {
        SCOPED_TRACE(size);
        const int id = ::LookupIconIdFromDirectoryEx(directory, TRUE, size, size, LR_DEFAULTCOLOR);
        ASSERT_NE(id, 0);
        std::string image = Resource(MAKEINTRESOURCEW(id), RT_ICON);
        const HICON icon = ::CreateIconFromResourceEx(reinterpret_cast<BYTE*>(image.data()),
                                                      static_cast<DWORD>(image.size()), TRUE, 0x00030000, size,
                                                      size, LR_DEFAULTCOLOR);
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(::GetIconInfo(icon, &info));
        BITMAP colour{};
        ::GetObjectW(info.hbmColor, sizeof colour, &colour);
        EXPECT_EQ(colour.bmWidth, size);
        EXPECT_EQ(colour.bmHeight, size);
        EXPECT_EQ(colour.bmBitsPixel, 32);
        ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);
        ::DestroyIcon(icon);
    }
}

// The manifest takes effect: Windows loads the common controls of version 6, from
// their side-by-side assembly, instead of the system folder's version 5.
TEST(Win32Manifest, TheCommonControlsAreVersion6)
{
    const HMODULE controls = ::LoadLibraryW(L"comctl32.dll");
    ASSERT_NE(controls, nullptr);
    wchar_t path[MAX_PATH] = L"";
    ::GetModuleFileNameW(controls, path, MAX_PATH);
    ::CharLowerW(path);
    const std::string file = os::Utf8(path);
    EXPECT_NE(file.find("\\winsxs\\x86_microsoft.windows.common-controls_6595b64144ccf1df_6.0."), std::string::npos)
        << file;
    ::FreeLibrary(controls);
}

} // namespace
