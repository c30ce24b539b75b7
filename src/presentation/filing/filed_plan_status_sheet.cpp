/*
 * Shows the filed plans as a sheet of cards with their timeline, route differences, filed fields
 * and actions. show creates a cubit for the sheet's lifetime, loads and refreshes it, and waits
 * for the sheet to end; the body redraws its whole list from the cubit's state on every
 * stateChanged. Button actions go to the cubit, whose new state then comes back through rebuild.
 * Actions that lead out of the sheet are instead popped as a deferred function, which show runs
 * once the sheet has ended and the cubit is closed.
 */
#include "presentation/filing/filed_plan_status_sheet.h"

#include "core/utils/iso_date_time.h"
#include "data/filing/filed_plan_store.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/confirm_dialog.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/filing/filed_plan_action_row.h"
#include "presentation/filing/filing_status_cubit.h"
#include "presentation/filing/filing_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

using FilingDeferred = std::function<void()>;

// The order of this list is the order of the rows in the details, which is why it is a list of
// pairs and not a map. The two altitude keys share one label, and valueText tells them apart by
// key. A key missing here still appears in the details, under its raw name after the known ones.
const QList<QPair<QString, QString>>& filedFieldLabels()
{
    static const QList<QPair<QString, QString>> labels = {
        {QStringLiteral("aircraftIdentifier"), QStringLiteral("Aircraft")},
        {QStringLiteral("aircraftType"), QStringLiteral("Type")},
        {QStringLiteral("wakeTurbulence"), QStringLiteral("Wake")},
        {QStringLiteral("aircraftEquipment"), QStringLiteral("Equipment 10a")},
        {QStringLiteral("surveillanceEquipment"), QStringLiteral("Surveillance 10b")},
        {QStringLiteral("departure"), QStringLiteral("Departure")},
        {QStringLiteral("departureInstant"), QStringLiteral("ETD")},
        {QStringLiteral("speedKnots"), QStringLiteral("Speed kts TAS")},
        {QStringLiteral("altitudeTypeA"), QStringLiteral("Altitude")},
        {QStringLiteral("altitudeTypeF"), QStringLiteral("Altitude")},
        {QStringLiteral("route"), QStringLiteral("Route")},
        {QStringLiteral("destination"), QStringLiteral("Destination")},
        {QStringLiteral("altDestination1"), QStringLiteral("Alternate 1")},
        {QStringLiteral("altDestination2"), QStringLiteral("Alternate 2")},
        {QStringLiteral("flightDuration"), QStringLiteral("Time enroute")},
        {QStringLiteral("fuelOnBoard"), QStringLiteral("Endurance")},
        {QStringLiteral("peopleOnBoard"), QStringLiteral("People aboard")},
        {QStringLiteral("pilotData"), QStringLiteral("Pilot (SAR)")},
        {QStringLiteral("aircraftColor"), QStringLiteral("Color")},
        {QStringLiteral("otherInfo"), QStringLiteral("Item 18")},
        {QStringLiteral("suppRemarks"), QStringLiteral("Supp remarks")},
        {QStringLiteral("radios"), QStringLiteral("Radios")},
        {QStringLiteral("survival"), QStringLiteral("Survival")},
        {QStringLiteral("jackets"), QStringLiteral("Jackets")},
        {QStringLiteral("flightRules"), QStringLiteral("Rules")},
        {QStringLiteral("typeOfFlight"), QStringLiteral("Type of flight")},
    };
    return labels;
}

// Failure wins over done, and done over pending, for both icon and colour. The right column shows
// the time whenever there is one; the pending text appears only for a row that is neither done nor
// failed, so a done row without a time leaves the column blank.
QWidget* filedTimelineRow(const QString& label, bool done, bool failed, const std::optional<QDateTime>& time, const QString& pending,
                          const QString& objectName)
{
    auto* row = new QWidget;
    row->setObjectName(objectName);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 1, 0, 1);
    auto* icon = new QLabel;
    QString name = QStringLiteral("radio_button_unchecked");
    QRgb color = AppTheme::muted;
    if (failed) {
        name = QStringLiteral("cancel");
        color = FilingUi::red;
    } else if (done) {
        name = QStringLiteral("check_circle");
        color = FilingUi::green;
    }
    icon->setPixmap(MaterialIcons::icon(name, QColor::fromRgba(color)).pixmap(16, 16));
    // A pixmap does not tell which icon it was drawn from, so the name is kept on the label as a
    // property.
    icon->setProperty("timelineIcon", name);
    layout->addWidget(icon);
    layout->addWidget(FilingUi::text(label, failed ? FilingUi::red : (done ? AppTheme::bodyStrong : AppTheme::bodyWeak), 13), 1);
    QString right;
    if (time) {
        right = FilingUi::zulu(*time);
    } else if (!done && !failed) {
        right = pending;
    }
    auto* when = FilingUi::text(right, AppTheme::bodyWeak, 12);
    when->setObjectName(objectName + QStringLiteral("_time"));
    layout->addWidget(when);
    return row;
}

