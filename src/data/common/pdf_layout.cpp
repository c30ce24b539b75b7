/*
 * Writes a PDF into memory by moving a cursor, m_y, down the content area. A drawing method
 * measures its block with font metrics, lets keepTogether break the page if needed, paints from
 * m_y and then moves m_y past what it painted. Text ends up in drawTextAt, which sets font and
 * colour anew, so no text style carries over between blocks. The first page is open once the
 * constructor returns, and finish() must come last, since it ends the painter and closes the
 * buffer.
 */
#include "data/common/pdf_layout.h"

#include "core/utils/output_text.h"
#include "data/common/pdf_export_exception.h"

#include <QFontMetricsF>
#include <QPageSize>
#include <QPainterPath>

#include <algorithm>
#include <numeric>

namespace qm {

PdfLayout::PdfLayout(QPageLayout::Orientation orientation, double margin, const QString& documentTitle)
{
    // The order of the members in the class matters: they are destroyed in reverse, so the painter
    // goes before the writer, and the writer before the buffer and bytes it writes to.
    m_buffer.setBuffer(&m_bytes);
    m_buffer.open(QIODevice::WriteOnly);
    m_writer = std::make_unique<QPdfWriter>(&m_buffer);
    // One device unit per point, so every figure below is in points.
    m_writer->setResolution(72);
    m_writer->setTitle(documentTitle);
    m_writer->setCreator(QStringLiteral("Quillmarsh"));
    const QPageLayout layout(QPageSize(QPageSize::Letter), orientation, QMarginsF(margin, margin, margin, margin), QPageLayout::Point);
    if (!m_writer->setPageLayout(layout)) {
        throw PdfExportException(QStringLiteral("The PDF page could not be set up."));
    }
    if (!m_painter.begin(m_writer.get())) {
        throw PdfExportException(QStringLiteral("The PDF could not be started."));
    }
    m_painter.setRenderHint(QPainter::Antialiasing);
    // The page less its margins. The painter's origin is the corner of this area, so positions
    // start at 0 and never add the margin. A portrait Letter page of 612 by 792 with a margin of
    // 36 leaves 540 by 720.
    const QRectF paint = layout.paintRect(QPageLayout::Point);
    m_width = paint.width();
    m_height = paint.height();
}

// Covers a layout dropped without finish(), for example by an exception: the painter has to end
// while its writer still exists.
PdfLayout::~PdfLayout()
{
    if (m_painter.isActive()) {
        m_painter.end();
    }
}

QFont PdfLayout::fontFor(const PdfTextStyle& style) const
{
    QFont font;
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(style.size);
    font.setBold(style.bold);
    if (style.letterSpacing != 0) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    }
    return font;
}

// Measured against the writer rather than the screen, so heights match its 72 units per inch.
// Leading is left out, so a gap between lines has to come from space().
double PdfLayout::lineHeight(const PdfTextStyle& style) const
{
    const QFontMetricsF metrics(fontFor(style), m_writer.get());
    return metrics.ascent() + metrics.descent();
}

double PdfLayout::ascent(const PdfTextStyle& style) const { return QFontMetricsF(fontFor(style), m_writer.get()).ascent(); }

double PdfLayout::textWidth(const QString& text, const PdfTextStyle& style) const
{
    return QFontMetricsF(fontFor(style), m_writer.get()).horizontalAdvance(OutputText::clean(text));
}

void PdfLayout::drawTextAt(const QString& text, const PdfTextStyle& style, double x, double baseline)
{
    m_painter.setFont(fontFor(style));
    m_painter.setPen(QColor::fromRgba(style.color));
    // Typed and imported texts may hold controls that a page would show as boxes.
    m_painter.drawText(QPointF(x, baseline), OutputText::clean(text));
}

void PdfLayout::newPage()
{
    if (!m_writer->newPage()) {
        throw PdfExportException(QStringLiteral("The PDF could not take another page."));
    }
    ++m_pages;
    m_y = 0;
}

void PdfLayout::space(double points)
{
    // Space never carries over to the top of a new page.
    m_y = std::min(m_y + points, m_height);
}

void PdfLayout::keepTogether(double points)
{
    // At the top of a page nothing moves: a block taller than the page would only leave a blank
    // page behind and still not fit. With a height of 720 and m_y at 700, 20 points stay and 21
    // start a new page.
    if (m_y > 0 && m_y + points > m_height) {
        newPage();
    }
}

