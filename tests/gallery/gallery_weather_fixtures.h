#pragma once

#include "core/utils/lat_lng.h"
#include "domain/weather/metar.h"
#include "domain/weather/pirep.h"
#include "domain/weather/sigmet.h"
#include "domain/weather/taf.h"
#include "domain/weather/winds_aloft_forecast.h"

#include <QString>

#include <vector>

namespace qm::gallery {

// The gallery's weather is read from reports in their own text forms, so every figure a picture
// shows is the report's own and can be checked against the raw text beside it. Day-and-time
// groups are placed in the month of `nowMs`; positions are not in the reports and are given.

// A METAR: the receiver's METAR reader takes the time, wind, visibility, weather, clouds and
// altimeter, and the temperature group ("M01/M03") is read here.
Metar galleryMetarFromRaw(const QString& raw, LatLng at, qint64 nowMs);

// A TAF ("TAF KSEA 041720Z 0418/0524 ..."): the initial group and each FM, BECMG, TEMPO and
// PROBnn group with its wind, visibility ("P6SM", "2 1/2SM"), weather and clouds. FM and BECMG
// groups last until the next FM group or the end of the forecast.
Taf galleryTafFromRaw(const QString& raw, LatLng at, qint64 nowMs);

// The winds aloft of one station from a winds and temperatures aloft bulletin: the header's
// "VALID 041800Z FOR USE 1400-2100Z", the "FT 3000 6000 ..." line and the station's line
// ("SEA 2012 2322+08 ... 731060"), with the usual codes (direction + 50 above 99 kt, "9900" light
// and variable, no sign on the temperatures above 24,000 ft).
WindsAloftForecast galleryWindsFromBulletin(const QString& bulletin, const QString& station, LatLng at, qint64 nowMs);

// A pilot report ("DEN UUA /OV DEN270015/TM 1902/FL085/TP B737/SK BKN025/WX FV05SM -SHRA/TB SEV
// CAT 070-105/IC LGT RIME 090"), received `receivedMinutesAfter` minutes after its time.
Pirep galleryPirepFromRaw(const QString& raw, LatLng at, qint64 nowMs, int receivedMinutesAfter = 3);

// A SIGMET or AIRMET bulletin: the issue time from its first line, the kind, area and hazard
// ("CONVECTIVE SIGMET 45C", "AIRMET TANGO ... FOR TURB"), "VALID UNTIL", the levels ("BTN FL180
// AND FL400", "TOPS ABV FL450", "SFC"), the movement ("MOV FROM 24025KT") and "SEV".
Sigmet gallerySigmetFromRaw(const QString& raw, qint64 nowMs);

} // namespace qm::gallery
