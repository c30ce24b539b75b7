#include "presentation/route_briefing/route_briefing_screen.h"

#include "core/utils/clock.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/pop_or_go.h"
#include "presentation/route_briefing/route_briefing_bloc.h"
#include "presentation/route_briefing/route_briefing_cards.h"
#include "presentation/route_briefing/route_briefing_weather_card.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

QLabel* screenText(const QString& text, const QString& style)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style + QStringLiteral(" background: transparent;"));
    return label;
}

// Chips that wrap onto further lines as the width asks.
class BriefingChipFlow : public QWidget {
public:
    explicit BriefingChipFlow(std::vector<QWidget*> chips) : m_chips(std::move(chips))
    {
        for (QWidget* chip : m_chips) {
            chip->setParent(this);
        }
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }
    QSize minimumSizeHint() const override { return {60, heightForWidth(width() > 0 ? width() : 400)}; }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        place(width(), true);
        updateGeometry();
    }

private:
    int place(int width, bool move) const
    {
        int x = 0;
        int y = 0;
        int line = 0;
        for (QWidget* chip : m_chips) {
            const QSize s = chip->sizeHint();
            if (x > 0 && x + s.width() > width) {
                x = 0;
                y += line + 6;
                line = 0;
            }
            if (move) {
                chip->setGeometry(x, y, s.width(), s.height());
            }
            x += s.width() + 4;
            line = std::max(line, s.height());
        }
        return y + line;
    }
    std::vector<QWidget*> m_chips;
};

} // namespace

QString RouteBriefingScreen::ageText(const QDateTime& lastUpdated, const QDateTime& now)
{
    const qint64 minutes = lastUpdated.secsTo(now) / 60;
    return minutes > 0 ? QStringLiteral("%1m ago").arg(minutes) : QStringLiteral("Just now");
}

QString RouteBriefingScreen::chipText(const Waypoint& waypoint)
{
    if (waypoint.type == WaypointType::coordinate) {
        return QString::number(waypoint.location.latitude, 'f', 2) + QStringLiteral(", ") + QString::number(waypoint.location.longitude, 'f', 2);
    }
    return waypoint.identifier;
}

std::vector<BriefingHazard> RouteBriefingScreen::hazardsOf(const RouteBriefingState& state, const EditingFlightPlan& plan, const QDateTime& nowUtc)
{
    std::vector<LatLng> points;
    for (const Waypoint& w : plan.waypoints) {
        points.push_back(w.location);
    }
    BriefingSourceFailures failures;
    failures.tfrs = state.tfrs.status == SectionStatus::error;
    failures.sigmets = state.sigmets.status == SectionStatus::error;
    failures.pireps = state.pireps.status == SectionStatus::error;
    failures.convective = state.convective.status == SectionStatus::error;
    return BriefingHazards::build(state.convective.data, plan.cruiseAltitude, state.metars.data, state.pireps.data, points, state.sigmets.data,
                                  state.tfrs.data, nowUtc, failures);
}

RouteBriefingScreen::RouteBriefingScreen(EditingFlightPlan plan, RouteBriefingBloc& bloc, Clock& clock, QString briefingHost, QWidget* parent)
    : QWidget(parent), m_plan(std::move(plan)), m_bloc(&bloc), m_clock(clock), m_briefingHost(std::move(briefingHost))
{
    setObjectName(QStringLiteral("key_route_briefing_screen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#key_route_briefing_screen { background: #020617; }"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("route_briefing_bar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#route_briefing_bar { background: #0F172A; border-bottom: 1px solid #1E293B; }"));
    bar->setFixedHeight(56);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(8, 0, 12, 0);
    h->setSpacing(8);
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("key_route_briefing_back"));
    back->setToolTip(QStringLiteral("Back"));
    back->setAutoRaise(true);
    back->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), QColor(0xE2, 0xE8, 0xF0)));
    back->setIconSize(QSize(22, 22));
    connect(back, &QToolButton::clicked, this, [this] { popOrGo(this, QStringLiteral("/map")); });
    h->addWidget(back);
    QLabel* title = screenText(m_plan.shortRouteString(), QStringLiteral("color: #F1F5F9; font-size: 16px; font-weight: 700; font-family: monospace;"));
    title->setObjectName(QStringLiteral("key_route_briefing_title"));
    h->addWidget(title);
    QLabel* advisory = screenText(QStringLiteral("ADVISORY"), QStringLiteral("color: #60A5FA; border: 1px solid #60A5FA; border-radius: 4px; "
                                                                             "padding: 1px 6px; font-size: 10px; font-weight: 700;"));
    advisory->setObjectName(QStringLiteral("key_advisory_briefing_badge"));
    h->addWidget(advisory, 0, Qt::AlignVCenter);
    h->addStretch();
    m_age = screenText(QString(), QStringLiteral("color: #94A3B8; font-size: 12px;"));
    m_age->setObjectName(QStringLiteral("key_route_briefing_age"));
    h->addWidget(m_age);
    m_refresh = new QToolButton;
    m_refresh->setObjectName(QStringLiteral("key_route_briefing_refresh"));
    m_refresh->setToolTip(QStringLiteral("Refresh (F5)"));
    m_refresh->setAutoRaise(true);
    m_refresh->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), QColor(0xE2, 0xE8, 0xF0)));
    m_refresh->setIconSize(QSize(22, 22));
    connect(m_refresh, &QToolButton::clicked, this, [this] { refresh(); });
    h->addWidget(m_refresh);
    v->addWidget(bar);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("key_route_briefing_list"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->addWidget(m_scroll, 1);

    connect(&bloc, &BlocBase::stateChanged, this, [this] { render(); });
    render();
}

