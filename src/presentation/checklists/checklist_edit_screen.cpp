#include "presentation/checklists/checklist_edit_screen.h"

#include "domain/checklists/checklist_rows.h"
#include "presentation/checklists/checklist_bloc.h"
#include "presentation/checklists/checklist_row_list.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/common/pop_or_go.h"
#include "presentation/common/screen_header.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr QRgb kEditRed = 0xFFEF4444;

QString editColor(QRgb rgb) { return QColor::fromRgba(rgb).name(QColor::HexArgb); }

QLabel* editCaption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(editColor(AppTheme::bodyWeak)));
    return label;
}

QPushButton* editTextButton(const QString& text, const QString& icon, const QString& key, QWidget* parent)
{
    auto* button = new QPushButton(MaterialIcons::icon(icon, QColor::fromRgba(AppTheme::accent)), text, parent);
    button->setObjectName(key);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; padding: 6px 10px; }").arg(editColor(AppTheme::accent)));
    return button;
}

} // namespace

ChecklistEditScreen::ChecklistEditScreen(ChecklistBloc& bloc, std::optional<Checklist> checklist, QWidget* parent)
    : QWidget(parent), m_bloc(&bloc), m_original(std::move(checklist))
{
    setObjectName(QStringLiteral("checklist_edit_screen"));
    if (m_original) {
        m_items = m_original->items;
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new ScreenHeader(m_original ? QStringLiteral("Edit Checklist") : QStringLiteral("New Checklist"), this);
    connect(header->setLeading(QStringLiteral("close"), QStringLiteral("Close"), QStringLiteral("key_checklist_edit_close")),
            &QToolButton::clicked, this, [this] { popOrGo(this, QStringLiteral("/checklists")); });
    m_saving = new CircularProgressIndicator(QColor::fromRgba(AppTheme::accent), header);
    m_saving->setObjectName(QStringLiteral("key_checklist_saving"));
    m_saving->setFixedSize(24, 24);
    m_saving->hide();
    header->addWidget(m_saving);
    m_save = new QToolButton(header);
    m_save->setObjectName(QStringLiteral("key_checklist_save"));
    m_save->setText(QStringLiteral("Save"));
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 15px; font-weight: 600; padding: 6px 12px; }")
                              .arg(editColor(AppTheme::accent)));
    connect(m_save, &QToolButton::clicked, this, [this] { save(); });
    header->addWidget(m_save);
    column->addWidget(header);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* form = new QWidget;
    auto* formColumn = new QVBoxLayout(form);
    formColumn->setContentsMargins(16, 16, 16, 16);
    formColumn->setSpacing(8);

    formColumn->addWidget(editCaption(QStringLiteral("Checklist Name"), form));
    m_name = new QLineEdit(form);
    m_name->setObjectName(QStringLiteral("key_checklist_name"));
    m_name->setPlaceholderText(QStringLiteral("e.g., Preflight Inspection"));
    m_name->setText(m_original ? m_original->name : QString());
    formColumn->addWidget(m_name);
    m_nameError = new QLabel(QStringLiteral("Please enter a name"), form);
    m_nameError->setObjectName(QStringLiteral("key_checklist_name_error"));
    m_nameError->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(editColor(kEditRed)));
    m_nameError->hide();
    formColumn->addWidget(m_nameError);
    connect(m_name, &QLineEdit::textChanged, m_nameError, [this] { m_nameError->hide(); });

    formColumn->addSpacing(8);
    formColumn->addWidget(editCaption(QStringLiteral("Category"), form));
    m_category = new QComboBox(form);
    m_category->setObjectName(QStringLiteral("key_checklist_category"));
    for (ChecklistCategory category : enumValues<ChecklistCategory>()) {
        m_category->addItem(MaterialIcons::icon(checklistCategoryIcon(category), QColor::fromRgba(AppTheme::accent)), enumLabel(category),
                            static_cast<int>(category));
    }
    m_category->setCurrentIndex(static_cast<int>(m_original ? m_original->category : ChecklistCategory::preflight));
    formColumn->addWidget(m_category);

    formColumn->addSpacing(8);
    m_template = new QCheckBox(QStringLiteral("Template"), form);
    m_template->setObjectName(QStringLiteral("key_checklist_template"));
    m_template->setChecked(m_original && m_original->isTemplate);
    formColumn->addWidget(m_template);
    auto* templateHint = new QLabel(
        QStringLiteral("Templates are reusable starting points — \"Use Template\" on the list creates an editable copy"), form);
    templateHint->setWordWrap(true);
    templateHint->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; margin-left: 26px;").arg(editColor(AppTheme::muted)));
    formColumn->addWidget(templateHint);

    formColumn->addSpacing(12);
    auto* rowsHeader = new QHBoxLayout;
    auto* rowsTitle = new QLabel(QStringLiteral("Checklist Items"), form);
    rowsTitle->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; font-weight: bold;").arg(editColor(AppTheme::title)));
    rowsHeader->addWidget(rowsTitle, 1);
    auto* addSection = editTextButton(QStringLiteral("Add Section"), QStringLiteral("playlist_add"), QStringLiteral("key_add_section"), form);
    auto* addItem = editTextButton(QStringLiteral("Add Item"), QStringLiteral("add"), QStringLiteral("key_add_item"), form);
    connect(addSection, &QPushButton::clicked, this, [this] { openSectionDialog(std::nullopt); });
    connect(addItem, &QPushButton::clicked, this, [this] { openItemDialog(std::nullopt); });
    rowsHeader->addWidget(addSection);
    rowsHeader->addWidget(addItem);
    formColumn->addLayout(rowsHeader);

    m_rowsStack = new QStackedWidget(form);
    auto* empty = new QFrame;
    empty->setObjectName(QStringLiteral("checklist_rows_empty"));
    empty->setStyleSheet(QStringLiteral("QFrame#checklist_rows_empty { background: %1; border: 1px dashed %2; border-radius: 12px; }")
                             .arg(editColor(AppTheme::surface), editColor(AppTheme::raised)));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setAlignment(Qt::AlignCenter);
    auto* emptyIcon = new QLabel(MaterialIcons::glyph(QStringLiteral("checklist")), empty);
    emptyIcon->setFont(MaterialIcons::font(40));
    emptyIcon->setAlignment(Qt::AlignCenter);
    emptyIcon->setStyleSheet(QStringLiteral("color: %1;").arg(editColor(AppTheme::muted)));
    emptyColumn->addWidget(emptyIcon);
    auto* emptyText = new QLabel(QStringLiteral("No items yet"), empty);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(editColor(AppTheme::bodyWeak)));
    emptyColumn->addWidget(emptyText);
    auto* first = new QPushButton(QStringLiteral("Add First Item"), empty);
    first->setObjectName(QStringLiteral("key_add_first_item"));
    connect(first, &QPushButton::clicked, this, [this] { openItemDialog(std::nullopt); });
    emptyColumn->addWidget(first, 0, Qt::AlignCenter);
    empty->setMinimumHeight(180);
    m_rowsStack->addWidget(empty);
    m_rowList = new ChecklistRowList;
    m_rowList->setObjectName(QStringLiteral("key_checklist_rows"));
    m_rowList->setStyleSheet(QStringLiteral("QListWidget { background: transparent; } QListWidget::item:selected { background: transparent; }"));
    connect(m_rowList, &ChecklistRowList::rowDropped, this, &ChecklistEditScreen::reorderRows);
    m_rowsStack->addWidget(m_rowList);
    formColumn->addWidget(m_rowsStack, 1);

    scroll->setWidget(new ConstrainedContent(form));
    column->addWidget(scroll, 1);

    connect(&bloc, &BlocBase::stateChanged, this, [this] { onState(); });
    renderRows();
}

