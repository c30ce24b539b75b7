#include "presentation/common/message_area.h"

#include "presentation/common/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace qm {

MessageArea::MessageArea(QWidget* host)
    : QWidget(host), m_host(host), m_label(new QLabel(this)), m_action(new QPushButton(this)), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("message_area"));
    m_label->setObjectName(QStringLiteral("message_area_text"));
    m_label->setWordWrap(true);
    m_label->setFont(AppTheme::font(AppTheme::TextStyle::bodyMedium));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->addWidget(m_label, 1);
    m_action->setObjectName(QStringLiteral("message_area_action"));
    m_action->setFlat(true);
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; padding: 4px 10px; border: none; }")
                                .arg(QColor::fromRgba(AppTheme::accent).name()));
    m_action->hide();
    row->addWidget(m_action);
    connect(m_action, &QPushButton::clicked, this, [this] {
        std::function<void()> action = std::exchange(m_onAction, {});
        hideMessage();
        if (action) {
            action();
        }
    });
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &MessageArea::hideMessage);
    host->installEventFilter(this);
    hide();
}

MessageArea* MessageArea::of(const QWidget* widget)
{
    const QWidget* window = widget ? widget->window() : nullptr;
    return window ? window->findChild<MessageArea*>(QStringLiteral("message_area")) : nullptr;
}

QColor MessageArea::background(Kind kind)
{
    switch (kind) {
    case Kind::error: return QColor::fromRgba(AppTheme::snackError);
    case Kind::success: return QColor(0x16, 0xA3, 0x4A);
    case Kind::warning: return QColor(0xF9, 0x73, 0x16);
    case Kind::info: break;
    }
    return QColor::fromRgb(AppTheme::raised);
}

void MessageArea::showAction(const QString& text, const QString& actionLabel, std::function<void()> onAction, int durationMs)
{
    showMessage(text, Kind::info, durationMs);
    m_onAction = std::move(onAction);
    m_action->setText(actionLabel);
    m_action->show();
    place();
    if (durationMs <= 0) {
        m_timer->stop();
    }
}

void MessageArea::showMessage(const QString& text, Kind kind, int durationMs)
{
    m_onAction = {};
    m_action->hide();
    m_kind = kind;
    m_label->setText(text);
    QPalette p = m_label->palette();
    p.setColor(QPalette::WindowText, kind == Kind::info ? QColor::fromRgb(AppTheme::bodyStrong) : QColor(Qt::white));
    m_label->setPalette(p);
    place();
    show();
    raise();
    update();
    m_timer->start(durationMs);
}

void MessageArea::hideMessage()
{
    m_timer->stop();
    hide();
}

QString MessageArea::text() const { return isVisible() ? m_label->text() : QString(); }

void MessageArea::place()
{
    if (!m_host) {
        return;
    }
    const int width = std::min(m_host->width() - 32, 560);
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setGeometry((m_host->width() - width) / 2, m_host->height() - height - 16, width, height);
}

bool MessageArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && event->type() == QEvent::Resize && isVisible()) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void MessageArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background(m_kind));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

} // namespace qm
