#pragma once

#include <QString>

#include <vector>

namespace qm {

// One frame of a stack: the function's name (demangled where the platform can) and the file name
// of its module, never the module's folder (it may name the account).
struct StackFrame {
    QString function;
    QString module;
    QString address;

    bool operator==(const StackFrame&) const = default;
};

// The stack of the calling thread, best effort: symbol names from the platform's backtrace where
// it has one, nothing elsewhere.
class StackTrace {
public:
    // Innermost frame first; `skip` drops that many of the innermost frames besides capture's own.
    static std::vector<StackFrame> capture(int skip = 0);

    // One line of the platform's symbol text ("module(symbol+0x1a) [0x7f…]").
    static StackFrame parseSymbolLine(const QString& line);
};

} // namespace qm