void ChecklistEditScreen::reorderRows(int oldIndex, int dropIndex)
{
    m_items = checklist_rows::moveItem(m_items, oldIndex, dropIndex);
    renderRows();
}

void ChecklistEditScreen::deleteRow(int index)
{
    if (index < 0 || index >= static_cast<int>(m_items.size())) {
        return;
    }
    // A header goes alone: its items join the section before it.
    m_items.erase(m_items.begin() + index);
    renderRows();
}

QWidget* ChecklistEditScreen::rowCard(int index)
{
    const ChecklistItem& row = m_items[index];
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("key_checklist_row_") + row.id);
    const QColor accent = QColor::fromRgba(AppTheme::accent);
    card->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
            .arg(card->objectName(),
                 row.isSection ? QStringLiteral("rgba(%1,%2,%3,0.14)").arg(accent.red()).arg(accent.green()).arg(accent.blue())
                               : editColor(AppTheme::surface),
                 editColor(AppTheme::raised)));
    auto* layout = new QHBoxLayout(card);
    const bool indented = !row.isSection && checklist_rows::hasHeaderBefore(m_items, index);
    layout->setContentsMargins(indented ? 24 : 8, 6, 4, 6);
    layout->setSpacing(8);
    auto* handle = new QLabel(MaterialIcons::glyph(QStringLiteral("drag_indicator")), card);
    handle->setFont(MaterialIcons::font(20));
    handle->setStyleSheet(QStringLiteral("color: %1;").arg(editColor(AppTheme::muted)));
    handle->setCursor(Qt::OpenHandCursor);
    layout->addWidget(handle);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    if (row.isSection) {
        auto* title = new QLabel(row.text.toUpper(), card);
        QFont font = title->font();
        font.setBold(true);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        title->setFont(font);
        title->setStyleSheet(QStringLiteral("color: %1;").arg(editColor(AppTheme::accent)));
        texts->addWidget(title);
        auto* sub = new QLabel(QStringLiteral("Section"), card);
        sub->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(editColor(AppTheme::muted)));
        texts->addWidget(sub);
    } else {
        auto* text = new QLabel(row.text, card);
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(editColor(AppTheme::title)));
        texts->addWidget(text);
        if (row.response) {
            auto* response = new QLabel(*row.response, card);
            response->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(editColor(AppTheme::accent)));
            texts->addWidget(response);
        }
    }
    layout->addLayout(texts, 1);
    const QString id = row.id;
    const auto indexOf = [this, id] {
        for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
            if (m_items[i].id == id) {
                return i;
            }
        }
        return -1;
    };
    if (row.isSection) {
        QToolButton* add = ScreenHeader::iconButton(QStringLiteral("add"), QStringLiteral("Add item to this section"),
                                                    QStringLiteral("key_section_add_item_") + id, card, 20);
        connect(add, &QToolButton::clicked, this, [this, indexOf] {
            const int at = indexOf();
            if (at >= 0) {
                openItemDialog(std::nullopt, checklist_rows::sectionInsertIndex(m_items, at));
            }
        });
        layout->addWidget(add);
    }
    QToolButton* edit = ScreenHeader::iconButton(QStringLiteral("edit"), QStringLiteral("Edit"), QStringLiteral("key_row_edit_") + id, card, 20);
    connect(edit, &QToolButton::clicked, this, [this, indexOf, section = row.isSection] {
        const int at = indexOf();
        if (at < 0) {
            return;
        }
        if (section) {
            openSectionDialog(at);
        } else {
            openItemDialog(at);
        }
    });
    layout->addWidget(edit);
    QToolButton* remove = ScreenHeader::iconButton(QStringLiteral("delete"), QStringLiteral("Delete"), QStringLiteral("key_row_delete_") + id,
                                                   card, 20);
    remove->setStyleSheet(remove->styleSheet() + QStringLiteral(" QToolButton { color: %1; }").arg(editColor(kEditRed)));
    connect(remove, &QToolButton::clicked, this, [this, indexOf] { deleteRow(indexOf()); });
    layout->addWidget(remove);
    return card;
}

