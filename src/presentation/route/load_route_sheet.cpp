/*
 * Fills a sheet with the saved plans and carries the user's choice back to the caller. show()
 * packs the plans into a builder for the adaptive sheet; the constructor sorts them and builds one
 * of three bodies: a spinner, an empty notice or the rows. A tapped row hands its plan to
 * m_onChoose, which under show() pops the sheet and so completes the awaiting coroutine. Deleting
 * takes the other path, through confirmDelete() to m_onDelete, and leaves the sheet open.
 */
#include "presentation/route/load_route_sheet.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/confirm_dialog.h"
#include "presentation/common/material_icons.h"
#include "presentation/route/route_panel_kit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

// The colour is given as 0xAARRGGBB, but QColor::name() writes no alpha: 0xFF60A5FA becomes
// "#60a5fa", so a translucent value would be drawn opaque.
QLabel* loadRouteGlyph(const QString& name, int size, QRgb colour, QWidget* parent)
{
    auto* glyph = new QLabel(MaterialIcons::glyph(name), parent);
    glyph->setFont(MaterialIcons::font(size));
    glyph->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(colour).name()));
    return glyph;
}

// One saved plan: the route glyph, the name over the ends and the distance and date, a delete
// button and a chevron. The whole row chooses the plan; Delete on the focused row asks to delete.
class LoadRouteListItem : public QPushButton {
public:
    // Both callbacks are invoked without a check and must not be empty. onDelete is kept as a
    // member because the button and the keyboard share it, while onTap lives in the click
    // connection alone.
    LoadRouteListItem(const FlightPlan& plan, std::function<void()> onTap, std::function<void()> onDelete, QWidget* parent)
        : QPushButton(parent), m_onDelete(std::move(onDelete))
    {
        setObjectName(QStringLiteral("route_item_") + plan.id);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(64);
        setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; }"
                                     "QPushButton:hover, QPushButton:focus { background: rgba(51,65,85,140); }"));
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(16, 8, 12, 8);
        line->setSpacing(12);
        auto* tile = loadRouteGlyph(QStringLiteral("route"), 22, 0xFFD946EF, this);
        tile->setFixedSize(40, 40);
        tile->setAlignment(Qt::AlignCenter);
        // setStyleSheet replaces the whole sheet, so the glyph's colour is carried over in front
        // of the tile's background.
        tile->setStyleSheet(tile->styleSheet() + QStringLiteral(" background: rgba(217,70,239,40); border-radius: 8px;"));
        line->addWidget(tile);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        // Created empty because the cut at 320 px has to be measured with the font the label ends
        // up with; the tooltip keeps the full name.
        auto* name = RoutePanelKit::label(QString(), 0xFFF1F5F9, 14, QFont::DemiBold, this);
        name->setText(name->fontMetrics().elidedText(plan.name, Qt::ElideRight, 320));
        name->setToolTip(plan.name);
        texts->addWidget(name);
        auto* ends = RoutePanelKit::label(plan.shortRouteString(), 0xFFCBD5E1, 12, QFont::Normal, this);
        ends->setFont(RoutePanelKit::mono(12, QFont::Normal));
        texts->addWidget(ends);
        auto* detail = RoutePanelKit::label(LoadRouteSheet::detailLine(plan), 0xFF94A3B8, 11, QFont::Normal, this);
        detail->setObjectName(QStringLiteral("route_detail_") + plan.id);
        texts->addWidget(detail);
        line->addLayout(texts, 1);
        auto* remove = RoutePanelKit::iconButton(QStringLiteral("delete"), QStringLiteral("Delete route"), false,
                                                 QStringLiteral("route_delete_") + plan.id, this);
        remove->setIcon(MaterialIcons::icon(QStringLiteral("delete"), QColor(0xF8, 0x71, 0x71)));
        // The button is a child of the row and takes its own clicks, so pressing it does not
        // choose the plan as well.
        connect(remove, &QToolButton::clicked, this, [this] { m_onDelete(); });
        line->addWidget(remove);
        line->addWidget(loadRouteGlyph(QStringLiteral("chevron_right"), 20, 0xFF64748B, this));
        connect(this, &QPushButton::clicked, this, std::move(onTap));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Backspace counts as Delete too. Other keys must reach QPushButton, or Space would no
        // longer choose the focused row.
        if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
            m_onDelete();
            return;
        }
        QPushButton::keyPressEvent(event);
    }

