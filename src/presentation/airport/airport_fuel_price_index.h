#pragma once

#include "domain/aviation/airport.h"

#include <QHash>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <optional>

namespace qm {

class FboRepository;

// The cheapest 100LL and Jet-A price known per airport, read once from the FBO directory for the
// search result tiles.
class AirportFuelPriceIndex : public QObject {
    Q_OBJECT
public:
    explicit AirportFuelPriceIndex(FboRepository* fbo, QObject* parent = nullptr) : QObject(parent), m_fbo(fbo) {}

    // Without a directory, or when a read fails, nothing is loaded and the tiles go without prices.
    QCoro::Task<> load();
    bool isLoaded() const { return m_loaded; }
    // By ICAO id, its upper case, id, its upper case.
    std::optional<double> cheapest(const Airport& airport, bool jetA) const;

Q_SIGNALS:
    void loaded();

private:
    FboRepository* m_fbo;
    QHash<QString, double> m_price100ll;
    QHash<QString, double> m_priceJetA;
    bool m_loaded = false;
};

} // namespace qm
