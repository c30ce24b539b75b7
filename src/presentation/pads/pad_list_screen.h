#pragma once

#include "domain/pads/scratchpad_pad.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>


namespace qm {

class Clock;
class ScratchpadPadsBloc;
class UserListPage;

// The scratchpad tab: the pads newest first, "New Pad" with its template picker (a new pad opens
// at once), and a delete button per pad.
class PadListScreen : public QWidget {
    Q_OBJECT
public:
    PadListScreen(ScratchpadPadsBloc& bloc, Clock& clock, QWidget* parent = nullptr);

    void showTemplatePicker();
    // "just now", "5m ago", "3h ago", "2d ago".
    static QString relativeAge(qint64 ageMs);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void openPad(const ScratchpadPad& pad);
    QCoro::Task<void> runTemplatePicker();
    QCoro::Task<void> confirmDelete(ScratchpadPad pad);
    QWidget* card(const ScratchpadPad& pad);

    QPointer<ScratchpadPadsBloc> m_bloc;
    Clock* m_clock;
    UserListPage* m_body;
    QWidget* m_fab;
    std::optional<QString> m_lastCreatedId;
    bool m_watchingRouter = false;
    bool m_padOpen = false;
};

} // namespace qm
