#pragma once

#include <QString>

#include <stdexcept>

namespace qm {

// The one exception through which a failure of the backend or of its answer envelope reaches
// callers. Shown as "ConvexQueryException(<path>): <message>".
class ConvexQueryException : public std::runtime_error {
public:
    ConvexQueryException(QString path, QString message)
        : std::runtime_error(QStringLiteral("ConvexQueryException(%1): %2").arg(path, message).toStdString()),
          m_path(std::move(path)),
          m_message(std::move(message))
    {
    }

    const QString& path() const { return m_path; }
    const QString& message() const { return m_message; }
    QString toString() const { return QString::fromStdString(what()); }

private:
    QString m_path;
    QString m_message;
};

} // namespace qm
