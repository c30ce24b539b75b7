/*
 * Draws a search hit as a fixed-height card and turns a click or a key into the tapped signal. The
 * mouse and hover handlers only change m_pressed and m_hover and ask for a repaint; paintEvent
 * reads both to choose the fill. Painting works from the outside in: the mark at the left and the
 * trailing texts at the right are placed first, and the identifier and name get the width left
 * between them.
 */
#include "presentation/route/waypoint_result_tile.h"

#include "presentation/common/app_theme.h"
#include "presentation/route/waypoint_kind_style.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace qm {

WaypointResultTile::WaypointResultTile(WaypointSearchResult result, QString trailingTop, QString trailingBottom, QWidget* parent)
    : QWidget(parent), m_result(std::move(result)), m_trailingTop(std::move(trailingTop)), m_trailingBottom(std::move(trailingBottom))
{
    setObjectName(QStringLiteral("waypoint_result_") + enumName(m_result.type()) + QLatin1Char('_') + m_result.identifier());
    setFixedHeight(60);
    setCursor(Qt::PointingHandCursor);
    // Strong focus lets Tab as well as a click reach the card, which keyPressEvent and the focus
    // border depend on.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setToolTip(m_result.identifier() + QStringLiteral(" — ") + m_result.name());
}

void WaypointResultTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres a one-pixel outline on whole pixels and keeps it inside the
    // widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = QColor::fromRgb(AppTheme::raised);
    // Pressed is tested before hover, since a card under the mouse is normally both.
    if (m_pressed) {
        fill = fill.lighter(130);
    } else if (m_hover) {
        fill = fill.lighter(115);
    }
    painter.setPen(hasFocus() ? QPen(QColor::fromRgb(AppTheme::focusBorder), 1.5) : QPen(QColor(0x33, 0x41, 0x55), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(card, AppTheme::cardRadius, AppTheme::cardRadius);

    constexpr int pad = 12;
    const QRectF mark(pad, (height() - 36) / 2.0, 36, 36);
    WaypointKindStyle::of(m_result.type()).paint(painter, mark, 20, true);

    // The right-hand texts take what they need, up to 40 % of the card.
    QFont trailingFont = AppTheme::font(AppTheme::TextStyle::bodySmall);
    QFont distanceFont = AppTheme::font(AppTheme::TextStyle::bodyMedium);
    distanceFont.setWeight(QFont::DemiBold);
    // On a card 320 wide the trailing texts get at most 128 pixels; longer ones are cut with an
    // ellipsis.
    const int maxTrailing = int(width() * 0.4);
    // A few pixels over the measured advance: bold text rounds up when drawn and would be cut.
    const int trailingWidth = std::min(maxTrailing, std::max(QFontMetrics(trailingFont).horizontalAdvance(m_trailingBottom),
                                                             QFontMetrics(distanceFont).horizontalAdvance(m_trailingTop)) + 6);
    const QRectF trailing(width() - pad - trailingWidth, 0, trailingWidth, height());
    // With both texts present each takes half the card: at height 60 the upper line spans 10 to 30
    // and the lower one 30 to 50.
    if (!m_trailingTop.isEmpty() && !m_trailingBottom.isEmpty()) {
        painter.setFont(distanceFont);
        painter.setPen(QColor::fromRgb(AppTheme::bodyStrong));
        painter.drawText(trailing.adjusted(0, 10, 0, -height() / 2.0), Qt::AlignRight | Qt::AlignVCenter,
                         QFontMetrics(distanceFont).elidedText(m_trailingTop, Qt::ElideRight, trailingWidth));
        painter.setFont(trailingFont);
        painter.setPen(QColor::fromRgb(AppTheme::bodyWeak));
        painter.drawText(trailing.adjusted(0, height() / 2.0, 0, -10), Qt::AlignRight | Qt::AlignVCenter,
                         QFontMetrics(trailingFont).elidedText(m_trailingBottom, Qt::ElideRight, trailingWidth));
    } else if (!m_trailingTop.isEmpty() || !m_trailingBottom.isEmpty()) {
        // A single text is centred over the full height but keeps the font and colour of its own
        // slot.
        const bool distance = !m_trailingTop.isEmpty();
        const QFont& font = distance ? distanceFont : trailingFont;
        const QString& text = distance ? m_trailingTop : m_trailingBottom;
        painter.setFont(font);
        painter.setPen(QColor::fromRgb(distance ? AppTheme::bodyStrong : AppTheme::bodyWeak));
        painter.drawText(trailing, Qt::AlignRight | Qt::AlignVCenter, QFontMetrics(font).elidedText(text, Qt::ElideRight, trailingWidth));
    }

    const qreal textLeft = mark.right() + 12;
    // The left texts start at 60, which is 12 + 36 + 12. On a card 320 wide with the full 128 of
    // trailing text, trailing.left() is 180, so 108 pixels remain. The lower bound of 0 keeps a
    // very narrow card from giving a negative width.
    const qreal textWidth = std::max<qreal>(0, trailing.left() - 12 - textLeft);
    QFont identFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    identFont.setPixelSize(15);
    identFont.setBold(true);
    painter.setFont(identFont);
    painter.setPen(QColor::fromRgb(AppTheme::title));
    painter.drawText(QRectF(textLeft, 9, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(identFont).elidedText(m_result.identifier(), Qt::ElideRight, int(textWidth)));
    QFont nameFont = AppTheme::font(AppTheme::TextStyle::bodySmall);
    nameFont.setPixelSize(13);
    painter.setFont(nameFont);
    painter.setPen(QColor::fromRgb(AppTheme::bodyWeak));
    painter.drawText(QRectF(textLeft, 31, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(nameFont).elidedText(m_result.name(), Qt::ElideRight, int(textWidth)));
}

void WaypointResultTile::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
}

void WaypointResultTile::mouseReleaseEvent(QMouseEvent* event)
{
    // The flag is read before it is cleared, because the tap test below still needs it.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    // A tap needs both press and release on this card with the left button; dragging off before
    // release cancels it. The signal comes last, so no member is touched after its receivers have
    // run.
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT tapped();
    }
}

void WaypointResultTile::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        Q_EMIT tapped();
        return;
    }
    // Other keys go to the base class, which ignores them so that the parent can handle them.
    QWidget::keyPressEvent(event);
}

void WaypointResultTile::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

void WaypointResultTile::leaveEvent(QEvent*)
{
    m_hover = false;
    // Leaving also drops the press, so a release that follows is not a tap.
    m_pressed = false;
    update();
}

} // namespace qm
