#pragma once

#include "core/utils/lat_lng.h"
#include "data/waypoints/user_waypoints_repository.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qm {

class AdaptiveSheet;

// Creates a user waypoint at a point, or edits one. The name takes only letters and digits (other
// typed or pasted characters are dropped), at most 8; the note at most 120 characters. A failure
// of the repository ("Waypoint CAMP1 already exists") shows under the fields and the dialog stays.
class SaveWaypointDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 8;
    static constexpr int kMaxNoteLength = 120;

    // The saved waypoint, or none when cancelled or dismissed.
    // The arguments are read before the first wait only, so references are safe.
    static QCoro::Task<std::optional<UserWaypoint>> show(QWidget* context, LatLng point, const std::optional<UserWaypoint>& existing,
                                                         const UserWaypointsRepository& repository);
    // Opens the dialog and returns its content at once (tests, the gallery).
    static SaveWaypointDialog* open(QWidget* context, LatLng point, std::optional<UserWaypoint> existing,
                                    UserWaypointsRepository repository);

    SaveWaypointDialog(AdaptiveSheet& sheet, LatLng point, std::optional<UserWaypoint> existing, UserWaypointsRepository repository);

    QLineEdit* nameField() const { return m_name; }
    QPlainTextEdit* noteField() const { return m_note; }
    QLabel* errorLine() const { return m_error; }
    QPushButton* saveButton() const { return m_save; }
    bool isSaving() const { return m_saving; }

    // "47.1235, -122.5000"
    static QString positionText(double lat, double lng);
    // Letters and digits only, at most 8.
    static QString filterName(const QString& text);

private:
    QCoro::Task<void> save();
    void setSaving(bool saving);

    QPointer<AdaptiveSheet> m_sheet;
    LatLng m_point;
    std::optional<UserWaypoint> m_existing;
    UserWaypointsRepository m_repository;
    QLineEdit* m_name;
    QPlainTextEdit* m_note;
    QLabel* m_error;
    QPushButton* m_cancel;
    QPushButton* m_save;
    bool m_saving = false;
};

} // namespace qm
