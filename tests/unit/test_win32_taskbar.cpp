// The taskbar is shown again when the program ends abnormally while it is hidden. A
// stand-in program hides a window of this test the way HideTaskbar hides the taskbar
// and then ends in one of the ways that skip the main window's destruction. And when
// the session ends while the program runs.
#include "platform/Platform.h"
#include "platform/os/Os.h"
#include "platform/win32/Win32.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <set>
#include <string>

namespace {

const std::string HideTool = std::string(TEST_TOOLS_DIR) + "\\win32_hide_window.exe";

// A visible top-level window standing in for "Shell_TrayWnd".
class StandInTaskbar {
public:
    StandInTaskbar()
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = ::DefWindowProcA;
        windowClass.hInstance = ::GetModuleHandleA(nullptr);
        windowClass.lpszClassName = ClassName;
        ::RegisterClassA(&windowClass);
        FWindow = ::CreateWindowExA(WS_EX_TOOLWINDOW, ClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 30,
                                    nullptr, nullptr, windowClass.hInstance, nullptr);
    }
    ~StandInTaskbar() { ::DestroyWindow(FWindow); }
    StandInTaskbar(const StandInTaskbar&) = delete;
    StandInTaskbar& operator=(const StandInTaskbar&) = delete;

    HWND Handle() const { return FWindow; }

private:
    static constexpr const char* ClassName = "AnaisStandInTaskbar";
    HWND FWindow = nullptr;
};

void ServeMessages()
{
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageA(&message);
}

// Runs the stand-in and serves this thread's messages until it has ended, since it
// hides the window through this thread; then serves them until the window is shown
// again, by the stand-in or its watcher, for at most a minute. Gives the exit code, or
// -1 when it could not be started or did not end within a minute.
long RunHideTool(HWND window, const std::string& how)
{
    std::string commandLine = "\"" + HideTool + "\" " +
                              std::to_string(reinterpret_cast<std::uintptr_t>(window)) + " " + how;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return -1;
    ::CloseHandle(process.hThread);
    const DWORD deadline = ::GetTickCount() + 60000;
    DWORD wait = WAIT_TIMEOUT;
    while (wait != WAIT_OBJECT_0 && static_cast<LONG>(deadline - ::GetTickCount()) > 0) {
        wait = ::MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 1000, QS_ALLINPUT);
        ServeMessages();
    }
    DWORD code = 0;
    const bool ended = wait == WAIT_OBJECT_0 && ::GetExitCodeProcess(process.hProcess, &code);
    if (!ended)
        ::TerminateProcess(process.hProcess, 1);
    ::CloseHandle(process.hProcess);
    while (!::IsWindowVisible(window) && static_cast<LONG>(deadline - ::GetTickCount()) > 0) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        ServeMessages();
    }
    return ended ? static_cast<long>(code) : -1;
}

TEST(TaskbarRestore, AnAbnormalEndShowsTheHiddenTaskbarAgain)
{
    // A plain exit and TerminateProcess run nothing of the stand-in's: the watcher
    // shows it.
    for (const char* how : {"exit", "terminate", "crash", "abort", "console"}) {
        StandInTaskbar taskbar;
        ASSERT_TRUE(::IsWindowVisible(taskbar.Handle()));
        const long code = RunHideTool(taskbar.Handle(), how);
        EXPECT_NE(code, -1) << how;
        EXPECT_NE(code, 98) << how << ": the stand-in did not hide it";
        EXPECT_NE(code, 99) << how << ": the console event did not end the process";
        EXPECT_TRUE(::IsWindowVisible(taskbar.Handle())) << how;
    }
}

// What taskkill /t and Task Manager's "End process tree" do: the process and every
// process whose parent is in the tree, ended with TerminateProcess.
void EndProcessTree(DWORD root)
{
    std::set<DWORD> tree{root};
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    for (bool grown = true; grown;) {
        grown = false;
        PROCESSENTRY32W entry{};
        entry.dwSize = sizeof entry;
        for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry))
            if (tree.count(entry.th32ParentProcessID) != 0 && tree.insert(entry.th32ProcessID).second)
                grown = true;
    }
    ::CloseHandle(snapshot);
    for (DWORD pid : tree) {
        HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, pid);
        if (process != nullptr) {
            ::TerminateProcess(process, 1);
            ::CloseHandle(process);
        }
    }
}

