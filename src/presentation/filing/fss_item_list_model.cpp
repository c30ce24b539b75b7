#include "presentation/filing/fss_item_list_model.h"

namespace qm {

FssItemListModel::FssItemListModel(std::vector<FssItem> items, QObject* parent)
    : QAbstractListModel(parent), m_items(std::move(items)), m_showFull(m_items.size(), false)
{
}

int FssItemListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(m_items.size()); }

QVariant FssItemListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return item(index.row()).text.value_or(QString());
    }
    if (role == ShowFullRole) {
        return showsFull(index.row());
    }
    return {};
}

bool FssItemListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != ShowFullRole || index.row() >= rowCount()) {
        return false;
    }
    m_showFull[static_cast<std::size_t>(index.row())] = value.toBool();
    Q_EMIT dataChanged(index, index, {ShowFullRole});
    return true;
}

} // namespace qm
