// OpenWithWord end to end on drive C:: a stand-in for Word, placed where Office puts
// WINWORD.EXE or registered under App Paths, records the command line that WinExec
// hands it. The test runs with an ANSI code page (1251) that lacks the program's
// accented letters.
#include "platform/os/Process.h"
#include "support/funcoes.h"
#include "tests/common/ApplicationTest.h"
#include "viewer/DocumentLink.h"

#include "DriveCTree.h"
#include "platform/os/win32/Utf16.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

using testing_tree::CommandLineRecord;
using testing_tree::CurrentDirectory;
using testing_tree::DriveCTree;
using testing_tree::PathOf;

const std::string RecordTool = std::string(TEST_TOOLS_DIR) + "\\win32_record_command_line.exe";
const std::string Portuguese = "C:\\Arquivos de programas\\Microsoft Office\\";
const std::string English = "C:\\Program Files\\Microsoft Office\\";
const std::string Document = "\"C:\\Disc A\\html\\Mesa 01.doc\"";
const std::wstring AppPaths = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\winword.exe";

// A key's default value, created with the key.
void SetDefaultValue(HKEY root, const std::wstring& key, const std::string& value)
{
    HKEY opened = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened, nullptr),
              ERROR_SUCCESS);
    const std::wstring wide = os::Utf16(value);
    RegSetValueExW(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                   static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(opened);
}

// A folder's file URL as a browser gives it: slashes, and every byte but letters, digits,
// "/", ":", "-", "." and "_" percent-encoded (UTF-8).
std::string FileUrl(const std::string& folder)
{
    std::string url = "file:///";
    for (const char c : folder) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\')
            url += '/';
        else if (std::isalnum(byte) != 0 && byte < 0x80)
            url += c;
        else if (c == ':' || c == '-' || c == '.' || c == '_')
            url += c;
        else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", byte);
            url += escape;
        }
    }
    return url;
}

class WordLauncher : public test::ApplicationTest {
protected:
    void SetUp() override
    {
        // The fresh prefix of the test run has no Office; what a test installs, it removes.
        ASSERT_FALSE(std::filesystem::exists("C:\\Arquivos de programas"));
        ASSERT_FALSE(std::filesystem::exists(English));
        ASSERT_TRUE(std::filesystem::exists(RecordTool)) << "build the win32_record_command_line tool";
    }
    void TearDown() override
    {
        RemoveOffice();
        RegDeleteTreeW(HKEY_CURRENT_USER, AppPaths.c_str());
    }

    // Runs the launcher and serves the queue each time a search has come back: once, or
    // twice when it ends with the walk of drive C:, which follows the desktop's application.
    void Open(const std::string& document, int searches = 1)
    {
        OpenWithWord(document);
        for (int i = 0; i < searches; ++i) {
            ASSERT_TRUE(backend->WaitForPosted(std::chrono::minutes(2))) << "no outcome of the search";
            backend->ProcessPendingEvents();
        }
    }

    // The started stand-in may still be ending, and Windows keeps the file of a running
    // program: tries again for ten seconds at most.
    static void Remove(const std::string& path)
    {
        std::error_code error;
        for (int i = 0; i < 100; ++i) {
            std::filesystem::remove_all(PathOf(path), error);
            if (!error)
                return;
            ::Sleep(100);
        }
        ADD_FAILURE() << "cannot remove " << path << ": " << error.message();
    }

    static void RemoveOffice()
    {
        Remove("C:\\Arquivos de programas");
        Remove(English);
    }

    static std::string Install(const std::string& path)
    {
        std::filesystem::create_directories(PathOf(path).parent_path());
        std::filesystem::copy_file(RecordTool, PathOf(path));
        return path;
    }

    DriveCTree FTree{"launcher"};
    CommandLineRecord FRecord{FTree / "record.txt"};
    // Off drive C:, so that no place of the search holds what a test leaves there.
    DriveCTree FCurrentTree{"current", TEST_TOOLS_DIR "\\"};
    std::string FCurrent = FCurrentTree.Root();
    CurrentDirectory FCd{FCurrent};
};

