#pragma once

#include "core/utils/clock.h"
#include "core/utils/lat_lng.h"
#include "domain/aviation/waypoint_search_result.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;

namespace qm {

class IdentSuggestionList;
class WaypointSearchService;

// What an identifier box's suggestions are asked with.
struct IdentSuggestionsOptions {
    // Handed to the search: hits are ranked nearest first around it.
    std::optional<LatLng> nearLocation;
    // Only airports are suggested.
    bool airportsOnly = false;
    // Run once with each picked hit.
    std::function<void(const WaypointSearchResult&)> onSelected;
};

// Wraps the caller's single-line box and suggests up to 6 points while the pilot types: 250 ms
// after the last change of the text or the caret, a box of two or more characters (trimmed) is
// searched and the hits float in a list 4 px under the box (at most 300 wide and 216 high). The
// list is a child of the window that follows the box, never takes the focus (a tap on it leaves
// the box focused) and hides when the box loses the focus, the text gets shorter than two
// characters or nothing matches. Picking a hit writes its identifier into the box (which starts
// no search) and runs onSelected. Only the latest search's answer is applied.
//
// The box is laid out inside this widget; the caller keeps using it (text, signals, Enter).
class IdentSuggestionsField : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kDebounceMs = 250;
    static constexpr int kMinQueryLength = 2;
    static constexpr int kMaxSuggestions = 6;

    IdentSuggestionsField(QLineEdit* field, std::shared_ptr<WaypointSearchService> searchService, Clock& clock,
                          IdentSuggestionsOptions options = {}, QWidget* parent = nullptr);
    ~IdentSuggestionsField() override;

    QLineEdit* field() const { return m_field; }
    const QList<WaypointSearchResult>& suggestions() const { return m_suggestions; }
    bool isListShown() const;
    // The floating list (its rows are keyed "key_ident_suggestion_" + identifier).
    QWidget* list() const;
    void setNearLocation(std::optional<LatLng> nearLocation) { m_options.nearLocation = nearLocation; }

    // What tapping a row does.
    void select(const WaypointSearchResult& result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTextChanged();
    void search();
    QCoro::Task<> runSearch(QString text, int serial);
    void hide();
    void showList();
    void placeList();
    void cancelDebounce();
    void watchAncestors();

    QLineEdit* m_field;
    std::shared_ptr<WaypointSearchService> m_searchService;
    Clock* m_clock;
    IdentSuggestionsOptions m_options;
    QList<WaypointSearchResult> m_suggestions;
    std::optional<Clock::TimerId> m_debounce;
    int m_searchSeq = 0;
    bool m_writing = false;
    QPointer<IdentSuggestionList> m_list;
    QList<QPointer<QWidget>> m_watched;
};

} // namespace qm
