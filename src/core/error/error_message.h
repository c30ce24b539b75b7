#pragma once

#include <QString>

#include <exception>

namespace qm {

// The text a state holder shows for a failed call: the failure's own message, never a class
// name, and "unknown error" for anything that is not a std::exception.
QString errorMessage(const std::exception_ptr& error);

} // namespace qm
