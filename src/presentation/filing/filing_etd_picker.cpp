#include "presentation/filing/filing_etd_picker.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_theme.h"
#include "presentation/filing/filing_ui.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace qm {

QCoro::Task<std::optional<QDateTime>> FilingEtdPicker::pick(QWidget* context, QDateTime localNow, QDateTime current)
{
    const QDate today = localNow.date();
    const QDate last = localNow.addSecs(2'332'800).date();
    const QDate start = current.date() < today ? today : current.date();
    const QTime time = current.time();
    AdaptiveSheet::Options options;
    options.dialogMaxWidth = 380;
    options.dialogMaxHeight = 460;
    options.initialChildSize = 0.7;
    AdaptiveSheet::Builder builder = [today, last, start, time](AdaptiveSheet& sheet) -> QWidget* {
        auto* content = new QWidget;
        auto* c = new QVBoxLayout(content);
        c->addWidget(FilingUi::text(QStringLiteral("Departure time (local)"), AppTheme::title, 15, 600));
        auto* calendar = new QCalendarWidget;
        calendar->setObjectName(QStringLiteral("key_filing_etd_date"));
        calendar->setMinimumDate(today);
        calendar->setMaximumDate(last);
        calendar->setSelectedDate(start);
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        c->addWidget(calendar);
        auto* clock = new QTimeEdit(time);
        clock->setObjectName(QStringLiteral("key_filing_etd_time"));
        clock->setDisplayFormat(QStringLiteral("HH:mm"));
        c->addWidget(clock);
        auto* set = FilingUi::button(QStringLiteral("Set ETD"), QString(), AppTheme::accent, QStringLiteral("key_filing_etd_set"), true);
        QObject::connect(set, &QPushButton::clicked, &sheet, [&sheet, calendar, clock] {
            const QTime t = clock->time();
            sheet.pop(QDateTime(calendar->selectedDate(), QTime(t.hour(), t.minute(), 0), Qt::LocalTime));
        });
        c->addWidget(set);
        return content;
    };
    auto picking = AdaptiveSheet::show<QDateTime>(context, std::move(builder), options);
    std::optional<QDateTime> chosen = co_await std::move(picking);
    co_return chosen;
}

} // namespace qm