TEST_F(WordLauncher, StartsTheWordFoundFirstWithItsQuotedPathTwoBlanksAndTheDocument)
{
    // Letters of no single ANSI code page, in the program's folder and the document's name.
    const std::string accented = "\"C:\\Disco Educação\\html\\Painel Inclusão Digital — Дубна.doc\"";
    const struct {
        std::vector<std::string> installed;
        std::string registered; // under App Paths, when not empty
        std::string started;
        std::string document;
    } cases[] = {
        {{English + "Office10\\WINWORD.EXE"}, "", English + "Office10\\WINWORD.EXE", Document},
        {{Portuguese + "Office10\\WINWORD.EXE"}, "", Portuguese + "Office10\\WINWORD.EXE", Document},
        {{English + "Office10\\WINWORD.EXE", Portuguese + "OFFICE11\\WINWORD.EXE"}, "",
         Portuguese + "OFFICE11\\WINWORD.EXE", Document},
        {{Portuguese + "Office10\\WINWORD.EXE"}, "", Portuguese + "Office10\\WINWORD.EXE", accented},
        // Neither Office folder: all of drive C:.
        {{FTree / "Elsewhere\\WINWORD.EXE"}, "", FTree / "Elsewhere\\WINWORD.EXE", Document},
        {{FTree / "Programas Educação Дубна\\WINWORD.EXE"}, "", FTree / "Programas Educação Дубна\\WINWORD.EXE",
         accented},
        // The registered Word comes first.
        {{Portuguese + "Office10\\WINWORD.EXE", FTree / "Registrado Дубна\\WINWORD.EXE"},
         FTree / "Registrado Дубна\\WINWORD.EXE", FTree / "Registrado Дубна\\WINWORD.EXE", accented},
        // A registration whose file is gone is passed over.
        {{English + "Office10\\WINWORD.EXE"}, FTree / "Gone\\WINWORD.EXE", English + "Office10\\WINWORD.EXE",
         Document},
    };
    for (const auto& c : cases) {
        for (const std::string& path : c.installed)
            Install(path);
        if (!c.registered.empty())
            SetDefaultValue(HKEY_CURRENT_USER, AppPaths, c.registered);
        const bool walked = c.registered.empty() && c.started.rfind(FTree.Root(), 0) == 0;
        Open(c.document, walked ? 2 : 1);
        EXPECT_EQ(FRecord.Read(), "\"" + c.started + "\"  " + c.document) << c.started;
        EXPECT_TRUE(backend->messageBoxes.empty());
        RemoveOffice();
        RegDeleteTreeW(HKEY_CURRENT_USER, AppPaths.c_str());
        for (const std::string& path : c.installed)
            Remove(path);
        Remove(FRecord.Path());
    }
}

// Every document link of the sample disc's pages, on a copy of the disc on drive C:, as
// the browser reports the address: Word gets the UTF-16 name of a file that exists.
TEST_F(WordLauncher, EachDocumentLinkOfTheSampleDiscReachesWordAsAFileThatExists)
{
    const std::string word = Install(English + "Office10\\WINWORD.EXE");
    const std::string disc = FTree / "Disco Educação";
    std::filesystem::copy(PathOf(SOURCE_DIR "/disc/content"), PathOf(disc), std::filesystem::copy_options::recursive);
    const std::regex link("href=\"([^\"]*\\?arq=[^\"]*)\"");
    const std::string folderUrl = FileUrl(disc);
    int links = 0;
    for (const char* page : {"html/livros.htm", "html/zaplo.htm", "html/sessoes_quadro.htm", "html/mesas/sessao.htm"}) {
        std::ifstream in(PathOf(std::string(SOURCE_DIR "/disc/content/") + page), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        const std::string pageFolder = std::string(page).substr(0, std::string(page).rfind('/') + 1);
        for (std::sregex_iterator m(text.begin(), text.end(), link), end; m != end; ++m) {
            const std::string href = std::regex_replace((*m)[1].str(), std::regex("&amp;"), "&");
            std::string URL = folderUrl + "/" + pageFolder + href;
            const std::string command = DocumentLinkCommand(URL, disc + "\\");
            Open(command);
            const std::string recorded = FRecord.Read();
            const std::string prefix = "\"" + word + "\"  \"";
            ASSERT_EQ(recorded.rfind(prefix, 0), 0u) << href << ": " << recorded;
            const std::string document = recorded.substr(prefix.size(), recorded.size() - prefix.size() - 1);
            EXPECT_TRUE(std::filesystem::is_regular_file(PathOf(document))) << href << ": " << document;
            EXPECT_EQ(document.rfind(disc + "\\html\\", 0), 0u) << href << ": " << document;
            Remove(FRecord.Path());
            ++links;
        }
    }
    EXPECT_NE(links, 0) << "no document link found in the sample pages";
    EXPECT_TRUE(backend->messageBoxes.empty());
}

TEST_F(WordLauncher, AWordLeftInTheCurrentFolderNeverRuns)
{
    Install(FCurrent + "WINWORD.EXE");
    Install(FCurrent + "Word\\WINWORD.EXE");
    Open(Document, 2);
    EXPECT_EQ(backend->messageBoxes.size(), 1u);
    EXPECT_FALSE(FRecord.Exists());
}

// A program registered for the document's type, as an installed word processor
// registers itself (in the classes root: Wine does not merge the user's classes in).
TEST_F(WordLauncher, TheProgramAssociatedWithTheDocumentsTypeOpensIt)
{
    std::string program = RecordTool;
    std::replace(program.begin(), program.end(), '/', '\\');
    SetDefaultValue(HKEY_CLASSES_ROOT, L".anaisdoc", "Anais.TestDocument");
    SetDefaultValue(HKEY_CLASSES_ROOT, L"Anais.TestDocument\\shell\\open\\command", "\"" + program + "\" \"%1\"");
    const std::string document = FTree.File("Disco Educação\\Painel — Дубна.anaisdoc");
    const bool opened = os::OpenWithDefaultApplication(document);
    const std::string recorded = opened ? FRecord.Read() : std::string();
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L".anaisdoc");
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Anais.TestDocument");
    EXPECT_TRUE(opened);
    EXPECT_EQ(recorded, "\"" + program + "\" \"" + document + "\"");
    EXPECT_FALSE(os::OpenWithDefaultApplication(FTree.File("Disc A\\Mesa 01.anaisnothing")));
}

