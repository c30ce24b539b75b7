#pragma once

#include "domain/filing/fss_briefing.h"

#include <QAbstractListModel>

#include <vector>

namespace qm {

// The items of one briefing section for the detail pane's list, with each item's "Full text"
// state. Sections can hold thousands of NOTAMs, so the pane is a list view over this model.
class FssItemListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ShowFullRole = Qt::UserRole + 1 };

    explicit FssItemListModel(std::vector<FssItem> items, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    const FssItem& item(int row) const { return m_items[static_cast<std::size_t>(row)]; }
    bool showsFull(int row) const { return m_showFull[static_cast<std::size_t>(row)]; }

private:
    std::vector<FssItem> m_items;
    std::vector<bool> m_showFull;
};

} // namespace qm
