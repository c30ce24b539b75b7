#pragma once

#include <QColor>
#include <QWidget>

namespace qm {

// A convective-risk key: the colour at 60 % inside a 1 px outline of the full colour, as the
// outlook areas are drawn on the map.
class ConvectiveSwatch : public QWidget {
public:
    ConvectiveSwatch(QColor color, QSize size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

} // namespace qm
