#include "presentation/checklists/checklist_list_screen.h"

#include "presentation/checklists/checklist_bloc.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/confirm_dialog.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/common/pop_or_go.h"
#include "presentation/common/responsive.h"
#include "presentation/common/screen_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr QRgb kListAmber = 0xFFF59E0B;
constexpr QRgb kListRed = 0xFFEF4444;

QString listColor(QRgb rgb) { return QColor::fromRgba(rgb).name(QColor::HexArgb); }

QLabel* listIcon(const QString& name, QRgb color, int size, QWidget* parent)
{
    auto* label = new QLabel(MaterialIcons::glyph(name), parent);
    label->setFont(MaterialIcons::font(size));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(listColor(color)));
    return label;
}

class ListTapCard : public QFrame {
public:
    explicit ListTapCard(std::function<void()> onTap, QWidget* parent = nullptr) : QFrame(parent), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
            m_onTap();
        }
    }

private:
    std::function<void()> m_onTap;
};

// One row of the action sheet: icon, title, optional subtitle.
QPushButton* sheetEntry(const QString& key, const QString& icon, QRgb iconColor, const QString& title, const QString& subtitle,
                        QRgb titleColor)
{
    auto* button = new QPushButton;
    button->setObjectName(key);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 10px 12px; border-radius: 8px; }"
                                         "QPushButton:hover { background: %1; }")
                              .arg(listColor(AppTheme::raised)));
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(14);
    row->addWidget(listIcon(icon, iconColor, 22, button));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* titleLabel = new QLabel(title, button);
    titleLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(listColor(titleColor)));
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(subtitle, button);
        sub->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(listColor(AppTheme::muted)));
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    button->setMinimumHeight(subtitle.isEmpty() ? 48 : 58);
    for (QLabel* child : button->findChildren<QLabel*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return button;
}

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

    m_body = new QStackedWidget(this);
    auto* spinnerPage = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    auto* spinner = new CircularProgressIndicator(QColor::fromRgba(AppTheme::accent), spinnerPage);
    spinner->setObjectName(QStringLiteral("checklist_list_loading"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->addWidget(spinnerPage);

    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("checklist_list_empty"));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setAlignment(Qt::AlignCenter);
    emptyColumn->setSpacing(12);
    auto* bigIcon = listIcon(QStringLiteral("checklist"), AppTheme::muted, 64, empty);
    bigIcon->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(bigIcon);
    auto* heading = new QLabel(QStringLiteral("No Checklists"), empty);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("color: %1; font-size: 22px; font-weight: bold;").arg(listColor(AppTheme::title)));
    emptyColumn->addWidget(heading);
    auto* line = new QLabel(QStringLiteral("Create checklists for preflight, engine start, takeoff, landing, and more."), empty);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(listColor(AppTheme::bodyWeak)));
    emptyColumn->addWidget(line);
    auto* create = new QPushButton(MaterialIcons::icon(QStringLiteral("add"), QColor(Qt::white)), QStringLiteral("Create Checklist"), empty);
    create->setObjectName(QStringLiteral("key_checklist_create"));
    create->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 10px 20px; border-radius: 8px; }")
                              .arg(listColor(AppTheme::selection)));
    connect(create, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    emptyColumn->addWidget(create, 0, Qt::AlignCenter);
    m_body->addWidget(new ConstrainedContent(empty));

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("checklist_list"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(16, 16, 16, 16);
    m_listLayout->setSpacing(8);
    scroll->setWidget(new ConstrainedContent(m_list));
    m_body->addWidget(scroll);
    column->addWidget(m_body, 1);

    m_fab = ScreenHeader::iconButton(QStringLiteral("add"), QStringLiteral("Add checklist"), QStringLiteral("key_checklist_fab"), this, 28);
    m_fab->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: white; border-radius: 28px; }").arg(listColor(AppTheme::accent)));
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
    auto* card = new ListTapCard([this, checklist] { showActionSheet(checklist); });
    card->setObjectName(QStringLiteral("key_checklist_") + checklist.id);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                            .arg(card->objectName(), listColor(AppTheme::surface), listColor(AppTheme::raised)));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 6, 10);
    row->setSpacing(12);
    const QRgb badgeColor = checklist.isTemplate ? kListAmber : AppTheme::accent;
    auto* badge = listIcon(checklist.isTemplate ? QStringLiteral("bookmark") : QStringLiteral("checklist"), badgeColor, 22, card);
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
    auto* name = new QLabel(checklist.name, card);
    name->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 500;").arg(listColor(AppTheme::title)));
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
    count->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(listColor(AppTheme::muted)));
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
                sheetEntry(QStringLiteral("key_checklist_use_template"), QStringLiteral("library_add"), AppTheme::accent,
                           QStringLiteral("Use Template"), QStringLiteral("Create an editable copy to run"), AppTheme::title));
        }
        add(QStringLiteral("run"), sheetEntry(QStringLiteral("key_checklist_action_run"), QStringLiteral("play_arrow"), AppTheme::icon,
                                              QStringLiteral("Run Checklist"),
                                              QString::number(checklist.checkableCount()) + QStringLiteral(" items"), AppTheme::title));
        add(QStringLiteral("edit"), sheetEntry(QStringLiteral("key_checklist_action_edit"), QStringLiteral("edit"), AppTheme::icon,
                                               QStringLiteral("Edit"), QString(), AppTheme::title));
        add(QStringLiteral("duplicate"), sheetEntry(QStringLiteral("key_checklist_action_duplicate"), QStringLiteral("content_copy"),
                                                    AppTheme::icon, QStringLiteral("Duplicate"), QString(), AppTheme::title));
        add(QStringLiteral("delete"), sheetEntry(QStringLiteral("key_checklist_action_delete"), QStringLiteral("delete"), kListRed,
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
        while (QLayoutItem* old = m_listLayout->takeAt(0)) {
            if (QWidget* gone = old->widget()) {
                // Out of the tree now (lookups by key must not find it), freed once its own event is over.
                gone->hide();
                gone->setParent(nullptr);
                gone->deleteLater();
            }
            delete old;
        }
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
            headerRow->addWidget(listIcon(checklistCategoryIcon(category), AppTheme::accent, 20, section));
            auto* label = new QLabel(enumLabel(category), section);
            label->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; font-size: 15px;").arg(listColor(AppTheme::accent)));
            headerRow->addWidget(label);
            auto* count = new QLabel(QStringLiteral("(%1)").arg(it->second.size()), section);
            count->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(listColor(AppTheme::muted)));
            headerRow->addWidget(count);
            headerRow->addStretch();
            m_listLayout->addWidget(section);
            for (const Checklist& checklist : it->second) {
                m_listLayout->addWidget(card(checklist, menuEnabled));
            }
            m_listLayout->addSpacing(16);
        }
        m_listLayout->addSpacing(72);
        m_listLayout->addStretch();
    }
    placeFab();
}

} // namespace qm
