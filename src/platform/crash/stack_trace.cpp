/*
 * Takes the addresses of the calling thread's stack, has the platform turn them into text lines,
 * and parses each line into a function, a module and an address. Where there is no execinfo the
 * result is empty.
 */
#include "platform/crash/stack_trace.h"


#include <QRegularExpression>

#include <cstdlib>

#if defined(__GNUG__)
#include <cxxabi.h>
#endif
#if defined(__linux__) || defined(__APPLE__)
#include <execinfo.h>
#define QM_HAS_EXECINFO 1
#endif

namespace qm {
namespace {

QString demangledSymbol(const QString& symbol)
{
#if defined(__GNUG__)
    int status = 0;
    const QByteArray raw = symbol.toLatin1();
    char* demangled = abi::__cxa_demangle(raw.constData(), nullptr, nullptr, &status);
    // A name that is not a mangled one, such as "main", gives a non-zero status and is returned as
    // it came. The buffer comes from malloc, hence free().
    if (status == 0 && demangled) {
        QString name = QString::fromUtf8(demangled);
        std::free(demangled);
        return name;
    }
    std::free(demangled);
#endif
    return symbol;
}

QString moduleFileName(const QString& path)
{
    // Without a separator both searches give -1, and mid(0) keeps the whole name.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

} // namespace

StackFrame StackTrace::parseSymbolLine(const QString& line)
{
    // glibc writes "module(symbol+offset) [address]", "module(+offset) [address]" or "module [address]".
    static const QRegularExpression form(QStringLiteral(R"(^\s*([^(\[]*?)\s*(?:\(([^)+]*)(\+[^)]*)?\))?\s*(?:\[(0x[0-9A-Fa-f]+)\])?\s*$)"));
    const auto match = form.match(line);
    StackFrame frame;
    if (!match.hasMatch()) {
        frame.function = QStringLiteral("??");
        return frame;
    }
    frame.module = moduleFileName(match.captured(1));
    const QString symbol = match.captured(2);
    frame.function = symbol.isEmpty() ? QStringLiteral("??") : demangledSymbol(symbol);
    frame.address = match.captured(4);
    return frame;
}

std::vector<StackFrame> StackTrace::capture(int skip)
{
    std::vector<StackFrame> frames;
#ifdef QM_HAS_EXECINFO
    void* addresses[64];
    const int count = backtrace(addresses, 64);
    char** symbols = backtrace_symbols(addresses, count);
    if (!symbols) {
        return frames;
    }
    // Index 0 is capture() itself.
    for (int i = 1 + skip; i < count; ++i) {
        frames.push_back(parseSymbolLine(QString::fromLocal8Bit(symbols[i])));
    }
    // The strings lie in the same block as the array, so one free() releases them all.
    std::free(symbols);
#else
    Q_UNUSED(skip);
#endif
    return frames;
}

} // namespace qm
