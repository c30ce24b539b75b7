#pragma once

#include <QString>

#include <stdexcept>

namespace qm {

// The weather API answered, but not with what was asked for: an unsuccessful or malformed
// envelope, an unexpected status, or a record that cannot be read. The message says which
// product failed and why ("TFR fetch failed: HTTP 204").
class WeatherServiceException : public std::runtime_error {
public:
    explicit WeatherServiceException(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace qm
