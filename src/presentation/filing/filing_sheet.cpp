#include "presentation/filing/filing_sheet.h"

#include "core/log/app_logger.h"
#include "data/filing/filed_plan_store.h"
#include "data/filing/filing_profile_store.h"
#include "domain/flight_plan/editing_flight_plan.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/route_page.h"
#include "presentation/filing/filing_cubit.h"
#include "presentation/filing/filing_ui.h"
#include "presentation/filing/fss_briefing_sheet.h"
#include "presentation/route/ident_suggestions_field.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qm {
namespace {

const QString kFilingSheetLog = QStringLiteral("FilingSheet");

QScrollArea* filingScroll(QWidget* content)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

QWidget* filingRow(std::initializer_list<QWidget*> widgets)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (QWidget* w : widgets) {
        layout->addWidget(w, 1);
    }
    return row;
}

int filingInt(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString filingSegmentStyle(bool selected)
{
    return selected ? QStringLiteral("QPushButton { background: rgba(37,99,235,0.35); color: #F1F5F9; border: 1px solid #3B82F6; "
                                     "padding: 7px 18px; font-weight: 600; }")
                    : QStringLiteral("QPushButton { background: transparent; color: #94A3B8; border: 1px solid #334155; padding: 7px 18px; }");
}

} // namespace

std::optional<FilingSheetInputs> FilingSheetInputs::fromRoute(const EditingFlightPlan& plan, std::optional<Aircraft> aircraft)
{
    if (plan.waypoints.size() < 2) {
        return std::nullopt;
    }
    FilingSheetInputs in;
    in.departure = plan.waypoints.front().identifier;
    in.destination = plan.waypoints.back().identifier;
    QStringList middle;
    for (std::size_t i = 1; i + 1 < plan.waypoints.size(); ++i) {
        middle << plan.waypoints[i].identifier;
    }
    in.route = middle.join(QLatin1Char(' '));
    in.cruiseAltitudeFt = plan.cruiseAltitude.value_or(0);
    if (aircraft && aircraft->cruiseSpeedKts > 0) {
        const qint64 seconds = static_cast<qint64>(plan.calculateEte(aircraft->cruiseSpeedKts).count()) * 60;
        if (seconds > 0) {
            in.eteSeconds = seconds;
        }
    }
    in.aircraft = std::move(aircraft);
    return in;
}

