#include "data/aviation/airport_record_store.h"

#include "core/database/database.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

// Bands beyond a half turn either way hold no valid position; any such latitude lands in the
// outermost ones, and the exact test decides.
constexpr double kOutermostBand = 360.0;

// One copy of each text among all the records: most repeat (a state, a country, a type, a
// yes/no), and every copy costs a block of its own.
class SharedTexts {
public:
    void share(QString& text)
    {
        if (text.isEmpty()) {
            return;
        }
        const auto it = m_texts.constFind(text);
        if (it == m_texts.cend()) {
            m_texts.insert(text);
        } else {
            text = *it;
        }
    }
    void share(std::optional<QString>& text)
    {
        if (text) {
            share(*text);
        }
    }
    void share(Airport& a)
    {
        for (QString* text : {&a.id, &a.name, &a.city, &a.state, &a.country}) {
            share(*text);
        }
        for (std::optional<QString>* text : {&a.icaoId, &a.type, &a.ownership, &a.artccId, &a.fssId, &a.magneticVariation, &a.unicom,
                 &a.ctaf, &a.managerPhone, &a.ownerPhone, &a.fuelTypes, &a.airframeRepair, &a.powerplantRepair, &a.bottledOxygen,
                 &a.bulkOxygen, &a.transientStorage, &a.otherServices}) {
            share(*text);
        }
    }

private:
    QSet<QString> m_texts;
};

} // namespace

int AirportRecordStore::bandOf(double latitude)
{
    return static_cast<int>(std::clamp(std::floor(latitude / kBandDegrees), -kOutermostBand, kOutermostBand));
}

std::shared_ptr<const AirportRecordStore> AirportRecordStore::build(Database& db, quint64 writes)
{
    auto store = std::make_shared<AirportRecordStore>();
    store->m_writes = writes;
    SharedTexts texts;
    NearbySearch::PositionReader positionOf;
    // Read by band and longitude, so that neighbours' records and texts are made side by side; a
    // table without the position columns fails here.
    const QString sql =
        QStringLiteral("SELECT *, rowid AS nearby_rowid FROM airports ORDER BY CAST(latitude / %1 AS INTEGER), longitude, rowid")
            .arg(kBandDegrees);
    try {
        db.transaction([&] {
            db.forEachRow(sql, {}, [&](const RowCursor& row) {
                // No query on the file reads a row whose position is not a number.
                const std::optional<LatLng> position = positionOf(row);
                if (!position) {
                    return;
                }
                const std::size_t record = store->m_records.size();
                store->m_records.push_back({row.integer(row.columnCount() - 1), AirportModel::fromCursor(row)});
                texts.share(store->m_records.back().model);
                store->m_spots.push_back({position->longitude, position->latitude, record});
            });
        });
    } catch (const DatabaseError&) {
        return nullptr;
    } catch (const RowTypeError&) {
        return nullptr;
    }
    // Held as long as the file is open: no room left over from the growth.
    store->m_records.shrink_to_fit();
    store->m_spots.shrink_to_fit();
    store->sortSpots();
    store->m_byRowid.reserve(store->m_records.size());
    for (std::size_t i = 0; i < store->m_records.size(); ++i) {
        store->m_byRowid.emplace_back(store->m_records[i].rowid, i);
    }
    std::sort(store->m_byRowid.begin(), store->m_byRowid.end());
    return store;
}

std::optional<QList<AirportModel>> AirportRecordStore::byRowids(const std::vector<qint64>& rowids) const
{
    QList<AirportModel> found;
    found.reserve(static_cast<qsizetype>(rowids.size()));
    for (const qint64 rowid : rowids) {
        const auto it = std::lower_bound(m_byRowid.begin(), m_byRowid.end(), rowid,
                                         [](const std::pair<qint64, std::size_t>& held, qint64 wanted) { return held.first < wanted; });
        if (it == m_byRowid.end() || it->first != rowid) {
            return std::nullopt;
        }
        found.append(m_records[it->second].model);
    }
    return found;
}

void AirportRecordStore::sortSpots()
{
    std::sort(m_spots.begin(), m_spots.end(), [](const Spot& a, const Spot& b) {
        const int bandA = bandOf(a.latitude);
        const int bandB = bandOf(b.latitude);
        if (bandA != bandB) {
            return bandA < bandB;
        }
        if (a.longitude != b.longitude) {
            return a.longitude < b.longitude;
        }
        return a.record < b.record;
    });
    m_bandStarts.clear();
    if (m_spots.empty()) {
        return;
    }
    m_firstBand = bandOf(m_spots.front().latitude);
    const int lastBand = bandOf(m_spots.back().latitude);
    m_bandStarts.assign(static_cast<std::size_t>(lastBand - m_firstBand) + 2, 0);
    std::size_t at = 0;
    for (int band = m_firstBand; band <= lastBand; ++band) {
        m_bandStarts[static_cast<std::size_t>(band - m_firstBand)] = at;
        while (at < m_spots.size() && bandOf(m_spots[at].latitude) == band) {
            ++at;
        }
    }
    m_bandStarts.back() = m_spots.size();
}

} // namespace qm
