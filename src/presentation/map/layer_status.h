#pragma once

#include "core/utils/clock.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

namespace qm {

// How a switched-on data layer fares, in this order.
enum class LayerHealth { ok, loading, error };

// The age of a layer's data as the status lines word it: "just now", "12m ago", "1h 30m ago",
// "2d ago"; a time ahead reads "forecast +45m", "forecast +3h 20m" (hours never become days).
QString layerAgeText(qint64 ageMs);

// The one status line under a switched-on layer of the layers panel.
struct LayerStatus {
    QString layerId;
    QString label;
    LayerHealth health = LayerHealth::ok;
    // When the shown data was fetched (or, for the wind overlay, the time it is valid for).
    std::optional<QDateTime> lastUpdated;
    std::optional<qint64> staleAfterMs;
    std::function<void()> onRetry;
    // For overlays that always show their latest frame: how old that frame may be.
    std::optional<qint64> latestFrameAgeMs;
    bool outsideCoverage = false;
};

// What a status line shows, worked out apart from the widget so the rules can be checked alone.
struct LayerStatusView {
    enum class Kind { coverage, error, loading, empty, age };
    Kind kind = Kind::empty;
    // The key text (objectName) of the line, "key_layer_age_tfr" and so on.
    QString key;
    QString text;
    QRgb color = 0xFF64748B;
    bool semiBold = false;
    // The italic second line of a latest-frame overlay, with its key.
    QString caveatKey;
    QString caveat;
};

// Shows exactly one of: the coverage warning, the failure chip (a click retries), the loading
// line, nothing, or the age, amber and semi-bold once stale.
class LayerStatusLine : public QWidget {
    Q_OBJECT
public:
    LayerStatusLine(LayerStatus status, const Clock& clock, QWidget* parent = nullptr);

    static LayerStatusView describe(const LayerStatus& status, const QDateTime& now);
    const LayerStatusView& view() const { return m_view; }

private:
    LayerStatus m_status;
    LayerStatusView m_view;
};

} // namespace qm
