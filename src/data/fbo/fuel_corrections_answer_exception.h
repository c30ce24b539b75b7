#pragma once

#include <QString>

#include <stdexcept>

namespace qm {

// The backend answered a corrections list with something that is not a list.
class FuelCorrectionsAnswerException : public std::runtime_error {
public:
    explicit FuelCorrectionsAnswerException(const QString& message) : std::runtime_error(message.toStdString()) {}
};

} // namespace qm
