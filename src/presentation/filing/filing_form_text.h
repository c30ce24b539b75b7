#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <optional>

namespace qm {

// How the filing form writes and reads its figures: durations as "H:MM", whole numbers, and the
// airports' identifiers as the flight service wants them.
class FilingFormText {
public:
    // "H:MM" of a duration, seconds dropped; empty for none or zero.
    static QString hhmm(std::optional<qint64> seconds);
    // Usable fuel over burn, rounded to the minute, as "H:MM"; empty without both above 0.
    static QString enduranceText(double usableGal, double burnGph);
    // "H:MM" (or "H") read as seconds; pieces that are not numbers count as 0.
    static qint64 parseHhmm(const QString& text);
    // A typed whole number; 0 for anything else.
    static int number(const QString& text);
    // Trimmed and upper-cased; a three-letter identifier the database does not know gets "K".
    static QCoro::Task<QString> icaoize(QString text, std::function<QCoro::Task<std::optional<QString>>(QString)> icaoIdOf);
};

} // namespace qm
