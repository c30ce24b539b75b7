#include "presentation/pads/pad_fill_layout.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <algorithm>

namespace qm {

double padLetterPixelSize(double rowHeight) { return 0.45 * rowHeight; }

double padFillPixelSize(double rowHeight) { return std::clamp(0.34 * rowHeight, 14.0, 26.0); }

QFont padLetterFont(double rowHeight)
{
    QFont font;
    font.setBold(true);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(padLetterPixelSize(rowHeight)))));
    return font;
}

void PadFillLayout::draw(QPainter& painter) const
{
    if (!layout) {
        return;
    }
    painter.save();
    painter.setPen(Qt::white);
    layout->draw(&painter, position);
    painter.restore();
}

std::optional<PadFillLayout> padFillLayout(PadTemplate padTemplate, const PadFill& fill, QSizeF canvas)
{
    const std::vector<PadFormRowRect> rows = padFormRowRects(padTemplate, canvas);
    const auto found = std::find_if(rows.begin(), rows.end(), [&fill](const PadFormRowRect& r) { return r.row.letter == fill.r; });
    if (found == rows.end()) {
        return std::nullopt;
    }
    const QRectF rowRect = found->rect;
    double startX = 12.0;
    if (!found->row.letter.isEmpty()) {
        startX = QFontMetricsF(padLetterFont(rowRect.height())).horizontalAdvance(found->row.letter) + 12.0 + 14.0;
    }
    const double room = canvas.width() - startX - 12.0;
    if (room <= 0.0) {
        return std::nullopt;
    }
    QFont font;
    font.setBold(true);
    font.setItalic(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    const double pixelSize = padFillPixelSize(rowRect.height());
    font.setPixelSize(static_cast<int>(std::lround(pixelSize)));
    const QFontMetricsF metrics(font);

    // Two lines at most: the second is cut with "…" when the text goes on.
    QString text = fill.t;
    auto layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine first = layout->createLine();
    int secondStart = text.size();
    if (first.isValid()) {
        first.setLineWidth(room);
        secondStart = first.textStart() + first.textLength();
    }
    layout->endLayout();
    if (secondStart < text.size()) {
        QTextLayout probe(text.mid(secondStart), font);
        probe.setTextOption(option);
        probe.beginLayout();
        QTextLine line = probe.createLine();
        bool overflow = false;
        if (line.isValid()) {
            line.setLineWidth(room);
            overflow = line.textStart() + line.textLength() < probe.text().size();
        }
        probe.endLayout();
        if (overflow) {
            const QString tail = metrics.elidedText(text.mid(secondStart).simplified(), Qt::ElideRight, room);
            text = text.left(secondStart) + tail;
        }
    }
    layout = std::make_shared<QTextLayout>(text, font);
    layout->setTextOption(option);
    layout->beginLayout();
    double height = 0.0;
    double width = 0.0;
    for (int i = 0; i < 2; ++i) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(room);
        line.setPosition(QPointF(0.0, height));
        height += line.height();
        width = std::max(width, line.naturalTextWidth());
    }
    layout->endLayout();

    PadFillLayout out;
    out.layout = std::move(layout);
    out.position = QPointF(startX, rowRect.top() + (rowRect.height() - height) / 2.0);
    out.size = QSizeF(width, height);
    out.fontPixelSize = pixelSize;
    out.row = found->row;
    out.rowRect = rowRect;
    return out;
}

std::optional<QRectF> padFillRect(PadTemplate padTemplate, const PadFill& fill, QSizeF canvas)
{
    const std::optional<PadFillLayout> laid = padFillLayout(padTemplate, fill, canvas);
    if (!laid) {
        return std::nullopt;
    }
    return QRectF(laid->position, laid->size).adjusted(-8.0, -8.0, 8.0, 8.0);
}

} // namespace qm
