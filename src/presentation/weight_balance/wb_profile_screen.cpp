#include "presentation/weight_balance/wb_profile_screen.h"

#include "presentation/aircraft/aircraft_form_kit.h"
#include "presentation/aircraft/form_field.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/common/pop_or_go.h"
#include "presentation/weight_balance/wb_envelope_chart.h"
#include "presentation/weight_balance/wb_station_dialog.h"
#include "presentation/weight_balance/weight_balance_bloc.h"
#include "presentation/common/layout_items.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qm {
namespace {

using Kit = AircraftFormKit;

std::optional<double> wbProfileNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

QWidget* wbMiniStat(const QString& label, const QString& value)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(Kit::label(label + QStringLiteral(": "), Kit::grey, 12));
    QLabel* v = Kit::label(value, AppTheme::body, 12);
    v->setObjectName(QStringLiteral("wb_mini_") + label.toLower());
    row->addWidget(v);
    return box;
}

// A card's title with an add button at its right.
QHBoxLayout* wbCardTitle(const QString& title, QToolButton* add)
{
    auto* row = new QHBoxLayout;
    row->addWidget(Kit::label(title, AppTheme::title, 16, 600), 1);
    row->addWidget(add);
    return row;
}

} // namespace

WBProfileScreen::WBProfileScreen(WeightBalanceBloc& bloc, Aircraft aircraft, QWidget* parent)
    : QWidget(parent), m_bloc(&bloc), m_aircraft(std::move(aircraft)), m_name(new FormField(QStringLiteral("Profile Name"), QStringLiteral("Normal, Utility, etc."))),
      m_emptyWeight(new FormField(QStringLiteral("Empty Weight (lbs)"), QString())), m_emptyArm(new FormField(QStringLiteral("Empty Weight Arm (in)"), QString())),
      m_maxGross(new FormField(QStringLiteral("Max Gross Weight (lbs)"), QString())), m_body(new QStackedLayout), m_stationRows(new QVBoxLayout),
      m_pointRows(new QVBoxLayout), m_preview(new WBEnvelopeChart(250)), m_calculator(new QPushButton)
{
    setObjectName(QStringLiteral("wb_profile_screen"));
    auto* back = Kit::iconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), QStringLiteral("wb_profile_back"));
    connect(back, &QToolButton::clicked, this, [this] { popOrGo(this, QStringLiteral("/settings/aircraft")); });
    m_save = Kit::iconButton(QStringLiteral("save"), QStringLiteral("Save profile"), QStringLiteral("wb_profile_save"));
    connect(m_save, &QToolButton::clicked, this, [this] { saveProfile(); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Kit::topBar(back, QStringLiteral("W&B — ") + m_aircraft.tailNumber, {m_save}));

    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* ring = new CircularProgressIndicator(QColor::fromRgb(Kit::accent));
    ring->setObjectName(QStringLiteral("wb_profile_loading"));
    ring->setFixedSize(36, 36);
    loadingLayout->addWidget(ring, 0, Qt::AlignCenter);

    auto* form = new QWidget;
    auto* body = new QVBoxLayout(form);
    body->setContentsMargins(16, 16, 16, 32);
    body->setSpacing(14);

    QVBoxLayout* info = nullptr;
    body->addWidget(Kit::card(&info));
    info->addWidget(Kit::label(QStringLiteral("Profile Info"), AppTheme::title, 16, 600));
    m_name->lineEdit()->setObjectName(QStringLiteral("wb_profile_name"));
    m_emptyWeight->lineEdit()->setObjectName(QStringLiteral("wb_profile_empty_weight"));
    m_emptyArm->lineEdit()->setObjectName(QStringLiteral("wb_profile_empty_arm"));
    m_maxGross->lineEdit()->setObjectName(QStringLiteral("wb_profile_max_gross"));
    info->addWidget(m_name);
    auto* weights = new QHBoxLayout;
    weights->setSpacing(12);
    weights->addWidget(m_emptyWeight, 1);
    weights->addWidget(m_emptyArm, 1);
    info->addLayout(weights);
    info->addWidget(m_maxGross);

    QVBoxLayout* stations = nullptr;
    body->addWidget(Kit::card(&stations));
    auto* addStation = Kit::iconButton(QStringLiteral("add"), QStringLiteral("Add station"), QStringLiteral("wb_add_station"), QColor::fromRgb(Kit::accent));
    connect(addStation, &QToolButton::clicked, this, [this] { editStation(std::nullopt); });
    stations->addLayout(wbCardTitle(QStringLiteral("Loading Stations"), addStation));
    m_stationRows->setSpacing(8);
    stations->addLayout(m_stationRows);

    QVBoxLayout* points = nullptr;
    body->addWidget(Kit::card(&points));
    auto* addPoint = Kit::iconButton(QStringLiteral("add"), QStringLiteral("Add point"), QStringLiteral("wb_add_point"), QColor::fromRgb(Kit::accent));
    connect(addPoint, &QToolButton::clicked, this, [this] { editPoint(std::nullopt); });
    points->addLayout(wbCardTitle(QStringLiteral("CG Envelope"), addPoint));
    m_pointRows->setSpacing(4);
    points->addLayout(m_pointRows);

    QVBoxLayout* preview = nullptr;
    body->addWidget(Kit::card(&preview));
    preview->addWidget(Kit::label(QStringLiteral("Envelope Preview"), AppTheme::title, 16, 600));
    m_preview->setObjectName(QStringLiteral("wb_profile_preview"));
    preview->addWidget(m_preview);

    m_calculator->setObjectName(QStringLiteral("wb_open_calculator"));
    m_calculator->setText(QStringLiteral("Open Calculator"));
    m_calculator->setIcon(MaterialIcons::icon(QStringLiteral("calculate"), Qt::white));
    m_calculator->setMinimumHeight(48);
    m_calculator->setCursor(Qt::PointingHandCursor);
    m_calculator->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 12px; font-weight: 600; font-size: 15px; }"
                                               "QPushButton:disabled { background: %2; color: %3; }")
                                    .arg(QColor::fromRgb(Kit::accent).name(), QColor::fromRgb(AppTheme::raised).name(), QColor::fromRgb(AppTheme::muted).name()));
    connect(m_calculator, &QPushButton::clicked, this, &WBProfileScreen::openCalculator);
    body->addWidget(m_calculator);
    body->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("wb_profile_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(new ConstrainedContent(form));

    auto* bodyHost = new QWidget;
    bodyHost->setLayout(m_body);
    m_body->addWidget(loading);
    m_body->addWidget(scroll);
    column->addWidget(bodyHost, 1);

    // The aircraft's figures until a stored profile arrives.
    m_name->setText(QStringLiteral("Normal"));
    m_emptyWeight->setText(Kit::fixed(m_aircraft.emptyWeightLbs, 0));
    m_maxGross->setText(Kit::fixed(m_aircraft.maxGrossWeightLbs, 0));
    for (FormField* f : {m_name, m_emptyWeight, m_emptyArm, m_maxGross}) {
        connect(f->lineEdit(), &QLineEdit::textChanged, this, [this] { markChanged(); });
    }
    rebuildStations();
    rebuildEnvelope();
    m_calculator->setEnabled(false);
    m_body->setCurrentIndex(1);

    connect(&bloc, &BlocBase::stateChanged, this, &WBProfileScreen::onStateChanged);
    bloc.add(LoadWBProfile{m_aircraft.id});
}

