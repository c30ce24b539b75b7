#pragma once

#include "core/database/database.h"

#include <QList>

#include <optional>
#include <vector>

namespace qm {

// Rows of a query turned into records by the record's Model::fromMap; a row that cannot be read
// fails the whole call with its RowTypeError.
class RowModels {
public:
    template <typename Model>
    static QList<Model> of(const std::vector<Row>& rows)
    {
        QList<Model> models;
        models.reserve(static_cast<qsizetype>(rows.size()));
        for (const Row& row : rows) {
            models.append(Model::fromMap(row));
        }
        return models;
    }

    // The first row of the query as a record, or none.
    template <typename Model>
    static std::optional<Model> first(Database& db, const QString& sql, const SqlParams& params)
    {
        const std::optional<Row> row = db.queryOne(sql, params);
        return row ? std::optional<Model>(Model::fromMap(*row)) : std::nullopt;
    }
};

} // namespace qm
