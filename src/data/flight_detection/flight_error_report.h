#pragma once

#include <QString>

#include <exception>

namespace qm {

class ErrorReporter;

// Flight detection's way to the crash reporter. What leaves the machine names the error's type
// and, for a database error, SQLite's own message; never the text of any other error, which
// could carry a position, a track or an airport name.
class FlightErrorReport {
public:
    static void send(ErrorReporter& reporter, std::exception_ptr error, const QString& context);
    // The error as it is sent.
    static std::exception_ptr withheld(std::exception_ptr error);
};

} // namespace qm