QWidget* filedKv(const QString& label, const QString& value)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* l = FilingUi::text(label, AppTheme::bodyWeak, 12);
    // The fixed label width lines up the values of separate rows, as each row has a layout of its
    // own.
    l->setFixedWidth(118);
    layout->addWidget(l, 0, Qt::AlignTop);
    auto* v = FilingUi::text(value, AppTheme::bodyStrong, 12);
    v->setStyleSheet(QStringLiteral("QLabel { color: #E2E8F0; font-family: monospace; font-size: 12px; }"));
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(v, 1);
    return row;
}

} // namespace

// Answers an empty string for a key that is not in the table.
QString FiledPlanStatusSheet::fieldLabel(const QString& key)
{
    for (const auto& [k, label] : filedFieldLabels()) {
        if (k == key) {
            return label;
        }
    }
    return {};
}

// Formats one filed field for reading. A value that does not parse is shown as it was filed
// instead of being dropped; a key without a rule here passes through unchanged.
QString FiledPlanStatusSheet::valueText(const QString& key, const QString& value)
{
    if (key == QLatin1String("altitudeTypeA")) {
        bool ok = false;
        const int n = value.trimmed().toInt(&ok);
        // The number counts hundreds of feet: "085" becomes "8500 ft". Widening to 64 bits before
        // multiplying keeps a very large number from overflowing int.
        return ok ? QString::number(static_cast<qint64>(n) * 100) + QStringLiteral(" ft") : value;
    }
    if (key == QLatin1String("altitudeTypeF")) {
        return QStringLiteral("FL") + value;
    }
    if (key == QLatin1String("flightDuration") || key == QLatin1String("fuelOnBoard")) {
        // Both hours and minutes must be present and nothing else may follow. "PT2H5M" reads
        // "2:05", the minutes padded to two digits; "PT45M" does not match and is shown as
        // written.
        static const QRegularExpression pattern(QStringLiteral("^PT(\\d+)H(\\d+)M$"));
        const QRegularExpressionMatch m = pattern.match(value);
        return m.hasMatch() ? m.captured(1) + QLatin1Char(':') + m.captured(2).rightJustified(2, QLatin1Char('0')) : value;
    }
    if (key == QLatin1String("departureInstant")) {
        // A time written without a zone is read as UTC, not as the device's local time.
        const std::optional<QDateTime> t = IsoDateTime::parse(value, IsoDateTime::Zoneless::utc);
        if (!t) {
            return value;
        }
        // The fields as written (a "Z" time stays UTC).
        const QDateTime shown = t->timeSpec() == Qt::UTC ? *t : t->toUTC();
        // Month and day are not padded while the clock time is, so 7 March at 14:30 UTC reads "3/7
        // 14:30Z".
        return QStringLiteral("%1/%2 %3Z").arg(shown.date().month()).arg(shown.date().day()).arg(shown.toString(QStringLiteral("HH:mm")));
    }
    return value;
}

// The time comes from the plan's retentionAnchorUtc. The card asks for this label only when
// filedEetSeconds has a value.
QString FiledPlanStatusSheet::etaLabel(const FiledPlan& plan)
{
    return QStringLiteral("ETA ") + plan.retentionAnchorUtc().toUTC().toString(QStringLiteral("HH:mm")) + QLatin1Char('Z');
}

QWidget* FiledPlanStatusSheet::body(FilingStatusCubit& cubit, FilingServices services, FiledPlanSheetCallbacks callbacks, AdaptiveSheet* sheet)
{
    return new FiledPlanStatusBody(cubit, std::move(services), std::move(callbacks), sheet);
}

