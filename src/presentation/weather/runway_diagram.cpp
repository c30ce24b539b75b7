/*
 * Shows a runway picture with a row of short facts below it. The constructor creates an empty
 * child that reserves the picture's area and fills the row from infoTexts; paintEvent then paints
 * the picture on this widget at the child's place.
 */
#include "presentation/weather/runway_diagram.h"

#include "domain/navigation/unit_formatter.h"
#include "presentation/common/flow_layout.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace qm {

std::vector<RunwayDiagram::InfoText> RunwayDiagram::infoTexts(const Inputs& inputs)
{
    const QColor grey = QColor::fromRgba(0xFF94A3B8);
    std::vector<InfoText> out;
    // The traffic side is given only when there is a recommended end for it to refer to.
    if (inputs.picture.recommendedEnd) {
        out.push_back({inputs.picture.rightTraffic ? QStringLiteral("Right Traffic") : QStringLiteral("Left Traffic"), grey});
    }
    if (inputs.patternAltitudeAgl) {
        // The altitude above sea level is the sum with the field elevation: 1000 ft AGL at a 650
        // ft field reads 1650 MSL.
        out.push_back({QStringLiteral("TPA: %1ft AGL / %2 MSL").arg(*inputs.patternAltitudeAgl).arg(*inputs.patternAltitudeAgl + inputs.fieldElevation),
                       grey});
    }
    // Both components are needed for the line. The signs become letters and the numbers lose them:
    // a headwind of -5 reads "TW 5kt" in amber.
    if (inputs.headwind && inputs.crosswind) {
        const bool head = *inputs.headwind >= 0;
        const QString text = QStringLiteral("%1 %2kt / XW %3kt %4")
                                 .arg(head ? QStringLiteral("HW") : QStringLiteral("TW"))
                                 .arg(UnitFormatter::roundHalfAway(std::abs(*inputs.headwind)))
                                 .arg(UnitFormatter::roundHalfAway(std::abs(*inputs.crosswind)))
                                 .arg(*inputs.crosswind > 0 ? QStringLiteral("R") : QStringLiteral("L"));
        out.push_back({text, head ? grey : QColor::fromRgba(0xFFFBBF24)});
    }
    return out;
}

// The parameter has been moved from when m_painter is built, so m_painter reads m_inputs; the
// class must declare m_inputs before m_painter, since members are initialised in declaration
// order.
RunwayDiagram::RunwayDiagram(Inputs inputs, QWidget* parent) : QWidget(parent), m_inputs(std::move(inputs)), m_painter(m_inputs.picture)
{
    setObjectName(QStringLiteral("runway_diagram"));
    // The picture takes the width it is given, whatever the info row under it holds (often nothing).
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(m_inputs.size / 2);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_drawing = new QWidget;
    m_drawing->setObjectName(QStringLiteral("runway_diagram_drawing"));
    m_drawing->setFixedHeight(m_inputs.size);
    // Mouse events pass through the placeholder to the diagram itself.
    m_drawing->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_drawing);
    auto* info = new QWidget;
    info->setObjectName(QStringLiteral("runway_diagram_info"));
    auto* flow = new FlowLayout(8, 4, info);
    int i = 0;
    for (const InfoText& t : infoTexts(m_inputs)) {
        auto* label = new QLabel(t.text);
        // Labels are numbered by position, so the same fact has a lower number when an earlier one
        // is absent.
        label->setObjectName(QStringLiteral("runway_diagram_info_%1").arg(i++));
        label->setProperty("color", t.color);
        label->setStyleSheet(QStringLiteral("color: %1; font-family: monospace; font-size: 12px;").arg(t.color.name()));
        flow->addWidget(label);
    }
    column->addWidget(info);
}

void RunwayDiagram::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The layout decides where the placeholder sits, so the origin is moved there and the picture
    // gets its current size on every repaint.
    p.translate(m_drawing->pos());
    m_painter.paint(p, QSizeF(m_drawing->size()));
}

} // namespace qm
