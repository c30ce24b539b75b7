#include "presentation/map/flight_recording_indicator.h"

#include <QFontDatabase>
#include <QPainter>

namespace qm {
namespace {

QFont recordingFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(12);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

FlightRecordingIndicator::FlightRecordingIndicator(Clock& clock, QWidget* parent) : QWidget(parent), m_clock(clock)
{
    setObjectName(QStringLiteral("flight_recording_indicator"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

FlightRecordingIndicator::~FlightRecordingIndicator() { stopTicking(); }

void FlightRecordingIndicator::setFlight(bool recording, std::optional<QDateTime> departure)
{
    m_departure = departure;
    if (!recording) {
        stopTicking();
        hide();
        return;
    }
    show();
    adjustSize();
    if (!m_timer) {
        m_timer = m_clock.schedule(1000, [this] { tick(); });
    }
    update();
}

void FlightRecordingIndicator::tick()
{
    m_timer = m_clock.schedule(1000, [this] { tick(); });
    update();
}

void FlightRecordingIndicator::stopTicking()
{
    if (m_timer) {
        m_clock.cancel(*m_timer);
        m_timer.reset();
    }
}

QString FlightRecordingIndicator::elapsedText(qint64 elapsedMs)
{
    const qint64 seconds = std::max<qint64>(0, elapsedMs / 1000);
    if (seconds < 3600) {
        return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("%1h%2m").arg(seconds / 3600).arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'));
}

QString FlightRecordingIndicator::text() const
{
    return elapsedText(m_departure ? m_clock.nowMs() - m_departure->toMSecsSinceEpoch() : 0);
}

QSize FlightRecordingIndicator::sizeHint() const
{
    return {static_cast<int>(QFontMetricsF(recordingFont()).horizontalAdvance(QStringLiteral("00h00m"))) + 34, 28};
}

void FlightRecordingIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 222));
    painter.drawRoundedRect(rect(), 8, 8);
    painter.setBrush(QColor::fromRgba(0xFFF44336));
    painter.drawEllipse(QPointF(14, height() / 2.0), 4, 4);
    painter.setPen(Qt::white);
    painter.setFont(recordingFont());
    painter.drawText(QRectF(24, 0, width() - 28, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace qm
