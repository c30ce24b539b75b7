#include "presentation/pads/pad_list_screen.h"

#include "core/utils/clock.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/confirm_dialog.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/pop_or_go.h"
#include "presentation/common/screen_header.h"
#include "presentation/pads/scratchpad_pads_bloc.h"
#include "presentation/common/tap_card.h"
#include "presentation/common/user_list_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr QRgb kPadMagenta = 0xFFD946EF;

} // namespace

PadListScreen::PadListScreen(ScratchpadPadsBloc& bloc, Clock& clock, QWidget* parent)
    : QWidget(parent), m_bloc(&bloc), m_clock(&clock)
{
    setObjectName(QStringLiteral("pad_list_screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new ScreenHeader(QStringLiteral("Scratchpad"), this);
    if (canPopSafely(parent)) {
        connect(header->setLeading(QStringLiteral("arrow_back"), QStringLiteral("Back"), QStringLiteral("key_pad_list_back")),
                &QToolButton::clicked, this, [this] { popOrGo(this, QStringLiteral("/map")); });
    }
    column->addWidget(header);

    m_body = new UserListPage(QStringLiteral("pad_list_loading"), this);

    auto* error = new QWidget;
    auto* errorColumn = new QVBoxLayout(error);
    errorColumn->setAlignment(Qt::AlignCenter);
    auto* errorText = new QLabel(QStringLiteral("Could not load scratchpads"), error);
    errorText->setObjectName(QStringLiteral("pad_list_error"));
    errorText->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(UserListPage::color(AppTheme::body)));
    errorColumn->addWidget(errorText, 0, Qt::AlignCenter);
    auto* retry = new QPushButton(QStringLiteral("Retry"), error);
    retry->setObjectName(QStringLiteral("key_pad_list_retry"));
    connect(retry, &QPushButton::clicked, this, [this] {
        if (m_bloc) {
            m_bloc->add(LoadPads{});
        }
    });
    errorColumn->addWidget(retry, 0, Qt::AlignCenter);
    m_body->addWidget(error);

    m_body->addEmptyPage(QStringLiteral("pad_list_empty"), QStringLiteral("draw"), QStringLiteral("No scratchpads yet"), 20,
                         QStringLiteral("Handwrite clearances, ATIS, and notes — start from a template or a blank pad."), 10);
    m_body->addList();
    column->addWidget(m_body, 1);

    auto* fab = new QPushButton(MaterialIcons::icon(QStringLiteral("add"), QColor(Qt::white)), QStringLiteral("New Pad"), this);
    fab->setObjectName(QStringLiteral("key_new_pad"));
    fab->setCursor(Qt::PointingHandCursor);
    fab->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: 600; font-size: 15px; padding: 14px 22px; "
                                      "border-radius: 16px; }")
                           .arg(UserListPage::color(kPadMagenta)));
    connect(fab, &QPushButton::clicked, this, [this] { showTemplatePicker(); });
    m_fab = fab;

    connect(&bloc, &BlocBase::stateChanged, this, [this] { render(); });
    m_lastCreatedId = bloc.state().lastCreatedId;
    render();
}

void PadListScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_fab->adjustSize();
    m_fab->move(width() - m_fab->width() - 16, height() - m_fab->height() - 16);
    m_fab->raise();
}

QString PadListScreen::relativeAge(qint64 ageMs)
{
    constexpr qint64 minute = 60'000;
    constexpr qint64 hour = 60 * minute;
    constexpr qint64 day = 24 * hour;
    if (ageMs < minute) {
        return QStringLiteral("just now");
    }
    if (ageMs < hour) {
        return QStringLiteral("%1m ago").arg(ageMs / minute);
    }
    if (ageMs >= day) {
        return QStringLiteral("%1d ago").arg(ageMs / day);
    }
    return QStringLiteral("%1h ago").arg(ageMs / hour);
}

void PadListScreen::openPad(const ScratchpadPad& pad)
{
    AppRouter* router = AppRouter::of(this);
    if (!router) {
        return;
    }
    if (!m_watchingRouter) {
        m_watchingRouter = true;
        // Back from an editor: the list reloads from the cache and the backend.
        connect(router, &AppRouter::locationChanged, this, [this](const QString& location) {
            if (m_padOpen && location == QStringLiteral("/scratchpad") && m_bloc) {
                m_padOpen = false;
                m_bloc->add(LoadPads{});
            }
        });
    }
    m_padOpen = true;
    router->push(QStringLiteral("/scratchpad/pad"), std::any(pad));
}

