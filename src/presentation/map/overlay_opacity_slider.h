#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QSlider;

namespace qm {

// An opacity icon and a slider from 0.1 to 1.0 in steps of 0.1. While the thumb is dragged it
// shows its own value; on release it calls onChanged and then onChangeEnd with the released
// value. With live changes every movement also calls onChanged (the SIGMET shapes follow it).
class OverlayOpacitySlider : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<void(double)>;

    OverlayOpacitySlider(double value, Callback onChanged, Callback onChangeEnd, bool liveChanges = false,
        QWidget* parent = nullptr);

    // The value shown: the dragged one while dragging, else the given one, within 0.1..1.0.
    double shownValue() const;
    bool isDragging() const { return m_dragged.has_value(); }
    QSlider* slider() const { return m_slider; }

Q_SIGNALS:
    void dragStarted();
    void dragEnded();

private:
    double m_value;
    std::optional<double> m_dragged;
    Callback m_onChanged;
    Callback m_onChangeEnd;
    QSlider* m_slider = nullptr;
};

} // namespace qm
