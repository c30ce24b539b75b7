#pragma once

#include "domain/logbook/logbook_entry.h"

#include <QWidget>

#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace qm {

class LogbookEntryCardDelegate;
class LogbookRowsModel;

// The Flights tab: the empty state, or the search field (more than 15 entries), the year chips
// (more than one year), the totals line while filtering, and the model/view list of month headers
// and entry cards. Query and year live here and survive new entries; the screen makes a new tab
// when the pilot comes back to Flights.
class LogbookFlightsTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchThreshold = 15;
    static constexpr int kAlwaysShowScrollBarRows = 60;

    explicit LogbookFlightsTab(QWidget* parent = nullptr);

    void setEntries(const std::vector<LogbookEntry>& entries, bool offlineView);

    // Back to an empty search, no year and the list's top (the pilot came back to the tab).
    void resetFilters();

    QString query() const { return m_query; }
    std::optional<int> selectedYear() const { return m_year; }
    QListView* listView() const { return m_list; }
    LogbookRowsModel* rowsModel() const { return m_model; }

Q_SIGNALS:
    void entryActivated(const qm::LogbookEntry& entry);
    void trackRequested(const qm::LogbookEntry& entry);
    void logFlightRequested();

private:
    void rebuild();
    void rebuildChips(const std::vector<int>& years);
    void setYear(std::optional<int> year);

    std::vector<LogbookEntry> m_entries;
    bool m_offlineView = false;
    bool m_built = false;
    bool m_trackClickPending = false;
    QString m_query;
    std::optional<int> m_year;
    std::vector<int> m_shownYears;

    QStackedWidget* m_pages;
    QWidget* m_emptyPage;
    QLabel* m_emptyIcon;
    QLabel* m_emptyTitle;
    QLabel* m_emptyNote;
    QLineEdit* m_search;
    QScrollArea* m_chipScroll;
    QWidget* m_chipRow;
    QHBoxLayout* m_chipLayout;
    QLabel* m_filterTotals;
    QLabel* m_noMatch;
    QListView* m_list;
    LogbookRowsModel* m_model;
    LogbookEntryCardDelegate* m_delegate;
};

} // namespace qm
