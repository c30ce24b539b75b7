#include "presentation/checklists/checklist_list_screen.h"

#include "presentation/checklists/checklist_bloc.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/confirm_dialog.h"
#include "presentation/common/elided_label.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/common/pop_or_go.h"
#include "presentation/common/responsive.h"
#include "presentation/common/screen_header.h"
#include "presentation/common/tap_card.h"
#include "presentation/common/user_list_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr QRgb kListAmber = 0xFFF59E0B;
constexpr QRgb kListRed = 0xFFEF4444;

} // namespace

ChecklistListScreen::ChecklistListScreen(ChecklistBloc& bloc, QWidget* parent) : QWidget(parent), m_bloc(&bloc)
{
    setObjectName(QStringLiteral("checklist_list_screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new ScreenHeader(QStringLiteral("Checklists"), this);
    if (canPopSafely(parent)) {
        connect(header->setLeading(QStringLiteral("arrow_back"), QStringLiteral("Back"), QStringLiteral("key_checklist_list_back")),
                &QToolButton::clicked, this, [this] { popOrGo(this, QStringLiteral("/map")); });
    }
    connect(header->addAction(QStringLiteral("add"), QStringLiteral("Add checklist"), QStringLiteral("key_checklist_add")),
            &QToolButton::clicked, this, [this] { openEditor(std::nullopt); });
    column->addWidget(header);

    m_body = new UserListPage(QStringLiteral("checklist_list_loading"), this);
    auto* create = new QPushButton(MaterialIcons::icon(QStringLiteral("add"), QColor(Qt::white)), QStringLiteral("Create Checklist"));
    create->setObjectName(QStringLiteral("key_checklist_create"));
    create->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 10px 20px; border-radius: 8px; }")
                              .arg(UserListPage::color(AppTheme::selection)));
    connect(create, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    m_body->addEmptyPage(QStringLiteral("checklist_list_empty"), QStringLiteral("checklist"), QStringLiteral("No Checklists"), 22,
                         QStringLiteral("Create checklists for preflight, engine start, takeoff, landing, and more."), 12, create);
    m_body->addList(QStringLiteral("checklist_list"));
    column->addWidget(m_body, 1);

    m_fab = ScreenHeader::iconButton(QStringLiteral("add"), QStringLiteral("Add checklist"), QStringLiteral("key_checklist_fab"), this, 28);
    m_fab->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; border-radius: 28px; }").arg(UserListPage::color(AppTheme::accent)));
    m_fab->setFixedSize(56, 56);
    connect(m_fab, &QToolButton::clicked, this, [this] { openEditor(std::nullopt); });

    connect(&bloc, &BlocBase::stateChanged, this, [this] { render(); });
    render();
}

void ChecklistListScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFab();
}

void ChecklistListScreen::placeFab()
{
    const bool show = m_bloc && !m_bloc->state().checklists.empty() && Responsive::isCompact(this);
    m_fab->setVisible(show);
    m_fab->move(width() - m_fab->width() - 16, height() - m_fab->height() - 16);
    m_fab->raise();
}

void ChecklistListScreen::openEditor(const std::optional<Checklist>& checklist)
{
    if (AppRouter* router = AppRouter::of(this)) {
        router->push(QStringLiteral("/checklists/edit"), checklist ? std::any(*checklist) : std::any());
    }
}

