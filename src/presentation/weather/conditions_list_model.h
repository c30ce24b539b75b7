#pragma once

#include "domain/weather/metar.h"

#include <QAbstractListModel>

#include <vector>

namespace qm {

// The rows of the weather screen's Conditions list: a few rows the view fills with widgets
// (advisory cards and section headers before the METARs, the attribution after them) around one
// row per METAR, which the list paints. Only METAR rows are enabled, so the keyboard moves
// between stations and skips the headers.
class ConditionsListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(int leading, std::vector<Metar> metars, int trailing);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int leadingRows() const { return m_leading; }
    int trailingRows() const { return m_trailing; }
    const std::vector<Metar>& metars() const { return m_metars; }
    // The METAR of a row, or nullptr for a widget row.
    const Metar* metarAt(int row) const;
    int rowOfMetar(int metarIndex) const { return m_leading + metarIndex; }

private:
    int m_leading = 0;
    std::vector<Metar> m_metars;
    int m_trailing = 0;
};

} // namespace qm