// Associates the extension with the recording stand-in, as an installed program would;
// removed with the object.
class Association {
public:
    explicit Association(const std::wstring& extension) : FExtension(extension)
    {
        std::string program = RecordTool;
        std::replace(program.begin(), program.end(), '/', '\\');
        Program = program;
        SetDefaultValue(HKEY_CLASSES_ROOT, FExtension, "Anais.TestType");
        SetDefaultValue(HKEY_CLASSES_ROOT, L"Anais.TestType\\shell\\open\\command", "\"" + program + "\" \"%1\"");
    }
    ~Association()
    {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, FExtension.c_str());
        RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Anais.TestType");
    }
    std::string Program;

private:
    std::wstring FExtension;
};

// Word found only by the walk of drive C:: a document whose type has a program goes to
// that program first, a PDF with no search at all; a .doc reaches the walk's Word only
// when nothing is associated with .doc.
TEST_F(WordLauncher, TheAssociationComesBeforeTheWalkOfDriveC)
{
    const std::string walked = Install(FTree / "Elsewhere\\WINWORD.EXE");
    for (const std::wstring extension : {L".pdf", L".doc"}) {
        const std::string document = FTree.File("Disco Educação\\Anais Дубна" + os::Utf8(extension));
        {
            Association association(extension);
            Open("\"" + document + "\"");
            EXPECT_EQ(FRecord.Read(), "\"" + association.Program + "\" \"" + document + "\"")
                << os::Utf8(extension);
        }
        Remove(FRecord.Path());
    }
    const std::string pdf = FTree.File("Disco Educação\\Anais.pdf");
    Open("\"" + pdf + "\"");
    ASSERT_EQ(backend->messageBoxes.size(), 1u);
    EXPECT_EQ(backend->messageBoxes[0].text, "Para visualizar este arquivo é necessário um leitor de PDF!");
    EXPECT_FALSE(FRecord.Exists()) << "the walk's Word got a PDF";
    Remove(walked);
}

TEST_F(WordLauncher, WithoutWordOnDriveCTheMessageIsShownAsWritten)
{
    Open(Document, 2);
    ASSERT_EQ(backend->messageBoxes.size(), 1u);
    const std::string text = backend->messageBoxes[0].text;
    EXPECT_EQ(text, "Para visualizar este arquivo é necessário o Aplicativo Word!");
    EXPECT_EQ(os::Utf16(text).size(), 60u);
    EXPECT_FALSE(backend->messageBoxes[0].error);
    EXPECT_FALSE(FRecord.Exists());
}

} // namespace
