#include "weather/briefing_pdf.h"

#include <utility>

namespace qm::services {
namespace {

struct Line {
    QString text;
    bool bold = false;
};

// A PDF string literal: Latin-1 with its three special characters escaped; whatever Latin-1
// lacks (and every control character) becomes '?', so no input can end the string early.
QByteArray literal(const QString& text)
{
    QByteArray out("(");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '(' || u == ')') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u < 0x20 || u > 0xFF || u == 0x7F) {
            out += '?';
        } else {
            out += static_cast<char>(u);
        }
    }
    return out + ')';
}

// Lines no wider than the page, broken at spaces where there is one.
QStringList wrapped(const QString& text)
{
    QStringList lines;
    for (QString rest : text.split(QLatin1Char('\n'))) {
        rest = rest.trimmed().replace(QLatin1Char('\t'), QLatin1Char(' '));
        while (rest.size() > BriefingPdf::kColumns) {
            qsizetype cut = rest.lastIndexOf(QLatin1Char(' '), BriefingPdf::kColumns);
            if (cut <= 0) {
                cut = BriefingPdf::kColumns;
            }
            lines.append(rest.left(cut));
            rest = rest.mid(cut).trimmed();
        }
        lines.append(rest);
    }
    return lines;
}

QByteArray pageContent(const std::vector<Line>& lines)
{
    QByteArray content("BT\n11 TL\n40 752 Td\n");
    for (const Line& line : lines) {
        content += line.bold ? "/F2 9 Tf " : "/F1 9 Tf ";
        content += literal(line.text) + " Tj T*\n";
    }
    return content + "ET\n";
}

} // namespace

QByteArray BriefingPdf::write(const QString& title, const std::vector<Section>& sections)
{
    std::vector<Line> lines;
    for (const QString& part : wrapped(title)) {
        lines.push_back({part, true});
    }
    lines.push_back({QString(), false});
    for (const Section& section : sections) {
        lines.push_back({section.heading.toUpper(), true});
        for (const QString& text : section.lines) {
            for (const QString& part : wrapped(text)) {
                lines.push_back({part, false});
            }
        }
        lines.push_back({QString(), false});
    }
    std::vector<std::vector<Line>> pages;
    for (std::size_t i = 0; i < lines.size(); i += kLinesPerPage) {
        pages.emplace_back(lines.begin() + static_cast<std::ptrdiff_t>(i),
                           lines.begin() + static_cast<std::ptrdiff_t>(std::min(lines.size(), i + kLinesPerPage)));
    }

    // Objects 1 catalog, 2 page tree, 3 and 4 fonts, then each page and its content stream.
    std::vector<QByteArray> objects;
    QByteArray kids;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        kids += QByteArray::number(static_cast<qulonglong>(5 + 2 * p)) + " 0 R ";
    }
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " + QByteArray::number(static_cast<qulonglong>(pages.size())) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Courier-Bold /Encoding /WinAnsiEncoding >>");
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const QByteArray content = pageContent(pages[p]);
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents "
                          + QByteArray::number(static_cast<qulonglong>(6 + 2 * p)) + " 0 R >>");
        objects.push_back("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream");
    }

    QByteArray pdf("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    std::vector<qsizetype> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(static_cast<qulonglong>(i + 1)) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(static_cast<qulonglong>(objects.size() + 1)) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets) {
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + QByteArray::number(static_cast<qulonglong>(objects.size() + 1)) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace qm::services
