#pragma once

#include "presentation/weather/runway_diagram_painter.h"

#include <QColor>
#include <QWidget>

namespace qm {

// The route briefing's arrival picture (RunwayDiagramPainter) with the info row under it: the
// pattern side, the traffic pattern altitude and the wind components. The caller picks the
// favoured end (WindCalculations::recommendRunway) and passes everything in. Takes no taps.
class RunwayDiagram : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        RunwayDiagramPainter::Inputs picture;
        std::optional<double> headwind;
        std::optional<double> crosswind;
        std::optional<int> patternAltitudeAgl;
        int fieldElevation = 0;
        int size = 220;
    };
    struct InfoText {
        QString text;
        QColor color;
        bool operator==(const InfoText&) const = default;
    };

    explicit RunwayDiagram(Inputs inputs, QWidget* parent = nullptr);

    // The info row's texts in order.
    static std::vector<InfoText> infoTexts(const Inputs& inputs);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Inputs m_inputs;
    RunwayDiagramPainter m_painter;
    QWidget* m_drawing = nullptr;
};

} // namespace qm
