/*
 * Turns a caught error into a fresh exception carrying only an approved text, so that send never
 * passes the original object to the reporter.
 */
#include "data/flight_detection/flight_error_report.h"

#include "core/database/database.h"
#include "core/error/error_reporter.h"
#include "core/error/uncaught_errors.h"

#include <stdexcept>
#include <typeinfo>

namespace qm {
namespace {

// What flight detection sends in place of the caught error.
class FlightDetectionFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

std::exception_ptr FlightErrorReport::withheld(std::exception_ptr error)
{
    // An exception_ptr cannot be inspected directly, so it is rethrown to be sorted by type; it
    // must not be null.
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseError& e) {
        return std::make_exception_ptr(FlightDetectionFault("DatabaseError: " + std::string(e.what())));
    } catch (const std::exception& e) {
        // typeid on the caught reference gives the dynamic type, so a std::out_of_range is
        // reported under its own name.
        return std::make_exception_ptr(
            FlightDetectionFault(UncaughtErrors::typeName(typeid(e)).toStdString() + " (message withheld)"));
    } catch (...) {
        return std::make_exception_ptr(FlightDetectionFault("unknown error"));
    }
}

void FlightErrorReport::send(ErrorReporter& reporter, std::exception_ptr error, const QString& context)
{
    reporter.report(withheld(error), context);
}

} // namespace qm
