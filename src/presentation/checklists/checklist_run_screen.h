#pragma once

#include "domain/checklists/checklist.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QStackedWidget;
class QVBoxLayout;

namespace qm {

class ChecklistBloc;
class ScreenHeader;

// Walks the pilot through one checklist: numbered rows ticked with a tap, progress overall and
// per section, and the completion footer. Everything shown is the holder's run.
class ChecklistRunScreen : public QWidget {
    Q_OBJECT
public:
    // Sends SelectChecklist with the checklist, when one is given, once the holder is found.
    ChecklistRunScreen(ChecklistBloc& bloc, std::optional<Checklist> checklist, QWidget* parent = nullptr);

private:
    void render();
    void leave();
    QWidget* itemRow(const ChecklistItem& item, int number, bool done, bool indented);
    QWidget* sectionRow(const ChecklistItem& header, int total, int done, bool first);

    QPointer<ChecklistBloc> m_bloc;
    ScreenHeader* m_header;
    QStackedWidget* m_body;
    QLabel* m_categoryIcon;
    QLabel* m_categoryLabel;
    QLabel* m_count;
    QProgressBar* m_progress;
    QWidget* m_rows;
    QVBoxLayout* m_rowsLayout;
    QWidget* m_footer;
    QWidget* m_reset;
};

} // namespace qm
