#pragma once

#include "domain/logbook/imported_flight.h"
#include "domain/logbook/logbook_entry.h"
#include "presentation/logbook/logbook_state.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <variant>

class QLabel;
class QProgressBar;
class QStackedWidget;
class QTabWidget;
class QToolButton;

namespace qm {

class Clock;
class FlightDetectorBloc;
class LogbookBloc;
class LogbookCurrencyTab;
class LogbookFlightsTab;
class LogbookTotalsTab;
class PendingFlightsSection;
class PreferencesBloc;
class ShareService;

// The "/logbook" page: "Flight Logbook" with import, export and add in its bar, and the Flights,
// Currency and Totals tabs over its own LogbookBloc (or the progress, error panel and offline
// banner the holder's state asks for). Reading and parsing a file, the duplicate scan and store,
// and building the export run off the UI thread; meanwhile a progress bar shows and import and
// export are disabled.
class LogbookScreen : public QWidget {
    Q_OBJECT
public:
    LogbookScreen(LogbookBloc& bloc, PreferencesBloc* preferences, ShareService* share, Clock& clock, QWidget* parent = nullptr);
    ~LogbookScreen() override;

protected:
    // The session's flight detection is found once the page is in the window: the route builds
    // the screen before its page has a parent, when no scope above can be reached.
    void showEvent(QShowEvent* event) override;

public:
    // The file dialog ("Logbook files": csv, tsv, txt); none when cancelled. Tests replace it.
    using FilePicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* context)>;
    static void setFilePicker(FilePicker picker);

    // A file read and parsed on a worker: the result, or the message why it could not be read.
    static QCoro::Task<std::variant<LogbookImportResult, QString>> readAndParse(QString path);
    // "quillmarsh_logbook_20250307.csv" for the local day of `now`.
    static QString exportFileName(const QDateTime& now);

    QCoro::Task<void> importLogbook();
    QCoro::Task<void> exportCsv();
    QCoro::Task<void> openTrack(LogbookEntry entry);

    // The session's flight detection: its pending flights show above the tabs.
    void setFlightDetector(FlightDetectorBloc* detector);
    PendingFlightsSection* pendingSection() const { return m_pending; }

    bool isBusy() const { return m_busy; }
    LogbookFlightsTab* flightsTab() const { return m_flights; }

private:
    void render();
    void setBusy(bool busy);
    void showSnack(const QString& text, bool error = false);
    QCoro::Task<void> showNothingToImport(QStringList problems);

    QPointer<LogbookBloc> m_bloc;
    ShareService* m_share;
    Clock& m_clock;
    bool m_busy = false;
    bool m_importSent = false;
    std::optional<LogbookImportOutcome> m_previousImport;

    QToolButton* m_back;
    QToolButton* m_import;
    QToolButton* m_export;
    QProgressBar* m_progress;
    QWidget* m_pendingSlot = nullptr;
    PendingFlightsSection* m_pending = nullptr;
    QStackedWidget* m_area;
    QWidget* m_loading;
    QWidget* m_errorPanel;
    QLabel* m_errorMessage;
    QWidget* m_content;
    QWidget* m_banner;
    QTabWidget* m_tabs;
    LogbookFlightsTab* m_flights;
    LogbookCurrencyTab* m_currency;
    LogbookTotalsTab* m_totals;
};

} // namespace qm
