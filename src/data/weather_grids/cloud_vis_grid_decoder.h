#pragma once

#include "domain/weather/cloud_vis_grid.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace qm {

// A cloud/visibility archive that cannot become a grid. what() gives the text form
// "CloudVisGridDecodeException: <message>".
class CloudVisGridDecodeException : public std::runtime_error {
public:
    explicit CloudVisGridDecodeException(const QString& message)
        : std::runtime_error(QStringLiteral("CloudVisGridDecodeException: %1").arg(message).toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Reads a cloud/visibility grid archive (a NumPy .npz) for the requested forecast hour; the
// grid's cycle is the one given (the server's header), not anything inside the archive. Pure;
// safe on a worker thread. Throws CloudVisGridDecodeException at the first broken rule.
CloudVisGrid decodeCloudVisGridNpz(const QByteArray& archive, const QString& cycle, int requestedHour);

} // namespace qm
