// OpenWithWord end to end on drive C:: a stand-in for Word, placed where Office puts
// WINWORD.EXE or registered under App Paths, records the command line that WinExec
// hands it.
#include "platform/os/Process.h"
#include "support/funcoes.h"
#include "tests/common/ApplicationTest.h"

#include "DriveCTree.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using testing_tree::CurrentDirectory;
using testing_tree::DriveCTree;

const std::string RecordTool = std::string(TEST_TOOLS_DIR) + "\\win32_record_command_line.exe";
const std::string Portuguese = "C:\\Arquivos de programas\\Microsoft Office\\";
const std::string English = "C:\\Program Files\\Microsoft Office\\";
const std::string Document = "\"C:\\Disc A\\html\\Mesa 01.doc\"";
const std::wstring AppPaths = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\winword.exe";

class WordLauncher : public test::ApplicationTest {
protected:
    void SetUp() override
    {
        // The fresh prefix of the test run has no Office; what a test installs, it removes.
        ASSERT_FALSE(std::filesystem::exists("C:\\Arquivos de programas"));
        ASSERT_FALSE(std::filesystem::exists(English));
        ASSERT_TRUE(std::filesystem::exists(RecordTool)) << "build the win32_record_command_line tool";
        ::SetEnvironmentVariableA("ANAIS_RECORD_FILE", FRecord.c_str());
    }
    void TearDown() override
    {
        RemoveOffice();
        RegDeleteTreeW(HKEY_CURRENT_USER, AppPaths.c_str());
    }

    // Runs the launcher and serves the queue once its search has come back.
    void Open(const std::string& document)
    {
        OpenWithWord(document);
        ASSERT_TRUE(backend->WaitForPosted(std::chrono::minutes(2))) << "no outcome of the search";
        backend->ProcessPendingEvents();
    }

    static void Register(const std::string& program)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, AppPaths.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        const std::wstring value(program.begin(), program.end()); // ASCII paths here
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }

    // The started stand-in may still be ending, and Windows keeps the file of a running
    // program: tries again for ten seconds at most.
    static void Remove(const std::string& path)
    {
        std::error_code error;
        for (int i = 0; i < 100; ++i) {
            std::filesystem::remove_all(path, error);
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
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::copy_file(RecordTool, path);
        return path;
    }

    // The started program writes the record by itself, some time after WinExec has
    // returned: waits for it, a minute at most.
    std::string Recorded() const
    {
        for (int i = 0; i < 600 && !std::filesystem::exists(FRecord); ++i)
            ::Sleep(100);
        std::ifstream in(FRecord, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    DriveCTree FTree{"launcher"};
    std::string FRecord = FTree / "record.txt";
    // Off drive C:, so that no place of the search holds what a test leaves there.
    DriveCTree FCurrentTree{"current", TEST_TOOLS_DIR "\\"};
    std::string FCurrent = FCurrentTree.Root();
    CurrentDirectory FCd{FCurrent};
};

TEST_F(WordLauncher, StartsTheWordFoundFirstWithItsQuotedPathTwoBlanksAndTheDocument)
{
    const struct {
        std::vector<std::string> installed;
        std::string registered; // under App Paths, when not empty
        std::string started;
    } cases[] = {
        {{English + "Office10\\WINWORD.EXE"}, "", English + "Office10\\WINWORD.EXE"},
        {{Portuguese + "Office10\\WINWORD.EXE"}, "", Portuguese + "Office10\\WINWORD.EXE"},
        {{English + "Office10\\WINWORD.EXE", Portuguese + "OFFICE11\\WINWORD.EXE"}, "",
         Portuguese + "OFFICE11\\WINWORD.EXE"},
        // Neither Office folder: all of drive C:.
        {{FTree / "Elsewhere\\WINWORD.EXE"}, "", FTree / "Elsewhere\\WINWORD.EXE"},
        // The registered Word comes first.
        {{Portuguese + "Office10\\WINWORD.EXE", FTree / "Registered\\WINWORD.EXE"},
         FTree / "Registered\\WINWORD.EXE", FTree / "Registered\\WINWORD.EXE"},
        // A registration whose file is gone is passed over.
        {{English + "Office10\\WINWORD.EXE"}, FTree / "Gone\\WINWORD.EXE", English + "Office10\\WINWORD.EXE"},
    };
    for (const auto& c : cases) {
        for (const std::string& path : c.installed)
            Install(path);
        if (!c.registered.empty())
            Register(c.registered);
        Open(Document);
        EXPECT_EQ(Recorded(), "\"" + c.started + "\"  " + Document) << c.started;
        EXPECT_TRUE(backend->messageBoxes.empty());
        RemoveOffice();
        RegDeleteTreeW(HKEY_CURRENT_USER, AppPaths.c_str());
        for (const std::string& path : c.installed)
            Remove(path);
        Remove(FRecord);
    }
}

TEST_F(WordLauncher, AWordLeftInTheCurrentFolderNeverRuns)
{
    Install(FCurrent + "WINWORD.EXE");
    Install(FCurrent + "Word\\WINWORD.EXE");
    Open(Document);
    EXPECT_EQ(backend->messageBoxes.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(FRecord));
}

// A program registered for the document's type, as an installed word processor
// registers itself (in the classes root: Wine does not merge the user's classes in).
TEST_F(WordLauncher, TheProgramAssociatedWithTheDocumentsTypeOpensIt)
{
    std::string program = RecordTool;
    std::replace(program.begin(), program.end(), '/', '\\');
    const std::wstring command = L"\"" + std::wstring(program.begin(), program.end()) + L"\" \"%1\"";
    const struct {
        std::wstring key;
        std::wstring value;
    } entries[] = {
        {L".anaisdoc", L"Anais.TestDocument"},
        {L"Anais.TestDocument\\shell\\open\\command", command},
    };
    for (const auto& e : entries) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, e.key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(e.value.c_str()),
                       static_cast<DWORD>((e.value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    const std::string document = FTree.File("Disc A\\Mesa 01.anaisdoc");
    const bool opened = os::OpenWithDefaultApplication(document);
    const std::string recorded = opened ? Recorded() : std::string();
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L".anaisdoc");
    RegDeleteTreeW(HKEY_CLASSES_ROOT, L"Anais.TestDocument");
    EXPECT_TRUE(opened);
    EXPECT_EQ(recorded, "\"" + program + "\" \"" + document + "\"");
    EXPECT_FALSE(os::OpenWithDefaultApplication(FTree.File("Disc A\\Mesa 01.anaisnothing")));
}

TEST_F(WordLauncher, WithoutWordOnDriveCTheMessageIsShown)
{
    Open(Document);
    ASSERT_EQ(backend->messageBoxes.size(), 1u);
    EXPECT_EQ(backend->messageBoxes[0].text, "Para visualizar este arquivo é necessário o Aplicativo Word!");
    EXPECT_FALSE(backend->messageBoxes[0].error);
    EXPECT_FALSE(std::filesystem::exists(FRecord));
}

} // namespace
