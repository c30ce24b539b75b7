#pragma once

#include "core/utils/clock.h"
#include "data/pads/scratchpad_pads_repository.h"
#include "domain/pads/scratchpad_pad.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QToolButton;

namespace qm {

class CircularProgressIndicator;
class InkCanvas;
class PadTitleButton;
class ScreenHeader;

// The handwriting editor of one ink pad: two pens in two colours, a stroke-or-fill eraser, undo,
// clear and rename. It saves 1.5 s after the last change, and at once when it closes, when the
// application quits or when the pilot changes, so unsaved ink is never left behind.
class InkPadScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kAutosaveDelayMs = 1500;
    static constexpr int kUndoLimit = 50;
    static constexpr double kEraserReach = 0.025;

    InkPadScreen(ScratchpadPad pad, ScratchpadPadsRepository repository, Clock& clock, QWidget* parent = nullptr);
    ~InkPadScreen() override;

    const std::vector<InkStroke>& strokes() const { return *m_strokes; }
    const std::vector<PadFill>& fills() const { return *m_fills; }
    const std::optional<QString>& planTag() const { return m_planTag; }
    bool isDirty() const { return m_dirty; }
    bool isSaving() const { return m_saving; }
    int undoDepth() const { return static_cast<int>(m_undo.size()); }
    QString title() const;
    InkCanvas* canvas() const { return m_canvas; }

    void undo();
    void clear();
    // Writes unsaved ink now; with the cache open this completes before it returns.
    void flush();

    // Distance in canvas fractions from the point to the stroke; infinite for a stroke without points.
    static double strokeDistance(const InkStroke& stroke, InkPoint point);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void onDown(InkPoint point);
    void onMove(InkPoint point);
    void onUp();
    void eraseAt(InkPoint point);
    void snapshot();
    void markDirty();
    void setInk(std::vector<InkStroke> strokes, std::vector<PadFill> fills);
    QCoro::Task<void> save();
    QCoro::Task<void> refresh();
    QCoro::Task<void> rename();
    QString currentContent() const;
    void renderControls();
    void showSaveFailed();

    ScratchpadPad m_pad;
    std::shared_ptr<ScratchpadPadsRepository> m_repository;
    Clock* m_clock;
    // Replaced by new lists on every change, so the canvas can tell that the ink changed.
    std::shared_ptr<const std::vector<InkStroke>> m_strokes;
    std::shared_ptr<const std::vector<PadFill>> m_fills;
    std::optional<QString> m_planTag;
    std::optional<InkStroke> m_inProgress;
    std::optional<QSizeF> m_canvasSize;
    struct Snapshot {
        std::shared_ptr<const std::vector<InkStroke>> strokes;
        std::shared_ptr<const std::vector<PadFill>> fills;
    };
    std::deque<Snapshot> m_undo;
    bool m_eraser = false;
    bool m_thick = false;
    int m_colour = 0;
    bool m_dirty = false;
    bool m_saving = false;
    Clock::TimerId m_autosave = 0;
    Clock::TimerId m_failedHide = 0;

    ScreenHeader* m_header;
    PadTitleButton* m_titleButton;
    CircularProgressIndicator* m_spinner;
    QLabel* m_saved;
    QToolButton* m_colourButton;
    QToolButton* m_widthButton;
    QToolButton* m_eraserButton;
    QToolButton* m_undoButton;
    QToolButton* m_clearButton;
    QLabel* m_failed;
    InkCanvas* m_canvas;
};

} // namespace qm