void WBProfileScreen::onStateChanged()
{
    if (!m_bloc) {
        return;
    }
    const WeightBalanceState& state = m_bloc->state();
    m_body->setCurrentIndex(state.status == WBStatus::loading ? 0 : 1);
    m_save->setEnabled(state.status != WBStatus::saving);
    if (state.status == WBStatus::error && state.errorMessage) {
        m_saveSent = false;
        if (MessageArea* messages = MessageArea::of(this)) {
            messages->showError(*state.errorMessage);
        }
    }
    if (state.status == WBStatus::loaded && state.profile) {
        // The id is taken from every loaded state, edits pending or not, so that the next save
        // updates this profile instead of creating another.
        if (!state.profile->id.isEmpty()) {
            m_existingId = state.profile->id;
        }
        if (!m_hasChanges) {
            populateFromProfile(*state.profile);
        }
        m_calculator->setEnabled(m_existingId.has_value());
    }
    if (state.status == WBStatus::loaded && m_saveSent) {
        m_saveSent = false;
        if (MessageArea* messages = MessageArea::of(this)) {
            messages->showMessage(QStringLiteral("Profile saved"), MessageArea::Kind::success, 4000);
        }
    }
}

void WBProfileScreen::populateFromProfile(const WeightBalanceProfile& profile)
{
    m_filling = true;
    m_existingId = profile.id.isEmpty() ? m_existingId : std::optional<QString>(profile.id);
    m_name->setText(profile.name);
    m_emptyWeight->setText(Kit::fixed(profile.emptyWeightLbs, 0));
    m_emptyArm->setText(Kit::fixed(profile.emptyWeightArm, 1));
    m_maxGross->setText(Kit::fixed(profile.maxGrossWeightLbs, 0));
    m_stations = profile.stations;
    m_envelope = profile.envelope;
    m_filling = false;
    rebuildStations();
    rebuildEnvelope();
}

