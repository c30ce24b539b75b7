#pragma once

#include "domain/aviation/waypoint_search_result.h"

#include <QList>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace qm {

// The floating list under an identifier box: a raised dark panel with rounded corners, one row
// per hit (kind mark, bold monospace identifier, name cut with an ellipsis), each keyed
// "key_ident_suggestion_" + identifier. Neither it nor its rows take the focus.
class IdentSuggestionList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 36;
    static constexpr int kMaxHeight = 216;

    IdentSuggestionList(std::function<void(const WaypointSearchResult&)> pick, QWidget* parent);

    void setSuggestions(const QList<WaypointSearchResult>& suggestions);
    // The height the rows need, at most kMaxHeight.
    int wantedHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(const WaypointSearchResult&)> m_pick;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowLayout = nullptr;
    int m_count = 0;
};

} // namespace qm