void PdfLayout::row(const std::vector<PdfRowItem>& items)
{
    double rowHeight = 0;
    double fixedWidth = 0;
    int expanding = 0;
    for (const auto& item : items) {
        rowHeight = std::max(rowHeight, lineHeight(item.style));
        fixedWidth += item.spaceBefore;
        if (item.expand) {
            ++expanding;
        } else {
            fixedWidth += textWidth(item.text, item.style);
        }
    }
    keepTogether(rowHeight);
    const double freeWidth = std::max(0.0, m_width - fixedWidth);
    const double bottom = m_y + rowHeight;
    double x = 0;
    for (const auto& item : items) {
        x += item.spaceBefore;
        const QFontMetricsF metrics(fontFor(item.style), m_writer.get());
        // Expanding items split the free width equally: when fixed items and gaps take 300 of 540
        // points, two expanding ones get 120 each. The division runs only for an expanding item,
        // so the count is at least 1. A fixed item keeps its natural width unless the right edge
        // cuts it short.
        const double available = item.expand ? freeWidth / expanding : std::min(metrics.horizontalAdvance(item.text), m_width - x);
        const QString shown = metrics.elidedText(item.text, Qt::ElideRight, std::max(0.0, available));
        // Each item's own descent lifts its baseline off the shared bottom, so with mixed sizes
        // the bottoms line up, not the baselines.
        drawTextAt(shown, item.style, x, bottom - metrics.descent());
        x += available;
    }
    m_y = bottom;
}

void PdfLayout::text(const QString& text, const PdfTextStyle& style, Qt::Alignment alignment)
{
    const QFontMetricsF metrics(fontFor(style), m_writer.get());
    const double height = metrics.ascent() + metrics.descent();
    keepTogether(height);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, m_width);
    const double width = metrics.horizontalAdvance(shown);
    double x = 0;
    if (alignment & Qt::AlignHCenter) {
        x = (m_width - width) / 2;
    } else if (alignment & Qt::AlignRight) {
        x = m_width - width;
    }
    drawTextAt(shown, style, x, m_y + metrics.ascent());
    m_y += height;
}

void PdfLayout::stats(const std::vector<PdfStat>& cells)
{
    if (cells.empty()) {
        return;
    }
    const PdfTextStyle label = statLabelStyle();
    const PdfTextStyle value = statValueStyle();
    const double labelAscent = ascent(label);
    const double valueAscent = ascent(value);
    const double top = std::max(labelAscent, valueAscent);
    const double height = top + std::max(lineHeight(label) - labelAscent, lineHeight(value) - valueAscent);
    keepTogether(height);

    std::vector<double> widths;
    for (const auto& cell : cells) {
        widths.push_back(textWidth(cell.label + QLatin1Char(' '), label) + textWidth(cell.value, value));
    }
    // Four cells using 420 of 540 points get gaps of 120 / 3 = 40. A single cell gets no gap,
    // which also avoids dividing by zero.
    const double used = std::accumulate(widths.begin(), widths.end(), 0.0);
    // Free space between the cells; cells wider than the page keep a small gap and run on.
    const double gap = cells.size() > 1 ? std::max(8.0, (m_width - used) / double(cells.size() - 1)) : 0.0;
    const double baseline = m_y + top;
    double x = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        const QString labelText = cells[i].label + QLatin1Char(' ');
        drawTextAt(labelText, label, x, baseline);
        drawTextAt(cells[i].value, value, x + textWidth(labelText, label), baseline);
        x += widths[i] + gap;
    }
    m_y += height;
}

void PdfLayout::banner(const QString& text, const PdfTextStyle& style, QRgb borderColor, double paddingVertical, double radius)
{
    const QFontMetricsF metrics(fontFor(style), m_writer.get());
    const double height = metrics.ascent() + metrics.descent() + 2 * paddingVertical;
    keepTogether(height);
    // The border is drawn inside the box, one point wide.
    constexpr double borderWidth = 1.0;
    m_painter.save();
    m_painter.setPen(QPen(QColor::fromRgba(borderColor), borderWidth));
    m_painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so insetting the box by half the pen's width keeps the whole
    // line inside the banner's height and the content width.
    const QRectF box(borderWidth / 2, m_y + borderWidth / 2, m_width - borderWidth, height - borderWidth);
    m_painter.drawRoundedRect(box, radius, radius);
    m_painter.restore();
    const QString shown = metrics.elidedText(text, Qt::ElideRight, m_width - 2 * radius);
    drawTextAt(shown, style, (m_width - metrics.horizontalAdvance(shown)) / 2, m_y + paddingVertical + metrics.ascent());
    m_y += height;
}

// Depends on the style alone, not on the cells, since each holds one line. This lets table()
// decide on a page break before drawing a row. A 12 point line with a padding of 3 gives 18.
double PdfLayout::tableRowHeight(const std::vector<PdfTableColumn>&, const PdfTableStyle& style, bool header) const
{
    return lineHeight(header ? style.header : style.body) + 2 * style.paddingVertical;
}

