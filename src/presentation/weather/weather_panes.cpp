#include "presentation/weather/weather_panes.h"

#include "core/utils/clock.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/responsive.h"
#include "presentation/weather/conditions_list_view.h"
#include "presentation/weather/hazard_sheet_parts.h"
#include "presentation/weather/sigmet_card.h"
#include "presentation/weather/taf_card.h"
#include "presentation/weather/weather_screen_parts.h"
#include "presentation/weather/weather_screen_selection.h"
#include "presentation/weather/weather_section_header.h"
#include "presentation/weather/winds_aloft_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

namespace qm {
namespace {

enum WeatherPane { kPaneConditions, kPaneForecasts, kPaneWinds };

const QRgb kPaneColors[3] = {0xFF60A5FA, 0xFF22D3EE, 0xFFE879F9};

} // namespace

struct WeatherPanes::Inputs {
    std::vector<Metar> metars;
    std::vector<std::pair<QString, Taf>> tafs;
    std::vector<WindsAloftForecast> winds;
    std::vector<Sigmet> advisories;
    bool searchMode = false;
    QStringList searched;
    WeatherDisplayUnits units;
    bool operator==(const Inputs&) const = default;
};


WeatherPanes::WeatherPanes(Clock& clock, const QPalette& palette, std::function<void(const Metar&)> onOpen, std::function<void()> onReturnLocal,
                           QWidget* parent)
    : QWidget(parent), m_clock(clock), m_onReturnLocal(std::move(onReturnLocal))
{
    setObjectName(QStringLiteral("weather_content"));
    auto* contentColumn = new QVBoxLayout(this);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    m_banner = new QWidget;
    m_banner->setObjectName(QStringLiteral("weather_search_banner"));
    m_banner->setAttribute(Qt::WA_StyledBackground);
    m_banner->setStyleSheet(QStringLiteral("#weather_search_banner { background: rgba(96,165,250,0.12); border-bottom: 1px solid #1E3A5F; }"));
    auto* bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(16, 6, 12, 6);
    bannerRow->addWidget(HazardSheetParts::icon(QStringLiteral("search"), 16, QColor::fromRgba(0xFF60A5FA)));
    m_bannerText = new QLabel;
    m_bannerText->setObjectName(QStringLiteral("weather_banner_text"));
    m_bannerText->setStyleSheet(QStringLiteral("color: #BFDBFE; font-size: 13px;"));
    m_bannerText->setMinimumWidth(40);
    m_bannerText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bannerRow->addWidget(m_bannerText, 1);
    auto* local = new QPushButton(QStringLiteral("Local"));
    local->setObjectName(QStringLiteral("weather_local_button"));
    local->setIcon(MaterialIcons::icon(QStringLiteral("near_me"), QColor::fromRgba(0xFF60A5FA)));
    local->setCursor(Qt::PointingHandCursor);
    local->setToolTip(QStringLiteral("Return to local weather"));
    local->setStyleSheet(QStringLiteral("QPushButton { color: #60A5FA; background: transparent; border: 1px solid #1E40AF; border-radius: 6px;"
                                        " padding: 4px 10px; font-weight: bold; }"));
    connect(local, &QPushButton::clicked, this, [this] { m_onReturnLocal(); });
    bannerRow->addWidget(local);
    contentColumn->addWidget(m_banner);

    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("weather_tabs"));
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDrawBase(false);
    const QString paneNames[3] = {QStringLiteral("Conditions"), QStringLiteral("Forecasts"), QStringLiteral("Winds")};
    for (int i = 0; i < 3; ++i) {
        m_tabs->addTab(paneNames[i]);
        auto* badge = new QLabel;
        badge->setObjectName(QStringLiteral("weather_tab_badge_%1").arg(i));
        const QColor color = QColor::fromRgba(kPaneColors[i]);
        badge->setProperty("color", color);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 9px; font-size: 11px;"
                                            " font-weight: bold;")
                                 .arg(color.name(), AppTheme::rgba(color, 0.2)));
        m_badges[i] = badge;
        m_tabs->setTabButton(i, QTabBar::RightSide, badge);
    }
    m_conditionsDot = new QWidget;
    m_conditionsDot->setObjectName(QStringLiteral("weather_conditions_dot"));
    m_conditionsDot->setFixedSize(8, 8);
    m_conditionsDot->setAttribute(Qt::WA_StyledBackground);
    m_conditionsDot->setStyleSheet(QStringLiteral("background: #FBBF24; border-radius: 4px;"));
    m_tabs->setTabButton(kPaneConditions, QTabBar::LeftSide, m_conditionsDot);
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { updateLayout(); });
    contentColumn->addWidget(m_tabs, 0, Qt::AlignLeft);

    auto* panes = new QWidget;
    auto* paneRow = new QHBoxLayout(panes);
    paneRow->setContentsMargins(0, 0, 0, 0);
    paneRow->setSpacing(0);
    const QString paneKeys[3] = {QStringLiteral("weather_pane_conditions"), QStringLiteral("weather_pane_forecasts"),
                                 QStringLiteral("weather_pane_winds")};
    for (int i = 0; i < 3; ++i) {
        if (i == kPaneConditions) {
            // A model/view list: the pane can hold thousands of stations.
            m_conditions = new ConditionsListView(m_clock);
            m_conditions->setObjectName(paneKeys[i]);
            QPalette conditionsPalette = palette;
            conditionsPalette.setColor(QPalette::Base, palette.color(QPalette::Window));
            m_conditions->setPalette(conditionsPalette);
            m_conditions->setOnOpen(std::move(onOpen));
            m_panes[i] = m_conditions;
            paneRow->addWidget(m_conditions, 1);
            auto* divider = new QWidget;
            divider->setFixedWidth(1);
            divider->setAttribute(Qt::WA_StyledBackground);
            divider->setStyleSheet(QStringLiteral("background: #1E293B;"));
            m_dividers[i] = divider;
            paneRow->addWidget(divider);
            continue;
        }
        auto* scroll = new QScrollArea;
        scroll->setObjectName(paneKeys[i]);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        auto* inner = new QWidget;
        inner->setObjectName(paneKeys[i] + QStringLiteral("_list"));
        inner->setPalette(palette);
        inner->setAutoFillBackground(true);
        auto* list = new QVBoxLayout(inner);
        list->setContentsMargins(12, 8, 12, 12);
        list->setSpacing(10);
        scroll->setWidget(inner);
        m_panes[i] = scroll;
        m_paneLists[i] = list;
        paneRow->addWidget(scroll, 1);
        if (i < 2) {
            auto* divider = new QWidget;
            divider->setFixedWidth(1);
            divider->setAttribute(Qt::WA_StyledBackground);
            divider->setStyleSheet(QStringLiteral("background: #1E293B;"));
            m_dividers[i] = divider;
            paneRow->addWidget(divider);
        }
    }
    contentColumn->addWidget(panes, 1);
}