// Runs for as long as the sheet is open. The cubit is created here and released here, after the
// sheet's result has arrived, so the body can use it during the sheet's whole life.
QCoro::Task<void> FiledPlanStatusSheet::show(QWidget* context, FilingServices services, FiledPlanSheetCallbacks callbacks)
{
    auto* cubit = new FilingStatusCubit(services.makeService(), FiledPlanStore(*services.preferences, *services.clock), services.convex,
                                        services.announcer, *services.clock);
    // The guarded pointer becomes null if the cubit is deleted elsewhere, so the code after each
    // wait can check it before use.
    QPointer<FilingStatusCubit> holder(cubit);
    cubit->listenToStore();
    // The pointer is a parameter, not a capture: the lambda is a temporary and its captures would
    // be gone after the first suspension, while parameters live in the coroutine's own frame. The
    // task is not awaited, so the sheet opens without waiting for the load or the network.
    [](QPointer<FilingStatusCubit> holder) -> QCoro::Task<void> {
        if (!holder) {
            co_return;
        }
        auto loading = holder->load();
        co_await std::move(loading);
        // The sheet may have been closed during the load; a refresh is then not started. Loading
        // comes first so that stored plans can be shown before the flight service has answered.
        if (holder && !holder->isClosed()) {
            auto refreshing = holder->refreshAll();
            co_await std::move(refreshing);
        }
    }(holder);
    cubit->startPolling();

    AdaptiveSheet::Options options;
    options.dialogMaxWidth = 520;
    options.dialogMaxHeight = 640;
    options.initialChildSize = 0.7;
    // Services and callbacks are captured by value, so the builder does not depend on this
    // function's parameters.
    AdaptiveSheet::Builder builder = [cubit, services, callbacks](AdaptiveSheet& sheet) -> QWidget* {
        return new FiledPlanStatusBody(*cubit, services, callbacks, &sheet);
    };
    auto showing = AdaptiveSheet::show<FilingDeferred>(context, std::move(builder), options);
    // Holds a value only if the sheet was popped with a deferred function.
    const std::optional<FilingDeferred> after = co_await std::move(showing);
    if (holder) {
        holder->close();
        // Deleted later: a pass still running holds a guard and ends quietly.
        holder->deleteLater();
    }
    // Run last, when the sheet has given its result and the cubit is closed, so whatever the
    // callback opens does not compete with this sheet. The second test skips a function object
    // that holds nothing.
    if (after && *after) {
        (*after)();
    }
}

// Builds the fixed parts, namely the header, the button for a new plan, the error line and the
// scroll area; only the content of m_list changes afterwards. The sheet may be null, and the
// buttons then call their callbacks directly instead of popping.
FiledPlanStatusBody::FiledPlanStatusBody(FilingStatusCubit& cubit, FilingServices services, FiledPlanSheetCallbacks callbacks,
                                         AdaptiveSheet* sheet, QWidget* parent)
    : QWidget(parent), m_cubit(&cubit), m_services(std::move(services)), m_callbacks(std::move(callbacks)), m_sheet(sheet)
{
    setObjectName(QStringLiteral("key_filed_plans_body"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(8);
    auto* header = new QWidget;
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel;
    icon->setPixmap(MaterialIcons::icon(QStringLiteral("send"), QColor::fromRgba(FilingUi::cyan)).pixmap(22, 22));
    hl->addWidget(icon);
    hl->addWidget(FilingUi::text(QStringLiteral("Filed plans"), AppTheme::title, 18, 700), 1);
    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("key_filed_refresh"));
    refresh->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), QColor::fromRgba(AppTheme::accent)));
    refresh->setIconSize(QSize(22, 22));
    refresh->setAutoRaise(true);
    refresh->setToolTip(QStringLiteral("Refresh status"));
    connect(refresh, &QToolButton::clicked, this, [this] {
        if (m_cubit) {
            // A QCoro task starts at once and goes on after its handle is dropped, so the click
            // does not wait for it. The other buttons that start a task rely on the same.
            QCoro::Task<void> t = m_cubit->refreshAll();
            Q_UNUSED(t);
        }
    });
    hl->addWidget(refresh);
    column->addWidget(header);
    auto* fileNew = FilingUi::button(QStringLiteral("File a new plan"), QStringLiteral("add"), AppTheme::accent,
                                     QStringLiteral("key_filed_plans_file_new"));
    connect(fileNew, &QPushButton::clicked, this, [this] {
        // Copied out of the body, because the deferred function runs after the sheet has ended and
        // must not reach back through this.
        const auto onFileNew = m_callbacks.onFileNew;
        if (m_sheet) {
            m_sheet->pop(FilingDeferred([onFileNew] {
                if (onFileNew) {
                    onFileNew();
                }
            }));
        } else if (onFileNew) {
            onFileNew();
        }
    });
    column->addWidget(fileNew);
    m_error = FilingUi::text(QString(), FilingUi::amber, 13);
    m_error->setObjectName(QStringLiteral("key_filed_error"));
    column->addWidget(m_error);
    auto* listBody = new QWidget;
    m_list = new QVBoxLayout(listBody);
    m_list->setContentsMargins(0, 0, 6, 0);
    m_list->setSpacing(10);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Cards have to fit the width of the sheet; their action row wraps for that reason.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(listBody);
    column->addWidget(scroll, 1);
    connect(&cubit, &FilingStatusCubit::stateChanged, this, [this] { rebuild(); });
    // The signal reports only later changes, so the state the cubit already has is drawn here.
    rebuild();
}

