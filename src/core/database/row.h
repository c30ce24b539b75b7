#pragma once

#include "core/database/sql_value.h"
#include "core/utils/iso_date_time.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qm {

// A column was missing or held a value of the wrong kind. Fails the whole row.
class RowTypeError : public std::runtime_error {
public:
    RowTypeError(const QString& column, const QString& message)
        : std::runtime_error(message.toStdString()), m_column(column) {}
    const QString& column() const { return m_column; }

private:
    QString m_column;
};

// One result row: column names to values, in the query's column order, each keeping its
// storage class. The typed readers throw RowTypeError naming the column.
class Row {
public:
    Row() = default;
    explicit Row(std::vector<std::pair<QString, SqlValue>> columns) : m_columns(std::move(columns)) {}

    bool has(const QString& column) const;
    // The column's value; null when the column is absent.
    SqlValue value(const QString& column) const;
    // Null or absent.
    bool isNull(const QString& column) const { return value(column).isNull(); }
    const std::vector<std::pair<QString, SqlValue>>& columns() const { return m_columns; }
    void set(const QString& column, SqlValue value);

    // Required readers: absent, null or a wrong kind fails the row.
    QString text(const QString& column) const;
    qint64 integer(const QString& column) const;
    // An integer or a real.
    double real(const QString& column) const;
    QByteArray blob(const QString& column) const;

    // Optional readers: absent or null give nullopt; a wrong kind fails the row.
    std::optional<QString> optText(const QString& column) const;
    std::optional<qint64> optInteger(const QString& column) const;
    std::optional<double> optReal(const QString& column) const;
    std::optional<QByteArray> optBlob(const QString& column) const;

    // Whole numbers for record fields. optInt: an integer or null. optIntFromNumber: a number or
    // null, a real truncated toward zero. Both fail the row on another kind or on a value that an
    // int cannot hold.
    // Of two accepted column names, the one to read: the first unless it is null or absent. A
    // first column holding a value of the wrong kind is still the one read, so it fails the row.
    QString firstNonNull(const QString& first, const QString& second) const { return isNull(first) ? second : first; }

    std::optional<int> optInt(const QString& column) const;
    std::optional<int> optIntFromNumber(const QString& column) const;
    // A yes/no column: true for the integer 1 or the text "Y" in either case; any other value
    // (null, 0, a real, "N", "YES", "Y ") is false. Never fails.
    bool flag(const QString& column) const;
    // Text, integer or real written as text (a real always with a decimal point); null gives
    // nullopt; a blob fails the row.
    std::optional<QString> optTextForm(const QString& column) const;
    // Lenient converters for loosely typed tables. Integer: an integer, a real truncated toward
    // zero, or text spelling a decimal integer; anything else is nullopt and never fails.
    // Real: a number, or text spelling a number; text that spells none fails the row; a blob or
    // null is nullopt.
    std::optional<qint64> optLenientInteger(const QString& column) const;
    std::optional<double> optLenientReal(const QString& column) const;

    // Columns of cache rows that hold whole numbers, times and JSON texts; every failure names
    // the column, so a bad row fails as a whole, like one of the wrong kind.
    // An integer column narrowed to int; absent, null, a wrong kind or a value beyond int fails.
    int requiredInt(const QString& column) const;
    // A text column that must parse as an ISO-8601 time.
    QDateTime time(const QString& column, IsoDateTime::Zoneless zoneless) const;
    // Likewise, or nullopt when null.
    std::optional<QDateTime> optTime(const QString& column, IsoDateTime::Zoneless zoneless) const;
    // A text column holding a JSON array; empty when null.
    QJsonArray jsonArray(const QString& column) const;
    // The elements of a JSON array column as texts; a non-text element fails.
    QStringList jsonTexts(const QString& column) const;
    // The elements of a JSON array column, each an object given to read(QJsonObject); an element
    // that is no object, or that read rejects with a std::runtime_error, fails the row.
    template <typename Read>
    auto jsonObjects(const QString& column, Read&& read) const -> std::vector<decltype(read(QJsonObject()))>
    {
        const QJsonArray items = jsonArray(column);
        std::vector<decltype(read(QJsonObject()))> result;
        result.reserve(static_cast<std::size_t>(items.size()));
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (!items.at(i).isObject()) {
                failColumn(column, QStringLiteral("element %1 is not an object").arg(i));
            }
            try {
                result.push_back(read(items.at(i).toObject()));
            } catch (const std::runtime_error& e) {
                failColumn(column, QStringLiteral("element %1: %2").arg(i).arg(QString::fromUtf8(e.what())));
            }
        }
        return result;
    }

    bool operator==(const Row& other) const = default;

private:
    [[noreturn]] static void fail(const QString& column, const SqlValue& value, const char* expected);
    [[noreturn]] static void failColumn(const QString& column, const QString& problem);
    std::vector<std::pair<QString, SqlValue>> m_columns;
};

} // namespace qm
