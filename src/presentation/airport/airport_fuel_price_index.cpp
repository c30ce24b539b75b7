#include "presentation/airport/airport_fuel_price_index.h"

#include "data/fbo/fbo_repository.h"

#include <QPointer>
#include <QStringList>

namespace qm {

QCoro::Task<> AirportFuelPriceIndex::load()
{
    QPointer<AirportFuelPriceIndex> self(this);
    FboRepository* fbo = m_fbo;
    if (!fbo) {
        co_return;
    }
    try {
        auto avgas = fbo->getCheapestPricesByAirport(QStringLiteral("100LL"));
        QHash<QString, double> low = co_await std::move(avgas);
        if (!self) {
            co_return;
        }
        auto jet = fbo->getCheapestPricesByAirport(QStringLiteral("JET-A"));
        QHash<QString, double> jetA = co_await std::move(jet);
        if (!self) {
            co_return;
        }
        m_price100ll = std::move(low);
        m_priceJetA = std::move(jetA);
        m_loaded = true;
        Q_EMIT loaded();
    } catch (...) {
        // The result tiles go without prices.
    }
}

std::optional<double> AirportFuelPriceIndex::cheapest(const Airport& airport, bool jetA) const
{
    const QHash<QString, double>& index = jetA ? m_priceJetA : m_price100ll;
    QStringList keys;
    if (airport.icaoId) {
        keys << *airport.icaoId << airport.icaoId->toUpper();
    }
    keys << airport.id << airport.id.toUpper();
    for (const QString& key : keys) {
        const auto it = index.constFind(key);
        if (it != index.constEnd()) {
            return *it;
        }
    }
    return std::nullopt;
}

} // namespace qm
