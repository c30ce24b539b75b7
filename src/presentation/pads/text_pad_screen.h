#pragma once

#include "core/utils/clock.h"
#include "data/pads/scratchpad_pads_repository.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

class QLabel;
class QPlainTextEdit;

namespace qm {

class CircularProgressIndicator;

// Edits a text pad: plain typed notes, saved 1.2 s after the last change and at once when the
// screen closes, the application quits or the pilot changes.
class TextPadScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kAutosaveDelayMs = 1200;

    TextPadScreen(ScratchpadPad pad, ScratchpadPadsRepository repository, Clock& clock, QWidget* parent = nullptr);
    ~TextPadScreen() override;

    QPlainTextEdit* editor() const { return m_editor; }
    bool isDirty() const { return m_dirty; }
    void flush();

private:
    void onChanged();
    QCoro::Task<void> save();
    QCoro::Task<void> refresh();
    void renderState();

    ScratchpadPad m_pad;
    std::shared_ptr<ScratchpadPadsRepository> m_repository;
    Clock* m_clock;
    QPlainTextEdit* m_editor;
    CircularProgressIndicator* m_spinner;
    QLabel* m_saved;
    bool m_dirty = false;
    bool m_saving = false;
    bool m_quiet = false;
    Clock::TimerId m_autosave = 0;
};

} // namespace qm