QString FilingSheet::hhmm(std::optional<qint64> seconds)
{
    if (!seconds || *seconds <= 0) {
        return {};
    }
    const qint64 minutes = *seconds / 60;
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString FilingSheet::enduranceText(double usableGal, double burnGph)
{
    if (!(usableGal > 0) || !(burnGph > 0)) {
        return {};
    }
    const qint64 minutes = std::llround(usableGal / burnGph * 60.0);
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

qint64 FilingSheet::parseHhmm(const QString& text)
{
    const QStringList pieces = text.split(QLatin1Char(':'));
    bool ok = false;
    qint64 hours = pieces.value(0).trimmed().toLongLong(&ok);
    if (!ok) {
        hours = 0;
    }
    qint64 minutes = pieces.size() > 1 ? pieces.value(1).trimmed().toLongLong(&ok) : 0;
    if (pieces.size() > 1 && !ok) {
        minutes = 0;
    }
    // Bounded so that a typed run of digits cannot overflow; validation refuses it anyway.
    hours = std::clamp<qint64>(hours, -1'000'000, 1'000'000);
    minutes = std::clamp<qint64>(minutes, -1'000'000, 1'000'000);
    return hours * 3600 + minutes * 60;
}

QCoro::Task<QString> FilingSheet::icaoize(QString text, std::function<QCoro::Task<std::optional<QString>>(QString)> icaoIdOf)
{
    const QString id = text.trimmed().toUpper();
    static const QRegularExpression threeLetters(QStringLiteral("^[A-Z]{3}$"));
    if (!threeLetters.match(id).hasMatch()) {
        co_return id;
    }
    if (icaoIdOf) {
        try {
            auto asking = icaoIdOf(id);
            const std::optional<QString> icao = co_await std::move(asking);
            if (icao && !icao->trimmed().isEmpty()) {
                co_return icao->trimmed().toUpper();
            }
        } catch (const std::exception& error) {
            AppLogger::debug(kFilingSheetLog, QStringLiteral("no ICAO identifier for ") + id + QStringLiteral(": ") + QString::fromStdString(error.what()));
        }
    }
    co_return QStringLiteral("K") + id;
}

QCoro::Task<std::optional<QString>> FilingSheet::show(QWidget* context, FilingSheetInputs inputs, FilingServices services)
{
    AdaptiveSheet::Options options;
    options.dialogMaxWidth = 560;
    options.dialogMaxHeight = 720;
    options.initialChildSize = 0.85;
    options.maxChildSize = 0.95;
    AdaptiveSheet::Builder builder = [inputs, services](AdaptiveSheet& sheet) -> QWidget* {
        auto* content = new FilingSheet(inputs, services, &sheet);
        QObject::connect(content, &FilingSheet::closeRequested, &sheet, [&sheet](const QString& result) { sheet.pop(result); });
        return content;
    };
    auto showing = AdaptiveSheet::show<QString>(context, std::move(builder), options);
    std::optional<QString> result = co_await std::move(showing);
    co_return result;
}

FilingSheet::FilingSheet(FilingSheetInputs inputs, FilingServices services, AdaptiveSheet* sheet, QWidget* parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_services(std::move(services)), m_sheet(sheet),
      m_cubit(new FilingCubit(m_services.makeService(), FiledPlanStore(*m_services.preferences, *m_services.clock), m_services.announcer,
                              *m_services.clock, this))
{
    setObjectName(QStringLiteral("key_filing_sheet"));
    const QDateTime local = m_services.clock->now().toLocalTime().addSecs(3600);
    m_etd = local;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 0);
    column->setSpacing(8);
    auto* title = new QWidget;
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel;
    icon->setPixmap(MaterialIcons::icon(QStringLiteral("send"), QColor::fromRgba(FilingUi::cyan)).pixmap(22, 22));
    titleRow->addWidget(icon);
    auto* titleText = FilingUi::text(QStringLiteral("File ") + m_inputs.departure + QStringLiteral(" → ") + m_inputs.destination,
                                     AppTheme::title, 18, 700);
    titleText->setObjectName(QStringLiteral("key_filing_title"));
    titleRow->addWidget(titleText, 1);
    column->addWidget(title);

    m_stack = new QStackedWidget;
    m_loading = new QWidget;
    auto* loadingColumn = new QVBoxLayout(m_loading);
    loadingColumn->addStretch();
    auto* loadingText = FilingUi::text(QStringLiteral("Loading profiles…"), AppTheme::bodyWeak, 13);
    loadingText->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(loadingText);
    loadingColumn->addStretch();
    m_stack->addWidget(m_loading);
    column->addWidget(m_stack, 1);
    buildForm();
    buildStatusView();

    connect(m_cubit, &FilingCubit::stateChanged, this, [this] { onState(); });
    m_cubit->listenToStore();
    m_cubit->startStatusPolling();
    render();
    QCoro::Task<void> loading = loadProfiles();
    Q_UNUSED(loading);
}

FilingSheet::~FilingSheet() { m_cubit->close(); }

QLineEdit* FilingSheet::box(const QString& name) const { return findChild<QLineEdit*>(name); }

void FilingSheet::buildForm()
{
    // Parented at once, so that box() finds the fields while the form is built.
    auto* body = new QWidget(m_stack);
    auto* c = new QVBoxLayout(body);
    c->setContentsMargins(0, 0, 6, 16);
    c->setSpacing(10);

    m_existingNote = FilingUi::banner(QString(), FilingUi::cyan, QStringLiteral("key_filing_existing_plan_note"));
    m_existingNote->hide();
    c->addWidget(m_existingNote);
    c->addWidget(FilingUi::heading(QStringLiteral("Flight")));

    auto* rulesRow = new QWidget;
    auto* rl = new QHBoxLayout(rulesRow);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    m_ifr = new QPushButton(QStringLiteral("IFR"));
    m_ifr->setObjectName(QStringLiteral("key_filing_rules_ifr"));
    m_vfr = new QPushButton(QStringLiteral("VFR"));
    m_vfr->setObjectName(QStringLiteral("key_filing_rules_vfr"));
    connect(m_ifr, &QPushButton::clicked, this, [this] { setRules(FlightRules::ifr); });
    connect(m_vfr, &QPushButton::clicked, this, [this] { setRules(FlightRules::vfr); });
    rl->addWidget(m_ifr);
    rl->addWidget(m_vfr);
    rl->addSpacing(12);
    m_etdButton = FilingUi::button(QString(), QStringLiteral("schedule"), AppTheme::accent, QStringLiteral("key_filing_etd"));
    m_etdButton->setToolTip(QStringLiteral("Estimated time of departure (local)"));
    connect(m_etdButton, &QPushButton::clicked, this, [this] { openEtdPicker(); });
    rl->addWidget(m_etdButton);
    rl->addStretch();
    c->addWidget(rulesRow);

    m_routeLine = FilingUi::text(QStringLiteral("Route: ") + m_inputs.route, AppTheme::body, 13);
    m_routeLine->setObjectName(QStringLiteral("key_filing_route"));
    m_routeLine->setFont(QFont(QStringLiteral("monospace")));
    m_routeLine->setStyleSheet(QStringLiteral("QLabel { color: #CBD5E1; font-family: monospace; font-size: 13px; }"));
    m_routeLine->setVisible(!m_inputs.route.isEmpty());
    c->addWidget(m_routeLine);

    QLineEdit* speed = nullptr;
    QLineEdit* altitude = nullptr;
    c->addWidget(filingRow({FilingUi::field(QStringLiteral("TAS (kts)"), QStringLiteral("key_filing_speed"), {}, &speed),
                            FilingUi::field(QStringLiteral("Altitude (ft)"), QStringLiteral("key_filing_altitude"), {}, &altitude)}));
    speed->setInputMethodHints(Qt::ImhDigitsOnly);
    altitude->setInputMethodHints(Qt::ImhDigitsOnly);
    QLineEdit* eet = nullptr;
    QLineEdit* endurance = nullptr;
    c->addWidget(filingRow({FilingUi::field(QStringLiteral("Time enroute (H:MM)"), QStringLiteral("key_filing_eet"), {}, &eet),
                            FilingUi::field(QStringLiteral("Fuel endurance (H:MM)"), QStringLiteral("key_filing_endurance"), {}, &endurance)}));
    QLineEdit* pob = nullptr;
    auto* alternateBox = new QWidget;
    auto* alternateColumn = new QVBoxLayout(alternateBox);
    alternateColumn->setContentsMargins(0, 0, 0, 0);
    alternateColumn->setSpacing(3);
    alternateColumn->addWidget(FilingUi::text(QStringLiteral("Alternate (ICAO)"), AppTheme::bodyWeak, 12, 500));
    auto* alternate = new QLineEdit;
    alternate->setObjectName(QStringLiteral("key_filing_alternate"));
    alternate->setAccessibleName(QStringLiteral("Alternate (ICAO)"));
    if (m_services.waypointSearch) {
        IdentSuggestionsOptions options;
        options.airportsOnly = true;
        m_alternateSuggestions = new IdentSuggestionsField(alternate, m_services.waypointSearch(), *m_services.clock, options);
        alternateColumn->addWidget(m_alternateSuggestions);
    } else {
        alternateColumn->addWidget(alternate);
    }
    c->addWidget(filingRow({alternateBox, FilingUi::field(QStringLiteral("Persons on board"), QStringLiteral("key_filing_pob"), {}, &pob)}));
    pob->setText(QStringLiteral("1"));
    c->addWidget(FilingUi::field(QStringLiteral("Remarks to ATC (optional)"), QStringLiteral("key_filing_remarks"),
                                 QStringLiteral("Sent to controllers. Use for requests such as practice approaches.")));
    c->addWidget(FilingUi::field(QStringLiteral("Supplemental info — not sent to ATC (optional)"), QStringLiteral("key_filing_supp_remarks"),
                                 QStringLiteral("Held by Flight Service for search and rescue only. Max 80 characters.")));

    const QString tail = m_inputs.aircraft ? m_inputs.aircraft->tailNumber : QStringLiteral("none");
    c->addWidget(FilingUi::heading(QStringLiteral("Aircraft · ") + tail));
    m_summary = new QToolButton;
    m_summary->setObjectName(QStringLiteral("key_filing_aircraft_summary"));
    m_summary->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_summary->setLayoutDirection(Qt::RightToLeft);
    m_summary->setCursor(Qt::PointingHandCursor);
    m_summary->setToolTip(QStringLiteral("Show or hide the aircraft's filing details"));
    m_summary->setStyleSheet(QStringLiteral("QToolButton { color: #E2E8F0; font-family: monospace; font-size: 13px; background: #1E293B; "
                                            "border: none; border-radius: 8px; padding: 8px 10px; text-align: left; }"));
    m_summary->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_summary, &QToolButton::clicked, this, [this] {
        m_detailsOpen = !m_detailsOpen;
        renderForm();
    });
    c->addWidget(m_summary);

    m_details = new QWidget;
    auto* d = new QVBoxLayout(m_details);
    d->setContentsMargins(0, 0, 0, 0);
    d->setSpacing(8);
    auto* wakeBox = new QWidget;
    auto* wakeColumn = new QVBoxLayout(wakeBox);
    wakeColumn->setContentsMargins(0, 0, 0, 0);
    wakeColumn->setSpacing(3);
    wakeColumn->addWidget(FilingUi::text(QStringLiteral("Wake"), AppTheme::bodyWeak, 12, 500));
    m_wakeBox = new QComboBox;
    m_wakeBox->setObjectName(QStringLiteral("key_filing_wake"));
    for (WakeCategory wake : enumValues<WakeCategory>()) {
        m_wakeBox->addItem(storedText(wake) + QStringLiteral(" — ") + enumLabel(wake));
    }
    connect(m_wakeBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_wake = index >= 0 ? enumValues<WakeCategory>().at(static_cast<std::size_t>(index)) : WakeCategory::light;
        renderSummary();
    });
    wakeColumn->addWidget(m_wakeBox);
    d->addWidget(filingRow({FilingUi::field(QStringLiteral("ICAO type (e.g. C172)"), QStringLiteral("key_filing_type")), wakeBox}));
    d->addWidget(filingRow({FilingUi::field(QStringLiteral("Equipment 10a (e.g. SBG)"), QStringLiteral("key_filing_equipment"),
                                            QStringLiteral("S=standard G=GPS B=LPV R=PBN W=RVSM")),
                            FilingUi::field(QStringLiteral("Surveillance 10b (e.g. SB1)"), QStringLiteral("key_filing_surveillance"),
                                            QStringLiteral("C=Mode C S=Mode S B1=ADS-B out"))}));
    d->addWidget(FilingUi::field(QStringLiteral("PBN codes (only with R in equipment)"), QStringLiteral("key_filing_pbn"),
                                 QStringLiteral("e.g. A1B2C2D2 — file only approved capabilities")));
    d->addWidget(FilingUi::field(QStringLiteral("Color / markings (e.g. WHITE/BLUE)"), QStringLiteral("key_filing_color"),
                                 QStringLiteral("Join colors with \"/\" — Leidos allows no spaces")));
    d->addWidget(filingRow({FilingUi::field(QStringLiteral("Home base (e.g. KFTW)"), QStringLiteral("key_filing_home_base"),
                                            QStringLiteral("Leidos aircraft profile field")),
                            FilingUi::field(QStringLiteral("Home base phone"), QStringLiteral("key_filing_home_base_phone"),
                                            QStringLiteral("Set once in Settings > Aircraft"))}));
    c->addWidget(m_details);

    c->addWidget(FilingUi::heading(QStringLiteral("Pilot (search & rescue — not sent to ATC)")));
    m_pilotRow = new QWidget;
    auto* pr = new QHBoxLayout(m_pilotRow);
    pr->setContentsMargins(0, 0, 0, 0);
    pr->setSpacing(6);
    c->addWidget(m_pilotRow);
    m_ifrAdvisory = FilingUi::text(QStringLiteral("Selected pilot is not marked instrument-rated (Settings > Pilot Profiles)."), FilingUi::amber, 12);
    m_ifrAdvisory->setObjectName(QStringLiteral("key_filing_ifr_advisory"));
    c->addWidget(m_ifrAdvisory);
    c->addWidget(filingRow({FilingUi::field(QStringLiteral("Name"), QStringLiteral("key_filing_pilot_name")),
                            FilingUi::field(QStringLiteral("Phone (valid at ETA)"), QStringLiteral("key_filing_pilot_phone"))}));

    auto* banners = new QWidget;
    m_banners = new QVBoxLayout(banners);
    m_banners->setContentsMargins(0, 0, 0, 0);
    m_banners->setSpacing(6);
    c->addWidget(banners);

    m_fileButton = FilingUi::button(QStringLiteral("File flight plan"), QStringLiteral("send"), AppTheme::accent,
                                    QStringLiteral("key_filing_submit"), true);
    connect(m_fileButton, &QPushButton::clicked, this, [this] {
        QCoro::Task<void> filing = fileNow();
        Q_UNUSED(filing);
    });
    c->addWidget(m_fileButton);
    auto* briefing = FilingUi::button(QStringLiteral("Flight Service Briefing"), QStringLiteral("verified"), FilingUi::cyan,
                                      QStringLiteral("key_fss_briefing_button"));
    briefing->setToolTip(QStringLiteral("The official route briefing from Flight Service for this plan"));
    connect(briefing, &QPushButton::clicked, this, [this] {
        QCoro::Task<void> opening = openBriefing();
        Q_UNUSED(opening);
    });
    c->addWidget(briefing);
    c->addWidget(FilingUi::text(
        QStringLiteral("Filing transmits through Leidos Flight Service. Transmission does not guarantee ATC acknowledgment — this sheet shows "
                       "the honest status. File at least 30 minutes before departure (AIM 5-1-6). The Flight Service Briefing is generated "
                       "and recorded by Leidos — it is separate from the Quillmarsh advisory briefing on the Brief button."),
        AppTheme::muted, 11));
    c->addStretch();

    // Prefills from the inputs.
    if (m_inputs.aircraft && m_inputs.aircraft->cruiseSpeedKts > 0) {
        speed->setText(QString::number(std::llround(m_inputs.aircraft->cruiseSpeedKts)));
    }
    if (m_inputs.cruiseAltitudeFt >= 1) {
        altitude->setText(QString::number(m_inputs.cruiseAltitudeFt));
    }
    eet->setText(hhmm(m_inputs.eteSeconds));
    if (m_inputs.aircraft) {
        endurance->setText(enduranceText(m_inputs.aircraft->usableFuelGal, m_inputs.aircraft->fuelBurnGph));
        box(QStringLiteral("key_filing_type"))->setText(m_inputs.aircraft->type);
    }
    box(QStringLiteral("key_filing_equipment"))->setText(QStringLiteral("S"));
    box(QStringLiteral("key_filing_surveillance"))->setText(QStringLiteral("C"));
    for (const QString& name : {QStringLiteral("key_filing_type"), QStringLiteral("key_filing_equipment"),
                                QStringLiteral("key_filing_surveillance"), QStringLiteral("key_filing_pbn")}) {
        connect(box(name), &QLineEdit::textChanged, this, [this] { renderSummary(); });
    }

    m_form = filingScroll(body);
    m_stack->addWidget(m_form);
}

