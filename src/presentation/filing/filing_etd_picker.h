#pragma once

#include <qcoro/qcorotask.h>

#include <QDateTime>

#include <optional>

class QWidget;

namespace qm {

// The departure time chooser of the filing sheet: a date from today up to 27 days ahead and a
// local time to the minute; none when the pilot closes it.
class FilingEtdPicker {
public:
    static QCoro::Task<std::optional<QDateTime>> pick(QWidget* context, QDateTime localNow, QDateTime current);
};

} // namespace qm