QWidget* ChecklistListScreen::card(const Checklist& checklist, bool menuEnabled)
{
    QHBoxLayout* row = nullptr;
    TapCard* card = UserListPage::card(QStringLiteral("key_checklist_") + checklist.id, [this, checklist] { showActionSheet(checklist); }, &row);
    const QRgb badgeColor = checklist.isTemplate ? kListAmber : AppTheme::accent;
    auto* badge = UserListPage::glyph(checklist.isTemplate ? QStringLiteral("bookmark") : QStringLiteral("checklist"), badgeColor, 22, card);
    const QColor tint = QColor::fromRgba(badgeColor);
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(badge->styleSheet() + QStringLiteral(" background: rgba(%1,%2,%3,0.15); border-radius: 10px;")
                                                   .arg(tint.red())
                                                   .arg(tint.green())
                                                   .arg(tint.blue()));
    row->addWidget(badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    // Shortened with "…" rather than widening the card past a narrow window; the whole name is the tooltip.
    auto* name = new ElidedLabel(checklist.name, Qt::AlignLeft, card);
    name->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 500;").arg(UserListPage::color(AppTheme::title)));
    // Its own width when there is room, so the tag stays beside it.
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    nameRow->addWidget(name);
    if (checklist.isTemplate) {
        auto* tag = new QLabel(QStringLiteral("TEMPLATE"), card);
        tag->setObjectName(QStringLiteral("checklist_template_tag_") + checklist.id);
        tag->setStyleSheet(QStringLiteral("color: #FFFBBF24; background: rgba(245,158,11,0.2); font-size: 9px; font-weight: bold; "
                                          "padding: 1px 5px; border-radius: 4px;"));
        nameRow->addWidget(tag);
    }
    nameRow->addStretch();
    texts->addLayout(nameRow);
    auto* count = new QLabel(QString::number(checklist.checkableCount()) + QStringLiteral(" items"), card);
    count->setObjectName(QStringLiteral("checklist_count_") + checklist.id);
    count->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(UserListPage::color(AppTheme::muted)));
    texts->addWidget(count);
    row->addLayout(texts, 1);

    QToolButton* menuButton = ScreenHeader::iconButton(QStringLiteral("more_vert"), QStringLiteral("More"),
                                                       QStringLiteral("key_checklist_menu_") + checklist.id, card);
    menuButton->setEnabled(menuEnabled);
    connect(menuButton, &QToolButton::clicked, this, [this, menuButton, checklist] {
        auto* menu = new QMenu(menuButton);
        menu->setObjectName(QStringLiteral("checklist_menu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        const auto entry = [&](const QString& value, const QString& icon, const QString& text, QRgb color) {
            QAction* action = menu->addAction(MaterialIcons::icon(icon, QColor::fromRgba(color)), text);
            action->setObjectName(QStringLiteral("checklist_menu_") + value);
            connect(action, &QAction::triggered, this, [this, value, checklist] { handleMenuAction(value, checklist); });
        };
        entry(QStringLiteral("run"), QStringLiteral("play_arrow"), QStringLiteral("Run Checklist"), AppTheme::icon);
        entry(QStringLiteral("edit"), QStringLiteral("edit"), QStringLiteral("Edit"), AppTheme::icon);
        entry(QStringLiteral("duplicate"), QStringLiteral("content_copy"), QStringLiteral("Duplicate"), AppTheme::icon);
        entry(QStringLiteral("delete"), QStringLiteral("delete"), QStringLiteral("Delete"), kListRed);
        menu->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
    });
    row->addWidget(menuButton);
    return card;
}

void ChecklistListScreen::handleMenuAction(const QString& action, const Checklist& checklist)
{
    if (action == QStringLiteral("run")) {
        if (AppRouter* router = AppRouter::of(this)) {
            router->push(QStringLiteral("/checklists/run"), std::any(checklist));
        }
    } else if (action == QStringLiteral("edit")) {
        openEditor(checklist);
    } else if (action == QStringLiteral("duplicate")) {
        if (m_bloc) {
            m_bloc->add(DuplicateChecklist{checklist.id, std::nullopt, std::nullopt});
        }
    } else if (action == QStringLiteral("delete")) {
        QCoro::Task<void> task = confirmDelete(checklist);
        Q_UNUSED(task);
    } else if (action == QStringLiteral("use_template")) {
        if (m_bloc) {
            m_bloc->add(DuplicateChecklist{checklist.id, checklist.name, false});
        }
    }
}

void ChecklistListScreen::showActionSheet(const Checklist& checklist)
{
    QCoro::Task<void> task = runActionSheet(checklist);
    Q_UNUSED(task);
}

QCoro::Task<void> ChecklistListScreen::runActionSheet(Checklist checklist)
{
    QPointer<ChecklistListScreen> self(this);
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 400;
    options.dialogMaxHeight = 400;
    // A named builder: GCC 12 frees temporaries of a co_await expression twice.
    const AdaptiveSheet::Builder builder = [checklist](AdaptiveSheet& sheet) -> QWidget* {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("checklist_action_sheet"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(2);
        const auto add = [&](const QString& value, QPushButton* button) {
            QObject::connect(button, &QPushButton::clicked, &sheet, [&sheet, value] { sheet.pop(value); });
            column->addWidget(button);
        };
        if (checklist.isTemplate) {
            add(QStringLiteral("use_template"),
                UserListPage::sheetEntry(QStringLiteral("key_checklist_use_template"), QStringLiteral("library_add"), AppTheme::accent,
                           QStringLiteral("Use Template"), QStringLiteral("Create an editable copy to run"), AppTheme::title));
        }
        add(QStringLiteral("run"), UserListPage::sheetEntry(QStringLiteral("key_checklist_action_run"), QStringLiteral("play_arrow"), AppTheme::icon,
                                              QStringLiteral("Run Checklist"),
                                              QString::number(checklist.checkableCount()) + QStringLiteral(" items"), AppTheme::title));
        add(QStringLiteral("edit"), UserListPage::sheetEntry(QStringLiteral("key_checklist_action_edit"), QStringLiteral("edit"), AppTheme::icon,
                                               QStringLiteral("Edit"), QString(), AppTheme::title));
        add(QStringLiteral("duplicate"), UserListPage::sheetEntry(QStringLiteral("key_checklist_action_duplicate"), QStringLiteral("content_copy"),
                                                    AppTheme::icon, QStringLiteral("Duplicate"), QString(), AppTheme::title));
        add(QStringLiteral("delete"), UserListPage::sheetEntry(QStringLiteral("key_checklist_action_delete"), QStringLiteral("delete"), kListRed,
                                                 QStringLiteral("Delete"), QString(), kListRed));
        column->addStretch();
        return content;
    };
    std::optional<QString> chosen = co_await AdaptiveSheet::show<QString>(this, builder, options);
    if (!self || !chosen) {
        co_return;
    }
    self->handleMenuAction(*chosen, checklist);
}

QCoro::Task<void> ChecklistListScreen::confirmDelete(Checklist checklist)
{
    QPointer<ChecklistListScreen> self(this);
    // The holder is taken before the question: the answer goes to it even if the screen is rebuilt.
    QPointer<ChecklistBloc> bloc = m_bloc;
    const QString title = QStringLiteral("Delete \"%1\"?").arg(checklist.name);
    const QString text = QStringLiteral("This checklist will be permanently deleted. This action cannot be undone.");
    const QString action = QStringLiteral("Delete");
    const bool confirmed = co_await ConfirmDialog::show(this, title, text, action, true);
    if (!self || !confirmed || !bloc) {
        co_return;
    }
    bloc->add(DeleteChecklist{checklist.id});
}

void ChecklistListScreen::render()
{
    if (!m_bloc) {
        return;
    }
    const ChecklistState& state = m_bloc->state();
    const bool isError = state.status == ChecklistStatus::error && state.errorMessage;
    if (isError && !m_hadErrorState) {
        if (MessageArea* messages = MessageArea::of(this)) {
            messages->showError(*state.errorMessage);
        }
    }
    m_hadErrorState = isError;
    if (state.status == ChecklistStatus::loading) {
        m_body->setCurrentIndex(0);
    } else if (state.checklists.empty()) {
        m_body->setCurrentIndex(1);
    } else {
        m_body->setCurrentIndex(2);
        m_body->clearList();
        QVBoxLayout* list = m_body->listLayout();
        const auto groups = state.checklistsByCategory();
        const bool menuEnabled = state.status != ChecklistStatus::saving;
        for (ChecklistCategory category : enumValues<ChecklistCategory>()) {
            const auto it = groups.find(category);
            if (it == groups.end()) {
                continue;
            }
            auto* section = new QWidget;
            section->setObjectName(QStringLiteral("checklist_section_") + storedText(category));
            auto* headerRow = new QHBoxLayout(section);
            headerRow->setContentsMargins(4, 4, 4, 2);
            headerRow->setSpacing(8);
            headerRow->addWidget(UserListPage::glyph(checklistCategoryIcon(category), AppTheme::accent, 20, section));
            auto* label = new QLabel(enumLabel(category), section);
            label->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: 15px;").arg(UserListPage::color(AppTheme::accent)));
            headerRow->addWidget(label);
            auto* count = new QLabel(QStringLiteral("(%1)").arg(it->second.size()), section);
            count->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(UserListPage::color(AppTheme::muted)));
            headerRow->addWidget(count);
            headerRow->addStretch();
            list->addWidget(section);
            for (const Checklist& checklist : it->second) {
                list->addWidget(card(checklist, menuEnabled));
            }
            list->addSpacing(16);
        }
        list->addSpacing(72);
        list->addStretch();
    }
    placeFab();
}

} // namespace qm
