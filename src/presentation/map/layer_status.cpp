#include "presentation/map/layer_status.h"

#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr qint64 kStatusMinuteMs = 60'000;
constexpr qint64 kStatusHourMs = 60 * kStatusMinuteMs;
constexpr qint64 kStatusDayMs = 24 * kStatusHourMs;

// The failure chip: a click anywhere on it retries.
class LayerRetryChip : public QWidget {
public:
    LayerRetryChip(const QString& key, std::function<void()> retry, QWidget* parent)
        : QWidget(parent), m_retry(std::move(retry))
    {
        setObjectName(key);
        setAttribute(Qt::WA_StyledBackground);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("Retry"));
        setStyleSheet(QStringLiteral("#%1 { background: rgba(248,113,113,30); border: 1px solid rgba(248,113,113,140);"
                                     " border-radius: 6px; }")
                          .arg(key));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(5, 2, 6, 2);
        row->setSpacing(4);
        auto* icon = new QLabel(this);
        icon->setPixmap(MaterialIcons::icon(QStringLiteral("error_outline"), QColor::fromRgba(0xFFF87171)).pixmap(12, 12));
        auto* text = new QLabel(QStringLiteral("failed — tap to retry"), this);
        text->setStyleSheet(QStringLiteral("color: #F87171; font-size: 10px; font-weight: 600; background: transparent; border: none;"));
        row->addWidget(icon);
        row->addWidget(text);
        row->addStretch(1);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_retry) {
            m_retry();
        }
    }

private:
    std::function<void()> m_retry;
};

QString layerStatusColorName(QRgb rgb)
{
    return QColor::fromRgba(rgb).name();
}

} // namespace

QString layerAgeText(qint64 ageMs)
{
    if (ageMs < 0 && -ageMs >= kStatusMinuteMs) {
        const qint64 minutes = -ageMs / kStatusMinuteMs;
        const qint64 hours = -ageMs / kStatusHourMs;
        if (hours == 0) {
            return QStringLiteral("forecast +%1m").arg(minutes);
        }
        const qint64 rest = minutes - 60 * hours;
        return rest == 0 ? QStringLiteral("forecast +%1h").arg(hours) : QStringLiteral("forecast +%1h %2m").arg(hours).arg(rest);
    }
    if (ageMs < kStatusMinuteMs) {
        return QStringLiteral("just now");
    }
    if (ageMs < kStatusHourMs) {
        return QStringLiteral("%1m ago").arg(ageMs / kStatusMinuteMs);
    }
    if (ageMs < kStatusDayMs) {
        const qint64 hours = ageMs / kStatusHourMs;
        const qint64 rest = (ageMs % kStatusHourMs) / kStatusMinuteMs;
        return rest > 0 ? QStringLiteral("%1h %2m ago").arg(hours).arg(rest) : QStringLiteral("%1h ago").arg(hours);
    }
    return QStringLiteral("%1d ago").arg(ageMs / kStatusDayMs);
}

LayerStatusView LayerStatusLine::describe(const LayerStatus& status, const QDateTime& now)
{
    LayerStatusView view;
    if (status.outsideCoverage && status.health != LayerHealth::error) {
        view.kind = LayerStatusView::Kind::coverage;
        view.key = QStringLiteral("key_layer_coverage_") + status.layerId;
        view.text = QStringLiteral("outside coverage (CONUS only)");
        view.color = 0xFFFBBF24;
        view.semiBold = true;
        return view;
    }
    if (status.health == LayerHealth::error) {
        view.kind = LayerStatusView::Kind::error;
        view.key = QStringLiteral("key_layer_error_") + status.layerId;
        view.text = QStringLiteral("failed — tap to retry");
        view.color = 0xFFF87171;
        view.semiBold = true;
        return view;
    }
    if (status.health == LayerHealth::loading) {
        view.kind = LayerStatusView::Kind::loading;
        view.key = QStringLiteral("key_layer_loading_") + status.layerId;
        view.text = QStringLiteral("loading…");
        view.color = 0xFF94A3B8;
        return view;
    }
    if (!status.lastUpdated) {
        return view;
    }
    const qint64 age = status.lastUpdated->msecsTo(now);
    const bool stale = status.staleAfterMs && age > *status.staleAfterMs;
    view.kind = LayerStatusView::Kind::age;
    view.key = QStringLiteral("key_layer_age_") + status.layerId;
    view.color = stale ? 0xFFFBBF24 : 0xFF64748B;
    view.semiBold = stale;
    if (status.latestFrameAgeMs) {
        view.text = status.label + QStringLiteral(" · fetched ")
            + (age >= kStatusMinuteMs ? layerAgeText(age) : QStringLiteral("just now"));
        view.caveatKey = QStringLiteral("key_layer_latest_caveat_") + status.layerId;
        view.caveat = QStringLiteral("latest frame · may be up to ~%1m old").arg(*status.latestFrameAgeMs / kStatusMinuteMs);
    } else {
        view.text = status.label + QLatin1Char(' ') + layerAgeText(age);
    }
    return view;
}

LayerStatusLine::LayerStatusLine(LayerStatus status, const Clock& clock, QWidget* parent)
    : QWidget(parent), m_status(std::move(status)), m_view(describe(m_status, clock.now()))
{
    setObjectName(QStringLiteral("layer_status_") + m_status.layerId);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 0, 0, 2);
    column->setSpacing(1);
    const QString weight = m_view.semiBold ? QStringLiteral("600") : QStringLiteral("400");
    switch (m_view.kind) {
    case LayerStatusView::Kind::empty:
        setFixedHeight(0);
        return;
    case LayerStatusView::Kind::error:
        column->addWidget(new LayerRetryChip(m_view.key, m_status.onRetry, this), 0, Qt::AlignLeft);
        return;
    case LayerStatusView::Kind::coverage:
    case LayerStatusView::Kind::loading: {
        auto* line = new QWidget(this);
        line->setObjectName(m_view.key);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        if (m_view.kind == LayerStatusView::Kind::loading) {
            auto* spinner = new CircularProgressIndicator(QColor::fromRgba(0xFF94A3B8), line);
            spinner->setFixedSize(10, 10);
            row->addWidget(spinner);
        } else {
            auto* icon = new QLabel(line);
            icon->setPixmap(MaterialIcons::icon(QStringLiteral("public_off"), QColor::fromRgba(m_view.color)).pixmap(12, 12));
            row->addWidget(icon);
        }
        auto* text = new QLabel(m_view.text, line);
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: %2;").arg(layerStatusColorName(m_view.color), weight));
        row->addWidget(text, 1);
        column->addWidget(line);
        return;
    }
    case LayerStatusView::Kind::age: {
        auto* text = new QLabel(m_view.text, this);
        text->setObjectName(m_view.key);
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: %2;").arg(layerStatusColorName(m_view.color), weight));
        column->addWidget(text);
        if (!m_view.caveat.isEmpty()) {
            auto* caveat = new QLabel(m_view.caveat, this);
            caveat->setObjectName(m_view.caveatKey);
            caveat->setWordWrap(true);
            caveat->setStyleSheet(QStringLiteral("color: #64748B; font-size: 10px; font-style: italic;"));
            column->addWidget(caveat);
        }
        return;
    }
    }
}

} // namespace qm