WeatherPanes::~WeatherPanes() = default;

void WeatherPanes::updateLayout()
{
    if (!m_tabs) {
        return;
    }
    const bool wide = Responsive::isExpanded(this);
    m_tabs->setVisible(!wide);
    for (int i = 0; i < 3; ++i) {
        m_panes[i]->setVisible(wide || m_tabs->currentIndex() == i);
    }
    for (QWidget* divider : m_dividers) {
        divider->setVisible(wide);
    }
}

void WeatherPanes::render(const WeatherState& s, bool searchMode, const QStringList& searched, std::vector<Sigmet> advisories)
{
    Inputs inputs;
    inputs.metars = WeatherScreenSelection::filteredMetars(s, searchMode, searched);
    inputs.tafs = WeatherScreenSelection::filteredTafs(s, searchMode, searched);
    inputs.winds = s.sortedWindsAloft();
    inputs.advisories = std::move(advisories);
    inputs.searchMode = searchMode;
    inputs.searched = searched;
    inputs.units = WeatherDisplayUnits::from(this);

    m_banner->setVisible(searchMode);
    if (searchMode) {
        const QString text = QStringLiteral("Area: ") + searched.join(QStringLiteral(", ")) + QStringLiteral(" + nearby");
        m_bannerText->setToolTip(text);
        m_bannerText->setText(m_bannerText->fontMetrics().elidedText(text, Qt::ElideRight, std::max(40, m_bannerText->width())));
        m_bannerText->setProperty("fullText", text);
    }
    m_conditionsDot->setVisible(!searchMode && !inputs.advisories.empty());
    const std::size_t counts[3] = {inputs.metars.size(), inputs.tafs.size(), s.windsAloft.size()};
    for (int i = 0; i < 3; ++i) {
        const QString text = QString::number(counts[i]);
        if (m_badges[i]->text() != text) {
            m_badges[i]->setText(text);
            m_badges[i]->setFixedSize(m_badges[i]->fontMetrics().horizontalAdvance(text) + 14, 18);
            // The tab bar sizes its tabs when a tab's text changes.
            m_tabs->setTabText(i, m_tabs->tabText(i));
        }
        m_badges[i]->setVisible(counts[i] > 0);
    }

    if (m_built && *m_built == inputs) {
        return;
    }
    const auto clearList = [](QVBoxLayout* list) {
        while (QLayoutItem* item = list->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
    };
    const QString searchedText = searched.join(QStringLiteral(", "));

    const bool metarsChanged = !m_built || m_built->metars != inputs.metars || m_built->advisories != inputs.advisories ||
                               m_built->searchMode != inputs.searchMode || m_built->searched != inputs.searched ||
                               m_built->units != inputs.units;
    if (metarsChanged) {
        std::vector<QWidget*> leading;
        if (!searchMode && !inputs.advisories.empty()) {
            leading.push_back(WeatherSectionHeader::make(QStringLiteral("warning_amber"), QStringLiteral("ADVISORIES"),
                                                         QStringLiteral("weather_advisories_header")));
            for (const Sigmet& sigmet : inputs.advisories) {
                leading.push_back(new SigmetCard(sigmet, m_clock.now()));
            }
        }
        leading.push_back(WeatherSectionHeader::make(QStringLiteral("thermostat"), QStringLiteral("CURRENT CONDITIONS")));
        if (inputs.metars.empty()) {
            leading.push_back(WeatherScreenParts::emptySection(QStringLiteral("weather_no_metars"),
                                                  searchMode ? QStringLiteral("No METAR data found for ") + searchedText
                                                               : QStringLiteral("No METAR data available")));
        }
        m_conditions->setContent(std::move(leading), inputs.metars, inputs.units, {WeatherScreenParts::attribution()});
    }

    if (!m_built || m_built->tafs != inputs.tafs || m_built->searchMode != inputs.searchMode || m_built->units != inputs.units ||
        m_built->searched != inputs.searched) {
        QVBoxLayout* list = m_paneLists[kPaneForecasts];
        clearList(list);
        if (inputs.tafs.empty()) {
            list->addWidget(WeatherScreenParts::emptySection(QStringLiteral("weather_no_tafs"),
                                                searchMode ? QStringLiteral("No TAF data found for ") + searchedText
                                                             : QStringLiteral("No TAF data available"),
                                                QStringLiteral("TAFs show forecast conditions\nfor the next 24-30 hours")));
        } else {
            list->addWidget(WeatherSectionHeader::make(QStringLiteral("calendar_today"), QStringLiteral("TERMINAL FORECASTS")));
            for (const auto& [key, taf] : inputs.tafs) {
                list->addWidget(new TafCard(taf, inputs.units, m_clock, false, false));
            }
            list->addWidget(WeatherScreenParts::attribution());
        }
        list->addStretch();
    }

    if (!m_built || m_built->winds != inputs.winds || m_built->searchMode != inputs.searchMode || m_built->units != inputs.units) {
        QVBoxLayout* list = m_paneLists[kPaneWinds];
        clearList(list);
        if (inputs.winds.empty() && searchMode) {
            QPushButton* back = WeatherScreenParts::actionButton(QStringLiteral("weather_return_local_button"), QStringLiteral("near_me"),
                                                    QStringLiteral("Return to local weather"));
            connect(back, &QPushButton::clicked, this, [this] { m_onReturnLocal(); });
            list->addWidget(WeatherScreenParts::emptySection(QStringLiteral("weather_winds_loading"), QStringLiteral("Loading winds aloft..."), QString(), back));
        } else if (inputs.winds.empty()) {
            list->addWidget(WeatherScreenParts::emptySection(QStringLiteral("weather_no_winds"), QStringLiteral("No winds aloft data available"),
                                                QStringLiteral("Winds aloft forecasts show wind\nand temperature at altitude")));
        } else {
            list->addWidget(WeatherSectionHeader::make(QStringLiteral("air"), QStringLiteral("WINDS ALOFT")));
            for (const WindsAloftForecast& forecast : inputs.winds) {
                list->addWidget(new WindsAloftCard(forecast, inputs.units));
            }
            list->addWidget(WeatherScreenParts::attribution());
        }
        list->addStretch();
    }
    m_built = std::make_unique<Inputs>(std::move(inputs));
}

} // namespace qm
