/*
 * Holds the search hits with a parallel list of expanded flags and serves both to a list view
 * through roles. Replacing the hits rebuilds the flags to the same length, and toggling announces
 * the row so that a view asks for its body again.
 */
#include "presentation/notam/notam_search_result_model.h"

namespace qm {

void NotamSearchResultModel::setResults(std::vector<Notam> notams)
{
    beginResetModel();
    m_notams = std::move(notams);
    m_expanded.assign(m_notams.size(), false);
    endResetModel();
}

void NotamSearchResultModel::toggleExpanded(int row)
{
    // A row outside the list is ignored, whereas notamAt and isExpanded throw on one.
    if (row < 0 || row >= rowCount()) {
        return;
    }
    m_expanded[static_cast<std::size_t>(row)] = !m_expanded[static_cast<std::size_t>(row)];
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed, {ExpandedRole, BodyRole});
}

QString NotamSearchResultModel::bodyText(int row) const
{
    const Notam& notam = notamAt(row);
    if (isExpanded(row)) {
        return notam.fullText.value_or(notam.text);
    }
    return notam.summary();
}

int NotamSearchResultModel::rowCount(const QModelIndex& parent) const
{
    // Hits have no children, so a valid parent has 0 rows.
    return parent.isValid() ? 0 : static_cast<int>(m_notams.size());
}

QVariant NotamSearchResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole: return notamAt(index.row()).notamNumber;
    case ExpandedRole: return isExpanded(index.row());
    case BodyRole: return bodyText(index.row());
    default: return {};
    }
}

} // namespace qm
