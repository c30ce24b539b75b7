#pragma once

#include <QString>

#include <stdexcept>

namespace qm {

// A NumPy array file or archive broke the format. The message names the entry and the fault;
// what() gives the text form "NpzFormatException: <message>".
class NpzFormatException : public std::runtime_error {
public:
    explicit NpzFormatException(const QString& message)
        : std::runtime_error(QStringLiteral("NpzFormatException: %1").arg(message).toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace qm