void WBProfileScreen::markChanged()
{
    if (!m_filling) {
        m_hasChanges = true;
    }
}

void WBProfileScreen::rebuildStations()
{
    LayoutItems::clear(m_stationRows);
    if (m_stations.empty()) {
        QLabel* none = Kit::label(QStringLiteral("No stations defined. Add loading stations like Front Seats, Rear Seats, Baggage, Fuel."), Kit::grey, 13);
        none->setObjectName(QStringLiteral("wb_no_stations"));
        none->setWordWrap(true);
        m_stationRows->addWidget(none);
        return;
    }
    for (int i = 0; i < static_cast<int>(m_stations.size()); ++i) {
        const WBStation& s = m_stations[static_cast<std::size_t>(i)];
        auto* box = new QFrame;
        box->setObjectName(QStringLiteral("wb_station_%1").arg(i));
        box->setStyleSheet(QStringLiteral("#wb_station_%1 { border: 1px solid %2; border-radius: 8px; }").arg(i).arg(QColor::fromRgb(AppTheme::raised).name()));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(12, 8, 8, 8);
        column->setSpacing(4);
        auto* header = new QHBoxLayout;
        if (s.isFuelStation) {
            auto* pump = new QLabel;
            pump->setPixmap(MaterialIcons::icon(QStringLiteral("local_gas_station"), QColor::fromRgb(Kit::amber)).pixmap(18, 18));
            header->addWidget(pump);
        }
        header->addWidget(Kit::label(s.name, AppTheme::title, 14, 600), 1);
        auto* edit = Kit::iconButton(QStringLiteral("edit"), QStringLiteral("Edit station"), QStringLiteral("wb_station_edit_%1").arg(i));
        connect(edit, &QToolButton::clicked, this, [this, i] { editStation(i); });
        auto* remove = Kit::iconButton(QStringLiteral("delete"), QStringLiteral("Delete station"), QStringLiteral("wb_station_delete_%1").arg(i), QColor::fromRgb(Kit::red));
        connect(remove, &QToolButton::clicked, this, [this, i] {
            // Deferred: the clicked button goes with the rebuild.
            QMetaObject::invokeMethod(this, [this, i] {
                if (i < static_cast<int>(m_stations.size())) {
                    m_stations.erase(m_stations.begin() + i);
                    m_hasChanges = true;
                    rebuildStations();
                }
            }, Qt::QueuedConnection);
        });
        header->addWidget(edit);
        header->addWidget(remove);
        column->addLayout(header);
        auto* stats = new QHBoxLayout;
        stats->setSpacing(16);
        stats->addWidget(wbMiniStat(QStringLiteral("Arm"), Kit::fixed(s.armInches, 1) + QStringLiteral("\"")));
        stats->addWidget(wbMiniStat(QStringLiteral("Max"), s.maxWeightLbs > 0 ? Kit::fixed(s.maxWeightLbs, 0) + QStringLiteral(" lbs") : QStringLiteral("None")));
        stats->addStretch(1);
        column->addLayout(stats);
        m_stationRows->addWidget(box);
    }
}

