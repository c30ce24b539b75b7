#pragma once

#include "presentation/filing/filing_cubit.h"

#include <QScrollArea>

class QLabel;
class QPushButton;

namespace qm {

// The filing sheet once a plan is on file: its status and reference, the last failure, the
// lockout warning, and Refresh and Cancel, which go to the sheet's holder.
class FilingStatusPane : public QScrollArea {
public:
    explicit FilingStatusPane(FilingCubit* cubit, QWidget* parent = nullptr);

    // Shows the holder's state as it stands at the time given.
    void render(const FilingSheetState& state, const QDateTime& now);

private:
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusLine = nullptr;
    QLabel* m_reference = nullptr;
    QLabel* m_statusError = nullptr;
    QLabel* m_lockout = nullptr;
    QPushButton* m_refresh = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace qm
