#pragma once

#include "domain/checklists/checklist.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;

namespace qm {

class ChecklistBloc;
class ChecklistRowList;
class CircularProgressIndicator;

// Creates a checklist or edits one: name, category, template flag, and rows (items and section
// headers) added in small dialogs and reordered by dragging. Nothing is sent until "Save".
class ChecklistEditScreen : public QWidget {
    Q_OBJECT
public:
    ChecklistEditScreen(ChecklistBloc& bloc, std::optional<Checklist> checklist, QWidget* parent = nullptr);

    const std::vector<ChecklistItem>& rows() const { return m_items; }
    // A drag of the row at oldIndex dropped at dropIndex (0 … number of rows).
    void reorderRows(int oldIndex, int dropIndex);
    void save();
    // The item dialog: edits the row at editIndex, or adds (at insertIndex when given).
    void openItemDialog(std::optional<int> editIndex, std::optional<int> insertIndex = std::nullopt);
    void openSectionDialog(std::optional<int> editIndex);
    void deleteRow(int index);

private:
    void renderRows();
    void onState();
    QWidget* rowCard(int index);
    QCoro::Task<void> runItemDialog(std::optional<int> editIndex, std::optional<int> insertIndex, bool section);
    void applyDialog(bool section, std::optional<int> editIndex, std::optional<int> insertIndex, const QString& text,
                     const QString& response);

    QPointer<ChecklistBloc> m_bloc;
    std::optional<Checklist> m_original;
    std::vector<ChecklistItem> m_items;
    QLineEdit* m_name;
    QLabel* m_nameError;
    QComboBox* m_category;
    QCheckBox* m_template;
    QStackedWidget* m_rowsStack;
    ChecklistRowList* m_rowList;
    QToolButton* m_save;
    CircularProgressIndicator* m_saving;
    bool m_wasSaving = false;
};

} // namespace qm
