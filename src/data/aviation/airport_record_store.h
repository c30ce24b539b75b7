#pragma once

#include "core/utils/lat_lng.h"
#include "core/utils/lat_lng_bounds.h"
#include "data/aviation/airport_model.h"
#include "data/aviation/nearby_search.h"

#include <QList>

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class Database;

// The airports of the file held in memory, as AirportModel::fromCursor reads them, kept by
// latitude band and longitude, for the nearby query that is asked again with every new
// position. Reading some fifty wide rows from the file by rowid costs more than everything else
// of that query; here it costs a copy of each record, whose texts are shared.
//
// The helper builds it on a worker when a file is opened or imported. It holds the table's rows
// only while the connection has not written the table since (Database::writesTo). The app never
// writes it (an import replaces the whole file), but after any write through the connection the
// query goes back to the file. A table a record cannot be read from whole (a value of the wrong
// kind, a missing column, no rowids) gets no store, so that the query on the file gives its rows
// and its errors as before.
class AirportRecordStore {
public:
    // Latitude bands of this height hold the positions; a nearby box spans a few of them.
    static constexpr double kBandDegrees = 0.5;

    // The airports table of `db` read whole, or null when a row cannot be read as the queries on
    // the file read it. `writes` is what the connection the store answers for counted of the
    // table's writes when the reading began. For a worker thread.
    static std::shared_ptr<const AirportRecordStore> build(Database& db, quint64 writes);

    // The table's writes counted on the answering connection when this was read.
    quint64 writes() const { return m_writes; }
    qsizetype size() const { return static_cast<qsizetype>(m_records.size()); }

    // The airports within R of the centre, nearest first, at most `limit`: the records, their
    // order and their distances as NearbySearch::find gives them on the file the store was read
    // from, with the same distance(position).
    template <typename Distance>
    QList<AirportModel> nearest(LatLng centre, double radiusNm, std::optional<int> limit, Distance&& distance) const
    {
        std::vector<NearbySearch::Place> places;
        forEachInBox(LatLngBounds::around(centre, radiusNm), [&](std::size_t record, LatLng position) {
            const double nm = distance(position);
            if (nm <= radiusNm) {
                places.push_back({m_records[record].rowid, position, nm, record});
            }
        });
        // Rowid order first: the order the file's queries put equal places in.
        std::sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.rowid < b.rowid; });
        NearbySearch::keepNearest(places, radiusNm, limit);
        QList<AirportModel> result;
        result.reserve(static_cast<qsizetype>(places.size()));
        for (const NearbySearch::Place& place : places) {
            result.append(m_records[place.item].model);
        }
        return result;
    }

    // The records of these rowids in this order, or none when one of them is not held (its
    // position is not a number): the caller then reads the rows from the file.
    std::optional<QList<AirportModel>> byRowids(const std::vector<qint64>& rowids) const;

private:
    struct Record {
        qint64 rowid = 0;
        AirportModel model;
    };
    // A position of a record, in its band's run sorted by longitude.
    struct Spot {
        double longitude = 0.0;
        double latitude = 0.0;
        std::size_t record = 0;
    };

    // The band a latitude falls in; the farthest bands take any latitude beyond them.
    static int bandOf(double latitude);
    void sortSpots();
    // Hands over each record whose position lies inside the box, bounds included, as
    // "latitude BETWEEN south AND north AND longitude BETWEEN west AND east" tests it.
    template <typename Fn>
    void forEachInBox(const LatLngBounds& box, Fn&& fn) const
    {
        if (m_spots.empty() || !(box.south <= box.north) || !(box.west <= box.east)) {
            return;
        }
        const int first = std::max(bandOf(box.south), m_firstBand);
        const int last = std::min(bandOf(box.north), m_firstBand + static_cast<int>(m_bandStarts.size()) - 2);
        for (int band = first; band <= last; ++band) {
            const auto begin = m_spots.begin() + static_cast<std::ptrdiff_t>(m_bandStarts[static_cast<std::size_t>(band - m_firstBand)]);
            const auto end = m_spots.begin() + static_cast<std::ptrdiff_t>(m_bandStarts[static_cast<std::size_t>(band - m_firstBand) + 1]);
            for (auto spot = std::lower_bound(begin, end, box.west, [](const Spot& s, double west) { return s.longitude < west; });
                 spot != end && spot->longitude <= box.east; ++spot) {
                if (spot->latitude >= box.south && spot->latitude <= box.north) {
                    fn(spot->record, LatLng{spot->latitude, spot->longitude});
                }
            }
        }
    }

    quint64 m_writes = 0;
    // Roughly by band, then longitude: a query's records lie close together in memory, their
    // texts too, so that its cost follows the answer rather than the size of the file.
    std::vector<Record> m_records;
    // Band by band from m_firstBand, each band's run by longitude; m_bandStarts[b] is where band
    // m_firstBand + b begins, its last entry the end.
    std::vector<Spot> m_spots;
    std::vector<std::size_t> m_bandStarts;
    int m_firstBand = 0;
    // Each record's rowid and place in m_records, by rowid: the text search names its rows so.
    std::vector<std::pair<qint64, std::size_t>> m_byRowid;
};

} // namespace qm
