#pragma once

#include "presentation/logbook/logbook_list_model.h"

#include <QAbstractListModel>

namespace qm {

// The flights list's rows for a QListView: month headers and entries, painted by
// LogbookEntryCardDelegate. Roles: DisplayRole is the row's main text (header label, or the
// card's date), kindRole "header" or "entry", idRole the entry id.
class LogbookRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Card texts, also what the delegate paints: hours ("1.3h"), airports ("KSFO → KLAX"), tail
    // line ("N12345   2 ldg"), and the IFR badge, sync-pending cloud ("key_logbook_sync_pending")
    // and track icon as booleans.
    enum Role { kindRole = Qt::UserRole + 1, idRole, hoursRole, airportsRole, tailLineRole, ifrRole, syncPendingRole, trackRole };

    explicit LogbookRowsModel(QObject* parent = nullptr);

    void setRows(std::vector<LogbookListRow> rows);
    const LogbookListRow& rowAt(int row) const { return m_rows.at(static_cast<std::size_t>(row)); }

    static QString tailLine(const LogbookEntry& entry);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<LogbookListRow> m_rows;
};

} // namespace qm
