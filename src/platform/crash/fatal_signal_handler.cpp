/*
 * Leaves a small text file behind when the process crashes, with one implementation for Unix
 * signals, one for Windows exceptions and empty stubs elsewhere. Installing copies the header into
 * a static buffer and prepares the target directory, since the handler may not allocate. At the
 * crash the handler builds a file name from the time and the process id, then writes the header,
 * the signal or exception code, the time and a "frames" section. A busy flag lets one crash per
 * installation write a file. The state is process-wide, so a new installation first undoes the old
 * one.
 */
#include "platform/crash/fatal_signal_handler.h"

#include <QByteArray>
#include <QDir>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__) || defined(__APPLE__)
#include <execinfo.h>
#define QM_FATAL_SIGNAL_BACKTRACE 1
#endif
#elif defined(Q_OS_WIN)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace qm {
namespace {

// Everything below runs inside a crashed process: no allocation, no locks, no Qt.
constexpr std::size_t kFatalHeaderCapacity = 4096;
// A plain copy of the header, so that the handler never touches a QByteArray. Its length is kept
// apart and the buffer has no terminator.
char g_fatalHeader[kFatalHeaderCapacity];
std::size_t g_fatalHeaderLength = 0;
bool g_fatalInstalled = false;

// Writes `value` in decimal, at least `width` digits; returns the number of characters.
std::size_t fatalFormatDigits(char* out, unsigned long long value, int width)
{
    // Digits come out lowest first, so they are collected in reverse and turned round at the end:
    // 42 with width 5 is collected as "24000" and written as "00042". No terminator is added;
    // callers set it themselves. The 24 places are enough for the 20 digits of the largest 64-bit
    // value.
    char reversed[24];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < 24);
    while (count < width && count < 24) {
        reversed[count++] = '0';
    }
    for (int i = 0; i < count; ++i) {
        out[i] = reversed[count - 1 - i];
    }
    return static_cast<std::size_t>(count);
}

// Appends `text` at position `at`, cuts it off at the capacity and returns the new length. `at`
// must be below `capacity`, because the terminator is written even when nothing fits.
std::size_t fatalAppend(char* out, std::size_t at, std::size_t capacity, const char* text)
{
    while (*text && at + 1 < capacity) {
        out[at++] = *text++;
    }
    out[at] = '\0';
    return at;
}

} // namespace

#if defined(Q_OS_UNIX)

