#pragma once

#include "data/aviation/aviation_database_ref.h"
#include "core/utils/lat_lng.h"
#include "data/aviation/fix_model.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <optional>

namespace qm {

class DatabaseHelper;

// Fixes of the aviation database. Identifiers and queries are upper-cased before they reach SQL
// as bound parameters; database and row errors reach the caller.
class FixLocalDataSource {
public:
    virtual ~FixLocalDataSource() = default;
    virtual QCoro::Task<std::optional<FixModel>> getFixById(QString id) = 0;
    // Within the radius, nearest first, at most `limit`.
    virtual QCoro::Task<QList<FixModel>> getFixesNearby(LatLng centre, int limit, double radiusNm) = 0;
    // Up to 50 fixes whose id contains the query, ordered by id.
    virtual QCoro::Task<QList<FixModel>> searchFixes(QString query) = 0;
};

class FixLocalDataSourceImpl : public FixLocalDataSource {
public:
    explicit FixLocalDataSourceImpl(DatabaseHelper& helper) : m_helper(helper) {}

    QCoro::Task<std::optional<FixModel>> getFixById(QString id) override;
    QCoro::Task<QList<FixModel>> getFixesNearby(LatLng centre, int limit, double radiusNm) override;
    QCoro::Task<QList<FixModel>> searchFixes(QString query) override;

private:
    AviationDatabaseRef m_helper;
};

} // namespace qm