// Unlike pop, this hands over no follow-up action. Without a sheet it does nothing.
void FiledPlanStatusBody::dismiss()
{
    if (m_sheet) {
        m_sheet->dismiss();
    }
}

// Draws the error line and every card afresh from the current state. Anything that must outlast a
// redraw, such as which details are open, therefore has to live outside the cards.
void FiledPlanStatusBody::rebuild()
{
    if (!m_cubit) {
        return;
    }
    const FilingStatusState& s = m_cubit->state();
    m_error->setText(s.error.value_or(QString()));
    m_error->setVisible(s.error.has_value());
    // A redraw can be set off from a button inside one of these cards, so the widgets are deleted
    // later, from the event loop, and hidden until then so old and new cards are not seen
    // together. Deleting the layout item frees only the item, not its widget. The closing stretch
    // has no widget and is removed by the same loop.
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    // The loading text is only for an empty list; during a later refresh the cards stay in view.
    if (s.loading && s.plans.isEmpty()) {
        auto* loading = FilingUi::text(QStringLiteral("Loading…"), AppTheme::bodyWeak, 13);
        loading->setObjectName(QStringLiteral("key_filed_loading"));
        m_list->addWidget(loading);
    } else if (s.plans.isEmpty()) {
        auto* empty = FilingUi::text(QStringLiteral("No plans on file."), AppTheme::bodyWeak, 13);
        empty->setObjectName(QStringLiteral("key_filed_empty"));
        m_list->addWidget(empty);
    } else {
        // Walked backwards, so the last plan in the state comes out on top.
        for (auto it = s.plans.rbegin(); it != s.plans.rend(); ++it) {
            m_list->addWidget(card(*it));
        }
        m_list->addWidget(FilingUi::text(
            QStringLiteral("The clearance ATC reads you is controlling — this shows what is on file with Flight Service."), AppTheme::muted, 11));
    }
    // Keeps a short list at the top of the scroll area instead of spread over its height.
    m_list->addStretch();
}