void ChecklistEditScreen::renderRows()
{
    m_rowList->clear();
    m_rowsStack->setCurrentIndex(m_items.empty() ? 0 : 1);
    int total = 0;
    for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
        auto* item = new QListWidgetItem(m_rowList);
        QWidget* card = rowCard(i);
        item->setSizeHint(QSize(0, card->sizeHint().height()));
        m_rowList->setItemWidget(item, card);
        total += card->sizeHint().height() + 6;
    }
    // The list scrolls with the form, so it is as tall as its rows.
    m_rowList->setFixedHeight(m_items.empty() ? 0 : total + 8);
    m_rowsStack->setFixedHeight(m_items.empty() ? 180 : total + 8);
}

void ChecklistEditScreen::openItemDialog(std::optional<int> editIndex, std::optional<int> insertIndex)
{
    QCoro::Task<void> task = runItemDialog(editIndex, insertIndex, false);
    Q_UNUSED(task);
}

void ChecklistEditScreen::openSectionDialog(std::optional<int> editIndex)
{
    QCoro::Task<void> task = runItemDialog(editIndex, std::nullopt, true);
    Q_UNUSED(task);
}

QCoro::Task<void> ChecklistEditScreen::runItemDialog(std::optional<int> editIndex, std::optional<int> insertIndex, bool section)
{
    QPointer<ChecklistEditScreen> self(this);
    std::optional<ChecklistItem> editing;
    if (editIndex && *editIndex >= 0 && *editIndex < static_cast<int>(m_items.size())) {
        editing = m_items[*editIndex];
    }
    const bool isNew = !editing.has_value();
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 440;
    options.dialogMaxHeight = 340;
    // A named builder: GCC 12 frees temporaries of a co_await expression twice.
    const AdaptiveSheet::Builder builder = [editing, isNew, section](AdaptiveSheet& sheet) -> QWidget* {
        auto* content = new QWidget;
        content->setObjectName(section ? QStringLiteral("checklist_section_dialog") : QStringLiteral("checklist_item_dialog"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(20, 16, 20, 16);
        column->setSpacing(8);
        auto* title = new QLabel(section ? (isNew ? QStringLiteral("Add Section") : QStringLiteral("Edit Section"))
                                         : (isNew ? QStringLiteral("Add Item") : QStringLiteral("Edit Item")),
                                 content);
        title->setObjectName(QStringLiteral("checklist_dialog_title"));
        title->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: bold;").arg(editColor(AppTheme::title)));
        column->addWidget(title);
        column->addWidget(editCaption(section ? QStringLiteral("Section Title") : QStringLiteral("Item Text"), content));
        auto* text = new QLineEdit(content);
        text->setObjectName(section ? QStringLiteral("key_section_title") : QStringLiteral("key_item_text"));
        text->setPlaceholderText(section ? QStringLiteral("e.g., BEFORE START") : QStringLiteral("e.g., Fuel Selector"));
        text->setText(editing ? editing->text : QString());
        column->addWidget(text);
        QLineEdit* response = nullptr;
        if (!section) {
            column->addWidget(editCaption(QStringLiteral("Response (optional)"), content));
            response = new QLineEdit(content);
            response->setObjectName(QStringLiteral("key_item_response"));
            response->setPlaceholderText(QStringLiteral("e.g., CHECK, ON, SET"));
            response->setText(editing && editing->response ? *editing->response : QString());
            column->addWidget(response);
        }
        column->addStretch();
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), content);
        cancel->setObjectName(QStringLiteral("key_checklist_dialog_cancel"));
        auto* confirm = new QPushButton(isNew ? QStringLiteral("Add") : QStringLiteral("Save"), content);
        confirm->setObjectName(QStringLiteral("key_checklist_dialog_confirm"));
        confirm->setDefault(true);
        confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 6px 18px; border-radius: 8px; }")
                                   .arg(editColor(AppTheme::selection)));
        buttons->addWidget(cancel);
        buttons->addWidget(confirm);
        column->addLayout(buttons);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        const auto accept = [&sheet, text, response] {
            // A text of blanks does nothing: the dialog stays open.
            if (text->text().trimmed().isEmpty()) {
                return;
            }
            sheet.pop(QStringList{text->text(), response ? response->text() : QString()});
        };
        QObject::connect(confirm, &QPushButton::clicked, &sheet, accept);
        QObject::connect(text, &QLineEdit::returnPressed, &sheet, accept);
        if (response) {
            QObject::connect(response, &QLineEdit::returnPressed, &sheet, accept);
        }
        text->setFocus();
        return content;
    };
    std::optional<QStringList> answer = co_await AdaptiveSheet::show<QStringList>(this, builder, options);
    if (!self || !answer) {
        co_return;
    }
    self->applyDialog(section, editIndex, insertIndex, answer->value(0), answer->value(1));
}

