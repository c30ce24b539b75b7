#include "presentation/pads/pad_list_screen.h"

#include "core/utils/clock.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/confirm_dialog.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/pop_or_go.h"
#include "presentation/common/screen_header.h"
#include "presentation/pads/scratchpad_pads_bloc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr QRgb kPadMagenta = 0xFFD946EF;

QString padColor(QRgb rgb) { return QColor::fromRgba(rgb).name(QColor::HexArgb); }

QLabel* padIcon(const QString& name, QRgb color, int size, QWidget* parent)
{
    auto* label = new QLabel(MaterialIcons::glyph(name), parent);
    label->setFont(MaterialIcons::font(size));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(padColor(color)));
    return label;
}

class PadTapCard : public QFrame {
public:
    explicit PadTapCard(std::function<void()> onTap) : m_onTap(std::move(onTap)) { setCursor(Qt::PointingHandCursor); }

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

    m_body = new QStackedWidget(this);
    auto* spinnerPage = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    auto* spinner = new CircularProgressIndicator(QColor::fromRgba(AppTheme::accent), spinnerPage);
    spinner->setObjectName(QStringLiteral("pad_list_loading"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->addWidget(spinnerPage);

    auto* error = new QWidget;
    auto* errorColumn = new QVBoxLayout(error);
    errorColumn->setAlignment(Qt::AlignCenter);
    auto* errorText = new QLabel(QStringLiteral("Could not load scratchpads"), error);
    errorText->setObjectName(QStringLiteral("pad_list_error"));
    errorText->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(padColor(AppTheme::body)));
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

    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("pad_list_empty"));
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setAlignment(Qt::AlignCenter);
    emptyColumn->setSpacing(10);
    auto* big = padIcon(QStringLiteral("draw"), AppTheme::muted, 64, empty);
    big->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(big);
    auto* none = new QLabel(QStringLiteral("No scratchpads yet"), empty);
    none->setAlignment(Qt::AlignCenter);
    none->setStyleSheet(QStringLiteral("color: %1; font-size: 20px; font-weight: bold;").arg(padColor(AppTheme::title)));
    emptyColumn->addWidget(none);
    auto* hint = new QLabel(QStringLiteral("Handwrite clearances, ATIS, and notes — start from a template or a blank pad."), empty);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(padColor(AppTheme::bodyWeak)));
    emptyColumn->addWidget(hint);
    m_body->addWidget(new ConstrainedContent(empty));

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(16, 16, 16, 16);
    m_listLayout->setSpacing(8);
    scroll->setWidget(new ConstrainedContent(m_list));
    m_body->addWidget(scroll);
    column->addWidget(m_body, 1);

    auto* fab = new QPushButton(MaterialIcons::icon(QStringLiteral("add"), QColor(Qt::white)), QStringLiteral("New Pad"), this);
    fab->setObjectName(QStringLiteral("key_new_pad"));
    fab->setCursor(Qt::PointingHandCursor);
    fab->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: 600; font-size: 15px; padding: 14px 22px; "
                                      "border-radius: 16px; }")
                           .arg(padColor(kPadMagenta)));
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
    auto* card = new PadTapCard([this, pad] { openPad(pad); });
    card->setObjectName(QStringLiteral("key_pad_") + pad.id);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                            .arg(card->objectName(), padColor(AppTheme::surface), padColor(AppTheme::raised)));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 6, 10);
    row->setSpacing(14);
    row->addWidget(padIcon(padTemplateIcon(pad.padTemplate), kPadMagenta, 26, card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(pad.name, card);
    name->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 500;").arg(padColor(AppTheme::title)));
    texts->addWidget(name);
    auto* second = new QLabel(enumLabel(pad.padTemplate) + QStringLiteral(" · ") +
                                  relativeAge(m_clock->nowMs() - pad.updatedAt.toMSecsSinceEpoch()),
                              card);
    second->setObjectName(QStringLiteral("pad_subtitle_") + pad.id);
    second->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(padColor(AppTheme::muted)));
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
        while (QLayoutItem* old = m_listLayout->takeAt(0)) {
            if (QWidget* gone = old->widget()) {
                // Out of the tree now (lookups by key must not find it), freed once its own event is over.
                gone->hide();
                gone->setParent(nullptr);
                gone->deleteLater();
            }
            delete old;
        }
        for (const ScratchpadPad& pad : state.pads) {
            m_listLayout->addWidget(card(pad));
        }
        // Room for the floating button below the last card.
        m_listLayout->addSpacing(80);
        m_listLayout->addStretch();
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
                                   .arg(padColor(AppTheme::title)));
        column->addWidget(heading);
        for (PadTemplate padTemplate : enumValues<PadTemplate>()) {
            auto* button = new QPushButton(content);
            button->setObjectName(QStringLiteral("key_template_") + storedText(padTemplate));
            button->setCursor(Qt::PointingHandCursor);
            button->setFlat(true);
            button->setMinimumHeight(52);
            button->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 8px; } QPushButton:hover { background: %1; }")
                                      .arg(padColor(AppTheme::raised)));
            auto* row = new QHBoxLayout(button);
            row->setContentsMargins(10, 4, 10, 4);
            row->setSpacing(14);
            QLabel* icon = padIcon(padTemplateIcon(padTemplate), kPadMagenta, 24, button);
            row->addWidget(icon);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(0);
            auto* label = new QLabel(enumLabel(padTemplate), button);
            label->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(padColor(AppTheme::title)));
            auto* description = new QLabel(padTemplateDescription(padTemplate), button);
            description->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(padColor(AppTheme::muted)));
            texts->addWidget(label);
            texts->addWidget(description);
            row->addLayout(texts, 1);
            for (QLabel* child : button->findChildren<QLabel*>()) {
                child->setAttribute(Qt::WA_TransparentForMouseEvents);
            }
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
