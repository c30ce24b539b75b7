#include "presentation/plates/route_plate_prerenderer.h"

#include "presentation/plates/plate_prerenderer.h"

#include <QStringList>
#include <QWidget>

namespace qm {

RoutePlatePrerenderer::RoutePlatePrerenderer(PdfRenderWorkers* background, PlatesFor platesFor, const QWidget* window, QObject* parent)
    : QObject(parent), m_prerender(new PlatePrerenderer(background, this, PlatePrerenderer::Role::route)),
      m_platesFor(std::move(platesFor)), m_window(window)
{
}

RoutePlatePrerenderer::~RoutePlatePrerenderer() = default;

void RoutePlatePrerenderer::setRoute(const QString& departure, const QString& destination)
{
    const QString from = departure.trimmed().toUpper();
    const QString to = destination.trimmed().toUpper();
    if (from == m_departure && to == m_destination) {
        return;
    }
    m_departure = from;
    m_destination = to;
    ++m_generation;
    // The old route's plates waiting are dropped; the one being drawn is finished and kept.
    m_prerender->stop();
    if ((!from.isEmpty() || !to.isEmpty()) && m_platesFor) {
        load(m_generation, from, to);
    }
}

QCoro::Task<void> RoutePlatePrerenderer::load(quint64 generation, QString departure, QString destination)
{
    QPointer<RoutePlatePrerenderer> self(this);
    // The destination's first: its diagram and approaches are what a pilot opens in the air; the
    // departure's diagram comes before the approaches of either (PlatePrerenderer::likelyFirst).
    QStringList airports;
    for (const QString& airport : {destination, departure}) {
        if (!airport.isEmpty() && !airports.contains(airport)) {
            airports << airport;
        }
    }
    std::vector<Plate> plates;
    for (const QString& airport : airports) {
        PlatesFor platesFor = m_platesFor;
        auto reading = platesFor(airport);
        std::vector<Plate> found = co_await std::move(reading);
        if (!self || generation != m_generation) {
            co_return;
        }
        plates.insert(plates.end(), found.begin(), found.end());
    }
    if (!plates.empty()) {
        m_prerender->start(plates, m_window.data());
    }
}

} // namespace qm
