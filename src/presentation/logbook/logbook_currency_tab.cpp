/*
 * Shows the pilot's flight review and medical dates above one card per currency check. Entries
 * come in through setEntries() and dates from the preferences bloc; either change leads to
 * rebuild(), which recomputes the dashboard and replaces the cards. Edits run the other way: a
 * picked date or validity window is sent to the preferences bloc as an event, and the display
 * follows when its state changes. Without a preferences bloc the tab still works, with unset dates
 * and a 24-month window, and edits are ignored.
 */
#include "presentation/logbook/logbook_currency_tab.h"

#include "core/utils/clock.h"
#include "domain/logbook/currency_calculator.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"
#include "presentation/preferences/preferences_bloc.h"
#include "presentation/common/layout_items.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {
namespace {

// One picker shared by every tab in the process. Being a function-local static, it is created on
// first use; while it is empty, pickDate() falls back to the sheet.
LogbookCurrencyTab::DatePicker& currencyDatePicker()
{
    static LogbookCurrencyTab::DatePicker picker;
    return picker;
}

QCoro::Task<std::optional<QDate>> sheetDatePicker(QWidget* context, QDate initial, QDate first, QDate last)
{
    // The dates are captured by value, so the builder does not depend on when the sheet calls it.
    AdaptiveSheet::Builder build = [initial, first, last](AdaptiveSheet& sheet) -> QWidget* {
        auto* calendar = new QCalendarWidget;
        calendar->setObjectName(QStringLiteral("key_pilot_date_calendar"));
        // Set before the selection, because the calendar holds a selected date to the range in
        // force at that moment.
        calendar->setDateRange(first, last);
        calendar->setSelectedDate(initial);
        calendar->setMinimumSize(320, 280);
        QObject::connect(calendar, &QCalendarWidget::activated, &sheet, [&sheet](QDate day) { sheet.pop(day); });
        QObject::connect(calendar, &QCalendarWidget::clicked, &sheet, [&sheet](QDate day) { sheet.pop(day); });
        return calendar;
    };
    QCoro::Task<std::optional<QDate>> picking = AdaptiveSheet::show<QDate>(context, std::move(build));
    co_return co_await std::move(picking);
}

// name() yields #rrggbb, so any alpha in the colour is dropped in the style sheet.
QString currencyCss(QRgb rgb) { return QColor::fromRgba(rgb).name(); }

QFrame* currencyCard()
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("logbook_card"));
    // The rule is tied to the object name because QLabel is itself a QFrame: a plain QFrame rule
    // would draw a background and border around each label in the card.
    card->setStyleSheet(QStringLiteral("QFrame#logbook_card { background: %1; border: 1px solid %2; border-radius: %3px; }")
                            .arg(currencyCss(AppTheme::surface), currencyCss(AppTheme::raised))
                            .arg(AppTheme::cardRadius));
    return card;
}

// A row that reports clicks outside its child buttons.
class PilotDateRow : public QWidget {
public:
    // May be empty, in which case clicks do nothing.
    std::function<void()> onClick;

protected:
    // Labels leave mouse events unhandled, so a release on them travels up to this row. The
    // validity box handles its own, so using it does not open the date picker.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && onClick) {
            onClick();
        }
    }
};

} // namespace

