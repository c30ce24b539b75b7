/*
 * Looks fixes up by id, by distance and by text: each coroutine first awaits the database or the
 * text index reached through m_helper, then has the rows read into FixModel records.
 */
#include "data/aviation/fix_local_data_source.h"

#include "data/aviation/database_helper.h"
#include "data/aviation/nearby_search.h"
#include "data/aviation/row_models.h"
#include "data/aviation/text_search_index.h"
#include "domain/common/geodesy.h"

namespace qm {

QCoro::Task<std::optional<FixModel>> FixLocalDataSourceImpl::getFixById(QString id)
{
    // The id is bound in upper case, so "merit" is looked up as "MERIT".
    Database* db = co_await m_helper.database();
    co_return RowModels::first<FixModel>(*db, QStringLiteral("SELECT * FROM fixes WHERE id = ? LIMIT 1"), {id.toUpper()});
}

QCoro::Task<QList<FixModel>> FixLocalDataSourceImpl::getFixesNearby(LatLng centre, int limit, double radiusNm)
{
    Database* db = co_await m_helper.database();
    // As Fix::distanceFrom measures it.
    co_return NearbySearch::find<FixModel>(*db, QStringLiteral("fixes"), centre, radiusNm, limit,
        [centre](LatLng position) { return Geodesy::distanceNm(position, centre); });
}

QCoro::Task<QList<FixModel>> FixLocalDataSourceImpl::searchFixes(QString query)
{
    // The task stays a named local, so it lives in the coroutine frame until its rows arrive.
    auto search = TextSearchIndex::search(
        m_helper, QStringLiteral("fixes"), {QStringLiteral("id")}, {QStringLiteral("id")}, query.toUpper());
    const std::vector<Row> rows = co_await std::move(search);
    co_return RowModels::of<FixModel>(rows);
}

} // namespace qm
