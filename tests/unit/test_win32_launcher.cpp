// OpenWithWord end to end on drive C:: a stand-in for Word, placed where Office puts
// WINWORD.EXE, records the command line that WinExec hands it.
#include "support/funcoes.h"
#include "tests/common/ApplicationTest.h"

#include "DriveCTree.h"

#include <gtest/gtest.h>

#include <windows.h>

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
    void TearDown() override { RemoveOffice(); }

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
    // The first two searches run over the current directory's tree when an Office
    // folder is missing: an empty one here, unless a test puts Word into it.
    std::string FCurrent = FTree.Folder("current");
    CurrentDirectory FCd{FCurrent};
};

TEST_F(WordLauncher, StartsTheWordFoundFirstWithItsQuotedPathTwoBlanksAndTheDocument)
{
    const struct {
        std::vector<std::string> installed;
        std::string started;
    } cases[] = {
        {{English + "Office10\\WINWORD.EXE"}, English + "Office10\\WINWORD.EXE"},
        {{Portuguese + "Office10\\WINWORD.EXE"}, Portuguese + "Office10\\WINWORD.EXE"},
        {{English + "Office10\\WINWORD.EXE", Portuguese + "OFFICE11\\WINWORD.EXE"},
         Portuguese + "OFFICE11\\WINWORD.EXE"},
        // Neither Office folder: the current directory's tree, then all of drive C:.
        {{FCurrent + "Word\\WINWORD.EXE"}, FCurrent + "Word\\WINWORD.EXE"},
        {{FTree / "Elsewhere\\WINWORD.EXE"}, FTree / "Elsewhere\\WINWORD.EXE"},
    };
    for (const auto& c : cases) {
        for (const std::string& path : c.installed)
            Install(path);
        OpenWithWord(Document);
        EXPECT_EQ(Recorded(), "\"" + c.started + "\"  " + Document) << c.started;
        EXPECT_TRUE(backend->messageBoxes.empty());
        RemoveOffice();
        for (const std::string& path : c.installed)
            Remove(path);
        Remove(FRecord);
    }
}

TEST_F(WordLauncher, WithoutWordOnDriveCTheMessageIsShownInAnsi)
{
    OpenWithWord(Document);
    ASSERT_EQ(backend->messageBoxes.size(), 1u);
    const std::string text = backend->messageBoxes[0].text;
    EXPECT_EQ(text, "Para visualizar este arquivo \xE9 necess\xE1rio o Aplicativo Word!");
    EXPECT_EQ(text.size(), 60u);
    EXPECT_FALSE(backend->messageBoxes[0].error);
    EXPECT_FALSE(std::filesystem::exists(FRecord));
}

} // namespace
