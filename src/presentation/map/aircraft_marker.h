#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace qm {

// The compact own-ship symbol laid over plates: a magenta dot with a white rim and a glow, and,
// while the aircraft moves, a wedge pointing along its heading. Always 32 x 32.
class AircraftMarker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 32;
    static constexpr QRgb kColor = 0xFFD946EF;

    AircraftMarker(std::optional<double> heading, bool showHeading, QWidget* parent = nullptr);

    std::optional<double> heading() const { return m_heading; }
    bool showsHeading() const { return m_showHeading; }
    QSize sizeHint() const override { return {kSize, kSize}; }

    // Draws the symbol into a 32 x 32 box at the painter's origin.
    static void paintSymbol(QPainter& painter, std::optional<double> heading, bool showHeading);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<double> m_heading;
    bool m_showHeading;
};

// The plate viewer's wrapper: the same symbol whatever colour it is given (the own-ship colour is
// one colour everywhere).
class CompactAircraftMarker {
public:
    static AircraftMarker* create(std::optional<double> heading, bool showHeading, const QColor& color,
        QWidget* parent = nullptr);
};

} // namespace qm