void ChecklistEditScreen::applyDialog(bool section, std::optional<int> editIndex, std::optional<int> insertIndex, const QString& text,
                                      const QString& response)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    const bool editing = editIndex && *editIndex >= 0 && *editIndex < static_cast<int>(m_items.size());
    ChecklistItem row;
    row.id = editing ? m_items[*editIndex].id : ChecklistItem::newId();
    row.text = trimmed;
    row.isSection = section;
    if (!section && !response.trimmed().isEmpty()) {
        row.response = response.trimmed().toUpper();
    }
    if (editing) {
        m_items[*editIndex] = row;
    } else if (insertIndex) {
        m_items.insert(m_items.begin() + std::clamp(*insertIndex, 0, static_cast<int>(m_items.size())), row);
    } else {
        m_items.push_back(row);
    }
    renderRows();
}

void ChecklistEditScreen::save()
{
    if (!m_bloc || m_bloc->state().status == ChecklistStatus::saving) {
        return;
    }
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        m_nameError->show();
        return;
    }
    if (m_items.empty()) {
        if (MessageArea* messages = MessageArea::of(this)) {
            messages->showMessage(QStringLiteral("Please add at least one item"), MessageArea::Kind::warning, 4000);
        }
        return;
    }
    const auto category = static_cast<ChecklistCategory>(m_category->currentData().toInt());
    if (m_original) {
        m_bloc->add(UpdateChecklist{m_original->id, name, category, m_items, m_template->isChecked()});
    } else {
        m_bloc->add(CreateChecklist{name, category, m_items, m_template->isChecked()});
    }
}

void ChecklistEditScreen::onState()
{
    if (!m_bloc) {
        return;
    }
    const ChecklistState& state = m_bloc->state();
    const bool saving = state.status == ChecklistStatus::saving;
    m_save->setVisible(!saving);
    m_saving->setVisible(saving);
    if (m_wasSaving && !saving) {
        if (state.status == ChecklistStatus::loaded) {
            if (AppRouter* router = AppRouter::of(this); router && router->canPop()) {
                router->pop();
            }
        } else if (state.status == ChecklistStatus::error && state.errorMessage) {
            if (MessageArea* messages = MessageArea::of(this)) {
                messages->showError(*state.errorMessage);
            }
        }
    }
    m_wasSaving = saving;
}

} // namespace qm
