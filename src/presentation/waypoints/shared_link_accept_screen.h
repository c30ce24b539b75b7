#pragma once

#include "data/waypoints/user_waypoints_repository.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

namespace qm {

// "/s#<token>": a dark page with an amber flag that, once shown, opens the accept dialog with
// the token found in the link (or an empty field), then goes to the map however it was closed.
class SharedLinkAcceptScreen : public QWidget {
    Q_OBJECT
public:
    SharedLinkAcceptScreen(QString location, UserWaypointsRepository repository, QWidget* parent = nullptr);

    // The token in a percent-encoded location, or an empty text. Undecodable escapes are read as
    // they stand.
    static QString tokenIn(const QString& location);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<void> openDialog();

    QString m_location;
    UserWaypointsRepository m_repository;
    bool m_opened = false;
};

} // namespace qm