void FilingSheet::buildStatusView()
{
    auto* body = new QWidget;
    auto* c = new QVBoxLayout(body);
    c->setContentsMargins(0, 0, 6, 16);
    c->setSpacing(10);
    auto* card = new QFrame;
    card->setStyleSheet(QStringLiteral("QFrame { background: #1E293B; border-radius: 12px; }"));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(14, 14, 14, 14);
    m_statusIcon = new QLabel;
    m_statusIcon->setObjectName(QStringLiteral("key_filing_status_icon"));
    cardRow->addWidget(m_statusIcon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    m_statusLine = FilingUi::text(QString(), AppTheme::title, 15, 600);
    m_statusLine->setObjectName(QStringLiteral("key_filing_status_line"));
    m_reference = FilingUi::text(QString(), AppTheme::bodyWeak, 12);
    m_reference->setObjectName(QStringLiteral("key_filing_reference"));
    m_reference->setStyleSheet(QStringLiteral("QLabel { color: #94A3B8; font-family: monospace; font-size: 12px; }"));
    texts->addWidget(m_statusLine);
    texts->addWidget(m_reference);
    cardRow->addLayout(texts, 1);
    c->addWidget(card);
    m_statusError = FilingUi::banner(QString(), FilingUi::red, QStringLiteral("key_filing_status_error"));
    c->addWidget(m_statusError);
    m_lockout = FilingUi::banner(QStringLiteral("Inside the lockout window: cancelling here CANNOT remove the plan from ATC. Call the ARTCC "
                                                "or Flight Service to cancel."),
                                 FilingUi::amber, QStringLiteral("key_filing_lockout"));
    c->addWidget(m_lockout);
    m_refresh = FilingUi::button(QStringLiteral("Refresh status"), QStringLiteral("refresh"), AppTheme::accent, QStringLiteral("key_filing_refresh"));
    m_cancel = FilingUi::button(QStringLiteral("Cancel plan"), QStringLiteral("cancel"), FilingUi::red, QStringLiteral("key_filing_cancel"));
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        QCoro::Task<void> t = m_cubit->refreshStatus();
        Q_UNUSED(t);
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        QCoro::Task<void> t = m_cubit->cancel();
        Q_UNUSED(t);
    });
    c->addWidget(filingRow({m_refresh, m_cancel}));
    c->addStretch();
    m_status = filingScroll(body);
    m_stack->addWidget(m_status);
}