// Builds one card from a snapshot of the plan. The status decides the timeline rows; the status
// together with the filing window and the flight rules decides the warnings and the buttons. The
// flight identifier ends the object names, which keeps the cards' widgets apart.
QWidget* FiledPlanStatusBody::card(const FiledPlan& plan)
{
    const QString id = plan.flightIdentifier;
    const QDateTime now = m_services.clock->now();
    // The window depends on the current time and is worked out only when the card is built, so it
    // moves on with the next rebuild.
    const FilingWindow window = filing_lifecycle::windowFor(plan.etdUtc, now);
    const bool vfr = plan.rules.toUpper() == QLatin1String("VFR");
    const bool terminal = plan.isTerminal();

    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("key_filed_plan_") + id);
    // The selector names this one frame; a plain QFrame rule would also style the labels inside
    // it, as QLabel derives from QFrame.
    frame->setStyleSheet(QStringLiteral("QFrame#key_filed_plan_%1 { background: #1E293B; border-radius: 12px; }").arg(id));
    auto* c = new QVBoxLayout(frame);
    c->setContentsMargins(14, 12, 14, 12);
    c->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(FilingUi::text(plan.rules + QLatin1Char(' ') + plan.departure + QStringLiteral(" → ") + plan.destination,
                                       AppTheme::title, 15, 700),
                        1);
    auto* ident = FilingUi::text(id, AppTheme::bodyWeak, 11);
    ident->setStyleSheet(QStringLiteral("QLabel { color: #94A3B8; font-family: monospace; font-size: 11px; }"));
    titleRow->addWidget(ident);
    c->addLayout(titleRow);

    c->addWidget(filedTimelineRow(QStringLiteral("Filed with Flight Service"), true, false, plan.filedAtUtc, {},
                                  QStringLiteral("key_filed_timeline_filed_") + id));
    // A rejection takes the place of the acknowledgment row, under the same object name, and uses
    // the same timestamp field.
    if (plan.status == FilingStatus::rejected) {
        c->addWidget(filedTimelineRow(QStringLiteral("ATC REJECTED the plan"), false, true, plan.acknowledgedAtUtc, {},
                                      QStringLiteral("key_filed_timeline_ack_") + id));
    } else {
        // Statuses that come after acknowledgment also draw the row as done. If such a plan has no
        // acknowledgedAtUtc, the time column stays blank, because the pending text is left out for
        // a done row.
        const bool acked = plan.status == FilingStatus::acknowledged || plan.status == FilingStatus::active ||
                           plan.status == FilingStatus::cancelled || plan.status == FilingStatus::closed ||
                           plan.status == FilingStatus::expired;
        c->addWidget(filedTimelineRow(QStringLiteral("ATC acknowledgment"), acked, false, plan.acknowledgedAtUtc,
                                      window == FilingWindow::holdingPen ? QStringLiteral("transmits ~22.5 h before ETD") : QStringLiteral("awaiting"),
                                      QStringLiteral("key_filed_timeline_ack_") + id));
    }
    // A closed plan keeps its Active row, so the timeline reads from filed to closed without a
    // gap.
    if (plan.status == FilingStatus::active || plan.status == FilingStatus::closed) {
        c->addWidget(filedTimelineRow(QStringLiteral("Active"), true, false, std::nullopt, {}, QStringLiteral("key_filed_timeline_active_") + id));
    }
    if (plan.status == FilingStatus::cancelled || plan.status == FilingStatus::closed || plan.status == FilingStatus::expired) {
        c->addWidget(filedTimelineRow(FilingUi::headline(plan.status, window), true, false, plan.lastCheckedUtc, {},
                                      QStringLiteral("key_filed_timeline_end_") + id));
    }
    auto* headline = FilingUi::text(FilingUi::headline(plan.status, window), plan.status == FilingStatus::rejected ? FilingUi::red : FilingUi::grey,
                                    13, 600);
    headline->setObjectName(QStringLiteral("key_filed_headline_") + id);
    c->addWidget(headline);
    if (plan.hasRouteChange()) {
        c->addWidget(routeChange(plan));
    }
    auto* toggle = new QToolButton;
    toggle->setObjectName(QStringLiteral("key_filed_details_") + id);
    // The open state is kept by identifier in the body, so it survives the rebuild that replaces
    // this card.
    const bool expanded = m_expanded.contains(id);
    toggle->setText(QStringLiteral("Details — as filed"));
    toggle->setIcon(MaterialIcons::icon(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more")));
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setAutoRaise(true);
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setStyleSheet(QStringLiteral("QToolButton { color: #60A5FA; border: none; font-size: 12px; }"));
    connect(toggle, &QToolButton::clicked, this, [this, id] {
        if (m_expanded.contains(id)) {
            m_expanded.remove(id);
        } else {
            m_expanded.insert(id);
        }
        // The rebuild throws away the very toggle that was clicked, so it is queued until the
        // click has been handled.
        QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
    });
    c->addWidget(toggle, 0, Qt::AlignLeft);
    if (expanded) {
        c->addWidget(details(plan));
    }
    // This text does not replace the Cancel button: canCancel below leaves out only terminal plans
    // and the purged window, so both appear on the same card.
    if (window == FilingWindow::lockedOut && !terminal) {
        auto* lockout = FilingUi::text(QStringLiteral("Inside the lockout window: cancelling here CANNOT remove the plan from ATC. Call the ARTCC "
                                                      "or Flight Service to cancel."),
                                       FilingUi::amber, 12);
        lockout->setObjectName(QStringLiteral("key_filed_lockout_") + id);
        c->addWidget(lockout);
    }
    if (vfr && plan.status == FilingStatus::active) {
        QString sar = QStringLiteral("SAR opens 30 min after your ETA");
        // Without a filed time en route there is no ETA to quote, and the sentence goes on without
        // the time in brackets.
        if (plan.filedEetSeconds()) {
            sar += QStringLiteral(" (") + FiledPlanStatusSheet::etaLabel(plan) + QLatin1Char(')');
        }
        sar += QStringLiteral(" — CLOSE this plan after landing.");
        auto* line = FilingUi::text(sar, FilingUi::amber, 12, 600);
        line->setObjectName(QStringLiteral("key_filed_sar_") + id);
        c->addWidget(line);
    }
    if (!vfr && plan.status == FilingStatus::active) {
        auto* line = FilingUi::text(QStringLiteral("IFR plans are closed by ATC — no action needed after landing."), AppTheme::bodyWeak, 12);
        line->setObjectName(QStringLiteral("key_filed_ifr_note_") + id);
        c->addWidget(line);
    }

    // Each button has its own condition. A VFR plan that is acknowledged, not terminal and not
    // purged gets CRAFT, Activate and Cancel; once it is active, Close takes the place of
    // Activate. An IFR plan gets neither Activate nor Close, whatever its status.
    const bool canCraft = plan.status == FilingStatus::acknowledged || plan.status == FilingStatus::active;
    const bool canActivate = vfr && !terminal && plan.status != FilingStatus::active && window != FilingWindow::purged;
    const bool canClose = vfr && plan.status == FilingStatus::active;
    const bool canCancel = !terminal && window != FilingWindow::purged;
    // An empty row would still take up the card's spacing, so it is created only when at least one
    // button goes into it.
    if (canCraft || canActivate || canClose || canCancel) {
        auto* actions = new FiledPlanActionRow;
        actions->setObjectName(QStringLiteral("key_filed_actions_") + id);
        if (canCraft) {
            auto* b = FilingUi::button(QStringLiteral("CRAFT"), QStringLiteral("assignment"), FilingUi::cyan, QStringLiteral("key_filed_craft_") + id);
            b->setToolTip(QStringLiteral("Open the clearance pad for this plan"));
            // The plan is captured by value, here and in the other buttons, because the state's
            // list may be replaced before the click.
            connect(b, &QPushButton::clicked, this, [this, plan] {
                QCoro::Task<void> t = openCraft(plan);
                Q_UNUSED(t);
            });
            actions->addButton(b);
        }
        if (canActivate) {
            auto* b = FilingUi::button(QStringLiteral("Activate"), QStringLiteral("flight_takeoff"), FilingUi::green,
                                       QStringLiteral("key_filed_activate_") + id);
            connect(b, &QPushButton::clicked, this, [this, plan] {
                QCoro::Task<void> t = confirmActivate(plan);
                Q_UNUSED(t);
            });
            actions->addButton(b);
        }
        if (canClose) {
            auto* b = FilingUi::button(QStringLiteral("Close plan"), QStringLiteral("flight_land"), FilingUi::green,
                                       QStringLiteral("key_filed_close_") + id);
            connect(b, &QPushButton::clicked, this, [this, plan] {
                QCoro::Task<void> t = confirmClose(plan);
                Q_UNUSED(t);
            });
            actions->addButton(b);
        }
        if (canCancel) {
            auto* b = FilingUi::button(QStringLiteral("Cancel plan"), QString(), FilingUi::red, QStringLiteral("key_filed_cancel_") + id);
            connect(b, &QPushButton::clicked, this, [this, plan] {
                if (m_cubit) {
                    QCoro::Task<void> t = m_cubit->cancel(plan);
                    Q_UNUSED(t);
                }
            });
            actions->addButton(b);
        }
        c->addWidget(actions);
    }
    return frame;
}

// Sets the filed and the expected route below each other and marks what is new. card calls it only
// when hasRouteChange holds.
QWidget* FiledPlanStatusBody::routeChange(const FiledPlan& plan)
{
    const QString id = plan.flightIdentifier;
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("key_filed_route_change_") + id);
    box->setStyleSheet(QStringLiteral("QFrame#key_filed_route_change_%1 { background: rgba(251,191,36,0.10); border: 1px solid rgba(251,191,36,0.5); "
                                      "border-radius: 8px; }")
                           .arg(id));
    auto* c = new QVBoxLayout(box);
    c->setContentsMargins(10, 8, 10, 8);
    c->setSpacing(4);
    c->addWidget(FilingUi::text(QStringLiteral("ATC EXPECTS A DIFFERENT ROUTE"), FilingUi::amber, 12, 700));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // Upper case and a split on any run of white space make the comparison independent of spacing
    // and letter case.
    const QStringList filed = plan.routeString.trimmed().toUpper().split(spaces, Qt::SkipEmptyParts);
    const QString expectedText = plan.expectedRoute.value_or(QString()).trimmed().toUpper();
    const QStringList expected = expectedText.split(spaces, Qt::SkipEmptyParts);
    auto* filedLine = FilingUi::text(QStringLiteral("FILED  ") + filed.join(QLatin1Char(' ')), AppTheme::body, 12);
    filedLine->setStyleSheet(QStringLiteral("QLabel { color: #CBD5E1; font-family: monospace; font-size: 12px; }"));
    c->addWidget(filedLine);
    QStringList parts;
    for (const QString& token : expected) {
        // A token is marked when it occurs nowhere in the filed route; its position does not
        // count. Filed "SJC V25 SNS" against expected "SJC V27 SNS" marks only V27. Each token is
        // escaped because the label renders rich text and would otherwise read "<" or "&" as
        // markup.
        parts << (filed.contains(token) ? token.toHtmlEscaped()
                                        : QStringLiteral("<span style=\"color:#FBBF24; font-weight:700\">%1</span>").arg(token.toHtmlEscaped()));
    }
    auto* expectLine = new QLabel(QStringLiteral("EXPECT ") + parts.join(QLatin1Char(' ')));
    expectLine->setObjectName(QStringLiteral("key_filed_expect_line_") + id);
    expectLine->setTextFormat(Qt::RichText);
    expectLine->setWordWrap(true);
    expectLine->setStyleSheet(QStringLiteral("QLabel { color: #CBD5E1; font-family: monospace; font-size: 12px; }"));
    c->addWidget(expectLine);
    auto* row = new QHBoxLayout;
    auto* apply = FilingUi::button(QStringLiteral("Apply to map route"), QStringLiteral("alt_route"), FilingUi::amber,
                                   QStringLiteral("key_filed_apply_route_") + id);
    // The callback receives the trimmed, upper-case text captured when the card was built, not the
    // highlighted HTML. The sheet is dismissed even when no callback is set.
    connect(apply, &QPushButton::clicked, this, [this, expectedText] {
        if (m_callbacks.onApplyExpectedRoute) {
            m_callbacks.onApplyExpectedRoute(expectedText);
        }
        dismiss();
    });
    row->addWidget(apply);
    row->addWidget(FilingUi::text(QStringLiteral("Advisory — fly the clearance ATC reads you."), AppTheme::bodyWeak, 11), 1);
    c->addLayout(row);
    return box;
}

