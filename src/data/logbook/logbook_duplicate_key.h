#pragma once

#include <QDate>
#include <QLatin1StringView>
#include <QString>

namespace qm {

// The key two logbook entries of one flight share, so that an import skips what is stored already.
class LogbookDuplicateKey {
public:
    // "2024-3-5|N123AB|KPAO|KSQL|1.5": the calendar date the pilot logged, the upper-cased tail,
    // the airports as stored and the hours with one decimal.
    static QString of(QDate date, const QString& tail, const QString& departure, const QString& destination, double totalTime);
    // The same key of texts read in place as Latin-1 (a stored entry's plain JSON text).
    static QString of(QDate date, QLatin1StringView tail, QLatin1StringView departure, QLatin1StringView destination,
                      double totalTime);
};

} // namespace qm