private:
    std::function<void()> m_onDelete;
};

} // namespace

// The sheet may be null, in which case the close button does nothing and the list brings its own
// scroll area. The pointer is kept by the close handler, so a sheet that is given must live as
// long as this widget can be clicked.
LoadRouteSheet::LoadRouteSheet(std::vector<FlightPlan> plans, bool loading, PlanAction onChoose, PlanAction onDelete, AdaptiveSheet* sheet,
                               QWidget* parent)
    : QWidget(parent), m_plans(sortedNewestFirst(std::move(plans))), m_onChoose(std::move(onChoose)), m_onDelete(std::move(onDelete))
{
    setObjectName(QStringLiteral("load_route_sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 8, 10);
    header->setSpacing(10);
    header->addWidget(loadRouteGlyph(QStringLiteral("folder_open"), 22, 0xFF60A5FA, this));
    header->addWidget(RoutePanelKit::label(QStringLiteral("Load Saved Route"), 0xFFFFFFFF, 17, QFont::Bold, this), 1);
    auto* close = RoutePanelKit::iconButton(QStringLiteral("close"), QStringLiteral("Close"), false, QStringLiteral("load_route_close"), this);
    connect(close, &QToolButton::clicked, this, [sheet] {
        if (sheet) {
            sheet->dismiss();
        }
    });
    // The dialog form has the sheet's own close button.
    close->setVisible(!sheet || sheet->form() == AdaptiveSheet::Form::bottomSheet);
    header->addWidget(close);
    column->addLayout(header);
    column->addWidget(RoutePanelKit::divider(this));

    // Loading takes precedence over the plans, even when some were passed. The body is built only
    // here, so a widget opened as loading keeps its spinner until it is replaced.
    if (loading) {
        auto* spinner = new CircularProgressIndicator(QColor(0x60, 0xA5, 0xFA), this);
        spinner->setObjectName(QStringLiteral("load_route_progress"));
        column->addStretch();
        column->addWidget(spinner, 0, Qt::AlignCenter);
        column->addStretch();
        return;
    }
    // With no rows the notice stands alone, and the early return skips the scrolling set up below.
    if (m_plans.empty()) {
        auto* empty = new QWidget(this);
        empty->setObjectName(QStringLiteral("load_route_empty"));
        auto* lines = new QVBoxLayout(empty);
        lines->setContentsMargins(24, 40, 24, 40);
        lines->setSpacing(8);
        auto* icon = loadRouteGlyph(QStringLiteral("route"), 48, 0xFF475569, empty);
        icon->setAlignment(Qt::AlignCenter);
        lines->addWidget(icon);
        auto* title = RoutePanelKit::label(QStringLiteral("No Saved Routes"), 0xFFE2E8F0, 16, QFont::DemiBold, empty);
        title->setAlignment(Qt::AlignCenter);
        lines->addWidget(title);
        auto* text = RoutePanelKit::label(QStringLiteral("Create a route and tap Save to store it here"), 0xFF94A3B8, 13, QFont::Normal, empty);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        lines->addWidget(text);
        column->addWidget(empty);
        column->addStretch();
        return;
    }
    auto* list = new QWidget(this);
    list->setObjectName(QStringLiteral("load_route_list"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 12);
    rows->setSpacing(0);
    QPointer<LoadRouteSheet> self(this);
    for (std::size_t i = 0; i < m_plans.size(); ++i) {
        // Each row's callbacks own a copy of the plan, so they do not depend on an index or
        // reference into m_plans.
        const FlightPlan plan = m_plans[i];
        if (i > 0) {
            auto* rule = RoutePanelKit::divider(list);
            // Lines the rule up with the row's texts: 16 px margin, 40 px tile and 12 px spacing
            // make 68.
            rule->setContentsMargins(68, 0, 0, 0);
            rows->addWidget(rule);
        }
        // The callbacks check self because they belong to the row and not to this widget. An unset
        // m_onChoose is accepted and makes the tap do nothing. The delete task's handle is dropped
        // at once, while the coroutine runs on until the dialog is answered.
        rows->addWidget(new LoadRouteListItem(
            plan,
            [self, plan] {
                if (self && self->m_onChoose) {
                    self->m_onChoose(plan);
                }
            },
            [self, plan] {
                if (self) {
                    QCoro::Task<> asking = self->confirmDelete(plan);
                    Q_UNUSED(asking);
                }
            },
            list));
    }
    rows->addStretch();
    if (sheet && sheet->scrollArea()) {
        // The bottom sheet scrolls its content already.
        column->addWidget(list, 1);
    } else {
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        scroll->viewport()->setAutoFillBackground(false);
        list->setAutoFillBackground(false);
        // Selecting by object name confines the transparent background to the list itself, so the
        // rule does not cascade into the rows and their labels.
        list->setStyleSheet(QStringLiteral("#load_route_list { background: transparent; }"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(list);
        column->addWidget(scroll, 1);
    }
}

QCoro::Task<std::optional<FlightPlan>> LoadRouteSheet::show(QWidget* context, std::vector<FlightPlan> plans, bool loading, PlanAction onDelete)
{
    AdaptiveSheetOptions options;
    options.initialChildSize = 0.5;
    options.minChildSize = 0.3;
    options.maxChildSize = 0.9;
    options.dialogMaxWidth = 520;
    options.dialogMaxHeight = 600;
    // The builder owns the plans and the delete action, since it may run after the caller's
    // arguments are gone. It copies them into the widget instead of moving them out, because the
    // lambda is not mutable. Choosing captures the sheet by reference, which holds as long as the
    // sheet outlives its content.
    AdaptiveSheet::Builder builder = [plans = std::move(plans), loading, onDelete = std::move(onDelete)](AdaptiveSheet& sheet) -> QWidget* {
        return new LoadRouteSheet(plans, loading, [&sheet](const FlightPlan& plan) { sheet.pop(plan); }, onDelete, &sheet);
    };
    auto choosing = AdaptiveSheet::show<FlightPlan>(context, std::move(builder), options);
    std::optional<FlightPlan> chosen = co_await std::move(choosing);
    co_return chosen;
}

// Works on its own copy and leaves the caller's order alone. The sort is stable, so plans with the
// same update time keep the order they came in. The comparison has to stay strict: with >= two
// equal times would each sort before the other, which std::stable_sort does not allow.
std::vector<FlightPlan> LoadRouteSheet::sortedNewestFirst(std::vector<FlightPlan> plans)
{
    std::stable_sort(plans.begin(), plans.end(), [](const FlightPlan& a, const FlightPlan& b) { return a.updatedAt > b.updatedAt; });
    return plans;
}

QString LoadRouteSheet::detailLine(const FlightPlan& plan)
{
    // Converted to local time before the date is taken: an update at 23:30 UTC shows the next
    // day's date two hours east. Month names follow the default locale.
    const QString date = QLocale().toString(plan.updatedAt.toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
    const double distance = plan.calculateTotalDistanceNm();
    // Written as a negation so that NaN, for which each comparison is false, also gives the date
    // alone and never reaches lround. Any positive distance is shown rounded: 122.6 gives "123 nm"
    // and 0.3 gives "0 nm".
    if (!(distance > 0)) {
        return date;
    }
    return QString::number(std::lround(distance)) + QStringLiteral(" nm  •  ") + date;
}

// Takes the plan by value because the coroutine outlives the call that started it; a reference
// could dangle by the time the dialog is answered.
QCoro::Task<> LoadRouteSheet::confirmDelete(FlightPlan plan)
{
    QPointer<LoadRouteSheet> self(this);
    auto asking = ConfirmDialog::show(this, QStringLiteral("Delete Route?"),
                                      QStringLiteral("Are you sure you want to delete \"") + plan.name + QStringLiteral("\"? This cannot be undone."),
                                      QStringLiteral("Delete"), true);
    const bool confirmed = co_await std::move(asking);
    // If this widget was destroyed while the question was open, even a confirmed answer deletes
    // nothing, as the action went with it.
    if (confirmed && self && self->m_onDelete) {
        self->m_onDelete(plan);
    }
}

} // namespace qm
