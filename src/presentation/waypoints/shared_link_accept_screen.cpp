#include "presentation/waypoints/shared_link_accept_screen.h"

#include "domain/waypoints/share_envelope.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"
#include "presentation/waypoints/accept_waypoint_dialog.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace qm {

SharedLinkAcceptScreen::SharedLinkAcceptScreen(QString location, UserWaypointsRepository repository, QWidget* parent)
    : QWidget(parent), m_location(std::move(location)), m_repository(std::move(repository))
{
    setObjectName(QStringLiteral("shared_link_accept_screen"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QString SharedLinkAcceptScreen::tokenIn(const QString& location)
{
    // fromPercentEncoding leaves an invalid escape as it is, so a bad link still opens the dialog.
    const QString decoded = QUrl::fromPercentEncoding(location.toUtf8());
    return ShareEnvelope::extractToken(decoded).value_or(ShareEnvelope::extractToken(location).value_or(QString()));
}

void SharedLinkAcceptScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_opened) {
        m_opened = true;
        // After the first frame, so the dialog opens over this page.
        QTimer::singleShot(0, this, [this] { openDialog(); });
    }
}

void SharedLinkAcceptScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(AppTheme::background));
    const QPixmap flag = MaterialIcons::icon(QStringLiteral("flag"), QColor::fromRgba(AppTheme::secondary)).pixmap(96, 96);
    painter.drawPixmap(rect().center() - QPoint(48, 48), flag);
}

QCoro::Task<void> SharedLinkAcceptScreen::openDialog()
{
    QPointer<SharedLinkAcceptScreen> self(this);
    const std::optional<QString> token = tokenIn(m_location);
    co_await AcceptWaypointDialog::show(this, m_repository, token);
    if (!self || !isVisible()) {
        co_return;
    }
    if (AppRouter* router = AppRouter::of(this)) {
        router->go(QStringLiteral("/map"));
    }
}

} // namespace qm