void WBProfileScreen::rebuildEnvelope()
{
    LayoutItems::clear(m_pointRows);
    m_preview->setEnvelope(m_envelope);
    m_preview->setLoadedPoint(std::nullopt, std::nullopt, true);
    if (m_envelope.empty()) {
        QLabel* none = Kit::label(QStringLiteral("No envelope points defined. Add the CG envelope from your POH (weight vs. CG arm)."), Kit::grey, 13);
        none->setObjectName(QStringLiteral("wb_no_points"));
        none->setWordWrap(true);
        m_pointRows->addWidget(none);
        return;
    }
    for (int i = 0; i < static_cast<int>(m_envelope.size()); ++i) {
        const CGEnvelopePoint& p = m_envelope[static_cast<std::size_t>(i)];
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("wb_point_%1").arg(i));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        QLabel* badge = Kit::label(QString::number(i + 1), Kit::accent, 11, 700);
        badge->setFixedSize(22, 22);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 11px;").arg(QColor::fromRgb(Kit::accent).name(), AppTheme::rgba(Kit::accent, 0.2)));
        layout->addWidget(badge);
        layout->addWidget(Kit::label(Kit::fixed(p.weightLbs, 0) + QStringLiteral(" lbs @ ") + Kit::fixed(p.armInches, 1) + QStringLiteral("\""), AppTheme::body, 13), 1);
        auto* edit = Kit::iconButton(QStringLiteral("edit"), QStringLiteral("Edit point"), QStringLiteral("wb_point_edit_%1").arg(i));
        connect(edit, &QToolButton::clicked, this, [this, i] { editPoint(i); });
        auto* remove = Kit::iconButton(QStringLiteral("delete"), QStringLiteral("Delete point"), QStringLiteral("wb_point_delete_%1").arg(i), QColor::fromRgb(Kit::red));
        connect(remove, &QToolButton::clicked, this, [this, i] {
            QMetaObject::invokeMethod(this, [this, i] {
                if (i < static_cast<int>(m_envelope.size())) {
                    m_envelope.erase(m_envelope.begin() + i);
                    m_hasChanges = true;
                    rebuildEnvelope();
                }
            }, Qt::QueuedConnection);
        });
        layout->addWidget(edit);
        layout->addWidget(remove);
        m_pointRows->addWidget(row);
    }
}

QCoro::Task<void> WBProfileScreen::editStation(std::optional<int> index)
{
    QPointer<WBProfileScreen> self(this);
    std::optional<WBStation> editing;
    if (index && *index < static_cast<int>(m_stations.size())) {
        editing = m_stations[static_cast<std::size_t>(*index)];
    }
    const std::optional<WBStation> station = co_await WBStationDialog::showStation(this, editing);
    if (!self || !station) {
        co_return;
    }
    if (editing && *index < static_cast<int>(self->m_stations.size())) {
        self->m_stations[static_cast<std::size_t>(*index)] = *station;
    } else {
        self->m_stations.push_back(*station);
    }
    self->m_hasChanges = true;
    self->rebuildStations();
}

QCoro::Task<void> WBProfileScreen::editPoint(std::optional<int> index)
{
    QPointer<WBProfileScreen> self(this);
    std::optional<CGEnvelopePoint> editing;
    if (index && *index < static_cast<int>(m_envelope.size())) {
        editing = m_envelope[static_cast<std::size_t>(*index)];
    }
    const std::optional<CGEnvelopePoint> point = co_await WBStationDialog::showPoint(this, editing);
    if (!self || !point) {
        co_return;
    }
    if (editing && *index < static_cast<int>(self->m_envelope.size())) {
        self->m_envelope[static_cast<std::size_t>(*index)] = *point;
    } else {
        self->m_envelope.push_back(*point);
    }
    self->m_hasChanges = true;
    self->rebuildEnvelope();
}

bool WBProfileScreen::saveProfile()
{
    const auto empty = wbProfileNumber(m_emptyWeight->text());
    const auto arm = wbProfileNumber(m_emptyArm->text());
    const auto gross = wbProfileNumber(m_maxGross->text());
    if (!empty || !arm || !gross) {
        if (MessageArea* messages = MessageArea::of(this)) {
            messages->showMessage(QStringLiteral("Please fill in all required weight/arm fields"), MessageArea::Kind::error, 4000);
        }
        return false;
    }
    if (!m_bloc) {
        return false;
    }
    WeightBalanceProfile profile;
    profile.id = m_existingId.value_or(QString());
    profile.aircraftId = m_aircraft.id;
    const QString name = m_name->text().trimmed();
    profile.name = name.isEmpty() ? QStringLiteral("Normal") : name;
    profile.emptyWeightLbs = *empty;
    profile.emptyWeightArm = *arm;
    profile.maxGrossWeightLbs = *gross;
    profile.stations = m_stations;
    profile.envelope = m_envelope;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(m_bloc->clock().nowMs(), Qt::UTC);
    profile.createdAt = now;
    profile.updatedAt = now;
    // "Profile saved" waits for the holder to report the save done.
    m_saveSent = true;
    m_hasChanges = false;
    m_bloc->add(SaveWBProfile{std::move(profile)});
    return true;
}

void WBProfileScreen::openCalculator()
{
    if (AppRouter* router = AppRouter::of(this)) {
        router->push(QStringLiteral("/settings/aircraft/weight-balance/calculator"), std::any(m_aircraft));
    }
}

} // namespace qm