void FilingSheet::setRules(FlightRules rules)
{
    m_rules = rules;
    renderForm();
}

void FilingSheet::setEtd(const QDateTime& localEtd)
{
    m_etd = localEtd;
    renderForm();
}

void FilingSheet::openEtdPicker()
{
    const QDateTime now = m_services.clock->now().toLocalTime();
    const QDate today = now.date();
    const QDate last = now.addSecs(2'332'800).date();
    const QDate start = m_etd.date() < today ? today : m_etd.date();
    const QTime time = m_etd.time();
    QPointer<FilingSheet> self(this);
    AdaptiveSheet::Options options;
    options.dialogMaxWidth = 380;
    options.dialogMaxHeight = 460;
    options.initialChildSize = 0.7;
    AdaptiveSheet::Builder builder = [today, last, start, time](AdaptiveSheet& sheet) -> QWidget* {
        auto* content = new QWidget;
        auto* c = new QVBoxLayout(content);
        c->addWidget(FilingUi::text(QStringLiteral("Departure time (local)"), AppTheme::title, 15, 600));
        auto* calendar = new QCalendarWidget;
        calendar->setObjectName(QStringLiteral("key_filing_etd_date"));
        calendar->setMinimumDate(today);
        calendar->setMaximumDate(last);
        calendar->setSelectedDate(start);
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        c->addWidget(calendar);
        auto* clock = new QTimeEdit(time);
        clock->setObjectName(QStringLiteral("key_filing_etd_time"));
        clock->setDisplayFormat(QStringLiteral("HH:mm"));
        c->addWidget(clock);
        auto* set = FilingUi::button(QStringLiteral("Set ETD"), QString(), AppTheme::accent, QStringLiteral("key_filing_etd_set"), true);
        QObject::connect(set, &QPushButton::clicked, &sheet, [&sheet, calendar, clock] {
            const QTime t = clock->time();
            sheet.pop(QDateTime(calendar->selectedDate(), QTime(t.hour(), t.minute(), 0), Qt::LocalTime));
        });
        c->addWidget(set);
        return content;
    };
    [](QPointer<FilingSheet> self, AdaptiveSheet::Builder builder, AdaptiveSheet::Options options) -> QCoro::Task<void> {
        auto picking = AdaptiveSheet::show<QDateTime>(self, std::move(builder), options);
        const std::optional<QDateTime> chosen = co_await std::move(picking);
        if (self && chosen) {
            self->setEtd(*chosen);
        }
    }(self, std::move(builder), options);
}

