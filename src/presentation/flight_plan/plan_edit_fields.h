#pragma once

#include "domain/aviation/waypoint.h"

#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

namespace qm {

// The route editor's form pieces: labelled boxes in the editor's field style, the four-letter
// airport boxes, section headers and the glyph of each kind of waypoint.
class PlanEditFields {
public:
    // The style of the editor's text boxes (an error state through the "error" property).
    static const QString& fieldStyle();
    // The label with its icon over the field.
    static QWidget* fieldBox(const QString& icon, const QString& label, QWidget* field, QWidget* parent);
    static QLineEdit* lineEdit(const QString& key, QWidget* parent);
    // Up to four letters, upper-cased as typed, in a monospaced face.
    static QLineEdit* airportField(const QString& key, QWidget* parent);
    // The word in spaced capitals, with an optional widget at the row's end.
    static QWidget* sectionHeader(const QString& word, QWidget* trailing, QWidget* parent);
    static QString waypointGlyph(WaypointType type);
    // The dashed box of a route without waypoints, with "Open Map" to add some.
    static QWidget* noWaypoints(QWidget* parent, std::function<void()> onOpenMap);
};

} // namespace qm
