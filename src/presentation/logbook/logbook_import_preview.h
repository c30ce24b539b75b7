#pragma once

#include "domain/logbook/imported_flight.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

namespace qm {

// What a parsed logbook file holds, shown before anything is stored: the count, format, date
// range and hours, the rows that will be skipped and why, and Cancel / "Import n". It answers
// true to import, false (or nothing when dismissed) otherwise.
class LogbookImportPreview : public QWidget {
    Q_OBJECT
public:
    explicit LogbookImportPreview(const LogbookImportResult& result, QWidget* parent = nullptr);

    // "CSV logbook · 2019-05-01 to 2024-12-31 · 12.5 hours"
    static QString summaryLine(const LogbookImportResult& result);

    static QCoro::Task<bool> show(QWidget* context, const LogbookImportResult& result);

Q_SIGNALS:
    void answered(bool import);
};

} // namespace qm
