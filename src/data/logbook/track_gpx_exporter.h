#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace qm {

// A recorded track as a GPX 1.1 document (one track, one segment). Its own reader is more
// tolerant than the track screen's: an element that is not an array of at least two numbers is
// skipped and the rest are kept.
class TrackGpxExporter {
public:
    static constexpr const char* gpxNamespace = "http://www.topografix.com/GPX/1/1";

    // None when the text holds no usable point.
    static std::optional<QString> buildGpx(const std::optional<QString>& trackJson, const QString& name);
    // The kept points, each all numbers; none when the text is no JSON array.
    static std::optional<std::vector<std::vector<double>>> parse(const std::optional<QString>& trackJson);
    static QString escape(const QString& text);
};

} // namespace qm
