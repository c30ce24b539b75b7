#pragma once

#include "core/database/row.h"
#include "core/utils/iso_date_time.h"
#include "domain/common/lenient_json.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

// Readers for the columns of cache rows that hold times and JSON texts. Every failure is a
// RowTypeError naming the column, so a bad row fails as a whole, like one of the wrong kind.
class RowFields {
public:
    explicit RowFields(const Row& row) : m_row(row) {}

    // An integer column narrowed to int; a value beyond int's range fails like a wrong kind.
    std::optional<int> optInt(const QString& column) const;
    // Likewise, and absent or null fails too.
    int requiredInt(const QString& column) const;
    // A text column that must parse as an ISO-8601 time.
    QDateTime time(const QString& column, IsoDateTime::Zoneless zoneless) const;
    // Likewise, or nullopt when null.
    std::optional<QDateTime> optTime(const QString& column, IsoDateTime::Zoneless zoneless) const;
    // A text column holding a JSON array; empty when null.
    QJsonArray jsonArray(const QString& column) const;
    // The elements of a JSON array column as texts; a non-text element fails.
    QStringList jsonTexts(const QString& column) const;

    // The elements of a JSON array column, each an object given to read(QJsonObject).
    template <typename Read>
    auto jsonObjects(const QString& column, Read&& read) const -> std::vector<decltype(read(QJsonObject()))>
    {
        const QJsonArray items = jsonArray(column);
        std::vector<decltype(read(QJsonObject()))> result;
        result.reserve(static_cast<std::size_t>(items.size()));
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (!items.at(i).isObject()) {
                fail(column, QStringLiteral("element %1 is not an object").arg(i));
            }
            try {
                result.push_back(read(items.at(i).toObject()));
            } catch (const JsonFormatError& e) {
                fail(column, QStringLiteral("element %1: %2").arg(i).arg(QString::fromUtf8(e.what())));
            }
        }
        return result;
    }

private:
    [[noreturn]] static void fail(const QString& column, const QString& problem);

    const Row& m_row;
};

} // namespace qm
