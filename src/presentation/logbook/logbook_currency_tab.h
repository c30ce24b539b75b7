#pragma once

#include "domain/logbook/currency_dashboard.h"
#include "domain/logbook/logbook_entry.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QVBoxLayout;

namespace qm {

class Clock;
class PreferencesBloc;

// The Currency tab: the pilot dates card (flight review, medical exam and its validity window,
// edited through the session's preferences holder) and one card per currency check, computed
// here from the logbook's entries and those dates, again whenever either changes.
class LogbookCurrencyTab : public QWidget {
    Q_OBJECT
public:
    LogbookCurrencyTab(PreferencesBloc* preferences, Clock& clock, QWidget* parent = nullptr);

    void setEntries(const std::vector<LogbookEntry>& entries);
    const CurrencyDashboard& dashboard() const { return m_dashboard; }

    // "Not set", or the date as 2025-03-07.
    static QString formatPilotDate(const std::optional<QDateTime>& date);

    // Opens the date picker (a sheet with a calendar) on the date or today; the picked day at
    // local midnight, or nothing when cancelled. Tests replace it.
    using DatePicker = std::function<QCoro::Task<std::optional<QDate>>(QWidget* context, QDate initial, QDate first, QDate last)>;
    static void setDatePicker(DatePicker picker);

private:
    void rebuild();
    QCoro::Task<void> pickDate(bool medical);

    QPointer<PreferencesBloc> m_preferences;
    Clock& m_clock;
    std::vector<LogbookEntry> m_entries;
    CurrencyDashboard m_dashboard;
    QLabel* m_flightReview;
    QLabel* m_medical;
    QComboBox* m_validity;
    QVBoxLayout* m_checks;
};

} // namespace qm
