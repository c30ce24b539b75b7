#pragma once

#include <QString>

#include <exception>

namespace qm {

// Where code sends an error it caught but wants known (a handler that threw, a step that failed
// in the background): the crash reporter in the program, a recording fake in tests. Taken by
// reference from whoever builds the caller, like the clock.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;

    // `context` says where it was caught ("FlightDetector: recovery handler threw"); it and the
    // error's message are scrubbed before they leave the machine.
    virtual void report(std::exception_ptr error, const QString& context) = 0;
};

} // namespace qm
