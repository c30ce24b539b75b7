#pragma once

#include <QAbstractButton>

namespace qm {

// An on/off switch: a rounded track with a knob, accent-coloured when on. Space and a click
// flip it; disabled it is dimmed.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {44, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qm
