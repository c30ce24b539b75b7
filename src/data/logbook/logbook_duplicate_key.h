#pragma once

#include <QDate>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <vector>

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
    // The same keys appended to out as UTF-16 code units, without a text of their own: an
    // import holds the keys of thousands of flights in one buffer.
    static void append(std::vector<char16_t>& out, QDate date, QStringView tail, QStringView departure, QStringView destination,
                       double totalTime);
    static void append(std::vector<char16_t>& out, QDate date, QLatin1StringView tail, QLatin1StringView departure,
                       QLatin1StringView destination, double totalTime);
};

} // namespace qm
