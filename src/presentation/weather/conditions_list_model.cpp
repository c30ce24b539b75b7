#include "presentation/weather/conditions_list_model.h"

namespace qm {

void ConditionsListModel::setRows(int leading, std::vector<Metar> metars, int trailing)
{
    beginResetModel();
    m_leading = leading;
    m_metars = std::move(metars);
    m_trailing = trailing;
    endResetModel();
}

int ConditionsListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_leading + static_cast<int>(m_metars.size()) + m_trailing;
}

const Metar* ConditionsListModel::metarAt(int row) const
{
    const int i = row - m_leading;
    return i >= 0 && i < static_cast<int>(m_metars.size()) ? &m_metars[static_cast<std::size_t>(i)] : nullptr;
}

QVariant ConditionsListModel::data(const QModelIndex& index, int role) const
{
    const Metar* metar = index.isValid() ? metarAt(index.row()) : nullptr;
    if (!metar) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole: return metar->stationId;
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: return metar->rawText;
    default: return {};
    }
}

Qt::ItemFlags ConditionsListModel::flags(const QModelIndex& index) const
{
    return index.isValid() && metarAt(index.row()) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

} // namespace qm