IcaoFilingProfile FilingSheet::formProfile() const
{
    IcaoFilingProfile p = m_storedProfile.value_or(IcaoFilingProfile{});
    p.typeDesignator = box(QStringLiteral("key_filing_type"))->text().trimmed().toUpper();
    p.wake = m_wake;
    p.equipment = box(QStringLiteral("key_filing_equipment"))->text().trimmed().toUpper();
    p.surveillance = box(QStringLiteral("key_filing_surveillance"))->text().trimmed().toUpper();
    p.pbn = box(QStringLiteral("key_filing_pbn"))->text().trimmed().toUpper();
    p.colorMarkings = box(QStringLiteral("key_filing_color"))->text().trimmed();
    p.homeBase = box(QStringLiteral("key_filing_home_base"))->text().trimmed().toUpper();
    p.homeBasePhone = box(QStringLiteral("key_filing_home_base_phone"))->text().trimmed();
    if (!m_storedProfile) {
        p.modeSHex.clear();
        p.selcal.clear();
        p.emergencyRadios.clear();
        p.survivalEquipment.clear();
        p.lifeJackets.clear();
    }
    return p;
}

QCoro::Task<IcaoFlightPlan> FilingSheet::buildPlan()
{
    QPointer<FilingSheet> self(this);
    IcaoFlightPlan plan;
    plan.aircraftIdentification = m_inputs.aircraft ? m_inputs.aircraft->tailNumber.toUpper().remove(QLatin1Char('-')) : QString();
    plan.flightRules = m_rules;
    plan.profile = formProfile();
    plan.departureTime = m_etd;
    plan.trueAirspeedKts = filingInt(box(QStringLiteral("key_filing_speed"))->text());
    plan.cruiseAltitudeFt = filingInt(box(QStringLiteral("key_filing_altitude"))->text());
    plan.route = m_inputs.route;
    plan.estimatedElapsedSeconds = parseHhmm(box(QStringLiteral("key_filing_eet"))->text());
    plan.fuelEnduranceSeconds = parseHhmm(box(QStringLiteral("key_filing_endurance"))->text());
    plan.personsOnBoard = filingInt(box(QStringLiteral("key_filing_pob"))->text());
    plan.pilotName = box(QStringLiteral("key_filing_pilot_name"))->text();
    plan.pilotPhone = box(QStringLiteral("key_filing_pilot_phone"))->text();
    plan.remarks = box(QStringLiteral("key_filing_remarks"))->text();
    plan.supplementalRemarks = box(QStringLiteral("key_filing_supp_remarks"))->text();
    const QString alternate = box(QStringLiteral("key_filing_alternate"))->text();
    const auto lookup = m_services.icaoIdOf;
    const QString departure = m_inputs.departure;
    const QString destination = m_inputs.destination;
    auto dep = icaoize(departure, lookup);
    plan.departure = co_await std::move(dep);
    auto dest = icaoize(destination, lookup);
    plan.destination = co_await std::move(dest);
    if (!alternate.trimmed().isEmpty()) {
        auto alt = icaoize(alternate, lookup);
        plan.firstAlternate = co_await std::move(alt);
    }
    co_return plan;
}

