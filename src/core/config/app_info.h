#pragma once

#include <QString>

namespace qm {

// What the application says about itself: its release (from the build), and the names the about
// dialog and the data-source attributions print.
struct AppInfo {
    QString version;      // "1.4.0"
    QString buildNumber;  // "27"; may be empty
    QString companyName;  // after the year in the about dialog
    QString trafficProviderName; // the internet ADS-B aggregator the traffic feed draws on

    // "1.4.0+27", or the version alone when there is no build number.
    QString fullVersion() const { return buildNumber.isEmpty() ? version : version + u'+' + buildNumber; }

    // The application's built-in settings, with the version and build number of this build.
    static const AppInfo& builtIn();
};

} // namespace qm
