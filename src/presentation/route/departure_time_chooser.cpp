/*
 * Asks the pilot for a departure date and time in a sheet, as a coroutine. pick works out the end
 * of the window, has the sheet build its body through content, and waits; the Set button completes
 * the sheet with a local date and time, which pick hands back as chosen. clamp is a separate step
 * that holds a time to the same window and keeps no state.
 */
#include "presentation/route/departure_time_chooser.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/route/route_panel_kit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

// Both ends of the window are allowed. With now at Monday 10:00, a choice of Monday 09:00 becomes
// Monday 10:00, and Tuesday 11:00 becomes Tuesday 10:00.
QDateTime DepartureTimeChooser::clamp(const QDateTime& chosen, const QDateTime& now)
{
    const QDateTime latest = now.addSecs(kWindowSecs);
    if (chosen < now) {
        return now;
    }
    if (chosen > latest) {
        return latest;
    }
    return chosen;
}

QCoro::Task<std::optional<QDateTime>> DepartureTimeChooser::pick(QPointer<QWidget> context, QDateTime initial, QDateTime now)
{
    const QDateTime latest = now.addSecs(kWindowSecs);
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 360;
    options.dialogMaxHeight = 260;
    options.initialChildSize = 0.4;
    // The times are captured by value, so the builder carries its own copies wherever the sheet
    // keeps it.
    AdaptiveSheet::Builder builder = [initial, now, latest](AdaptiveSheet& sheet) { return content(sheet, initial, now, latest); };
    auto choosing = AdaptiveSheet::show<QDateTime>(context, std::move(builder), options);
    const std::optional<QDateTime> chosen = co_await std::move(choosing);
    // The context may be destroyed while the coroutine is suspended; the QPointer is then null,
    // and the choice is dropped so that the caller doesn't act for a widget that is gone.
    if (!chosen || !context) {
        co_return std::nullopt;
    }
    co_return chosen;
}

QWidget* DepartureTimeChooser::content(AdaptiveSheet& sheet, const QDateTime& initial, const QDateTime& now, const QDateTime& latest)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("departure_time_chooser"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 12, 20, 16);
    column->setSpacing(10);
    column->addWidget(RoutePanelKit::label(QStringLiteral("Departure time"), 0xFFFFFFFF, 17, QFont::Bold));
    auto* dates = new QComboBox;
    dates->setObjectName(QStringLiteral("departure_date"));
    // With now at Monday 15:00 the list holds Monday and Tuesday. Each entry carries its QDate as
    // item data, which the Set handler reads back, so the shown text is never parsed.
    for (QDate day = now.date(); day <= latest.date(); day = day.addDays(1)) {
        dates->addItem(QLocale(QLocale::English, QLocale::UnitedStates).toString(day, QStringLiteral("ddd MMM d")), day);
    }
    // findData gives -1 when the initial date isn't in the list; the selection then falls back to
    // the first entry, today.
    dates->setCurrentIndex(std::max(0, dates->findData(initial.date())));
    auto* time = new QTimeEdit(initial.time());
    time->setObjectName(QStringLiteral("departure_time"));
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    auto* row = new QHBoxLayout;
    row->addWidget(dates, 1);
    row->addWidget(time);
    column->addLayout(row);
    column->addWidget(RoutePanelKit::label(QStringLiteral("Local time. Within the next 24 hours."), 0xFF94A3B8, 12));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("departure_cancel"));
    auto* set = new QPushButton(QStringLiteral("Set"));
    set->setObjectName(QStringLiteral("departure_set"));
    set->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(set);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
    QObject::connect(set, &QPushButton::clicked, &sheet, [&sheet, dates, time] {
        // The time is rebuilt from hour and minute because the editor keeps the seconds it was
        // given without showing them: 14:30:45 left untouched comes back as 14:30:00, slightly
        // before a now of 14:30:45.
        sheet.pop(QDateTime(dates->currentData().toDate(), QTime(time->time().hour(), time->time().minute())));
    });
    return content;
}

} // namespace qm