LogbookCurrencyTab::LogbookCurrencyTab(PreferencesBloc* preferences, Clock& clock, QWidget* parent)
    : QWidget(parent), m_preferences(preferences), m_clock(clock)
{
    setObjectName(QStringLiteral("key_logbook_currency_tab"));
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 16);
    column->setSpacing(10);
    scroll->setWidget(content);

    // Pilot dates card.
    QFrame* datesCard = currencyCard();
    auto* dates = new QVBoxLayout(datesCard);
    dates->setContentsMargins(16, 12, 16, 12);
    auto* heading = new QLabel(QStringLiteral("Pilot Dates"));
    heading->setFont(AppTheme::font(AppTheme::TextStyle::titleMedium));
    dates->addWidget(heading);
    // Builds one date row. value is a reference to the member pointer, which is how m_flightReview
    // and m_medical get their labels for rebuild() to fill. The row's layout is returned so the
    // caller can append its own trailing widget: an icon for the review, the validity box for the
    // medical.
    const auto dateRow = [this, dates](const QString& key, const QString& icon, const QString& label, QLabel*& value, bool medical) {
        auto* row = new PilotDateRow;
        row->setObjectName(key);
        row->setCursor(Qt::PointingHandCursor);
        row->onClick = [this, medical] {
            // The task is dropped on purpose; a QCoro coroutine runs on without it, and pickDate()
            // guards against the tab being gone.
            QCoro::Task<void> task = pickDate(medical);
            Q_UNUSED(task);
        };
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 6, 0, 6);
        auto* glyph = new QLabel(MaterialIcons::glyph(icon));
        glyph->setFont(MaterialIcons::font(22));
        glyph->setStyleSheet(QStringLiteral("color: %1;").arg(currencyCss(AppTheme::accent)));
        auto* text = new QVBoxLayout;
        text->setSpacing(0);
        auto* name = new QLabel(label);
        value = new QLabel;
        value->setObjectName(key + QStringLiteral("_value"));
        value->setStyleSheet(QStringLiteral("color: %1;").arg(currencyCss(AppTheme::bodyWeak)));
        text->addWidget(name);
        text->addWidget(value);
        line->addWidget(glyph);
        line->addSpacing(8);
        line->addLayout(text, 1);
        dates->addWidget(row);
        return line;
    };
    QHBoxLayout* reviewLine = dateRow(QStringLiteral("key_flight_review_date"), QStringLiteral("fact_check"), QStringLiteral("Flight review"),
                                      m_flightReview, false);
    auto* editIcon = new QLabel(MaterialIcons::glyph(QStringLiteral("edit_calendar")));
    editIcon->setFont(MaterialIcons::font(20));
    editIcon->setStyleSheet(QStringLiteral("color: %1;").arg(currencyCss(AppTheme::icon)));
    reviewLine->addWidget(editIcon);
    QHBoxLayout* medicalLine = dateRow(QStringLiteral("key_medical_date"), QStringLiteral("medical_services"), QStringLiteral("Medical exam"),
                                       m_medical, true);
    m_validity = new QComboBox;
    m_validity->setObjectName(QStringLiteral("key_medical_validity"));
    for (const int months : {60, 24, 12}) {
        // The month count is stored as item data, so reading and selecting go by number and not by
        // the label text.
        m_validity->addItem(QStringLiteral("%1 mo").arg(months), months);
    }
    // activated fires only when the user chooses an item. rebuild() sets the index in code, and
    // with currentIndexChanged that would send an update back to the preferences.
    connect(m_validity, &QComboBox::activated, this, [this](int index) {
        if (m_preferences) {
            // The slots are review date, medical date and validity months; the two not being
            // edited are left as nullopt.
            m_preferences->add(UpdatePilotDates{std::nullopt, std::nullopt, m_validity->itemData(index).toInt()});
        }
    });
    medicalLine->addWidget(m_validity);
    auto* note = new QLabel(QStringLiteral("Validity window per 14 CFR 61.23 class and age at exam. Advisory only — verify against your certificate."));
    note->setWordWrap(true);
    note->setFont(AppTheme::font(AppTheme::TextStyle::bodySmall));
    note->setStyleSheet(QStringLiteral("color: %1;").arg(currencyCss(AppTheme::muted)));
    dates->addWidget(note);
    column->addWidget(datesCard);

    // The check cards have their own layout, so rebuild() can clear it without touching the dates
    // card or the stretch.
    m_checks = new QVBoxLayout;
    m_checks->setSpacing(10);
    column->addLayout(m_checks);
    column->addStretch();

    if (m_preferences) {
        connect(m_preferences, &BlocBase::stateChanged, this, &LogbookCurrencyTab::rebuild);
    }
    // Must stay last: rebuild() writes to both date labels, the validity box and m_checks.
    rebuild();
}

void LogbookCurrencyTab::setDatePicker(DatePicker picker) { currencyDatePicker() = std::move(picker); }

