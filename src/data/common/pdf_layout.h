#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRgb>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace qm {

// How a piece of text on a printed page looks. Sizes in points.
struct PdfTextStyle {
    double size = 10;
    bool bold = false;
    QRgb color = 0xFF111827;
    double letterSpacing = 0;
};

// One text of a row; an expanding item takes the width the others leave.
struct PdfRowItem {
    QString text;
    PdfTextStyle style;
    bool expand = false;
    double spaceBefore = 0;
};

// A label and its value on one line ("Total Weight 2080 lbs").
struct PdfStat {
    QString label;
    QString value;
};

struct PdfTableColumn {
    QString header;
    Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter;
};

struct PdfTableStyle {
    PdfTextStyle header;
    PdfTextStyle body;
    double paddingHorizontal = 6;
    double paddingVertical = 3;
    QRgb borderColor = 0xFF111827;
    double borderWidth = 0.75;
};

// Lays out one column of content down US Letter pages in points, top to bottom: rows of text,
// stat cells spread across the width, a bordered banner, bordered tables and drawing areas. What
// does not fit on the page goes to a new one; a table carries on with its header row repeated,
// never cutting a row.
class PdfLayout {
public:
    // The colours both exports print with.
    static constexpr QRgb textColor = 0xFF111827;
    static constexpr QRgb secondaryColor = 0xFF4B5563;
    // The stat cell's two halves: label and one blank, then the value.
    static PdfTextStyle statLabelStyle() { return {9, false, secondaryColor, 0}; }
    static PdfTextStyle statValueStyle() { return {11, true, textColor, 0}; }

    // Begins a document of US Letter pages with the margin on every side. Throws
    // PdfExportException when the writer cannot start.
    PdfLayout(QPageLayout::Orientation orientation, double margin, const QString& documentTitle);
    ~PdfLayout();
    PdfLayout(const PdfLayout&) = delete;
    PdfLayout& operator=(const PdfLayout&) = delete;

    // The content area's width and height, and how far down the current page the content is.
    double width() const { return m_width; }
    double height() const { return m_height; }
    double y() const { return m_y; }
    int pageCount() const { return m_pages; }

    void space(double points);
    // Starts a new page unless the next `points` fit on this one.
    void keepTogether(double points);

    // Items side by side, their bottoms on one line.
    void row(const std::vector<PdfRowItem>& items);
    // One line of text across the width.
    void text(const QString& text, const PdfTextStyle& style, Qt::Alignment alignment = Qt::AlignLeft);
    // Stat cells spread across the width, the free space between them; all on one baseline.
    void stats(const std::vector<PdfStat>& cells);
    // A full-width box with a rounded border and the text centred in it.
    void banner(const QString& text, const PdfTextStyle& style, QRgb borderColor, double paddingVertical, double radius);
    // A table with a line around every cell: the header row, then the rows. Cells hold one line;
    // a cell too wide for its column is shortened with an ellipsis.
    void table(const std::vector<PdfTableColumn>& columns, const std::vector<std::vector<QString>>& rows,
               const PdfTableStyle& style);
    // An area centred across the width; paint gets a painter whose origin is the area's
    // lower-left corner with y growing upwards.
    void drawing(double areaWidth, double areaHeight, const std::function<void(QPainter&)>& paint);

    // Height of one line of the style.
    double lineHeight(const PdfTextStyle& style) const;
    double textWidth(const QString& text, const PdfTextStyle& style) const;

    // Ends the document and returns its bytes. Throws PdfExportException when the writer failed.
    QByteArray finish();

private:
    QFont fontFor(const PdfTextStyle& style) const;
    double ascent(const PdfTextStyle& style) const;
    void newPage();
    void drawTextAt(const QString& text, const PdfTextStyle& style, double x, double baseline);
    double tableRowHeight(const std::vector<PdfTableColumn>& columns, const PdfTableStyle& style, bool header) const;
    void tableRow(const std::vector<PdfTableColumn>& columns, const std::vector<double>& widths,
                  const std::vector<QString>& cells, const PdfTextStyle& textStyle, const PdfTableStyle& style, double rowHeight);

    QByteArray m_bytes;
    QBuffer m_buffer;
    std::unique_ptr<QPdfWriter> m_writer;
    QPainter m_painter;
    double m_width = 0;
    double m_height = 0;
    double m_y = 0;
    int m_pages = 1;
    bool m_finished = false;
};

} // namespace qm