void RouteBriefingScreen::refresh()
{
    if (!m_bloc || !m_refresh->isEnabled()) {
        return;
    }
    m_bloc->add(RefreshRouteBriefing{});
    // The control shows the refresh for a second, whether or not new data came in.
    m_refresh->setEnabled(false);
    QPointer<QToolButton> button(m_refresh);
    m_clock.schedule(1000, [button] {
        if (button) {
            button->setEnabled(true);
        }
    });
}

void RouteBriefingScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F5) {
        refresh();
        return;
    }
    QWidget::keyPressEvent(event);
}

QWidget* RouteBriefingScreen::routeSummary() const
{
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    std::vector<QWidget*> chips;
    for (std::size_t i = 0; i < m_plan.waypoints.size(); ++i) {
        if (i > 0) {
            auto* arrow = new QLabel;
            arrow->setPixmap(MaterialIcons::icon(QStringLiteral("chevron_right"), QColor(0x64, 0x74, 0x8B)).pixmap(16, 16));
            arrow->setFixedSize(16, 24);
            chips.push_back(arrow);
        }
        QLabel* chip = screenText(chipText(m_plan.waypoints[i]), QStringLiteral("color: #E2E8F0; background: #1E293B; border-radius: 6px; padding: 3px 8px; "
                                                                              "font-family: monospace; font-weight: 700; font-size: 12px;"));
        chip->setObjectName(QStringLiteral("key_route_briefing_chip_%1").arg(i));
        chips.push_back(chip);
    }
    if (!chips.empty()) {
        v->addWidget(new BriefingChipFlow(chips));
    }
    auto* stats = new QHBoxLayout;
    stats->setSpacing(16);
    const auto stat = [](const QString& icon, const QString& text, const QString& name) {
        auto* w = new QWidget;
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(4);
        auto* i = new QLabel;
        i->setPixmap(MaterialIcons::icon(icon, QColor(0x94, 0xA3, 0xB8)).pixmap(16, 16));
        h->addWidget(i);
        QLabel* t = screenText(text, QStringLiteral("color: #CBD5E1; font-family: monospace; font-size: 13px;"));
        t->setObjectName(name);
        h->addWidget(t);
        return w;
    };
    stats->addWidget(stat(QStringLiteral("straighten"), QStringLiteral("%1 nm").arg(std::llround(m_plan.calculateTotalDistanceNm())),
                          QStringLiteral("key_route_briefing_distance")));
    if (m_plan.cruiseAltitude) {
        stats->addWidget(stat(QStringLiteral("height"), QStringLiteral("%1 ft").arg(*m_plan.cruiseAltitude), QStringLiteral("key_route_briefing_altitude")));
    }
    stats->addStretch();
    v->addLayout(stats);
    return RouteBriefingCards::card(QStringLiteral("Route Summary"), QStringLiteral("route"), RouteBriefingCards::blue, box, nullptr,
                                    QStringLiteral("key_route_briefing_summary"));
}

