#pragma once

#include "core/database/sql_value.h"
#include "core/utils/iso_date_time.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QAnyStringView>
#include <QLatin1StringView>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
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

// A column of one result resolved to its position (-1 when the result has no such column), with
// its name for error messages. Valid only for rows of the result it was resolved from.
struct RowColumn {
    int index = -1;
    QLatin1StringView name;
};

// The column names of one statement's result, shared by all its rows, with the column layouts
// that row models resolve from them once instead of searching the names on every row.
class RowColumns {
public:
    explicit RowColumns(std::vector<QString> names) : m_names(std::move(names)) {}

    const std::vector<QString>& names() const { return m_names; }
    int size() const { return static_cast<int>(m_names.size()); }
    // The position of the column, or -1.
    int indexOf(QAnyStringView name) const;
    RowColumn resolve(QLatin1StringView name) const { return {indexOf(name), name}; }

    // A Layout built from these columns (Layout(const RowColumns&)) on its first use and kept
    // for every later row of the same statement. Safe from several threads; a layout already
    // made is found without taking a lock (a model asks once per row).
    template <typename Layout>
    const Layout& layout() const
    {
        const void* key = &kLayoutTag<Layout>;
        if (const void* found = findLayout(key)) {
            return *static_cast<const Layout*>(found);
        }
        return *static_cast<const Layout*>(addLayout(key, [this] { return std::shared_ptr<const void>(std::make_shared<const Layout>(*this)); }));
    }

    ~RowColumns();
    RowColumns(const RowColumns&) = delete;
    RowColumns& operator=(const RowColumns&) = delete;

private:
    template <typename Layout>
    static inline const char kLayoutTag = 0;

    // Layouts made so far, newest first; nodes are only ever added, and freed with the columns.
    struct LayoutNode {
        const void* key;
        std::shared_ptr<const void> value;
        const LayoutNode* next;
    };
    const void* findLayout(const void* key) const
    {
        for (const LayoutNode* node = m_layouts.load(std::memory_order_acquire); node; node = node->next) {
            if (node->key == key) {
                return node->value.get();
            }
        }
        return nullptr;
    }
    const void* addLayout(const void* key, const std::function<std::shared_ptr<const void>()>& make) const;

    std::vector<QString> m_names;
    mutable std::mutex m_layoutMutex;
    mutable std::atomic<const LayoutNode*> m_layouts{nullptr};
};

// How a reader names its column: by name (searched in the row's columns) or by a position
// resolved once per result (RowColumn). Converts implicitly from both.
class RowKey {
public:
    RowKey(const QString& name) : m_name(name) {}
    RowKey(QLatin1StringView name) : m_name(name) {}
    RowKey(const char* name) : m_name(QLatin1StringView(name)) {}
    RowKey(RowColumn column) : m_name(column.name), m_index(column.index), m_resolved(true) {}

    QAnyStringView name() const { return m_name; }
    QString nameText() const { return m_name.toString(); }
    bool isResolved() const { return m_resolved; }
    int index() const { return m_index; }

private:
    QAnyStringView m_name;
    int m_index = -1;
    bool m_resolved = false;
};

// One result row: its values in the query's column order, each keeping its storage class, and
// the result's shared column names. The typed readers throw RowTypeError naming the column;
// they copy no name and allocate nothing but the QString or QByteArray they return (which
// shares the row's data).
class Row {
public:
    Row() = default;
    // A row of its own columns (tests, records written to a table).
    explicit Row(std::vector<std::pair<QString, SqlValue>> columns);
    Row(std::shared_ptr<const RowColumns> columns, std::vector<SqlValue> values)
        : m_columns(std::move(columns)), m_values(std::move(values)) {}

    int columnCount() const { return static_cast<int>(m_values.size()); }
    const QString& columnName(int index) const { return m_columns->names()[static_cast<std::size_t>(index)]; }
    // The value at a position; null for -1.
    const SqlValue& at(int index) const
    {
        if (index < 0 || index >= static_cast<int>(m_values.size())) {
            return nullValue();
        }
        return m_values[static_cast<std::size_t>(index)];
    }
    const std::vector<SqlValue>& values() const { return m_values; }
    // The columns as (name, value) pairs in order: a copy, for code that writes a row out.
    std::vector<std::pair<QString, SqlValue>> columns() const;
    // The shared column table (null for a default-constructed row).
    const std::shared_ptr<const RowColumns>& columnTable() const { return m_columns; }
    // RowColumns::layout of this row's result. The row must have columns.
    template <typename Layout>
    const Layout& layout() const
    {
        static const RowColumns none{{}};
        return m_columns ? m_columns->layout<Layout>() : none.layout<Layout>();
    }

