/*
 * Builds the small styled controls that the route sheets share and paints the wide option row. The
 * static functions hand back new widgets that belong to the parent passed in, or to the caller
 * when it is null. Icon buttons carry their icon name with them, so their colours can be redone
 * later from the enabled and highlighted flags. The option row has no child widgets: one paint
 * pass places icon, texts and chevron from the current size, and the hover handlers flip a flag
 * and ask for a repaint.
 */
#include "presentation/route/route_panel_kit.h"

#include "presentation/common/app_theme.h"

#include "presentation/common/material_icons.h"

#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace qm {

QToolButton* RoutePanelKit::iconButton(const QString& icon, const QString& tooltip, bool highlighted, const QString& objectName,
                                       QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setFixedSize(28, 28);
    button->setIconSize(QSize(18, 18));
    button->setToolTip(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    // The name must be stored before the next call, which reads it back to draw the icon.
    button->setProperty("qm_icon", icon);
    setIconButtonEnabled(button, true, highlighted);
    return button;
}

// Redraws the icon from its stored name in the colour of the new state, so it suits only buttons
// that carry that property. Disabled wins over highlighted: (false, true) gives the dim icon on a
// transparent background.
void RoutePanelKit::setIconButtonEnabled(QToolButton* button, bool enabled, bool highlighted)
{
    const QString icon = button->property("qm_icon").toString();
    button->setEnabled(enabled);
    const QRgb colour = !enabled ? disabledLabel : highlighted ? blue : enabledLabel;
    button->setIcon(MaterialIcons::icon(icon, QColor::fromRgba(colour)));
    button->setStyleSheet(enabled && highlighted
                              ? QStringLiteral("QToolButton { background: %1; border: none; border-radius: 6px; }").arg(AppTheme::rgba(blue, 0.18))
                              : QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 6px; }"
                                               "QToolButton:hover { background: rgba(51,65,85,160); }"));
}

QFont RoutePanelKit::mono(int pixelSize, int weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Must be above zero: QFont ignores other pixel sizes and keeps the one it had.
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QLabel* RoutePanelKit::label(const QString& text, QRgb color, int pixelSize, int weight, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
    // HexArgb keeps the alpha, so 0xFF4ADE80 is written as #ff4ade80.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(color).name(QColor::HexArgb)));
    return label;
}

QWidget* RoutePanelKit::divider(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: #1E293B;"));
    return line;
}

QWidget* RoutePanelKit::dragHandle(QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setFixedHeight(16);
    auto* bar = new QWidget(row);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("background: #475569; border-radius: 2px;"));
    bar->setFixedSize(40, 4);
    // Centred by hand: the row has no layout of its own.
    struct Centre : QObject {
        QWidget* bar;
        explicit Centre(QWidget* b, QObject* parent) : QObject(parent), bar(b) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Resize) {
                auto* w = static_cast<QWidget*>(watched);
                // On a row 320 px wide the bar lands at x = (320 - 40) / 2 = 140; y = 6 leaves
                // equal space above and below its 4 px in the 16 px row.
                bar->move((w->width() - 40) / 2, 6);
            }
            // Returning false lets the row still handle the event itself.
            return false;
        }
    };
    // The row owns the filter as its child, so the filter lives exactly as long as the bar it
    // moves.
    row->installEventFilter(new Centre(bar, row));
    return row;
}

RouteOptionTile::RouteOptionTile(QString icon, QString title, QString subtitle, QColor color, QWidget* parent)
    : QAbstractButton(parent), m_icon(std::move(icon)), m_title(std::move(title)), m_subtitle(std::move(subtitle)),
      m_color(std::move(color))
{
    setCursor(Qt::PointingHandCursor);
    // Reads the member, as the title argument has already been moved from.
    setAccessibleName(m_title);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(56);
}

void RouteOptionTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hover || hasFocus()) {
        painter.fillRect(rect(), QColor(51, 65, 85, 110));
    }
    const QRectF tile(12, (height() - 40) / 2.0, 40, 40);
    QColor tint = m_color;
    tint.setAlphaF(0.18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(tile, 8, 8);
    QFont glyph = MaterialIcons::font(22);
    painter.setFont(glyph);
    painter.setPen(m_color);
    painter.drawText(tile, Qt::AlignCenter, MaterialIcons::glyph(m_icon));

    const qreal textLeft = tile.right() + 12;
    // At 320 px wide the text starts at 52 + 12 = 64 and gets 320 - 64 - 36 = 220 px, ending 4 px
    // short of the chevron's box; longer texts are elided to that width.
    const qreal textWidth = width() - textLeft - 36;
    QFont titleFont = font();
    titleFont.setPixelSize(14);
    titleFont.setWeight(QFont::DemiBold);
    painter.setFont(titleFont);
    painter.setPen(Qt::white);
    const QFontMetricsF titleMetrics(titleFont);
    // At height 56 the title takes y 9 to 29 and the subtitle 29 to 47.
    painter.drawText(QRectF(textLeft, height() / 2.0 - 19, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_title, Qt::ElideRight, textWidth));
    QFont subFont = font();
    subFont.setPixelSize(12);
    painter.setFont(subFont);
    painter.setPen(QColor(0x94, 0xA3, 0xB8));
    painter.drawText(QRectF(textLeft, height() / 2.0 + 1, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(subFont).elidedText(m_subtitle, Qt::ElideRight, textWidth));
    painter.setFont(MaterialIcons::font(20));
    painter.setPen(QColor(0x64, 0x74, 0x8B));
    painter.drawText(QRectF(width() - 32, 0, 24, height()), Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("chevron_right")));
}

void RouteOptionTile::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void RouteOptionTile::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace qm
