#pragma once

#include "domain/pads/scratchpad_pad.h"

#include <QImage>
#include <QWidget>

#include <optional>
#include <vector>

namespace qm {

// The ink pad's drawing surface. The form is drawn once per size and the committed ink once per
// change (both cached as images), so a pointer move repaints only the stroke in progress. Mouse,
// touch and pen report the pointer as fractions of the canvas; a pen's events are accepted so that
// no mouse stroke follows them.
class InkCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb background = 0xFF0F172A;

    explicit InkCanvas(PadTemplate padTemplate, QWidget* parent = nullptr);

    // The committed ink changed (the lists are read at the next paint).
    void setInk(const std::vector<InkStroke>* strokes, const std::vector<PadFill>* fills);
    // The same ink with one stroke added at the end: drawn onto the cached ink alone instead of
    // drawing every stroke again.
    void setInkWithStrokeAdded(const std::vector<InkStroke>* strokes, const std::vector<PadFill>* fills);
    void setInProgress(const std::optional<InkStroke>& stroke);
    // Tells the canvas that the committed lists were replaced.
    void inkChanged();
    PadTemplate padTemplate() const { return m_template; }
    // A pointer position as fractions of the canvas, each clamped to 0 … 1.
    InkPoint normalise(QPointF position) const;

Q_SIGNALS:
    void pointerDown(qm::InkPoint point);
    void pointerMoved(qm::InkPoint point);
    void pointerUp();
    void resized(QSizeF size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    bool event(QEvent* event) override;

private:
    void rebuildForm();
    void rebuildInk();
    QRect strokeTailRect(const InkStroke& stroke) const;

    PadTemplate m_template;
    const std::vector<InkStroke>* m_strokes = nullptr;
    const std::vector<PadFill>* m_fills = nullptr;
    std::optional<InkStroke> m_inProgress;
    QImage m_form;
    QImage m_ink;
    bool m_inkDirty = true;
    bool m_pointerActive = false;
};

} // namespace qm