QCoro::Task<void> FilingSheet::fileNow()
{
    if (m_filing || m_cubit->state().phase == FilingPhase::submitting) {
        co_return;
    }
    m_filing = true;
    QPointer<FilingSheet> self(this);
    FilingProfileStore store(*m_services.preferences);
    const IcaoFilingProfile profile = formProfile();
    const QString name = box(QStringLiteral("key_filing_pilot_name"))->text();
    const QString phone = box(QStringLiteral("key_filing_pilot_phone"))->text();
    const qint64 nowMs = m_services.clock->nowMs();
    try {
        if (m_inputs.aircraft) {
            auto saving = store.saveAircraftProfile(m_inputs.aircraft->tailNumber, profile);
            co_await std::move(saving);
        }
        auto pilot = store.upsertSelectedPilot(name, phone, nowMs);
        co_await std::move(pilot);
    } catch (const std::exception& error) {
        AppLogger::warning(kFilingSheetLog, QStringLiteral("profiles not saved: ") + QString::fromStdString(error.what()));
    }
    if (!self) {
        co_return;
    }
    auto building = buildPlan();
    IcaoFlightPlan plan = co_await std::move(building);
    if (!self) {
        co_return;
    }
    FilingCubit* cubit = m_cubit;
    QPointer<FilingCubit> cubitGuard(cubit);
    auto filing = cubit->file(std::move(plan));
    co_await std::move(filing);
    if (self) {
        m_filing = false;
    }
}

QCoro::Task<void> FilingSheet::loadProfiles()
{
    QPointer<FilingSheet> self(this);
    FilingProfileStore store(*m_services.preferences);
    std::optional<IcaoFilingProfile> stored;
    if (m_inputs.aircraft) {
        auto loading = store.loadAircraftProfile(m_inputs.aircraft->tailNumber);
        stored = co_await std::move(loading);
        if (!self) {
            co_return;
        }
    }
    if (stored) {
        m_storedProfile = stored;
        box(QStringLiteral("key_filing_type"))->setText(stored->typeDesignator);
        m_wakeBox->setCurrentIndex(static_cast<int>(stored->wake));
        box(QStringLiteral("key_filing_equipment"))->setText(stored->equipment);
        box(QStringLiteral("key_filing_surveillance"))->setText(stored->surveillance);
        box(QStringLiteral("key_filing_pbn"))->setText(stored->pbn);
        box(QStringLiteral("key_filing_color"))->setText(stored->colorMarkings);
        box(QStringLiteral("key_filing_home_base"))->setText(stored->homeBase);
        box(QStringLiteral("key_filing_home_base_phone"))->setText(stored->homeBasePhone);
    }
    auto pilotsLoading = store.loadPilotProfiles();
    const QList<PilotProfile> pilots = co_await std::move(pilotsLoading);
    auto selectedLoading = store.selectedPilot();
    const std::optional<PilotProfile> selected = co_await std::move(selectedLoading);
    if (!self) {
        co_return;
    }
    std::optional<FiledPlan> primary;
    try {
        primary = FiledPlan::primary(FiledPlanStore(*m_services.preferences, *m_services.clock).activePlans());
    } catch (const std::exception& error) {
        AppLogger::warning(kFilingSheetLog, QString::fromStdString(error.what()));
    }
    if (primary && primary->isTerminal()) {
        primary.reset();
    }
    m_pilots = pilots;
    m_selectedPilotId = selected ? std::optional<QString>(selected->id) : std::nullopt;
    box(QStringLiteral("key_filing_pilot_name"))->setText(selected ? selected->name : QString());
    box(QStringLiteral("key_filing_pilot_phone"))->setText(selected ? selected->phone : QString());
    m_existingPlan = primary;
    m_profilesLoaded = true;
    render();
}