QWidget* PadListScreen::card(const ScratchpadPad& pad)
{
    QHBoxLayout* row = nullptr;
    TapCard* card = UserListPage::card(QStringLiteral("key_pad_") + pad.id, [this, pad] { openPad(pad); }, &row);
    row->addWidget(UserListPage::glyph(padTemplateIcon(pad.padTemplate), kPadMagenta, 26, card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(pad.name, card);
    name->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 500;").arg(UserListPage::color(AppTheme::title)));
    texts->addWidget(name);
    auto* second = new QLabel(enumLabel(pad.padTemplate) + QStringLiteral(" · ") +
                                  relativeAge(m_clock->nowMs() - pad.updatedAt.toMSecsSinceEpoch()),
                              card);
    second->setObjectName(QStringLiteral("pad_subtitle_") + pad.id);
    second->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(UserListPage::color(AppTheme::muted)));
    texts->addWidget(second);
    row->addLayout(texts, 1);
    QToolButton* remove = ScreenHeader::iconButton(QStringLiteral("delete_outline"), QStringLiteral("Delete pad"),
                                                   QStringLiteral("key_pad_delete_") + pad.id, card, 20);
    connect(remove, &QToolButton::clicked, this, [this, pad] {
        QCoro::Task<void> task = confirmDelete(pad);
        Q_UNUSED(task);
    });
    row->addWidget(remove);
    return card;
}

void PadListScreen::render()
{
    if (!m_bloc) {
        return;
    }
    const ScratchpadPadsState& state = m_bloc->state();
    if (state.pads.empty()) {
        if (state.status == PadsStatus::loading || state.status == PadsStatus::initial) {
            m_body->setCurrentIndex(0);
        } else if (state.status == PadsStatus::error) {
            m_body->setCurrentIndex(1);
        } else {
            m_body->setCurrentIndex(2);
        }
    } else {
        m_body->setCurrentIndex(3);
        m_body->clearList();
        QVBoxLayout* list = m_body->listLayout();
        for (const ScratchpadPad& pad : state.pads) {
            list->addWidget(card(pad));
        }
        // Room for the floating button below the last card.
        list->addSpacing(80);
        list->addStretch();
    }
    if (state.lastCreatedId && state.lastCreatedId != m_lastCreatedId) {
        m_lastCreatedId = state.lastCreatedId;
        for (const ScratchpadPad& pad : state.pads) {
            if (pad.id == *state.lastCreatedId) {
                openPad(pad);
                break;
            }
        }
    }
}

void PadListScreen::showTemplatePicker()
{
    QCoro::Task<void> task = runTemplatePicker();
    Q_UNUSED(task);
}

QCoro::Task<void> PadListScreen::runTemplatePicker()
{
    QPointer<PadListScreen> self(this);
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 420;
    options.dialogMaxHeight = 460;
    // A named builder: GCC 12 frees temporaries of a co_await expression twice.
    const AdaptiveSheet::Builder builder = [](AdaptiveSheet& sheet) -> QWidget* {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("pad_template_picker"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(2);
        auto* heading = new QLabel(QStringLiteral("New Scratchpad"), content);
        heading->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: bold; padding: 4px 8px 8px 8px;")
                                   .arg(UserListPage::color(AppTheme::title)));
        column->addWidget(heading);
        for (PadTemplate padTemplate : enumValues<PadTemplate>()) {
            QPushButton* button = UserListPage::sheetEntry(QStringLiteral("key_template_") + storedText(padTemplate), padTemplateIcon(padTemplate),
                                                           kPadMagenta, enumLabel(padTemplate), padTemplateDescription(padTemplate), AppTheme::title);
            const int index = static_cast<int>(padTemplate);
            QObject::connect(button, &QPushButton::clicked, &sheet, [&sheet, index] { sheet.pop(index); });
            column->addWidget(button);
        }
        column->addStretch();
        return content;
    };
    std::optional<int> chosen = co_await AdaptiveSheet::show<int>(this, builder, options);
    if (!self || !chosen || !m_bloc) {
        co_return;
    }
    const auto padTemplate = static_cast<PadTemplate>(*chosen);
    m_bloc->add(CreatePad{enumLabel(padTemplate), padTemplate});
}

QCoro::Task<void> PadListScreen::confirmDelete(ScratchpadPad pad)
{
    QPointer<PadListScreen> self(this);
    QPointer<ScratchpadPadsBloc> bloc = m_bloc;
    const QString title = QStringLiteral("Delete \"%1\"?").arg(pad.name);
    const QString text = QStringLiteral("This cannot be undone.");
    const QString action = QStringLiteral("Delete");
    const bool confirmed = co_await ConfirmDialog::show(this, title, text, action, true);
    if (!self || !confirmed || !bloc) {
        co_return;
    }
    bloc->add(DeletePad{pad.id});
}

} // namespace qm
