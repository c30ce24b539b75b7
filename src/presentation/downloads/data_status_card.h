#pragma once

#include "presentation/downloads/data_event.h"
#include "presentation/downloads/data_state.h"

#include <QString>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QProgressBar;

namespace qm {

// The card at the top of the data screen: checking, downloading (with its progress, cancel and
// the queue behind it), updates available, nothing installed, or up to date. It is rebuilt only
// when what it says changed, so a progress report moves the bar alone.
class DataStatusCard : public QWidget {
    Q_OBJECT
public:
    using Send = std::function<void(const DataEvent&)>;

    explicit DataStatusCard(Send send, QWidget* parent = nullptr);

    void render(const DataState& s);
    // "Out of date: …" for a state with updates.
    static QString staleSummary(const DataState& state);

private:
    void rebuild(const DataState& s);
    void updateProgress(const DataState& s);

    Send m_send;
    QFrame* m_card;
    QString m_key;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_progressStatus = nullptr;
    QLabel* m_progressPercent = nullptr;
};

} // namespace qm