QCoro::Task<void> FilingSheet::reloadPilots()
{
    QPointer<FilingSheet> self(this);
    FilingProfileStore store(*m_services.preferences);
    auto pilotsLoading = store.loadPilotProfiles();
    const QList<PilotProfile> pilots = co_await std::move(pilotsLoading);
    auto selectedLoading = store.selectedPilot();
    const std::optional<PilotProfile> selected = co_await std::move(selectedLoading);
    if (!self) {
        co_return;
    }
    m_pilots = pilots;
    m_selectedPilotId = selected ? std::optional<QString>(selected->id) : std::nullopt;
    if (selected) {
        box(QStringLiteral("key_filing_pilot_name"))->setText(selected->name);
        box(QStringLiteral("key_filing_pilot_phone"))->setText(selected->phone);
    }
    renderForm();
}

void FilingSheet::managePilots()
{
    AppRouter* router = AppRouter::of(this);
    if (!router) {
        return;
    }
    router->push(QStringLiteral("/settings/pilots"));
    QPointer<FilingSheet> self(this);
    if (RoutePage* page = router->currentPage()) {
        connect(page, &QObject::destroyed, this, [self] {
            if (self) {
                QCoro::Task<void> t = self->reloadPilots();
                Q_UNUSED(t);
            }
        });
    }
}

void FilingSheet::onState()
{
    const FilingSheetState& s = m_cubit->state();
    // ATC's acknowledgement closes the sheet once, so the host can show the filed plans.
    const bool closeNow = s.phase == FilingPhase::filed && s.status == FilingStatus::acknowledged && m_lastStatus &&
                          *m_lastStatus != FilingStatus::acknowledged;
    m_lastStatus = s.status;
    render();
    if (closeNow) {
        Q_EMIT closeRequested(QStringLiteral("plans"));
    }
}

void FilingSheet::render()
{
    const FilingPhase phase = m_cubit->state().phase;
    if (phase == FilingPhase::filed || phase == FilingPhase::actionInProgress) {
        renderStatus();
        m_stack->setCurrentWidget(m_status);
    } else if (!m_profilesLoaded) {
        m_stack->setCurrentWidget(m_loading);
    } else {
        renderForm();
        m_stack->setCurrentWidget(m_form);
    }
}

void FilingSheet::renderSummary()
{
    const QString type = box(QStringLiteral("key_filing_type"))->text();
    const QString pbn = box(QStringLiteral("key_filing_pbn"))->text();
    QString text = (type.isEmpty() ? QStringLiteral("Set type") : type) + QStringLiteral(" · ") + storedText(m_wake) + QStringLiteral(" · ") +
                   box(QStringLiteral("key_filing_equipment"))->text() + QLatin1Char('/') + box(QStringLiteral("key_filing_surveillance"))->text();
    if (!pbn.isEmpty()) {
        text += QStringLiteral(" · PBN ") + pbn;
    }
    m_summary->setText(text);
    m_summary->setIcon(MaterialIcons::icon(m_detailsOpen ? QStringLiteral("expand_less") : QStringLiteral("expand_more")));
}

void FilingSheet::renderPilots()
{
    auto* layout = static_cast<QHBoxLayout*>(m_pilotRow->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget()) {
            item->widget()->deleteLater();
        }
        delete item;
    }
    if (m_pilots.isEmpty()) {
        auto* create = FilingUi::button(QStringLiteral("No pilot profiles — create one"), QStringLiteral("person_add"), AppTheme::accent,
                                        QStringLiteral("key_filing_create_pilot"));
        connect(create, &QPushButton::clicked, this, [this] { managePilots(); });
        layout->addWidget(create);
        layout->addStretch();
        return;
    }
    for (const PilotProfile& pilot : m_pilots) {
        const bool selected = m_selectedPilotId && *m_selectedPilotId == pilot.id;
        auto* chip = new QPushButton(pilot.name.trimmed().isEmpty() ? QStringLiteral("(unnamed)") : pilot.name.trimmed());
        chip->setObjectName(QStringLiteral("key_filing_pilot_") + pilot.id);
        chip->setCheckable(true);
        chip->setChecked(selected);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(selected ? QStringLiteral("QPushButton { background: rgba(37,99,235,0.35); color: #F1F5F9; border: 1px solid #3B82F6; "
                                                      "border-radius: 8px; padding: 6px 12px; }")
                                     : QStringLiteral("QPushButton { background: #1E293B; color: #CBD5E1; border: 1px solid #334155; "
                                                      "border-radius: 8px; padding: 6px 12px; }"));
        const PilotProfile chosen = pilot;
        connect(chip, &QPushButton::clicked, this, [this, chosen] {
            FilingProfileStore store(*m_services.preferences);
            try {
                QCoro::Task<void> selecting = store.selectPilot(chosen.id);
                Q_UNUSED(selecting);
            } catch (const std::exception& error) {
                AppLogger::warning(kFilingSheetLog, QString::fromStdString(error.what()));
            }
            m_selectedPilotId = chosen.id;
            box(QStringLiteral("key_filing_pilot_name"))->setText(chosen.name);
            box(QStringLiteral("key_filing_pilot_phone"))->setText(chosen.phone);
            renderForm();
        });
        layout->addWidget(chip);
    }
    auto* manage = new QPushButton(QStringLiteral("Manage"));
    manage->setObjectName(QStringLiteral("key_filing_manage_pilots"));
    manage->setFlat(true);
    manage->setCursor(Qt::PointingHandCursor);
    manage->setStyleSheet(QStringLiteral("QPushButton { color: #60A5FA; border: none; padding: 6px 8px; font-weight: 600; }"));
    connect(manage, &QPushButton::clicked, this, [this] { managePilots(); });
    layout->addWidget(manage);
    layout->addStretch();
}