QWidget* RouteBriefingScreen::reviewItems(const RouteBriefingState& state) const
{
    const SectionStatus overall = state.overallStatus();
    if (overall == SectionStatus::initial || overall == SectionStatus::loading) {
        return RouteBriefingCards::card(QStringLiteral("Review Items"), QStringLiteral("checklist"), RouteBriefingCards::grey,
                                        RouteBriefingCards::loadingView(), nullptr, QStringLiteral("key_route_briefing_review"));
    }
    // Worked out once for this state.
    const std::vector<BriefingHazard> hazards = hazardsOf(state, m_plan, m_clock.now().toUTC());
    const bool high = std::any_of(hazards.begin(), hazards.end(), [](const BriefingHazard& h) { return h.severity == HazardSeverity::high; });
    const QRgb accent = high ? RouteBriefingCards::red : (!hazards.empty() ? RouteBriefingCards::amber : RouteBriefingCards::grey);
    auto* box = new QWidget;
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    if (hazards.empty()) {
        QLabel* none = screenText(QStringLiteral("Nothing flagged for this route. Review the full briefing below."), QStringLiteral("color: #CBD5E1; font-size: 13px;"));
        none->setWordWrap(true);
        none->setObjectName(QStringLiteral("key_route_briefing_nothing_flagged"));
        v->addWidget(none);
    }
    int index = 0;
    for (const BriefingHazard& hazard : hazards) {
        QRgb color = RouteBriefingCards::blue;
        QString badge = QStringLiteral("NOTE");
        if (hazard.severity == HazardSeverity::high) {
            color = RouteBriefingCards::red;
            badge = QStringLiteral("REVIEW");
        } else if (hazard.severity == HazardSeverity::moderate) {
            color = RouteBriefingCards::amber;
            badge = QStringLiteral("CHECK");
        }
        const QColor c = QColor::fromRgba(color);
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("key_route_briefing_hazard_%1").arg(index++));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        QLabel* chip = screenText(badge, QStringLiteral("color: %1; background: rgba(%2,%3,%4,0.2); border-radius: 4px; padding: 2px 6px; "
                                                        "font-size: 10px; font-weight: 800;")
                                             .arg(c.name())
                                             .arg(c.red())
                                             .arg(c.green())
                                             .arg(c.blue()));
        // One badge width, so that the titles line up.
        chip->setAlignment(Qt::AlignCenter);
        chip->setFixedWidth(64);
        h->addWidget(chip, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* title = screenText(hazard.title, QStringLiteral("color: #F1F5F9; font-size: 13px; font-weight: 700;"));
        title->setWordWrap(true);
        QLabel* detail = screenText(hazard.detail, QStringLiteral("color: #94A3B8; font-size: 12px;"));
        detail->setWordWrap(true);
        texts->addWidget(title);
        texts->addWidget(detail);
        h->addLayout(texts, 1);
        v->addWidget(row);
    }
    QLabel* footer = screenText(QStringLiteral("Advisory only — the go/no-go decision rests with the pilot in command."),
                                QStringLiteral("color: #64748B; font-size: 11px; font-style: italic;"));
    footer->setWordWrap(true);
    v->addWidget(footer);
    const QString title = hazards.empty() ? QStringLiteral("Review Items") : QStringLiteral("Review Items (%1)").arg(hazards.size());
    return RouteBriefingCards::card(title, QStringLiteral("checklist"), accent, box, nullptr, QStringLiteral("key_route_briefing_review"));
}

void RouteBriefingScreen::render()
{
    if (!m_bloc) {
        return;
    }
    const RouteBriefingState& state = m_bloc->state();
    m_age->setText(state.lastUpdated ? ageText(*state.lastUpdated, m_clock.now()) : QString());
    const int scroll = m_scroll->verticalScrollBar()->value();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("key_route_briefing_content"));
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(16, 16, 16, 32);
    v->setSpacing(12);
    v->addWidget(routeSummary());
    v->addWidget(reviewItems(state));
    const std::optional<LatLng> first = m_plan.waypoints.empty() ? std::nullopt : std::optional<LatLng>(m_plan.waypoints.front().location);
    const std::optional<LatLng> last = m_plan.waypoints.empty() ? std::nullopt : std::optional<LatLng>(m_plan.waypoints.back().location);
    v->addWidget(RouteBriefingWeatherCard::make(QStringLiteral("Departure Weather"), QStringLiteral("flight_takeoff"), m_plan.departure, first,
                                                 state, m_clock, this));
    v->addWidget(RouteBriefingWeatherCard::make(QStringLiteral("Destination Weather"), QStringLiteral("flight_land"), m_plan.destination, last,
                                                 state, m_clock, this));
    if (m_plan.alternate && !m_plan.alternate->isEmpty()) {
        std::optional<LatLng> at;
        for (const Waypoint& w : m_plan.waypoints) {
            if (w.identifier.toUpper() == m_plan.alternate->toUpper()) {
                at = w.location;
                break;
            }
        }
        v->addWidget(RouteBriefingWeatherCard::make(QStringLiteral("Alternate Weather"), QStringLiteral("alt_route"), *m_plan.alternate, at,
                                                     state, m_clock, this));
    }
    const QDateTime now = m_clock.now();
    v->addWidget(RouteBriefingCards::arrivalCard(state, m_plan));
    v->addWidget(RouteBriefingCards::windsCard(state, m_plan));
    v->addWidget(RouteBriefingCards::pirepsCard(state, now));
    v->addWidget(RouteBriefingCards::sigmetsCard(state, now, this));
    v->addWidget(RouteBriefingCards::tfrsCard(state, now, m_briefingHost, this));
    v->addWidget(RouteBriefingCards::notamsCard(state));
    v->addWidget(RouteBriefingCards::convectiveCard(state));
    v->addStretch();
    // The widest readable column on a large window.
    content->setMaximumWidth(900);
    auto* holder = new QWidget;
    auto* hh = new QHBoxLayout(holder);
    hh->setContentsMargins(0, 0, 0, 0);
    hh->addStretch(0);
    hh->addWidget(content, 1);
    hh->addStretch(0);
    QWidget* old = m_scroll->takeWidget();
    m_scroll->setWidget(holder);
    if (old) {
        old->deleteLater();
    }
    m_content = content;
    m_scroll->verticalScrollBar()->setValue(scroll);
}

} // namespace qm
