#pragma once

#include "domain/plates/plate.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace qm {

class PdfRenderWorkers;
class PlatePrerenderer;

// Draws the likely plates of the route's destination and departure ahead, as the airport's plates
// list would (PlatePrerenderer: the diagrams, then the approaches, bounded, at idle priority, into
// the memory cache and the pictures kept on disk), without the list being shown. A new route, or
// another departure or destination, replaces what waits; the lists' prerenderers and the viewer
// go first. The plates are read through platesFor; nothing is drawn on the UI thread.
class RoutePlatePrerenderer : public QObject {
    Q_OBJECT
public:
    // The airport's plates, none when it has none; never throws.
    using PlatesFor = std::function<QCoro::Task<std::vector<Plate>>(QString airportId)>;

    // window: the one a plate would open over, for the view's size (see PlatePrerenderer::start).
    RoutePlatePrerenderer(PdfRenderWorkers* background, PlatesFor platesFor, const QWidget* window, QObject* parent = nullptr);
    ~RoutePlatePrerenderer() override;

    // The route's airports; empty: none. The same airports again change nothing.
    void setRoute(const QString& departure, const QString& destination);

    PlatePrerenderer& prerenderer() const { return *m_prerender; }

private:
    QCoro::Task<void> load(quint64 generation, QString departure, QString destination);

    PlatePrerenderer* m_prerender;
    PlatesFor m_platesFor;
    QPointer<const QWidget> m_window;
    QString m_departure;
    QString m_destination;
    quint64 m_generation = 0;
};

} // namespace qm