void PdfLayout::tableRow(const std::vector<PdfTableColumn>& columns, const std::vector<double>& widths,
                         const std::vector<QString>& cells, const PdfTextStyle& textStyle, const PdfTableStyle& style,
                         double rowHeight)
{
    const QFontMetricsF metrics(fontFor(textStyle), m_writer.get());
    // Centres the line in the row: with a height of 18, an ascent of 9 and a descent of 3, the
    // baseline lies (18 - 12) / 2 + 9 = 12 below the top.
    const double baseline = m_y + (rowHeight - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
    m_painter.save();
    m_painter.setPen(QPen(QColor::fromRgba(style.borderColor), style.borderWidth));
    m_painter.setBrush(Qt::NoBrush);
    double x = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        m_painter.drawRect(QRectF(x, m_y, widths[c], rowHeight));
        x += widths[c];
    }
    m_painter.restore();
    x = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        // A row with fewer cells than columns still gets all its boxes, the last ones empty;
        // surplus cells are not drawn.
        const QString cell = c < cells.size() ? cells[c] : QString();
        const double inner = std::max(0.0, widths[c] - 2 * style.paddingHorizontal);
        const QString shown = metrics.elidedText(cell, Qt::ElideRight, inner);
        const double width = metrics.horizontalAdvance(shown);
        double textX = x + style.paddingHorizontal;
        if (columns[c].alignment & Qt::AlignRight) {
            textX = x + widths[c] - style.paddingHorizontal - width;
        } else if (columns[c].alignment & Qt::AlignHCenter) {
            textX = x + (widths[c] - width) / 2;
        }
        drawTextAt(shown, textStyle, textX, baseline);
        x += widths[c];
    }
    m_y += rowHeight;
}

void PdfLayout::table(const std::vector<PdfTableColumn>& columns, const std::vector<std::vector<QString>>& rows,
                      const PdfTableStyle& style)
{
    if (columns.empty()) {
        return;
    }
    // Each column as wide as its widest cell; the width left over is shared equally, and a table
    // too wide for the page shrinks every column in proportion.
    std::vector<double> widths(columns.size(), 0.0);
    for (size_t c = 0; c < columns.size(); ++c) {
        widths[c] = textWidth(columns[c].header, style.header);
        for (const auto& row : rows) {
            if (c < row.size()) {
                widths[c] = std::max(widths[c], textWidth(row[c], style.body));
            }
        }
        widths[c] += 2 * style.paddingHorizontal;
    }
    const double natural = std::accumulate(widths.begin(), widths.end(), 0.0);
    // On 540 points, four columns with a natural total of 400 grow by 35 each, and a total of 720
    // scales each by 0.75. Either way the table fills the content width.
    if (natural <= m_width) {
        const double extra = (m_width - natural) / double(columns.size());
        for (double& w : widths) {
            w += extra;
        }
    } else {
        for (double& w : widths) {
            w *= m_width / natural;
        }
    }

    std::vector<QString> headers;
    for (const auto& column : columns) {
        headers.push_back(column.header);
    }
    const double headerHeight = tableRowHeight(columns, style, true);
    const double bodyHeight = tableRowHeight(columns, style, false);
    // The header never stands alone at the foot of a page.
    keepTogether(headerHeight + (rows.empty() ? 0 : bodyHeight));
    tableRow(columns, widths, headers, style.header, style, headerHeight);
    for (const auto& row : rows) {
        // The widths were measured over all rows beforehand, so the columns line up from page to
        // page. newPage() resets m_y, and the repeated header then moves it down for the row.
        if (m_y + bodyHeight > m_height) {
            newPage();
            tableRow(columns, widths, headers, style.header, style, headerHeight);
        }
        tableRow(columns, widths, row, style.body, style, bodyHeight);
    }
}

void PdfLayout::drawing(double areaWidth, double areaHeight, const std::function<void(QPainter&)>& paint)
{
    keepTogether(areaHeight);
    m_painter.save();
    // The origin goes to the area's lower-left corner before the flip. The flip mirrors text as
    // well, so a paint function that writes text has to undo it there. Without the restore below,
    // later blocks would be drawn shifted and upside down.
    m_painter.translate((m_width - areaWidth) / 2, m_y + areaHeight);
    m_painter.scale(1, -1);
    paint(m_painter);
    m_painter.restore();
    m_y += areaHeight;
}

QByteArray PdfLayout::finish()
{
    if (!m_finished) {
        // The flag makes a repeated call skip the ending steps and return the stored bytes. The
        // painter must end before they are read, because that is when the PDF is completed.
        m_finished = true;
        if (!m_painter.end()) {
            throw PdfExportException(QStringLiteral("The PDF could not be finished."));
        }
        m_buffer.close();
    }
    return m_bytes;
}

} // namespace qm