    bool has(RowKey column) const;
    // The column's value; null when the column is absent.
    const SqlValue& value(RowKey column) const { return column.isResolved() ? at(column.index()) : valueByName(column.name()); }
    // Null or absent.
    bool isNull(RowKey column) const { return value(column).isNull(); }
    // Replaces the column's value, or appends the column.
    void set(const QString& column, SqlValue value);

    // Required readers: absent, null or a wrong kind fails the row.
    QString text(RowKey column) const;
    qint64 integer(RowKey column) const;
    // An integer or a real.
    double real(RowKey column) const;
    QByteArray blob(RowKey column) const;

    // Optional readers: absent or null give nullopt; a wrong kind fails the row.
    std::optional<QString> optText(RowKey column) const
    {
        const SqlValue& v = value(column);
        if (v.isText()) {
            return v.text();
        }
        if (!v.isNull()) {
            fail(column, v, "text");
        }
        return std::nullopt;
    }
    std::optional<qint64> optInteger(RowKey column) const;
    std::optional<double> optReal(RowKey column) const;
    std::optional<QByteArray> optBlob(RowKey column) const;

    // Whole numbers for record fields. optInt: an integer or null. optIntFromNumber: a number or
    // null, a real truncated toward zero. Both fail the row on another kind or on a value that an
    // int cannot hold.
    // Of two accepted column names, the one to read: the first unless it is null or absent. A
    // first column holding a value of the wrong kind is still the one read, so it fails the row.
    QString firstNonNull(const QString& first, const QString& second) const { return isNull(first) ? second : first; }
    RowColumn firstNonNull(RowColumn first, RowColumn second) const { return isNull(first) ? second : first; }

    std::optional<int> optInt(RowKey column) const;
    std::optional<int> optIntFromNumber(RowKey column) const;
    // A yes/no column: true for the integer 1 or the text "Y" in either case; any other value
    // (null, 0, a real, "N", "YES", "Y ") is false. Never fails.
    bool flag(RowKey column) const;
    // Text, integer or real written as text (a real always with a decimal point); null gives
    // nullopt; a blob fails the row.
    std::optional<QString> optTextForm(RowKey column) const;
    // Lenient converters for loosely typed tables. Integer: an integer, a real truncated toward
    // zero, or text spelling a decimal integer; anything else is nullopt and never fails.
    // Real: a number, or text spelling a number; text that spells none fails the row; a blob or
    // null is nullopt.
    std::optional<qint64> optLenientInteger(RowKey column) const;
    std::optional<double> optLenientReal(RowKey column) const;

    // Columns of cache rows that hold whole numbers, times and JSON texts; every failure names
    // the column, so a bad row fails as a whole, like one of the wrong kind.
    // An integer column narrowed to int; absent, null, a wrong kind or a value beyond int fails.
    int requiredInt(RowKey column) const;
    // A text column that must parse as an ISO-8601 time.
    QDateTime time(RowKey column, IsoDateTime::Zoneless zoneless) const;
    // Likewise, or nullopt when null.
    std::optional<QDateTime> optTime(RowKey column, IsoDateTime::Zoneless zoneless) const;
    // A text column holding a JSON array; empty when null.
    QJsonArray jsonArray(RowKey column) const;
    // The elements of a JSON array column as texts; a non-text element fails.
    QStringList jsonTexts(RowKey column) const;
    // The elements of a JSON array column, each an object given to read(QJsonObject); an element
    // that is no object, or that read rejects with a std::runtime_error, fails the row.
    template <typename Read>
    auto jsonObjects(RowKey column, Read&& read) const -> std::vector<decltype(read(QJsonObject()))>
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

    // Same column names and values in the same order.
    bool operator==(const Row& other) const;

private:
    static const SqlValue& nullValue();
    const SqlValue& valueByName(QAnyStringView name) const;
    [[noreturn]] static void fail(RowKey column, const SqlValue& value, const char* expected);
    [[noreturn]] static void failColumn(RowKey column, const QString& problem);
    std::shared_ptr<const RowColumns> m_columns;
    std::vector<SqlValue> m_values;
};

} // namespace qm
