#include "plate_like_pdf_generator.h"

#include <QDir>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>

namespace qm::bench {

void writePlateLikePdf(const QString& path, int strokes, int textRuns)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    QRandomGenerator random(424242);
    painter.setRenderHint(QPainter::Antialiasing);
    int drawn = 0;
    // Contours: wavy closed lines of a few dozen segments, each stroked once.
    while (drawn < strokes * 6 / 10) {
        QPainterPath contour;
        const QPointF centre(60 + random.bounded(490), 120 + random.bounded(560));
        const double radius = 10 + random.bounded(80);
        for (int k = 0; k <= 36; ++k) {
            const double a = k * 2 * M_PI / 36;
            const double r = radius * (1 + 0.15 * std::sin(a * 3 + radius));
            const QPointF p = centre + QPointF(std::cos(a) * r, std::sin(a) * r);
            k == 0 ? contour.moveTo(p) : contour.lineTo(p);
        }
        painter.setPen(QPen(QColor(150, 110, 60), 0.5));
        painter.drawPath(contour);
        ++drawn;
    }
    // Legs, rings and hatching: single lines and arcs.
    while (drawn < strokes) {
        const QPointF a(random.bounded(612), random.bounded(792));
        const QPointF b = a + QPointF(random.bounded(120) - 60, random.bounded(120) - 60);
        painter.setPen(QPen(Qt::black, drawn % 7 == 0 ? 1.6 : 0.6, drawn % 5 == 0 ? Qt::DashLine : Qt::SolidLine));
        if (drawn % 9 == 0) {
            painter.drawArc(QRectF(a, QSizeF(40, 40)), 0, 16 * 270);
        } else {
            painter.drawLine(a, b);
        }
        ++drawn;
    }
    static const char* words[] = {"CEPIN", "AXMUL", "DUMBA", "1800", "4000", "I-SFO 109.55", "MISSED APCH", "NoPT", "297°", "TDZE 10"};
    QFont font(QStringLiteral("Sans"));
    for (int i = 0; i < textRuns; ++i) {
        font.setPixelSize(5 + int(random.bounded(7)));
        font.setBold(i % 4 == 0);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(random.bounded(560), 20 + random.bounded(760)), QString::fromLatin1(words[i % 10]));
    }
}

const QString& plateLikePdfFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = QDir(dir.path()).filePath(QStringLiteral("plate_like.pdf"));
        writePlateLikePdf(file);
        return file;
    }();
    return path;
}

} // namespace qm::bench
