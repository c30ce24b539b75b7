/*
 * Presents one station's report together with the forecast and winds aloft that go with it. open()
 * has contentFor() gather copies from the weather state, sizes the sheet by which of the two are
 * present, and passes on a builder that creates the widget from those copies. The content is a
 * snapshot, so later changes to the state do not reach it. Sections without data are left out.
 */
#include "presentation/weather/station_details_sheet.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/material_icons.h"
#include "presentation/weather/hazard_sheet_parts.h"
#include "presentation/weather/metar_card.h"
#include "presentation/weather/taf_card.h"
#include "presentation/weather/weather_screen_selection.h"
#include "presentation/weather/weather_section_header.h"
#include "presentation/weather/winds_aloft_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {

StationDetailsSheet::Content StationDetailsSheet::contentFor(const Metar& metar, const WeatherState& state)
{
    Content content{metar, std::nullopt, false, std::nullopt};
    // Upper-casing serves the lookup; the title keeps the report's own spelling.
    const QString key = metar.stationId.toUpper();
    // The station's own forecast wins, and the nearest one is searched for when there is none.
    // tafIsNearest records the substitution so that the heading can name the other station.
    if (const Taf* own = state.tafs.find(key)) {
        content.taf = *own;
    } else if (auto nearest = WeatherScreenSelection::findNearestTaf(state.tafs, key, metar.location)) {
        content.taf = nearest->taf;
        content.tafIsNearest = true;
    }
    // Winds are chosen by the report's location, independent of which forecast was found; a null
    // result leaves them empty.
    if (const WindsAloftForecast* winds = state.getNearestWindsAloft(metar.location)) {
        content.winds = *winds;
    }
    return content;
}

StationDetailsSheet::StationDetailsSheet(Content content, WeatherDisplayUnits units, const Clock& clock, std::function<void()> onClose,
                                         QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("station_details_sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto* title = new QHBoxLayout;
    auto* station = new QLabel(content.metar.stationId);
    station->setObjectName(QStringLiteral("station_details_title"));
    station->setStyleSheet(QStringLiteral("color: #F8FAFC; font-size: 22px; font-weight: bold; font-family: monospace;"));
    title->addWidget(station);
    title->addStretch();
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("station_details_close"));
    close->setText(MaterialIcons::glyph(QStringLiteral("close")));
    close->setFont(MaterialIcons::font(20));
    close->setToolTip(QStringLiteral("Close"));
    close->setStyleSheet(QStringLiteral("QToolButton { color: #94A3B8; background: transparent; border: none; padding: 4px; }"
                                        " QToolButton:hover { color: #F1F5F9; }"));
    // The lambda holds its own copy of onClose, as the parameter is gone once the constructor
    // returns. Calling an empty std::function throws, hence the inner test.
    connect(close, &QToolButton::clicked, this, [onClose] {
        if (onClose) {
            onClose();
        }
    });
    title->addWidget(close);
    // An empty callback converts to false and hides the button.
    close->setVisible(static_cast<bool>(onClose));
    column->addLayout(title);

    column->addWidget(WeatherSectionHeader::make(QStringLiteral("thermostat"), QStringLiteral("CURRENT CONDITIONS")));
    column->addWidget(new MetarCard(content.metar, units, clock, {}, true));
    if (content.taf) {
        // A substitute forecast is labelled with its source, as in "FORECAST (nearest: KSFO)", so
        // that it is not taken for the station's own.
        const QString header = content.tafIsNearest ? QStringLiteral("FORECAST (nearest: ") + content.taf->stationId + QLatin1Char(')')
                                                    : QStringLiteral("FORECAST");
        column->addWidget(WeatherSectionHeader::make(QStringLiteral("calendar_today"), header, QStringLiteral("station_details_forecast")));
        column->addWidget(new TafCard(*content.taf, units, clock, true, true));
    }
    if (content.winds) {
        column->addWidget(WeatherSectionHeader::make(QStringLiteral("air"), QStringLiteral("WINDS ALOFT"), QStringLiteral("station_details_winds")));
        column->addWidget(new WindsAloftCard(*content.winds, units));
    }
    column->addStretch();
}

AdaptiveSheet* StationDetailsSheet::open(QWidget* context, const Metar& metar, const WeatherState& state, WeatherDisplayUnits units,
                                         const Clock& clock)
{
    Content content = contentFor(metar, state);
    AdaptiveSheetOptions options;
    // Must read the two flags before content is moved into the builder below.
    options.initialChildSize = WeatherScreenSelection::detailsSheetHeight(content.taf.has_value(), content.winds.has_value());
    options.minChildSize = 0.3;
    options.maxChildSize = 0.9;
    options.dialogMaxWidth = 500;
    options.dialogMaxHeight = 600;
    // The builder keeps the clock's address, not a copy, so the clock has to be alive whenever the
    // builder runs.
    const Clock* clockPtr = &clock;
    AdaptiveSheet::Builder builder = [content = std::move(content), units, clockPtr](AdaptiveSheet& sheet) -> QWidget* {
        std::function<void()> onClose;
        // The bottom sheet alone gets a callback; in another form the body has no close button.
        // The callback refers to the sheet itself and must not be called once the sheet is gone.
        if (sheet.form() == AdaptiveSheet::Form::bottomSheet) {
            onClose = [&sheet] { sheet.dismiss(); };
        }
        // The lambda is not mutable, so its content is const and gets copied here, which leaves
        // the builder able to run again.
        auto* body = new StationDetailsSheet(content, units, *clockPtr, onClose);
        return HazardSheetParts::fitToSheet(sheet, body);
    };
    return AdaptiveSheet::open(context, std::move(builder), options);
}

} // namespace qm
