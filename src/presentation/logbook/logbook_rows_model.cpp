#include "presentation/logbook/logbook_rows_model.h"

#include "domain/common/decimal_format.h"

namespace qm {

LogbookRowsModel::LogbookRowsModel(QObject* parent) : QAbstractListModel(parent) {}

void LogbookRowsModel::setRows(std::vector<LogbookListRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QString LogbookRowsModel::tailLine(const LogbookEntry& entry)
{
    const int landings = entry.landingsDay + entry.landingsNight;
    return landings > 0 ? entry.aircraftTailNumber + QStringLiteral("   %1 ldg").arg(landings) : entry.aircraftTailNumber;
}

int LogbookRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant LogbookRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const LogbookListRow& row = rowAt(index.row());
    if (const auto* header = std::get_if<LogbookMonthHeader>(&row)) {
        switch (role) {
        case Qt::DisplayRole: return header->label;
        case kindRole: return QStringLiteral("header");
        default: return {};
        }
    }
    const auto& entry = std::get<LogbookEntry>(row);
    switch (role) {
    case Qt::DisplayRole: return entry.dateFormatted();
    case kindRole: return QStringLiteral("entry");
    case idRole: return entry.id;
    case hoursRole: return DecimalFormat::oneDecimal(entry.totalTime) + QLatin1Char('h');
    case airportsRole: return entry.departure + QStringLiteral(" → ") + entry.destination;
    case tailLineRole: return tailLine(entry);
    case ifrRole: return entry.flightRules == LogbookEntry::FlightRules::ifr;
    case syncPendingRole: return entry.id.startsWith(QStringLiteral("local_"));
    case trackRole: return entry.trackJson.has_value() || entry.hasTrack;
    default: return {};
    }
}

} // namespace qm
