#include "presentation/airport/airport_search_result_tile.h"

#include "presentation/common/material_icons.h"
#include "presentation/fbo/fuel_price_summary.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace qm {
namespace {

constexpr int kTileBaseHeight = 64;
constexpr int kTilePriceHeight = 26;
constexpr int kTileIdBox = 60;

} // namespace

AirportSearchResultTile::AirportSearchResultTile(Airport airport, std::function<void()> onTap, std::optional<double> avgas100ll,
                                                 std::optional<double> jetA, QWidget* parent)
    : QWidget(parent), m_airport(std::move(airport)), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("airport_tile_") + m_airport.id);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setToolTip(m_airport.name);
    if (avgas100ll || jetA) {
        m_prices = new FuelPriceSummary(avgas100ll, jetA, this);
        m_prices->setObjectName(QStringLiteral("airport_tile_prices"));
    }
    setMinimumHeight(sizeHint().height());
}

QString AirportSearchResultTile::displayId() const
{
    return m_airport.icaoId && !m_airport.icaoId->isEmpty() ? *m_airport.icaoId : m_airport.id;
}

QString AirportSearchResultTile::placeText() const
{
    return m_airport.city + QStringLiteral(", ") + m_airport.state;
}

QSize AirportSearchResultTile::sizeHint() const
{
    return {320, kTileBaseHeight + (m_prices ? kTilePriceHeight : 0)};
}

void AirportSearchResultTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(card, 10, 10);
    painter.fillPath(outline, QColor(m_hover || hasFocus() ? 0x1E293B : 0x0F172A));
    painter.setPen(QPen(QColor(hasFocus() ? 0x3B82F6 : 0x1E293B), 1));
    painter.drawPath(outline);

    // The identifier box.
    const QRectF idBox(10, 10, kTileIdBox, kTileBaseHeight - 20);
    QPainterPath box;
    box.addRoundedRect(idBox, 8, 8);
    painter.fillPath(box, QColor(0x1E293B));
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(14);
    mono.setBold(true);
    painter.setFont(mono);
    painter.setPen(QColor(0xF1F5F9));
    painter.drawText(idBox, Qt::AlignCenter, displayId());

    // Right-hand side: chevron and, for towered airports, the badge.
    double right = width() - 12;
    painter.setFont(MaterialIcons::font(20));
    painter.setPen(QColor(0x64748B));
    painter.drawText(QRectF(right - 20, 0, 20, kTileBaseHeight), Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("chevron_right")));
    right -= 26;
    if (m_airport.hasControlTower) {
        QFont badgeFont = font();
        badgeFont.setPixelSize(10);
        badgeFont.setBold(true);
        painter.setFont(badgeFont);
        const QRectF badge(right - 34, kTileBaseHeight / 2.0 - 9, 34, 18);
        QPainterPath pill;
        pill.addRoundedRect(badge, 5, 5);
        painter.fillPath(pill, QColor(59, 130, 246, 50));
        painter.setPen(QColor(0x60A5FA));
        painter.drawText(badge, Qt::AlignCenter, QStringLiteral("TWR"));
        right -= 42;
    }

    // Name and place.
    const double left = idBox.right() + 12;
    const double textWidth = std::max(0.0, right - left);
    QFont nameFont = font();
    nameFont.setPixelSize(14);
    nameFont.setWeight(QFont::DemiBold);
    painter.setFont(nameFont);
    painter.setPen(QColor(0xE2E8F0));
    const QString name = QFontMetrics(nameFont).elidedText(m_airport.name, Qt::ElideRight, static_cast<int>(textWidth));
    painter.drawText(QRectF(left, 12, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, name);
    QFont placeFont = font();
    placeFont.setPixelSize(12);
    painter.setFont(placeFont);
    painter.setPen(QColor(0x94A3B8));
    const QString place = QFontMetrics(placeFont).elidedText(placeText(), Qt::ElideRight, static_cast<int>(textWidth));
    painter.drawText(QRectF(left, 32, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter, place);
}

void AirportSearchResultTile::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_prices) {
        const int left = 10 + kTileIdBox + 12;
        m_prices->setGeometry(left, kTileBaseHeight - 10, std::max(0, width() - left - 40), kTilePriceHeight);
    }
}

void AirportSearchResultTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        m_onTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void AirportSearchResultTile::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && m_onTap) {
        m_onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AirportSearchResultTile::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void AirportSearchResultTile::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace qm
