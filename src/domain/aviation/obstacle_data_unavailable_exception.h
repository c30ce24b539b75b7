#pragma once

#include <QString>

#include <stdexcept>

namespace qm {

// The aviation database has no obstacle data; the obstacle layer shows itself as unavailable.
class ObstacleDataUnavailableException : public std::runtime_error {
public:
    explicit ObstacleDataUnavailableException(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }
    // "ObstacleDataUnavailableException: " and the message.
    QString toString() const { return QStringLiteral("ObstacleDataUnavailableException: ") + m_message; }

private:
    QString m_message;
};

} // namespace qm
