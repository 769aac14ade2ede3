#include "platform/os/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace os {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The program name: up to the closing quote when it opens with one, else up to the
// first blank. Backslashes and doubled quotes mean nothing here.
std::string ProgramName(const std::string& line, std::size_t& i)
{
    std::string name;
    if (line[i] == '"') {
        ++i;
        while (i < line.size() && line[i] != '"')
            name += line[i++];
        if (i < line.size())
            ++i;
    } else {
        while (i < line.size() && !IsBlank(line[i]))
            name += line[i++];
    }
    return name;
}

// A run of backslashes: doubled before a quote, where an odd one escapes the quote.
// Leaves i on the quote when it still has to open or close a group.
void TakeBackslashes(const std::string& line, std::size_t& i, std::string& arg)
{
    std::size_t count = 0;
    while (i < line.size() && line[i] == '\\') {
        ++count;
        ++i;
    }
    if (i < line.size() && line[i] == '"') {
        arg.append(count / 2, '\\');
        if (count % 2 != 0) {
            arg += '"';
            ++i;
        }
    } else {
        arg.append(count, '\\');
    }
}

// A run of quotes. Counting from the group state (1 inside a group): each quote
// counts one, the third is a literal quote and starts the count again from 0, and a
// run that ends at 2 has closed its group.
void TakeQuotes(const std::string& line, std::size_t& i, std::string& arg, int& quotes)
{
    while (i < line.size() && line[i] == '"') {
        if (++quotes == 3) {
            arg += '"';
            quotes = 0;
        }
        ++i;
    }
    if (quotes == 2)
        quotes = 0;
}

} // namespace

std::vector<std::string> SplitCommandLine(const std::string& cmdLine)
{
    std::vector<std::string> args;
    if (cmdLine.empty())
        return args;
    std::size_t i = 0;
    args.push_back(ProgramName(cmdLine, i));

    std::string arg;
    bool inArg = false;
    int quotes = 0;
    while (i < cmdLine.size()) {
        const char c = cmdLine[i];
        if (IsBlank(c) && quotes == 0) {
            if (inArg)
                args.push_back(arg);
            arg.clear();
            inArg = false;
            ++i;
            continue;
        }
        inArg = true;
        if (c == '\\')
            TakeBackslashes(cmdLine, i, arg);
        else if (c == '"')
            TakeQuotes(cmdLine, i, arg, quotes);
        else {
            arg += c;
            ++i;
        }
    }
    if (inArg)
        args.push_back(arg);
    return args;
}

namespace {

constexpr unsigned ERROR_FILE_NOT_FOUND = 2;
constexpr unsigned ERROR_PATH_NOT_FOUND = 3;
constexpr unsigned ERROR_ACCESS_DENIED = 5;
constexpr unsigned ERROR_BAD_FORMAT = 11;
constexpr unsigned Started = 33;

unsigned WinExecError(int error)
{
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOEXEC:
        return ERROR_BAD_FORMAT;
    default:
        return 0;
    }
}

// Every descriptor above the standard three, up to the limit, closes at exec: close_range
// is newer than the oldest C library the program runs on. getrlimit and fcntl are plain
// system calls; fcntl on a descriptor that is not open fails harmlessly.
void MarkDescriptorsCloseOnExec()
{
    rlimit limit{};
    const bool known = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
    const rlim_t end = known ? limit.rlim_cur : 1024;
    for (rlim_t fd = 3; fd < end; ++fd)
        fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
}

// In the grandchild, after fork: async-signal-safe calls only. The program gets a
// clean signal mask and default SIGPIPE, and none of this process's descriptors; the
// report pipe closes itself at exec, and an exec that fails writes its errno into it.
[[noreturn]] void ExecProgram(char* const argv[], int reportFd)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, nullptr);
    MarkDescriptorsCloseOnExec();
    execve(argv[0], argv, environ);
    const int error = errno;
    (void)!write(reportFd, &error, sizeof error);
    _exit(127);
}

// In the child, after fork: a new session, then the grandchild that runs the program.
// The child ends at once, so the program is left to init and never becomes a zombie
// of this process.
[[noreturn]] void Detach(char* const argv[], int reportFd)
{
    setsid();
    const pid_t pid = fork();
    if (pid == 0)
        ExecProgram(argv, reportFd);
    if (pid < 0) {
        const int error = errno;
        (void)!write(reportFd, &error, sizeof error);
    }
    _exit(0);
}

} // namespace

unsigned WinExec(const std::string& cmdLine, [[maybe_unused]] int uCmdShow)
{
    std::vector<std::string> args = SplitCommandLine(cmdLine);
    if (args.empty() || args[0].empty())
        return ERROR_FILE_NOT_FOUND;
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return 0;
    const pid_t child = fork();
    if (child == 0)
        Detach(argv.data(), report[1]);
    close(report[1]);
    int error = 0;
    ssize_t got = 0;
    if (child > 0) {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        while ((got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
        }
    } else {
        error = errno;
        got = sizeof error;
    }
    close(report[0]);
    return got == static_cast<ssize_t>(sizeof error) ? WinExecError(error) : Started;
}

bool CanStart(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

} // namespace os
