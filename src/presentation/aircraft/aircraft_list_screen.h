#pragma once

#include "presentation/aircraft/aircraft_state.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace qm {

class AircraftBloc;

// "/settings/aircraft": the pilot's aircraft as cards sorted by tail number, with add, edit,
// weight and balance, default and delete. Figures use the pilot's speed and distance units.
class AircraftListScreen : public QWidget {
    Q_OBJECT
public:
    // The holder is the route's; the screen sends it LoadAircraft at once.
    explicit AircraftListScreen(AircraftBloc& bloc, QWidget* parent = nullptr);

    // The reserve range of the card in nautical miles: fuel beyond a 45-minute reserve at cruise;
    // 0 when nothing is left, none when the burn is not above 0 (no finite range).
    static std::optional<double> reserveRangeNm(const Aircraft& aircraft);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void render();
    QWidget* buildEmptyState();
    QWidget* buildAircraftCard(const Aircraft& aircraft, const AircraftState& state);
    void handleMenuAction(const QString& value, const Aircraft& aircraft);
    void navigateToEdit(const std::optional<Aircraft>& aircraft);
    QCoro::Task<void> showDeleteConfirmation(Aircraft aircraft);
    void placeFab();

    QPointer<AircraftBloc> m_bloc;
    QStackedLayout* m_body;
    QWidget* m_loading;
    QWidget* m_empty;
    QScrollArea* m_scroll;
    QWidget* m_cards = nullptr;
    QToolButton* m_fab;
};

} // namespace qm
