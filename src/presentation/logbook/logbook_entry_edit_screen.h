#pragma once

#include "data/logbook/logbook_entry_fields.h"
#include "domain/logbook/logbook_entry.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace qm {

class Clock;
class CircularProgressIndicator;
class FlightDetectorBloc;
class LogbookAircraftSource;
class LogbookBloc;

// "/logbook/edit": one form for a new entry ("Log Flight") or an existing one ("Edit Flight",
// with Delete), saved through the page's own LogbookBloc. The screen pops only on the outcome of
// its own save or delete (the holder's save counter), never on a load that ends meanwhile; a
// failure shows in a red snack bar and leaves the form as it was.
class LogbookEntryEditScreen : public QWidget {
    Q_OBJECT
public:
    LogbookEntryEditScreen(LogbookBloc& bloc, LogbookAircraftSource* aircraft, Clock& clock, std::optional<LogbookEntry> entry,
                           QWidget* parent = nullptr);
    ~LogbookEntryEditScreen() override;

    // The pilot's aircraft for the profile choice; the screen follows its changes.
    void setAircraftSource(LogbookAircraftSource* source);

    // The entry is made from this pending flight: once its save has succeeded, the flight is
    // accepted through the session's detection holder. Leaving without saving sends nothing.
    void setPendingFlight(QString flightId, FlightDetectorBloc* detector);
    const std::optional<QString>& pendingFlightId() const { return m_pendingFlightId; }

    bool isEditing() const { return m_entry.has_value() && !m_entry->id.isEmpty(); }

    // Runs the checks, and when they pass sends the create or update; false when a check failed.
    bool save();
    QCoro::Task<void> confirmDelete();

    // The fields as the form would save them (after the checks pass).
    LogbookEntryFields readFields() const;

    // Keeps the leading "digits, at most one point, digits" of the text; empty when it does not
    // begin with a digit.
    static QString decimalPrefix(const QString& text);

    QDate date() const;
    void setDate(QDate date);

private:
    QLineEdit* textField(const QString& key, const QString& hint);
    QLineEdit* upperCaseField(const QString& key, const QString& hint);
    QLineEdit* decimalField(const QString& key);
    QLineEdit* countField(const QString& key, int initial);
    QWidget* labelled(const QString& label, QWidget* field, const QString& key);
    void fillFrom(const LogbookEntry& entry);
    void refreshAircraft();
    void onState();
    void setError(const QString& key, const QString& message);
    void clearErrors();

    QPointer<LogbookBloc> m_bloc;
    QPointer<LogbookAircraftSource> m_aircraftSource;
    Clock& m_clock;
    std::optional<LogbookEntry> m_entry;
    std::optional<QString> m_aircraftId;
    std::optional<QString> m_trackJson;
    std::optional<QString> m_pendingFlightId;
    QPointer<FlightDetectorBloc> m_detector;
    // Set while this screen's own save or delete is under way: the holder's save counter then.
    std::optional<std::uint64_t> m_pendingSerial;
    bool m_lastWasError = false;

    QDateEdit* m_date;
    QComboBox* m_aircraft;
    QWidget* m_aircraftRow;
    QComboBox* m_rules;
    QCheckBox* m_xc;
    QPlainTextEdit* m_remarks;
    QPushButton* m_save;
    CircularProgressIndicator* m_saving;
    std::map<QString, QLineEdit*> m_fields;
    std::map<QString, QLabel*> m_errors;
};

} // namespace qm
