#pragma once

#include "domain/plates/plate.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>
#include <vector>

namespace qm {

class PlatePrerenderer;

// The Plates tab: "Loading plates...", the airport's plates by section (Diagrams, Approaches,
// SIDs, STARs, Minimums, Visual, Hot Spots, Other; each in the index's order), or "No Plates
// Available". A row shows the name, the runway, a location badge for georeferenced plates and
// opens the plate when clicked, or with Enter once Tab has reached it.
//
// While the list is shown, the plates a pilot is likely to open are drawn ahead by the prerenderer
// given (none: nothing is drawn ahead); a row pointed at or reached with Tab goes first.
class AirportPlatesTab : public QWidget {
    Q_OBJECT
public:
    AirportPlatesTab(const std::vector<Plate>& plates, bool loading, bool hasPlates, const QSet<QString>& georeferenced,
                     std::function<void(const Plate&)> onOpen, PlatePrerenderer* prerender = nullptr, QWidget* parent = nullptr);

    // The section headings of the plates, in the order shown.
    static QStringList sectionTitles(const std::vector<Plate>& plates);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::vector<Plate> m_plates;
    QPointer<PlatePrerenderer> m_prerender;
};

} // namespace qm
