/*
 * Shows the health of the authenticated client as a coloured strip that can be clicked or
 * activated from the keyboard. render() derives the whole appearance from the client's two values
 * and m_busy, and runs on each change of either value and around each action. activate() starts
 * the remedy that fits the current look and leaves the result to the next render().
 */
#include "presentation/app/auth_health_banner.h"

#include "data/auth/authenticated_http_client.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace qm {
namespace {

// Counts below this stay hidden, so one or two refusals show nothing and the third turns the
// banner amber.
constexpr int kBannerRefusalThreshold = 3;
constexpr QRgb kBannerInk = 0xFF111827;

} // namespace

AuthHealthBanner::AuthHealthBanner(AuthenticatedHttpClient& client, QWidget* parent)
    : QWidget(parent), m_client(&client)
{
    setObjectName(QStringLiteral("key_auth_health_banner"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(10);
    m_icon = new QLabel;
    m_icon->setFont(MaterialIcons::font(18));
    m_icon->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(kBannerInk).name()));
    m_progress = new CircularProgressIndicator(QColor::fromRgba(kBannerInk));
    m_progress->setFixedSize(16, 16);
    m_progress->setStrokeWidth(2);
    m_label = new QLabel;
    m_label->setObjectName(QStringLiteral("auth_health_banner_text"));
    m_label->setWordWrap(true);
    QFont font = AppTheme::font(AppTheme::TextStyle::bodyMedium);
    font.setWeight(QFont::DemiBold);
    m_label->setFont(font);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(kBannerInk).name()));
    row->addWidget(m_icon);
    row->addWidget(m_progress);
    row->addWidget(m_label, 1);

    connect(&client, &AuthenticatedHttpClient::sessionDeadChanged, this, &AuthHealthBanner::render);
    connect(&client, &AuthenticatedHttpClient::authFailureCountChanged, this, &AuthHealthBanner::render);
    // Picks up refusals or a dead session from before the banner existed, for which no signal will
    // come.
    render();
}

// The label keeps a text even while hidden, because render() fills it for each look, so the hidden
// case is answered separately.
QString AuthHealthBanner::text() const { return m_look == Look::hidden ? QString() : m_label->text(); }

void AuthHealthBanner::render()
{
    const bool dead = m_client->sessionDead();
    // A dead session shows at once, whatever the count: dead with 0 refusals is red, alive with 2
    // is hidden, alive with 3 is amber.
    if (!dead && m_client->authFailureCount() < kBannerRefusalThreshold) {
        m_look = Look::hidden;
    } else {
        m_look = dead ? Look::red : Look::amber;
    }
    setVisible(m_look != Look::hidden);
    m_progress->setVisible(m_busy);
    m_icon->setVisible(!m_busy);
    m_icon->setText(MaterialIcons::glyph(m_look == Look::red ? QStringLiteral("lock") : QStringLiteral("cloud_off")));
    m_label->setText(m_busy ? kBusyText : (m_look == Look::red ? kRedText : kAmberText));
    setToolTip(m_look == Look::red ? QStringLiteral("Sign in again") : QStringLiteral("Retry the sign-in"));
    setCursor(m_busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

QCoro::Task<void> AuthHealthBanner::activate()
{
    // m_busy stops a second click or key press from starting another call while one is running.
    if (m_busy || m_look == Look::hidden) {
        co_return;
    }
    QPointer<AuthHealthBanner> self(this);
    AuthenticatedHttpClient* client = m_client;
    // Read before the call, since a signal from the client during the await can run render() and
    // change m_look.
    const bool reauth = m_look == Look::red;
    m_busy = true;
    render();
    // Neither call throws; the outcome shows through the client's two values.
    if (reauth) {
        co_await client->signOutForReauth();
    } else {
        co_await client->attemptRecovery();
    }
    // The banner may be destroyed during the await, for instance when signing out replaces the
    // view it sits in. The client pointer was copied to a local for the same reason.
    if (self) {
        m_busy = false;
        render();
    }
}

void AuthHealthBanner::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt delivers the release to the widget that was pressed, even if the pointer has left it. The
    // rect test lets the user cancel by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        activate();
    }
    QWidget::mouseReleaseEvent(event);
}

void AuthHealthBanner::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        activate();
        // Returning without the base call keeps the key event accepted, so it does not travel on
        // to the parent.
        return;
    }
    QWidget::keyPressEvent(event);
}

void AuthHealthBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The look is read at paint time, which is why render() ends with update(): a change from
    // amber to red alters no geometry.
    painter.fillRect(rect(), QColor::fromRgba(m_look == Look::red ? AppTheme::error : AppTheme::secondary));
}

} // namespace qm
