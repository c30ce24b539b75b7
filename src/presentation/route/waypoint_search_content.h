#pragma once

#include "core/utils/clock.h"
#include "core/utils/lat_lng.h"
#include "domain/aviation/waypoint_search_result.h"
#include "domain/common/enum_names.h"
#include "domain/navigation/units.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace qm {

class WaypointSearchService;

// The type filters of the waypoint search sheet, in chip order.
enum class WaypointFilter { all, airports, navaids, fixes };

template <>
struct EnumNames<WaypointFilter> {
    static constexpr std::string_view type = "WaypointFilter";
    static constexpr std::array<std::string_view, 4> members = {"all", "airports", "navaids", "fixes"};
    static constexpr std::array<std::string_view, 4> labels = {"All", "Airports", "Navaids", "Fixes"};
};

// What the waypoint search sheet shows: a search box (upper-case, monospace), the type chips and
// the hits of the last search. A search runs 300 ms after the last edit; the clear button
// empties the box and the list at once. Only the answer to the box's current text is shown: an
// earlier, slower search, or one overtaken by the clear button, is dropped. A chip filters the
// hits already there without searching again. Tapping a hit (or Enter with hits listed) chooses.
class WaypointSearchContent : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kDebounceMs = 300;

    WaypointSearchContent(std::shared_ptr<WaypointSearchService> searchService, std::optional<LatLng> nearLocation,
                          DistanceUnits distanceUnits, Clock& clock, QWidget* parent = nullptr);
    ~WaypointSearchContent() override;

    WaypointFilter filter() const { return m_filter; }
    bool isSearching() const { return m_isSearching; }
    const QList<WaypointSearchResult>& results() const { return m_results; }
    const QList<WaypointSearchResult>& filteredResults() const { return m_filteredResults; }
    QLineEdit* searchBox() const { return m_searchBox; }

    // The hits of a filter.
    static QList<WaypointSearchResult> applyFilter(const QList<WaypointSearchResult>& results, WaypointFilter filter);
    // The chip row's choice (also what the chips call).
    void setFilter(WaypointFilter filter);

Q_SIGNALS:
    void chosen(const qm::WaypointSearchResult& result);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSearchChanged(const QString& text);
    void clearSearch();
    void search(const QString& text);
    QCoro::Task<> runSearch(QString text, int serial);
    void cancelDebounce();
    void refreshChips();
    void refreshResults();

    std::shared_ptr<WaypointSearchService> m_searchService;
    std::optional<LatLng> m_nearLocation;
    DistanceUnits m_distanceUnits;
    Clock* m_clock;
    std::optional<Clock::TimerId> m_debounce;
    WaypointFilter m_filter = WaypointFilter::all;
    QList<WaypointSearchResult> m_results;
    QList<WaypointSearchResult> m_filteredResults;
    bool m_isSearching = false;
    // Each search takes the next number; only the latest one's answer is applied.
    int m_searchSerial = 0;

    QLineEdit* m_searchBox = nullptr;
    QToolButton* m_clearButton = nullptr;
    QList<QPushButton*> m_chips;
    QStackedWidget* m_area = nullptr;
    QWidget* m_progress = nullptr;
    QWidget* m_messagePage = nullptr;
    QLabel* m_messageIcon = nullptr;
    QLabel* m_message = nullptr;
    QScrollArea* m_listScroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
};

} // namespace qm