// The watcher is no child of the program: ending the program's whole tree leaves it,
// and it shows the taskbar.
TEST(TaskbarRestore, AKillOfTheProcessTreeShowsTheHiddenTaskbarAgain)
{
    StandInTaskbar taskbar;
    std::string commandLine = "\"" + HideTool + "\" " +
                              std::to_string(reinterpret_cast<std::uintptr_t>(taskbar.Handle())) + " wait";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &process));
    ::CloseHandle(process.hThread);
    const DWORD deadline = ::GetTickCount() + 60000;
    while (::IsWindowVisible(taskbar.Handle()) && static_cast<LONG>(deadline - ::GetTickCount()) > 0) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        ServeMessages();
    }
    ASSERT_FALSE(::IsWindowVisible(taskbar.Handle())) << "the stand-in did not hide it";
    EndProcessTree(process.dwProcessId);
    EXPECT_EQ(::WaitForSingleObject(process.hProcess, 10000), WAIT_OBJECT_0);
    ::CloseHandle(process.hProcess);
    while (!::IsWindowVisible(taskbar.Handle()) && static_cast<LONG>(deadline - ::GetTickCount()) > 0) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
        ServeMessages();
    }
    EXPECT_TRUE(::IsWindowVisible(taskbar.Handle()));
}

struct SilentForm : vcl::WindowClient {
    void PaintPending() override {}
    void MouseMove(vcl::TPoint) override {}
    void MouseLeave() override {}
    void MouseDown(vcl::TPoint) override {}
    void MouseUp(vcl::TPoint) override {}
    std::string HintAt(vcl::TPoint) const override { return {}; }
    void CloseRequested() override {}
    bool KeyDown(vcl::TKey, vcl::TShiftState) override { return false; }
    void BrowserFocusLeft(bool) override {}
    std::vector<vcl::AccessibleItem> AccessibleItems() const override { return {}; }
    void AccessiblePress(std::size_t) override {}
    void Moved(vcl::TPoint) override {}
    void KeyboardTakenByOther() override {}
};

// Log-off or shut-down, as Windows tells each top-level window of the program.
TEST(TaskbarRestore, TheSessionsEndShowsTheHiddenTaskbarAndAnEndCalledOffHidesItAgain)
{
    StandInTaskbar taskbar;
    platform::TDesktopFailure failure;
    const std::unique_ptr<vcl::Backend> backend = platform::CreateDesktopBackend(failure);
    ASSERT_NE(backend, nullptr) << failure.detail;
    SilentForm form;
    backend->CreateWindow(&form, {true, false, "anais session", vcl::clWhite});
    const HWND window = ::FindWindowW(nullptr, L"anais session");
    ASSERT_NE(window, nullptr);
    os::ShowWindow(reinterpret_cast<os::HWND>(taskbar.Handle()), SW_HIDE);
    ServeMessages();
    ASSERT_FALSE(::IsWindowVisible(taskbar.Handle()));

    const struct {
        UINT message;
        WPARAM ending;
        LRESULT answer;
        bool shown;
    } steps[] = {
        {WM_QUERYENDSESSION, 0, TRUE, true},
        {WM_ENDSESSION, FALSE, 0, false}, // called off by another program
        {WM_ENDSESSION, TRUE, 0, true},   // forced: no question first
    };
    for (const auto& step : steps) {
        EXPECT_EQ(::SendMessageW(window, step.message, step.ending, ENDSESSION_LOGOFF), step.answer);
        ServeMessages();
        EXPECT_EQ(::IsWindowVisible(taskbar.Handle()) != FALSE, step.shown)
            << "after message " << step.message << " with " << step.ending;
    }
    os::ShowWindow(reinterpret_cast<os::HWND>(taskbar.Handle()), SW_SHOW);
}

} // namespace
