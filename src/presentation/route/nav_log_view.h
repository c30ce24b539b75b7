#pragma once

#include "core/utils/clock.h"
#include "domain/aircraft/aircraft.h"
#include "domain/flight_plan/editing_flight_plan.h"
#include "domain/flight_plan/fuel_reserve_type.h"
#include "domain/flight_plan/nav_log_calculator.h"
#include "domain/flight_plan/nav_log.h"
#include "domain/weather/winds_aloft_forecast.h"

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableView;
class QToolButton;

namespace qm {

class NavLogFuelSummary;
class NavLogTableModel;
class ShareService;

// What the panel hands the log on every rebuild.
struct NavLogViewInputs {
    EditingFlightPlan plan;
    std::optional<Aircraft> aircraft;
    // The winds aloft the panel chose for the departure time.
    std::optional<WindsAloftForecast> forecast;
    // None means now.
    std::optional<QDateTime> departureTime;
    FuelReserveType reserveType = FuelReserveType::vfrDay;
    // The departure and destination fields' elevations, where known.
    FieldElevations fieldElevations;
};

// The pilot's choices, reported to the panel, which keeps them.
struct NavLogViewCallbacks {
    std::function<void(FuelReserveType)> onReserveTypeChanged;
    std::function<void()> onPickDepartureTime;
    std::function<void()> onResetDepartureTime;
};

// The route panel's navigation log: the totals with a share button, the departure row (departure
// and arrival times and the winds used), the leg-by-leg table and the fuel summary with the
// reserve rule. It keeps nothing: every setInputs computes the log anew ("now" moves with each
// one when no departure is set). Knots, nautical miles, feet and US gallons throughout.
class NavLogView : public QWidget {
    Q_OBJECT
public:
    NavLogView(Clock& clock, ShareService* share, NavLogViewCallbacks callbacks, QWidget* parent = nullptr);
    ~NavLogView() override;

    void setInputs(NavLogViewInputs inputs);
    const NavLogViewInputs& inputs() const { return m_inputs; }
    // The log of the last build; none while a message is shown.
    const std::optional<NavLog>& navLog() const { return m_log; }
    NavLogTableModel* tableModel() const { return m_model; }
    // The departure moment of the last build.
    const QDateTime& departureMoment() const { return m_moment; }
    // Builds the PDF of the shown log and hands it to the share sheet; a failure shows its reason.
    QCoro::Task<void> sharePdf();
    bool isSharing() const { return m_sharing; }

    QSize sizeHint() const override;

    // The aircraft the log is flown with: the plan's performance profile applied when the aircraft
    // has one of that name.
    static std::optional<Aircraft> effectiveAircraft(const std::optional<Aircraft>& aircraft, const EditingFlightPlan& plan);
    // "quillmarsh_navlog_" + the sanitised title + ".pdf".
    static QString pdfFileName(const QString& title);

private:
    void build();
    QWidget* buildMessagePage();
    QWidget* buildLogPage();
    void showMessage(const QString& icon, const QString& title, const QString& text);
    void fillLog(const NavLog& log);
    void fitTable();
    void resizeEvent(QResizeEvent* event) override;
    void explainWindsSource();

    Clock& m_clock;
    ShareService* m_share = nullptr;
    NavLogViewCallbacks m_callbacks;
    NavLogViewInputs m_inputs;
    std::optional<NavLog> m_log;
    QDateTime m_moment;
    bool m_sharing = false;

    QStackedWidget* m_pages = nullptr;
    QLabel* m_messageIcon = nullptr;
    QLabel* m_messageTitle = nullptr;
    QLabel* m_messageText = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_aircraft = nullptr;
    QLabel* m_totalDistance = nullptr;
    QLabel* m_totalEte = nullptr;
    QLabel* m_totalFuel = nullptr;
    QToolButton* m_shareButton = nullptr;
    QPushButton* m_departure = nullptr;
    QToolButton* m_departureReset = nullptr;
    QPushButton* m_windsSource = nullptr;
    // The colour the winds chip's icon was drawn in.
    std::optional<QColor> m_windsSourceColour;
    QLabel* m_arrival = nullptr;
    QTableView* m_table = nullptr;
    NavLogTableModel* m_model = nullptr;
    NavLogFuelSummary* m_fuel = nullptr;
    QLabel* m_legend = nullptr;
};

} // namespace qm
