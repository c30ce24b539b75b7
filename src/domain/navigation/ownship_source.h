#pragma once

#include "domain/navigation/ownship_position.h"

#include <QObject>
#include <QString>

namespace qm {

// The ADS-B receiver's own-ship reports as the location holder reads them. The receiver service
// implements it; the holder works on the device's positions alone without one.
class OwnshipSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~OwnshipSource() override = default;

Q_SIGNALS:
    // One per decoded own-ship report, stamped with its time of receipt.
    void ownshipReceived(const qm::OwnshipPosition& position);
    // The report stream failed; the holder treats it as a lost receiver.
    void ownshipFailed(const QString& error);
};

} // namespace qm
