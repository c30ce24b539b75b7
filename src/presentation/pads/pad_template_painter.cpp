#include "presentation/pads/pad_template_painter.h"

#include "domain/pads/pad_form.h"
#include "presentation/pads/pad_fill_layout.h"

#include <QFontMetricsF>
#include <QPainter>

namespace qm {

void PadTemplatePainter::paint(QPainter& painter, QSizeF canvas) const
{
    const std::vector<PadFormZone>& zones = padFormZones(m_template);
    if (zones.empty()) {
        return;
    }
    const std::vector<PadFormRowRect> rows = padFormRowRects(m_template, canvas);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QColor magentaColor = QColor::fromRgba(magenta);
    const QColor slateColor = QColor::fromRgba(slate);

    // Zone bands sit just above each titled zone's first row.
    std::size_t rowIndex = 0;
    for (const PadFormZone& zone : zones) {
        if (zone.title && !zone.rows.empty() && rowIndex < rows.size()) {
            const QRectF band(0.0, rows[rowIndex].rect.top() - kPadZoneHeaderHeight, canvas.width(), kPadZoneHeaderHeight);
            QColor fill = magentaColor;
            fill.setAlphaF(0.12);
            painter.fillRect(band, fill);
            QFont font;
            font.setPixelSize(12);
            font.setBold(true);
            font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
            painter.setFont(font);
            painter.setPen(magentaColor);
            painter.drawText(QRectF(12.0, band.top(), canvas.width() - 24.0, band.height()), Qt::AlignLeft | Qt::AlignVCenter, *zone.title);
        }
        rowIndex += zone.rows.size();
    }

    QFont labelFont;
    labelFont.setPixelSize(11);
    QFont hintFont = labelFont;
    hintFont.setItalic(true);
    const QFontMetricsF labelMetrics(labelFont);
    const QFontMetricsF hintMetrics(hintFont);
    for (const PadFormRowRect& r : rows) {
        if (!r.firstInZone) {
            painter.setPen(QPen(QColor::fromRgba(divider), 1.0));
            painter.drawLine(QPointF(0.0, r.rect.top()), QPointF(canvas.width(), r.rect.top()));
        }
        if (!r.row.letter.isEmpty()) {
            QColor letterColor = slateColor;
            letterColor.setAlphaF(0.55);
            painter.setPen(letterColor);
            painter.setFont(padLetterFont(r.rect.height()));
            painter.drawText(QRectF(12.0, r.rect.top(), canvas.width() - 12.0, r.rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                             r.row.letter);
        }
        painter.setPen(slateColor);
        painter.setFont(labelFont);
        painter.drawText(QPointF(12.0, r.rect.top() + 6.0 + labelMetrics.ascent()), r.row.label);
        if (r.row.hint) {
            QColor hintColor = slateColor;
            hintColor.setAlphaF(0.45);
            painter.setPen(hintColor);
            painter.setFont(hintFont);
            const QString hint = hintMetrics.elidedText(*r.row.hint, Qt::ElideRight, canvas.width() - 24.0);
            painter.drawText(QPointF(12.0, r.rect.top() + 6.0 + labelMetrics.height() + 2.0 + hintMetrics.ascent()), hint);
        }
    }
    painter.restore();
}

} // namespace qm
