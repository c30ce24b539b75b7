#include "presentation/filing/filing_sheet.h"

#include "data/filing/filing_profile_store.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/route_page.h"
#include "presentation/filing/filing_cubit.h"
#include "presentation/filing/filing_etd_picker.h"
#include "presentation/filing/filing_form_text.h"
#include "presentation/filing/filing_pilot_row.h"
#include "presentation/filing/filing_sheet_store.h"
#include "presentation/filing/filing_status_pane.h"
#include "presentation/filing/filing_ui.h"
#include "presentation/filing/fss_briefing_sheet.h"
#include "presentation/route/ident_suggestions_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qm {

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
    m_status = new FilingStatusPane(m_cubit);
    m_stack->addWidget(m_status);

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
    c->addWidget(FilingUi::row({FilingUi::field(QStringLiteral("TAS (kts)"), QStringLiteral("key_filing_speed"), {}, &speed),
                            FilingUi::field(QStringLiteral("Altitude (ft)"), QStringLiteral("key_filing_altitude"), {}, &altitude)}));
    speed->setInputMethodHints(Qt::ImhDigitsOnly);
    altitude->setInputMethodHints(Qt::ImhDigitsOnly);
    QLineEdit* eet = nullptr;
    QLineEdit* endurance = nullptr;
    c->addWidget(FilingUi::row({FilingUi::field(QStringLiteral("Time enroute (H:MM)"), QStringLiteral("key_filing_eet"), {}, &eet),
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
    c->addWidget(FilingUi::row({alternateBox, FilingUi::field(QStringLiteral("Persons on board"), QStringLiteral("key_filing_pob"), {}, &pob)}));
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
    d->addWidget(FilingUi::row({FilingUi::field(QStringLiteral("ICAO type (e.g. C172)"), QStringLiteral("key_filing_type")), wakeBox}));
    d->addWidget(FilingUi::row({FilingUi::field(QStringLiteral("Equipment 10a (e.g. SBG)"), QStringLiteral("key_filing_equipment"),
                                            QStringLiteral("S=standard G=GPS B=LPV R=PBN W=RVSM")),
                            FilingUi::field(QStringLiteral("Surveillance 10b (e.g. SB1)"), QStringLiteral("key_filing_surveillance"),
                                            QStringLiteral("C=Mode C S=Mode S B1=ADS-B out"))}));
    d->addWidget(FilingUi::field(QStringLiteral("PBN codes (only with R in equipment)"), QStringLiteral("key_filing_pbn"),
                                 QStringLiteral("e.g. A1B2C2D2 — file only approved capabilities")));
    d->addWidget(FilingUi::field(QStringLiteral("Color / markings (e.g. WHITE/BLUE)"), QStringLiteral("key_filing_color"),
                                 QStringLiteral("Join colors with \"/\" — Leidos allows no spaces")));
    d->addWidget(FilingUi::row({FilingUi::field(QStringLiteral("Home base (e.g. KFTW)"), QStringLiteral("key_filing_home_base"),
                                            QStringLiteral("Leidos aircraft profile field")),
                            FilingUi::field(QStringLiteral("Home base phone"), QStringLiteral("key_filing_home_base_phone"),
                                            QStringLiteral("Set once in Settings > Aircraft"))}));
    c->addWidget(m_details);

    c->addWidget(FilingUi::heading(QStringLiteral("Pilot (search & rescue — not sent to ATC)")));
    m_pilotRow = new FilingPilotRow([this](const PilotProfile& chosen) { choosePilot(chosen); }, [this] { managePilots(); });
    c->addWidget(m_pilotRow);
    m_ifrAdvisory = FilingUi::text(QStringLiteral("Selected pilot is not marked instrument-rated (Settings > Pilot Profiles)."), FilingUi::amber, 12);
    m_ifrAdvisory->setObjectName(QStringLiteral("key_filing_ifr_advisory"));
    c->addWidget(m_ifrAdvisory);
    c->addWidget(FilingUi::row({FilingUi::field(QStringLiteral("Name"), QStringLiteral("key_filing_pilot_name")),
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
    eet->setText(FilingFormText::hhmm(m_inputs.eteSeconds));
    if (m_inputs.aircraft) {
        endurance->setText(FilingFormText::enduranceText(m_inputs.aircraft->usableFuelGal, m_inputs.aircraft->fuelBurnGph));
        box(QStringLiteral("key_filing_type"))->setText(m_inputs.aircraft->type);
    }
    box(QStringLiteral("key_filing_equipment"))->setText(QStringLiteral("S"));
    box(QStringLiteral("key_filing_surveillance"))->setText(QStringLiteral("C"));
    for (const QString& name : {QStringLiteral("key_filing_type"), QStringLiteral("key_filing_equipment"),
                                QStringLiteral("key_filing_surveillance"), QStringLiteral("key_filing_pbn")}) {
        connect(box(name), &QLineEdit::textChanged, this, [this] { renderSummary(); });
    }

    m_form = FilingUi::scroll(body);
    m_stack->addWidget(m_form);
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
    [](QPointer<FilingSheet> self, QDateTime localNow, QDateTime current) -> QCoro::Task<void> {
        auto picking = FilingEtdPicker::pick(self, localNow, current);
        const std::optional<QDateTime> chosen = co_await std::move(picking);
        if (self && chosen) {
            self->setEtd(*chosen);
        }
    }(QPointer<FilingSheet>(this), m_services.clock->now().toLocalTime(), m_etd);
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
    plan.trueAirspeedKts = FilingFormText::number(box(QStringLiteral("key_filing_speed"))->text());
    plan.cruiseAltitudeFt = FilingFormText::number(box(QStringLiteral("key_filing_altitude"))->text());
    plan.route = m_inputs.route;
    plan.estimatedElapsedSeconds = FilingFormText::parseHhmm(box(QStringLiteral("key_filing_eet"))->text());
    plan.fuelEnduranceSeconds = FilingFormText::parseHhmm(box(QStringLiteral("key_filing_endurance"))->text());
    plan.personsOnBoard = FilingFormText::number(box(QStringLiteral("key_filing_pob"))->text());
    plan.pilotName = box(QStringLiteral("key_filing_pilot_name"))->text();
    plan.pilotPhone = box(QStringLiteral("key_filing_pilot_phone"))->text();
    plan.remarks = box(QStringLiteral("key_filing_remarks"))->text();
    plan.supplementalRemarks = box(QStringLiteral("key_filing_supp_remarks"))->text();
    const QString alternate = box(QStringLiteral("key_filing_alternate"))->text();
    const auto lookup = m_services.icaoIdOf;
    const QString departure = m_inputs.departure;
    const QString destination = m_inputs.destination;
    auto dep = FilingFormText::icaoize(departure, lookup);
    plan.departure = co_await std::move(dep);
    auto dest = FilingFormText::icaoize(destination, lookup);
    plan.destination = co_await std::move(dest);
    if (!alternate.trimmed().isEmpty()) {
        auto alt = FilingFormText::icaoize(alternate, lookup);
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
    auto saving = FilingSheetStore::saveBeforeFiling(*m_services.preferences,
        m_inputs.aircraft ? std::optional<QString>(m_inputs.aircraft->tailNumber) : std::nullopt, formProfile(),
        box(QStringLiteral("key_filing_pilot_name"))->text(), box(QStringLiteral("key_filing_pilot_phone"))->text(), m_services.clock->nowMs());
    co_await std::move(saving);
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
    auto pilotsLoading = FilingSheetStore::pilots(*m_services.preferences);
    const FilingSheetStore::Pilots pilots = co_await std::move(pilotsLoading);
    if (!self) {
        co_return;
    }
    const std::optional<FiledPlan> primary = FilingSheetStore::openPlan(*m_services.preferences, *m_services.clock);
    m_pilots = pilots.all;
    m_selectedPilotId = pilots.selected ? std::optional<QString>(pilots.selected->id) : std::nullopt;
    box(QStringLiteral("key_filing_pilot_name"))->setText(pilots.selected ? pilots.selected->name : QString());
    box(QStringLiteral("key_filing_pilot_phone"))->setText(pilots.selected ? pilots.selected->phone : QString());
    m_existingPlan = primary;
    m_profilesLoaded = true;
    render();
}

QCoro::Task<void> FilingSheet::reloadPilots()
{
    QPointer<FilingSheet> self(this);
    auto pilotsLoading = FilingSheetStore::pilots(*m_services.preferences);
    const FilingSheetStore::Pilots pilots = co_await std::move(pilotsLoading);
    if (!self) {
        co_return;
    }
    m_pilots = pilots.all;
    m_selectedPilotId = pilots.selected ? std::optional<QString>(pilots.selected->id) : std::nullopt;
    if (pilots.selected) {
        box(QStringLiteral("key_filing_pilot_name"))->setText(pilots.selected->name);
        box(QStringLiteral("key_filing_pilot_phone"))->setText(pilots.selected->phone);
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
        m_status->render(m_cubit->state(), m_services.clock->now());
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

void FilingSheet::choosePilot(const PilotProfile& chosen)
{
    FilingSheetStore::selectPilot(*m_services.preferences, chosen.id);
    m_selectedPilotId = chosen.id;
    box(QStringLiteral("key_filing_pilot_name"))->setText(chosen.name);
    box(QStringLiteral("key_filing_pilot_phone"))->setText(chosen.phone);
    renderForm();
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
    m_ifr->setStyleSheet(FilingUi::segmentStyle(ifr));
    m_vfr->setStyleSheet(FilingUi::segmentStyle(!ifr));
    m_etdButton->setText(QStringLiteral("ETD %1/%2 %3").arg(m_etd.date().month()).arg(m_etd.date().day()).arg(m_etd.toString(QStringLiteral("HH:mm"))));
    renderSummary();
    m_details->setVisible(m_detailsOpen);
    m_pilotRow->setPilots(m_pilots, m_selectedPilotId);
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