// Lists the fields as they were filed, headed by one line on the expected route: none received,
// the same as filed, or different. The different case points up to the box that card has already
// added.
QWidget* FiledPlanStatusBody::details(const FiledPlan& plan)
{
    auto* box = new QWidget;
    auto* c = new QVBoxLayout(box);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(3);
    const QString expected = plan.expectedRoute.value_or(QString()).trimmed();
    QLabel* routeLine = nullptr;
    if (!expected.isEmpty()) {
        routeLine = plan.hasRouteChange() ? FilingUi::text(QStringLiteral("ATC expects a DIFFERENT route — see above"), FilingUi::amber, 12)
                                          : FilingUi::text(QStringLiteral("ATC expected route matches what you filed"), FilingUi::green, 12);
    } else {
        routeLine = FilingUi::text(QStringLiteral("No route change received from ATC"), AppTheme::bodyWeak, 12);
    }
    routeLine->setObjectName(QStringLiteral("key_filed_expected_") + plan.flightIdentifier);
    c->addWidget(routeLine);
    if (!plan.filedFields) {
        c->addWidget(FilingUi::text(QStringLiteral("Field-by-field snapshot not recorded — this plan was filed before the app kept one."),
                                    AppTheme::bodyWeak, 12));
    } else {
        // Collects every known key, including those with an empty value, so that the second loop
        // adds only fields the label table does not know. Empty values get no row in either loop.
        QSet<QString> shown;
        for (const auto& [key, label] : filedFieldLabels()) {
            shown.insert(key);
            const QString value = plan.filedFields->value(key);
            if (!value.isEmpty()) {
                c->addWidget(filedKv(label, FiledPlanStatusSheet::valueText(key, value)));
            }
        }
        for (auto it = plan.filedFields->begin(); it != plan.filedFields->end(); ++it) {
            if (!shown.contains(it.key()) && !it.value().isEmpty()) {
                c->addWidget(filedKv(it.key(), it.value()));
            }
        }
    }
    c->addWidget(filedKv(QStringLiteral("Version stamp"), plan.versionStamp));
    if (plan.lastCheckedUtc) {
        c->addWidget(filedKv(QStringLiteral("Last checked"), FilingUi::zulu(*plan.lastCheckedUtc)));
    }
    return box;
}

