/*
 * Looks navaids up by id, by distance and by text, reading the rows into NavaidModel records, and
 * gives the distance function that the nearby search mirrors.
 */
#include "data/aviation/navaid_local_data_source.h"

#include "data/aviation/database_helper.h"
#include "data/aviation/nearby_search.h"
#include "data/aviation/row_models.h"
#include "data/aviation/text_search_index.h"
#include "domain/common/geodesy.h"

namespace qm {

double NavaidDistance::distanceFrom(const Navaid& navaid, LatLng position)
{
    return Geodesy::distanceNm(position, navaid.location);
}

QCoro::Task<std::optional<NavaidModel>> NavaidLocalDataSourceImpl::getNavaidById(QString id)
{
    Database* db = co_await m_helper.database();
    co_return RowModels::first<NavaidModel>(*db, QStringLiteral("SELECT * FROM navaids WHERE id = ? LIMIT 1"), {id.toUpper()});
}

QCoro::Task<QList<NavaidModel>> NavaidLocalDataSourceImpl::getNavaidsNearby(LatLng centre, int limit, double radiusNm)
{
    // The centre is the first argument of distanceNm here, as in distanceFrom, whereas the fix
    // search passes it second.
    Database* db = co_await m_helper.database();
    // As NavaidDistance::distanceFrom measures it.
    co_return NearbySearch::find<NavaidModel>(*db, QStringLiteral("navaids"), centre, radiusNm, limit,
        [centre](LatLng position) { return Geodesy::distanceNm(centre, position); });
}

QCoro::Task<QList<NavaidModel>> NavaidLocalDataSourceImpl::searchNavaids(QString query)
{
    // The query is upper-cased, so the name is compared through UPPER(name): "bos" is sent as
    // "BOS" and can then meet a name stored as "Boston".
    auto search = TextSearchIndex::search(m_helper, QStringLiteral("navaids"), {QStringLiteral("id"), QStringLiteral("name")},
        {QStringLiteral("id"), QStringLiteral("UPPER(name)")}, query.toUpper());
    const std::vector<Row> rows = co_await std::move(search);
    co_return RowModels::of<NavaidModel>(rows);
}

} // namespace qm