namespace {

constexpr int kFatalSignalCount = 5;
// The names below and the saved actions in g_fatalPrevious use the same index, so a change here
// has to be made in all three.
constexpr int kFatalSignals[kFatalSignalCount] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr const char* kFatalSignalNames[kFatalSignalCount] = {"SIGSEGV", "SIGABRT", "SIGBUS", "SIGFPE", "SIGILL"};

// Opened at install, so that the handler can create and rename files by bare name. It is -1 when
// the directory could not be opened.
int g_fatalDirectoryFd = -1;
struct sigaction g_fatalPrevious[kFatalSignalCount];
stack_t g_fatalPreviousStack;
volatile sig_atomic_t g_fatalBusy = 0;
// A stack of its own, so that a stack overflow can still be written down.
alignas(16) char g_fatalStack[64 * 1024];

// Goes on after a short write and repeats one cut off by a signal. On any other error it gives up
// silently, as there is nobody to tell inside a crash.
void fatalWriteAll(int fd, const char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

void fatalWriteFile(int signalNumber)
{
    if (g_fatalDirectoryFd < 0) {
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // 1700000000 s and 250000000 ns give 1700000000250, which has 13 digits. Padding to that width
    // keeps the order of names equal to the order of times.
    const unsigned long long ms = static_cast<unsigned long long>(now.tv_sec) * 1000ULL + static_cast<unsigned long long>(now.tv_nsec) / 1'000'000ULL;

    char digits[24];
    char name[96];
    std::size_t n = 0;
    n += fatalFormatDigits(name + n, ms, 13);
    name[n] = '\0';
    n = fatalAppend(name, n, sizeof name, "-signal-");
    const std::size_t pidLength = fatalFormatDigits(digits, static_cast<unsigned long long>(getpid()), 1);
    digits[pidLength] = '\0';
    n = fatalAppend(name, n, sizeof name, digits);
    char finalName[96];
    // Copies the terminator too, so that both names grow from one stem, such as
    // "1700000000250-signal-4321", to ".crash" and ".crash.tmp".
    std::memcpy(finalName, name, n + 1);
    fatalAppend(finalName, n, sizeof finalName, ".crash");
    fatalAppend(name, n, sizeof name, ".crash.tmp");

    // O_EXCL refuses a name that already exists instead of overwriting it, and mode 0600 keeps the
    // file to its owner.
    const int fd = openat(g_fatalDirectoryFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    fatalWriteAll(fd, g_fatalHeader, g_fatalHeaderLength);

    const char* signalName = "unknown";
    for (int i = 0; i < kFatalSignalCount; ++i) {
        if (kFatalSignals[i] == signalNumber) {
            signalName = kFatalSignalNames[i];
        }
    }
    char line[128];
    std::size_t l = fatalAppend(line, 0, sizeof line, "signal ");
    l += fatalFormatDigits(line + l, static_cast<unsigned long long>(signalNumber), 1);
    line[l] = '\0';
    l = fatalAppend(line, l, sizeof line, " ");
    l = fatalAppend(line, l, sizeof line, signalName);
    l = fatalAppend(line, l, sizeof line, "\ntime_ms ");
    l += fatalFormatDigits(line + l, ms, 1);
    line[l] = '\0';
    l = fatalAppend(line, l, sizeof line, "\nframes\n");
    fatalWriteAll(fd, line, l);
#ifdef QM_FATAL_SIGNAL_BACKTRACE
    void* frames[64];
    const int count = backtrace(frames, 64);
    // Writes straight to the descriptor; backtrace_symbols would allocate its result.
    backtrace_symbols_fd(frames, count, fd);
#endif
    close(fd);
    // Only a complete file gets the name the next start looks for.
    renameat(g_fatalDirectoryFd, name, g_fatalDirectoryFd, finalName);
}

void onFatalSignal(int signalNumber, siginfo_t*, void*)
{
    // The handler may have interrupted code that is about to look at errno, so its value is put
    // back if control returns there.
    const int savedErrno = errno;
    // A second fault while writing (or on another thread) goes straight to the default action.
    if (!g_fatalBusy) {
        g_fatalBusy = 1;
        fatalWriteFile(signalNumber);
    }
    // The default action is set here, not the saved one: the actions in g_fatalPrevious come back
    // only through uninstall.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(signalNumber, &defaultAction, nullptr);
    // Blocked until this handler returns; then the default action ends the process. A fault
    // that returns here re-runs its instruction and meets the default action too.
    raise(signalNumber);
    errno = savedErrno;
}

} // namespace

void FatalSignalHandler::install(const QString& directory, const QByteArray& header)
{
    // Without this, a second install would save our own handler as the previous one and lose the
    // open directory descriptor.
    uninstall();
    // A failure is not reported: the handlers are still installed, but fatalWriteFile returns at
    // once on the negative descriptor.
    g_fatalDirectoryFd = ::open(QDir(directory).absolutePath().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A longer header is cut to 4095 bytes.
    g_fatalHeaderLength = static_cast<std::size_t>(std::min<qsizetype>(header.size(), kFatalHeaderCapacity - 1));
    std::memcpy(g_fatalHeader, header.constData(), g_fatalHeaderLength);
    g_fatalBusy = 0;
#ifdef QM_FATAL_SIGNAL_BACKTRACE
    // The first backtrace() loads the unwinder, which allocates: do it now, not in the handler.
    void* warmUp[2];
    backtrace(warmUp, 2);
#endif
    // The stack is set before the handlers that ask for it with SA_ONSTACK. sigaltstack acts on
    // the calling thread only, so it is the installing thread whose stack overflow is covered.
    stack_t stack{};
    stack.ss_sp = g_fatalStack;
    stack.ss_size = sizeof g_fatalStack;
    sigaltstack(&stack, &g_fatalPreviousStack);
    for (int i = 0; i < kFatalSignalCount; ++i) {
        struct sigaction action {};
        action.sa_sigaction = onFatalSignal;
        // SA_SIGINFO selects the three-argument form of the handler that sa_sigaction holds.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(kFatalSignals[i], &action, &g_fatalPrevious[i]);
    }
    g_fatalInstalled = true;
}

void FatalSignalHandler::uninstall()
{
    if (!g_fatalInstalled) {
        return;
    }
    // The handlers go first, then the stack and the directory they rely on, so that a signal
    // arriving in between does not find them half gone.
    for (int i = 0; i < kFatalSignalCount; ++i) {
        sigaction(kFatalSignals[i], &g_fatalPrevious[i], nullptr);
    }
    sigaltstack(&g_fatalPreviousStack, nullptr);
    if (g_fatalDirectoryFd >= 0) {
        close(g_fatalDirectoryFd);
        g_fatalDirectoryFd = -1;
    }
    g_fatalInstalled = false;
}

void FatalSignalHandler::standDownForAbort()
{
    if (!g_fatalInstalled) {
        return;
    }
    // Only SIGABRT changes; the other four signals keep the handler. The saved action is
    // untouched, so a later uninstall still restores it.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(SIGABRT, &defaultAction, nullptr);
}

#elif defined(Q_OS_WIN)

namespace {

constexpr std::size_t kFatalPathCapacity = 1024;
// Filled at install with a native, terminated path, so that the filter only has to copy
// characters.
wchar_t g_fatalDirectory[kFatalPathCapacity];
LPTOP_LEVEL_EXCEPTION_FILTER g_fatalPreviousFilter = nullptr;
volatile LONG g_fatalBusy = 0;

void fatalWriteAll(HANDLE file, const char* data, std::size_t length)
{
    DWORD written = 0;
    WriteFile(file, data, static_cast<DWORD>(length), &written, nullptr);
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* info)
{
    // The exchange returns the old value, so just the first thread to arrive sees 0 and writes.
    // Later ones go straight to the previous filter.
    if (InterlockedExchange(&g_fatalBusy, 1) == 0) {
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        // The time comes as two 32-bit halves of a count of 100-nanosecond ticks, hence 10000
        // ticks to the millisecond below.
        const unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
        const unsigned long long ms = (ticks - 116444736000000000ULL) / 10000ULL;

        char name[96];
        std::size_t n = fatalFormatDigits(name, ms, 13);
        name[n] = '\0';
        n = fatalAppend(name, n, sizeof name, "-signal-");
        n += fatalFormatDigits(name + n, GetCurrentProcessId(), 1);
        name[n] = '\0';
        fatalAppend(name, n, sizeof name, ".crash");

        // Room for the longest directory, the separator and the name.
        wchar_t path[kFatalPathCapacity + 96];
        std::size_t p = 0;
        for (; g_fatalDirectory[p] != L'\0' && p < kFatalPathCapacity; ++p) {
            path[p] = g_fatalDirectory[p];
        }
        path[p++] = L'\\';
        for (std::size_t i = 0; name[i] != '\0'; ++i) {
            path[p++] = static_cast<wchar_t>(name[i]);
        }
        path[p] = L'\0';

        // CREATE_NEW fails when the name exists, and then nothing is written.
        const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            fatalWriteAll(file, g_fatalHeader, g_fatalHeaderLength);
            char line[128];
            std::size_t l = fatalAppend(line, 0, sizeof line, "signal ");
            const unsigned long long code = info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0;
            // The code is printed in decimal, so an access violation, 0xC0000005, appears as
            // 3221225477.
            l += fatalFormatDigits(line + l, code, 1);
            line[l] = '\0';
            l = fatalAppend(line, l, sizeof line, code == EXCEPTION_ACCESS_VIOLATION ? " EXCEPTION_ACCESS_VIOLATION" : " EXCEPTION");
            l = fatalAppend(line, l, sizeof line, "\ntime_ms ");
            l += fatalFormatDigits(line + l, ms, 1);
            line[l] = '\0';
            l = fatalAppend(line, l, sizeof line, "\nframes\n");
            fatalWriteAll(file, line, l);
            CloseHandle(file);
        }
    }
    // Hands the exception on to the filter that was there before. Without one, the search goes on
    // and the system's own handling ends the process.
    return g_fatalPreviousFilter ? g_fatalPreviousFilter(info) : EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void FatalSignalHandler::install(const QString& directory, const QByteArray& header)
{
    // Otherwise the filter saved below would be our own, and it would call itself.
    uninstall();
    const std::wstring path = QDir::toNativeSeparators(QDir(directory).absolutePath()).toStdWString();
    const std::size_t length = std::min(path.size(), kFatalPathCapacity - 1);
    std::memcpy(g_fatalDirectory, path.c_str(), length * sizeof(wchar_t));
    g_fatalDirectory[length] = L'\0';
    g_fatalHeaderLength = static_cast<std::size_t>(std::min<qsizetype>(header.size(), kFatalHeaderCapacity - 1));
    std::memcpy(g_fatalHeader, header.constData(), g_fatalHeaderLength);
    g_fatalBusy = 0;
    g_fatalPreviousFilter = SetUnhandledExceptionFilter(onUnhandledException);
    g_fatalInstalled = true;
}

void FatalSignalHandler::uninstall()
{
    if (!g_fatalInstalled) {
        return;
    }
    // A null previous filter is passed back as it is, which restores the default handling.
    SetUnhandledExceptionFilter(g_fatalPreviousFilter);
    g_fatalPreviousFilter = nullptr;
    g_fatalInstalled = false;
}

// abort() on Windows raises no structured exception; the terminate handler's report stands.
void FatalSignalHandler::standDownForAbort() {}

#else

// With no mechanism to hook into, install does nothing and isInstalled() stays false.
void FatalSignalHandler::install(const QString&, const QByteArray&) {}
void FatalSignalHandler::uninstall() {}
void FatalSignalHandler::standDownForAbort() {}

#endif

bool FatalSignalHandler::isInstalled()
{
    return g_fatalInstalled;
}

} // namespace qm
