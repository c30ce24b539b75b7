#pragma once

#include "domain/weather/notam.h"

#include <QAbstractListModel>

#include <vector>

namespace qm {

// The hits of a NOTAM search, one row each, with whether the row is expanded (full text) or
// collapsed (summary). A new result list collapses every row.
class NotamSearchResultModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ExpandedRole = Qt::UserRole + 1,
        // The body as shown: the summary collapsed, fullText (else text) expanded.
        BodyRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void setResults(std::vector<Notam> notams);
    const std::vector<Notam>& results() const { return m_notams; }
    const Notam& notamAt(int row) const { return m_notams.at(static_cast<std::size_t>(row)); }
    bool isExpanded(int row) const { return m_expanded.at(static_cast<std::size_t>(row)); }
    void toggleExpanded(int row);
    // The body text of a row in its current form.
    QString bodyText(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Notam> m_notams;
    std::vector<bool> m_expanded;
};

} // namespace qm
