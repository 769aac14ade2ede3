// OpenWithWord end to end on drive C:: a stand-in for Word, placed where Office puts
// WINWORD.EXE, records the command line that WinExec hands it. The test runs with an
// ANSI code page (1251) that lacks the program's accented letters.
#include "support/funcoes.h"
#include "tests/common/ApplicationTest.h"

#include "DriveCTree.h"
#include "platform/os/win32/Utf16.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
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

class WordLauncher : public test::ApplicationTest {
protected:
    void SetUp() override
    {
        // The fresh prefix of the test run has no Office; what a test installs, it removes.
        ASSERT_FALSE(std::filesystem::exists("C:\\Arquivos de programas"));
        ASSERT_FALSE(std::filesystem::exists(English));
        ASSERT_TRUE(std::filesystem::exists(RecordTool)) << "build the win32_record_command_line tool";
    }
    void TearDown() override { RemoveOffice(); }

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
    // The first two searches run over the current directory's tree when an Office
    // folder is missing: an empty one here, unless a test puts Word into it.
    std::string FCurrent = FTree.Folder("current");
    CurrentDirectory FCd{FCurrent};
};

TEST_F(WordLauncher, StartsTheWordFoundFirstWithItsQuotedPathTwoBlanksAndTheDocument)
{
    // Letters of no single ANSI code page, in the program's folder and the document's name.
    const std::string accented = "\"C:\\Disco Educação\\html\\Painel Inclusão Digital — Дубна.doc\"";
    const struct {
        std::vector<std::string> installed;
        std::string started;
        std::string document;
    } cases[] = {
        {{English + "Office10\\WINWORD.EXE"}, English + "Office10\\WINWORD.EXE", Document},
        {{Portuguese + "Office10\\WINWORD.EXE"}, Portuguese + "Office10\\WINWORD.EXE", Document},
        {{English + "Office10\\WINWORD.EXE", Portuguese + "OFFICE11\\WINWORD.EXE"},
         Portuguese + "OFFICE11\\WINWORD.EXE", Document},
        {{Portuguese + "Office10\\WINWORD.EXE"}, Portuguese + "Office10\\WINWORD.EXE", accented},
        // Neither Office folder: the current directory's tree, then all of drive C:.
        {{FCurrent + "Word\\WINWORD.EXE"}, FCurrent + "Word\\WINWORD.EXE", Document},
        {{FTree / "Elsewhere\\WINWORD.EXE"}, FTree / "Elsewhere\\WINWORD.EXE", Document},
        {{FTree / "Programas Educação Дубна\\WINWORD.EXE"}, FTree / "Programas Educação Дубна\\WINWORD.EXE",
         accented},
    };
    for (const auto& c : cases) {
        for (const std::string& path : c.installed)
            Install(path);
        OpenWithWord(c.document);
        EXPECT_EQ(FRecord.Read(), "\"" + c.started + "\"  " + c.document) << c.started;
        EXPECT_TRUE(backend->messageBoxes.empty());
        RemoveOffice();
        for (const std::string& path : c.installed)
            Remove(path);
        Remove(FRecord.Path());
    }
}

TEST_F(WordLauncher, WithoutWordOnDriveCTheMessageIsShownAsWritten)
{
    OpenWithWord(Document);
    ASSERT_EQ(backend->messageBoxes.size(), 1u);
    const std::string text = backend->messageBoxes[0].text;
    EXPECT_EQ(text, "Para visualizar este arquivo é necessário o Aplicativo Word!");
    EXPECT_EQ(os::Utf16(text).size(), 60u);
    EXPECT_FALSE(backend->messageBoxes[0].error);
    EXPECT_FALSE(FRecord.Exists());
}

} // namespace
