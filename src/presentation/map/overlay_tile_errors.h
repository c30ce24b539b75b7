#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <deque>

namespace qm {

// Counts failed tiles of the weather overlays: ten failures of one layer within 6 s mark it as
// failing, until a retry or a switch clears it.
class OverlayTileErrors {
public:
    static constexpr qint64 kWindowMs = 6000;
    static constexpr int kThreshold = 10;

    // Records one failed tile; true when this failure marks the layer.
    bool record(const QString& layerId, qint64 nowMs);
    bool isErrored(const QString& layerId) const { return m_errored.contains(layerId); }
    const QSet<QString>& errored() const { return m_errored; }
    // The layer's mark and its failure times are forgotten.
    void clear(const QString& layerId);

private:
    QHash<QString, std::deque<qint64>> m_times;
    QSet<QString> m_errored;
};

} // namespace qm
