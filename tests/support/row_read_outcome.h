#pragma once

#include "core/database/database.h"
#include "core/database/row.h"

#include <QJsonDocument>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace qm::test {

// What reading a row into a model gave: its record as compact JSON, or its error's column and
// text, so that two ways of reading one row can be compared whole.
template <typename Read>
QString rowReadOutcome(const Read& read)
{
    try {
        return QString::fromUtf8(QJsonDocument(read().toJson()).toJson(QJsonDocument::Compact));
    } catch (const RowTypeError& e) {
        return e.column() + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
}

// A table of `columns` where each row holds one of `values` in one column, the id and position
// columns a plain record's and every other column null; each row read in place
// (Model::fromCursor) must give what the whole row gives (Model::fromMap).
template <typename Model>
void expectReadInPlaceAsFromTheWholeRow(const QString& table, const QStringList& columns, const std::vector<SqlValue>& values,
                                        const QString& id, double position)
{
    auto db = Database::openInMemory();
    db->executeScript(QStringLiteral("CREATE TABLE %1 (k INTEGER PRIMARY KEY, %2)").arg(table, columns.join(QStringLiteral(", "))));
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size() + 1);
    const QString insert = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, marks.join(QLatin1Char(',')));
    int key = 0;
    for (const QString& column : columns) {
        for (const SqlValue& value : values) {
            SqlParams row{++key};
            for (const QString& other : columns) {
                if (other == column) {
                    row.push_back(value);
                } else if (other == QStringLiteral("id")) {
                    row.push_back(id);
                } else if (other == QStringLiteral("latitude") || other == QStringLiteral("longitude")) {
                    row.push_back(position);
                } else {
                    row.push_back(SqlValue());
                }
            }
            db->execute(insert, row);
        }
    }
    const QString sql = QStringLiteral("SELECT * FROM %1 ORDER BY k").arg(table);
    const std::vector<Row> rows = db->query(sql);
    std::size_t i = 0;
    db->forEachRow(sql, {}, [&](const RowCursor& cursor) {
        ASSERT_LT(i, rows.size());
        const Row& row = rows[i++];
        const std::size_t column = (i - 1) / values.size();
        EXPECT_EQ(rowReadOutcome([&] { return Model::fromCursor(cursor); }), rowReadOutcome([&] { return Model::fromMap(row); }))
            << row.values()[1 + column].toDisplayString().toStdString() << " in " << columns[static_cast<qsizetype>(column)].toStdString();
    });
    EXPECT_EQ(i, rows.size());
}

} // namespace qm::test
