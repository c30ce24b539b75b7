#pragma once

#include "domain/logbook/currency_dashboard.h"

#include <QWidget>

class QVBoxLayout;

namespace qm {

// The Totals tab: "Flight Time", "Instrument", "Landings" and "Summary" cards of label and
// value rows. Each value label is named "key_total_" + section + "_" + label, in lower case with
// underscores ("key_total_flight_time_pic").
class LogbookTotalsTab : public QWidget {
    Q_OBJECT
public:
    explicit LogbookTotalsTab(QWidget* parent = nullptr);

    void setTotals(const LogbookTotals& totals);

private:
    QVBoxLayout* m_column;
    LogbookTotals m_totals;
    bool m_built = false;
};

} // namespace qm