// Asks first and activates only on a yes. The plan is taken by value, so it stays in the
// coroutine's frame while the dialog is open, even if the card it came from has been rebuilt.
QCoro::Task<void> FiledPlanStatusBody::confirmActivate(FiledPlan plan)
{
    QPointer<FiledPlanStatusBody> self(this);
    ConfirmDialog* dialog = ConfirmDialog::open(this, QStringLiteral("Activate flight plan?"),
                                                QStringLiteral("This tells Flight Service you are departing NOW. Search and rescue will expect "
                                                               "you to close the plan after landing."),
                                                QStringLiteral("Activate"));
    dialog->actionButton()->setObjectName(QStringLiteral("key_filed_activate_confirm"));
    dialog->cancelButton()->setText(QStringLiteral("Not yet"));
    const bool yes = co_await dialog->confirmed();
    // The body may have been destroyed while the dialog was open. self is tested first, because
    // m_cubit is a member and may be read only if the body still exists.
    if (!self || !yes || !m_cubit) {
        co_return;
    }
    // A local copy, so the call does not go through the body again; nothing after the wait touches
    // a member, and the body may go away meanwhile.
    QPointer<FilingStatusCubit> cubit = m_cubit;
    auto acting = cubit->activate(std::move(plan));
    co_await std::move(acting);
}