void FilingSheet::renderForm()
{
    const FilingSheetState& s = m_cubit->state();
    if (m_existingPlan) {
        m_existingNote->setText(QStringLiteral("Already on file: ") + m_existingPlan->departure + QStringLiteral(" → ") +
                                m_existingPlan->destination + QStringLiteral(" · ") + m_existingPlan->statusLabel() +
                                QStringLiteral(". Manage or cancel it under Flight plans — filing here creates a SECOND plan."));
    }
    m_existingNote->setVisible(m_existingPlan.has_value());
    const bool ifr = m_rules != FlightRules::vfr;
    m_ifr->setStyleSheet(filingSegmentStyle(ifr));
    m_vfr->setStyleSheet(filingSegmentStyle(!ifr));
    m_etdButton->setText(QStringLiteral("ETD %1/%2 %3").arg(m_etd.date().month()).arg(m_etd.date().day()).arg(m_etd.toString(QStringLiteral("HH:mm"))));
    renderSummary();
    m_details->setVisible(m_detailsOpen);
    renderPilots();
    bool advisory = false;
    if (m_rules == FlightRules::ifr && m_selectedPilotId) {
        for (const PilotProfile& p : m_pilots) {
            if (p.id == *m_selectedPilotId && !p.instrumentRated) {
                advisory = true;
            }
        }
    }
    m_ifrAdvisory->setVisible(advisory);

    while (QLayoutItem* item = m_banners->takeAt(0)) {
        if (item->widget()) {
            item->widget()->deleteLater();
        }
        delete item;
    }
    if (s.error) {
        m_banners->addWidget(FilingUi::banner(*s.error, FilingUi::red, QStringLiteral("key_filing_error")));
    }
    int n = 0;
    for (bool blocking : {true, false}) {
        for (const FplIssue& issue : s.issues) {
            if (issue.blocking == blocking) {
                m_banners->addWidget(FilingUi::banner(issue.text(), blocking ? FilingUi::red : FilingUi::amber,
                                                      QStringLiteral("key_filing_issue_%1").arg(n++)));
            }
        }
    }
    const bool submitting = s.phase == FilingPhase::submitting;
    m_fileButton->setEnabled(!submitting);
    m_fileButton->setText(submitting ? QStringLiteral("Filing…") : QStringLiteral("File flight plan"));
}

void FilingSheet::renderStatus()
{
    const FilingSheetState& s = m_cubit->state();
    const FilingWindow window = s.windowAt(m_services.clock->now());
    m_statusLine->setText(FilingUi::headline(s.status, window));
    QString icon = QStringLiteral("hourglass_empty");
    QRgb color = FilingUi::amber;
    if (s.status == FilingStatus::acknowledged) {
        icon = QStringLiteral("check_circle");
        color = FilingUi::green;
    } else if (s.status == FilingStatus::cancelled) {
        icon = QStringLiteral("cancel");
        color = FilingUi::red;
    }
    m_statusIcon->setPixmap(MaterialIcons::icon(icon, QColor::fromRgba(color)).pixmap(28, 28));
    m_statusIcon->setProperty("statusIcon", icon);
    m_reference->setText(s.handle ? QStringLiteral("Reference ") + s.handle->flightIdentifier : QString());
    m_reference->setVisible(s.handle.has_value());
    if (s.error) {
        FilingUi::setBanner(m_statusError, *s.error, FilingUi::red);
    }
    m_statusError->setVisible(s.error.has_value());
    m_lockout->setVisible(window == FilingWindow::lockedOut);
    const bool busy = s.phase == FilingPhase::actionInProgress;
    m_refresh->setEnabled(!busy);
    m_cancel->setEnabled(!busy && (s.status == FilingStatus::filed || s.status == FilingStatus::acknowledged) &&
                         (window == FilingWindow::holdingPen || window == FilingWindow::transmitted));
}

} // namespace qm

namespace qm {

QCoro::Task<void> FilingSheet::openBriefing()
{
    QPointer<FilingSheet> self(this);
    auto building = buildPlan();
    IcaoFlightPlan plan = co_await std::move(building);
    if (!self) {
        co_return;
    }
    auto showing = FssBriefingSheet::show(this, std::move(plan), m_services);
    co_await std::move(showing);
}

} // namespace qm