QString LogbookCurrencyTab::formatPilotDate(const std::optional<QDateTime>& date)
{
    if (!date) {
        return QStringLiteral("Not set");
    }
    // Converted to local time before the date is taken. A local midnight of 2024-03-10 at UTC+1 is
    // 2024-03-09T23:00Z, so reading the date in UTC would show the day before.
    return date->toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

void LogbookCurrencyTab::setEntries(const std::vector<LogbookEntry>& entries)
{
    // Skips rebuilding the cards when the same entries arrive again, unless there are no checks to
    // show yet.
    if (entries == m_entries && !m_dashboard.checks.empty()) {
        return;
    }
    m_entries = entries;
    rebuild();
}

// Redraws everything from m_entries, the preferences and the clock, keeping nothing from the
// previous run, so it can be called at any time once the widgets exist.
void LogbookCurrencyTab::rebuild()
{
    CurrencyPilotDates pilot;
    std::optional<QDateTime> review;
    std::optional<QDateTime> medical;
    int validity = 24;
    if (m_preferences) {
        const UserPreferences& prefs = m_preferences->state().preferences;
        review = prefs.flightReviewDate;
        medical = prefs.medicalDate;
        validity = prefs.medicalValidityMonths;
    }
    if (review) {
        pilot.flightReviewDate = review->toLocalTime().date();
    }
    if (medical) {
        pilot.medicalDate = medical->toLocalTime().date();
    }
    // The calculator receives the stored window even when the box cannot show it: a stored 36 is
    // computed as 36 while the box displays 24.
    pilot.medicalValidityCalendarMonths = validity;
    m_flightReview->setText(formatPilotDate(review));
    m_medical->setText(formatPilotDate(medical));
    // A stored window other than the three offered shows as 24 until the pilot picks one.
    const int shown = (validity == 60 || validity == 24 || validity == 12) ? validity : 24;
    m_validity->setCurrentIndex(m_validity->findData(shown));

    m_dashboard = CurrencyCalculator::compute(m_entries, m_clock.now(), pilot);
    // Without this, each rebuild would add another set of cards below the old ones.
    LayoutItems::clear(m_checks);
    for (const CurrencyCheck& check : m_dashboard.checks) {
        // Starts from the error look, so any status other than current or expiringSoon is shown as
        // not met.
        QRgb color = AppTheme::error;
        QString icon = QStringLiteral("cancel");
        if (check.status == CurrencyStatus::current) {
            color = 0xFF22C55E;
            icon = QStringLiteral("check_circle");
        } else if (check.status == CurrencyStatus::expiringSoon) {
            color = AppTheme::secondary;
            icon = QStringLiteral("warning");
        }
        QFrame* card = currencyCard();
        card->setObjectName(QStringLiteral("logbook_card"));
        card->setProperty("checkName", check.name);
        auto* line = new QHBoxLayout(card);
        line->setContentsMargins(16, 12, 16, 12);
        auto* glyph = new QLabel(MaterialIcons::glyph(icon));
        glyph->setFont(MaterialIcons::font(28));
        glyph->setStyleSheet(QStringLiteral("color: %1;").arg(currencyCss(color)));
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        auto* name = new QLabel(check.name);
        name->setFont(AppTheme::font(AppTheme::TextStyle::titleMedium));
        auto* requirement = new QLabel(check.requirement);
        requirement->setWordWrap(true);
        requirement->setStyleSheet(QStringLiteral("color: %1;").arg(currencyCss(AppTheme::bodyWeak)));
        auto* detail = new QLabel(check.detail);
        detail->setObjectName(QStringLiteral("currency_detail"));
        detail->setProperty("statusColor", QColor::fromRgba(color).name());
        detail->setStyleSheet(QStringLiteral("color: %1;").arg(currencyCss(color)));
        text->addWidget(name);
        text->addWidget(requirement);
        text->addWidget(detail);
        line->addWidget(glyph, 0, Qt::AlignTop);
        line->addSpacing(8);
        line->addLayout(text, 1);
        m_checks->addWidget(card);
    }
}

// Asks for one of the two dates and sends it to the preferences. It does not touch the labels: the
// preferences' state change triggers rebuild(), which does.
QCoro::Task<void> LogbookCurrencyTab::pickDate(bool medical)
{
    QPointer<LogbookCurrencyTab> self(this);
    std::optional<QDateTime> current;
    if (m_preferences) {
        current = medical ? m_preferences->state().preferences.medicalDate : m_preferences->state().preferences.flightReviewDate;
    }
    // fromMSecsSinceEpoch() gives local time, so this is today where the pilot is, taken from the
    // injected clock.
    const QDate today = QDateTime::fromMSecsSinceEpoch(m_clock.nowMs()).date();
    const QDate first(1990, 1, 1);
    // Keeps the starting day within the calendar's limits: a stored 1985-06-01 opens at
    // 1990-01-01, and a future date opens at today. std::clamp needs first to be no later than
    // today.
    const QDate initial = current ? std::clamp(current->toLocalTime().date(), first, today) : today;
    DatePicker picker = currencyDatePicker() ? currencyDatePicker() : DatePicker(sheetDatePicker);
    QCoro::Task<std::optional<QDate>> picking = picker(this, initial, first, today);
    const std::optional<QDate> picked = co_await std::move(picking);
    // self is tested first because m_preferences is a member and cannot be read once the tab is
    // gone. An empty result means no date was chosen, and the stored one stays.
    if (!self || !picked || !m_preferences) {
        co_return;
    }
    // The start of the day in local time, which matches the local conversion in rebuild() and
    // formatPilotDate(), so the day picked is the day shown.
    const QDateTime midnight = picked->startOfDay();
    m_preferences->add(medical ? UpdatePilotDates{std::nullopt, midnight, std::nullopt} : UpdatePilotDates{midnight, std::nullopt, std::nullopt});
}

} // namespace qm
