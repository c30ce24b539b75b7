#pragma once

#include "domain/adsb/traffic.h"
#include "domain/aviation/waypoint.h"

#include <QByteArray>
#include <QString>

namespace qm::gallery {

// The moving map's pictures sit over Seattle.
inline constexpr double kGalleryLat = 47.50;
inline constexpr double kGalleryLng = -122.30;

// An offline chart of chart-like tiles (zooms 5 and 9) round the gallery's position, as an
// installed chart file.
void writeGalleryChart(const QString& path);

// A light aircraft of traffic at an offset from the gallery's position, 120 kt.
Traffic galleryTarget(const char* icao, const char* callsign, double dLat, double dLng, double altitude, double track,
                      TrafficAlertStatus alert = TrafficAlertStatus::noAlert);

// A route point of the given kind at a place.
Waypoint galleryWaypoint(const char* id, WaypointType type, LatLng at);

} // namespace qm::gallery
