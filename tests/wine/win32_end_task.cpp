// Ends the menu as Task Manager's "End task" does, with TerminateProcess: the anais.exe
// that is no other anais.exe's child (that one is its taskbar watcher). Exits 0 when it
// has ended one, 1 when there is none.
#include <windows.h>
#include <tlhelp32.h>

#include <map>

int main()
{
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    std::map<DWORD, DWORD> parents; // anais.exe processes and their parents
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32First(snapshot, &entry); more; more = ::Process32Next(snapshot, &entry))
        if (::lstrcmpiA(entry.szExeFile, "anais.exe") == 0)
            parents[entry.th32ProcessID] = entry.th32ParentProcessID;
    ::CloseHandle(snapshot);
    for (const auto& [pid, parent] : parents) {
        if (parents.count(parent) != 0)
            continue;
        HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, pid);
        if (process != nullptr && ::TerminateProcess(process, 1))
            return 0;
    }
    return 1;
}