// Works like confirmActivate, with the same checks after the dialog. card offers it only for an
// active VFR plan, and declining leaves the plan as it is.
QCoro::Task<void> FiledPlanStatusBody::confirmClose(FiledPlan plan)
{
    QPointer<FiledPlanStatusBody> self(this);
    ConfirmDialog* dialog = ConfirmDialog::open(this, QStringLiteral("Close flight plan?"),
                                                QStringLiteral("Confirm only AFTER you have landed. Closing stands search and rescue down — "
                                                               "closing while still flying removes your safety net."),
                                                QStringLiteral("I have landed — close"));
    dialog->actionButton()->setObjectName(QStringLiteral("key_filed_close_confirm"));
    dialog->cancelButton()->setText(QStringLiteral("Still flying"));
    const bool yes = co_await dialog->confirmed();
    if (!self || !yes || !m_cubit) {
        co_return;
    }
    QPointer<FilingStatusCubit> cubit = m_cubit;
    auto acting = cubit->closePlan(std::move(plan));
    co_await std::move(acting);
}

// Gets the clearance pad for the plan, then leaves the sheet and opens it. If no pad comes back,
// the sheet stays open with an error message.
QCoro::Task<void> FiledPlanStatusBody::openCraft(FiledPlan plan)
{
    QPointer<FiledPlanStatusBody> self(this);
    std::optional<ScratchpadPad> pad;
    // The service is optional. Its absence, an exception and an empty answer all end with pad
    // empty, so a single branch below handles the three.
    if (m_services.clearancePad) {
        try {
            auto ensuring = m_services.clearancePad(plan);
            pad = co_await std::move(ensuring);
        } catch (const std::exception&) {
            pad.reset();
        }
    }
    // Checked before anything else after the wait, since both the message and the callbacks need
    // the body.
    if (!self) {
        co_return;
    }
    if (!pad) {
        if (MessageArea* area = MessageArea::of(this)) {
            area->showMessage(QStringLiteral("Could not open the clearance pad"), MessageArea::Kind::error, 4000);
        }
        co_return;
    }
    // The callback and the pad are copied, because the deferred function runs once the sheet has
    // ended and the body may no longer exist.
    const auto onOpenPad = m_callbacks.onOpenPad;
    const ScratchpadPad chosen = *pad;
    if (m_sheet) {
        m_sheet->pop(FilingDeferred([onOpenPad, chosen] {
            if (onOpenPad) {
                onOpenPad(chosen);
            }
        }));
    } else if (onOpenPad) {
        onOpenPad(chosen);
    }
}

} // namespace qm
