#pragma once

#include "domain/flight_plan/editing_flight_plan.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

namespace qm {

class AdaptiveSheet;

// Asks for the name under which the route being edited is saved as a new flight plan: "Save Route",
// the route's identifiers, and the name field prefilled with a default name. It completes with the
// trimmed name; it refuses an empty name and a route of fewer than two waypoints with a message
// under the field.
class SaveRouteDialog : public QWidget {
    Q_OBJECT
public:
    explicit SaveRouteDialog(EditingFlightPlan route, AdaptiveSheet* sheet = nullptr, QWidget* parent = nullptr);

    static QCoro::Task<std::optional<QString>> show(QWidget* context, EditingFlightPlan route);

    // "New Route" without waypoints; the identifier of a one-point route or a round trip; else
    // "KAPA to KASE".
    static QString generateDefaultName(const EditingFlightPlan& route);
    // The message that keeps the dialog open for this text, or none when the name is taken.
    static std::optional<QString> validate(const QString& text, const EditingFlightPlan& route);

    // Save: shows the message, or closes with the trimmed name.
    void save();
    QLineEdit* nameField() const { return m_name; }
    QString errorText() const;

Q_SIGNALS:
    void saved(const QString& name);

private:
    EditingFlightPlan m_route;
    AdaptiveSheet* m_sheet;
    QLineEdit* m_name = nullptr;
    QLabel* m_error = nullptr;
};

} // namespace qm
