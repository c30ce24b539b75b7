#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <typeinfo>

namespace qm {

// Where errors that nothing caught end up when they cannot end the process: exceptions escaping
// an event handler and exceptions of detached state-holder coroutines. The crash reporter sets
// the handler at start-up; until then (and in tests that set none) such an error is logged.
// Process-wide by nature, like std::set_terminate, which it complements.
class UncaughtErrors {
public:
    using Handler = std::function<void(std::exception_ptr error, const QString& where)>;

    // An empty handler restores logging. Returns the handler it replaces.
    static Handler setHandler(Handler handler);

    // Hands the error to the handler; safe from any thread. `where` names the place, never data.
    static void raise(std::exception_ptr error, const QString& where);

    // "<type>: <what()>" for a std::exception, "<type>" for anything else.
    static QString describe(std::exception_ptr error);
    static QString typeName(const std::type_info& type);
};

} // namespace qm
