#include "presentation/flight_replay/flight_replay_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QVector4D>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm {

namespace {

using ReplayProjection::RawPoint;

QRgb replayBlend(QRgb from, QRgb to, double t)
{
    const auto mix = [t](int a, int b) { return std::clamp(int(std::lround(a + (b - a) * t)), 0, 255); };
    return qRgb(mix(qRed(from), qRed(to)), mix(qGreen(from), qGreen(to)), mix(qBlue(from), qBlue(to)));
}

double replayPitchAtIndex(const std::vector<QVector3D>& track, int i)
{
    const int n = int(track.size());
    const QVector3D& a = track[std::size_t(std::min(n - 1, i + 3))];
    const QVector3D& b = track[std::size_t(std::max(i - 3, 0))];
    const double c = std::hypot(double(a.x()) - b.x(), double(a.z()) - b.z());
    if (c < 1.0) {
        return 0.0;
    }
    return std::clamp(std::atan2(double(a.y()) - b.y(), c), -0.35, 0.35);
}

// Text with a soft black shadow around it (a blur of about 4 px, drawn as faint copies).
void replayShadowedText(QPainter& p, const QRectF& box, int flags, const QString& text)
{
    p.setPen(QColor(0, 0, 0, 70));
    for (const QPointF d : {QPointF(-1.5, 0), QPointF(1.5, 0), QPointF(0, -1.5), QPointF(0, 1.5), QPointF(-1, -1), QPointF(1, 1),
                            QPointF(1, -1), QPointF(-1, 1), QPointF(0, 0)}) {
        p.drawText(box.translated(d), flags, text);
    }
    p.setPen(Qt::white);
    p.drawText(box, flags, text);
}

} // namespace

QRgb FlightReplayPainter::altitudeColor(double x)
{
    if (x < 0.25) {
        return replayBlend(0xFF3B82F6, 0xFF22D3EE, x / 0.25);
    }
    if (x < 0.5) {
        return replayBlend(0xFF22D3EE, 0xFF22C55E, (x - 0.25) / 0.25);
    }
    if (x < 0.75) {
        return replayBlend(0xFF22C55E, 0xFFFBBF24, (x - 0.5) / 0.25);
    }
    return replayBlend(0xFFFBBF24, 0xFFEF4444, (x - 0.75) / 0.25);
}

QString FlightReplayPainter::formatDuration(qint64 ms)
{
    const qint64 seconds = std::max<qint64>(0, ms / 1000);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60;
    if (hours > 0) {
        return QStringLiteral("%1h %2m").arg(hours).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("%1:%2").arg(minutes).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

FlightReplayPainter::Attitude FlightReplayPainter::currentAttitude(const std::vector<QVector3D>& track, int index, double t)
{
    Attitude a;
    const int n = int(track.size());
    if (n < 2) {
        return a;
    }
    const int i = std::clamp(index, 0, n - 2);
    const double h0 = ReplayProjection::headingBetween(track[std::size_t(i)], track[std::size_t(i + 1)]);
    a.heading = ReplayProjection::anticipatedHeading(track, index, t);
    const double p1 = replayPitchAtIndex(track, i);
    const double p2 = i < n - 2 ? replayPitchAtIndex(track, i + 1) : p1;
    a.pitch = p1 + (p2 - p1) * t;
    if (i < n - 2) {
        const double d = ReplayProjection::wrapAngle(ReplayProjection::headingBetween(track[std::size_t(i + 1)], track[std::size_t(i + 2)]) - h0);
        const double start = std::clamp(0.92 - std::abs(d) / std::numbers::pi * 0.07 - 0.05, 0.0, 1.0);
        if (t > start) {
            a.roll = std::clamp(d * 0.8, -0.44, 0.44) * std::clamp((t - start) / (1 - start), 0.0, 1.0);
        }
    }
    if (i > 0) {
        const double d = ReplayProjection::wrapAngle(h0 - ReplayProjection::headingBetween(track[std::size_t(i - 1)], track[std::size_t(i)]));
        if (t < 0.15) {
            a.roll += std::clamp(d * 0.8, -0.44, 0.44) * (1 - t / 0.15);
        }
    }
    return a;
}

GouraudRasterizer::Triangles FlightReplayPainter::projectTerrain(const TerrainMeshData& mesh, const QMatrix4x4& combined, QSizeF size)
{
    const double W = size.width();
    const double H = size.height();
    const std::size_t n = mesh.vertices.size();
    std::vector<float> sx(n), sy(n);
    std::vector<char> behind(n);
    // The combined matrix's rows, read once: QMatrix4x4::map per vertex costs more.
    float m[16];
    combined.copyDataTo(m); // row-major
    for (std::size_t i = 0; i < n; ++i) {
        const QVector3D& v = mesh.vertices[i];
        const double x = m[0] * v.x() + m[1] * v.y() + m[2] * v.z() + m[3];
        const double y = m[4] * v.x() + m[5] * v.y() + m[6] * v.z() + m[7];
        const double w = m[12] * v.x() + m[13] * v.y() + m[14] * v.z() + m[15];
        if (w > ReplayProjection::kNearW || std::isnan(w)) {
            sx[i] = float((x / w * 0.5 + 0.5) * W);
            sy[i] = float((1 - (y / w * 0.5 + 0.5)) * H);
            behind[i] = 0;
        } else {
            sx[i] = float(std::clamp((x / kPathNearW * 0.5 + 0.5) * W, -kBehindClamp, W + kBehindClamp));
            sy[i] = float(std::clamp((1 - (y / kPathNearW * 0.5 + 0.5)) * H, -kBehindClamp, H + kBehindClamp));
            behind[i] = 1;
        }
    }
    GouraudRasterizer::Triangles out;
    out.positions.reserve(mesh.indices.size() * 2);
    out.colors.reserve(mesh.indices.size());
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const quint32 a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        if (a >= n || b >= n || c >= n) {
            continue;
        }
        const int behindCount = behind[a] + behind[b] + behind[c];
        if (behindCount == 3) {
            continue;
        }
        if (behindCount == 0) {
            const float minX = std::min({sx[a], sx[b], sx[c]}), maxX = std::max({sx[a], sx[b], sx[c]});
            const float minY = std::min({sy[a], sy[b], sy[c]}), maxY = std::max({sy[a], sy[b], sy[c]});
            if (minX > W + kCullMargin || maxX < -kCullMargin || minY > H + kCullMargin || maxY < -kCullMargin) {
                continue;
            }
        }
        for (const quint32 k : {a, b, c}) {
            out.positions.push_back(sx[k]);
            out.positions.push_back(sy[k]);
            out.colors.push_back(k < mesh.colors.size() ? mesh.colors[k] : 0xFF000000);
        }
    }
    return out;
}

std::optional<QLineF> FlightReplayPainter::pathSegment(const QVector3D& a, const QVector3D& b, const QMatrix4x4& combined, QSizeF size)
{
    const double wa = combined.map(QVector4D(a, 1)).w();
    const double wb = combined.map(QVector4D(b, 1)).w();
    if (wa <= kPathNearW && wb <= kPathNearW) {
        return std::nullopt;
    }
    QVector3D start = a;
    QVector3D end = b;
    const double t = (kPathNearW - wa) / (wb - wa);
    if (wa <= kPathNearW) {
        start = ReplayProjection::lerpTrackPoint(a, b, t);
    } else if (wb <= kPathNearW) {
        end = ReplayProjection::lerpTrackPoint(a, b, t);
    }
    const auto p0 = ReplayProjection::projectPoint(start, combined, size);
    const auto p1 = ReplayProjection::projectPoint(end, combined, size);
    if (!p0 || !p1) {
        return std::nullopt;
    }
    return QLineF(*p0, *p1);
}

int FlightReplayPainter::bandsFor(QSize pixels)
{
    // One thread fills a small view in well under a frame; a large one is split.
    if (qint64(pixels.width()) * pixels.height() < 640 * 480) {
        return 1;
    }
    return std::clamp(QThread::idealThreadCount() / 2, 1, 4);
}

void FlightReplayPainter::paint(QImage& frame) const
{
    const qreal dpr = frame.devicePixelRatio();
    const QSizeF size(frame.width() / dpr, frame.height() / dpr);
    // The sky: a plain vertical blend, row by row.
    for (int y = 0; y < frame.height(); ++y) {
        const QRgb c = replayBlend(kSkyTop, kSkyBottom, frame.height() > 1 ? double(y) / (frame.height() - 1) : 0.0);
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        std::fill(line, line + frame.width(), c);
    }
    const QMatrix4x4 combined = m_s.perspective * m_s.view;
    if (m_s.mesh && !m_s.mesh->vertices.empty()) {
        GouraudRasterizer::Triangles triangles = projectTerrain(*m_s.mesh, combined, size);
        if (dpr != 1.0) {
            for (float& v : triangles.positions) {
                v = float(v * dpr);
            }
        }
        GouraudRasterizer::fill(frame, triangles, bandsFor(frame.size()));
    }
    QPainter p(&frame);
    paintOverlays(p, size, combined);
}

void FlightReplayPainter::paint(QPainter& painter, QSize size) const
{
    if (size.isEmpty()) {
        return;
    }
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage frame(size * dpr, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(dpr);
    paint(frame);
    painter.drawImage(QPointF(0, 0), frame);
}

void FlightReplayPainter::paintOverlays(QPainter& p, QSizeF size, const QMatrix4x4& combined) const
{
    p.setRenderHint(QPainter::Antialiasing);
    paintFlightPath(p, size, combined);
    paintShadow(p, size, combined);
    paintAircraft(p, size, combined);
    paintHud(p, size);
}

void FlightReplayPainter::paintFlightPath(QPainter& p, QSizeF size, const QMatrix4x4& combined) const
{
    if (!m_s.trackLocal || !m_s.rawPoints || m_s.trackLocal->size() < 2) {
        return;
    }
    const std::vector<QVector3D>& track = *m_s.trackLocal;
    const std::vector<RawPoint>& raw = *m_s.rawPoints;
    const auto altitude = [&raw](std::size_t i) { return i < raw.size() && raw[i].size() > 2 ? raw[i][2] : 0.0; };
    double lo = altitude(0), hi = altitude(0);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        lo = std::min(lo, altitude(i));
        hi = std::max(hi, altitude(i));
    }
    if (hi <= lo) {
        hi = lo + 1;
    }
    QPen pen;
    pen.setWidthF(3);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    for (std::size_t j = 0; j + 1 < track.size(); ++j) {
        const std::optional<QLineF> line = pathSegment(track[j], track[j + 1], combined, size);
        if (!line) {
            continue;
        }
        QColor colour = QColor::fromRgba(altitudeColor(std::clamp((altitude(j) - lo) / (hi - lo), 0.0, 1.0)));
        if (int(j) > m_s.currentIndex) {
            colour.setAlphaF(0.3f);
        }
        pen.setColor(colour);
        p.setPen(pen);
        p.drawLine(*line);
    }
}

void FlightReplayPainter::paintShadow(QPainter& p, QSizeF size, const QMatrix4x4& combined) const
{
    if (!m_s.trackLocal || m_s.trackLocal->empty()) {
        return;
    }
    QVector3D position = ReplayProjection::positionAt(*m_s.trackLocal, m_s.currentIndex, m_s.segmentFraction);
    position.setY(0);
    const auto at = ReplayProjection::projectPoint(position, combined, size);
    if (!at) {
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0x40000000));
    p.drawEllipse(*at, 6.0, 3.0);
}

void FlightReplayPainter::paintAircraft(QPainter& p, QSizeF size, const QMatrix4x4& combined) const
{
    if (!m_s.trackLocal || m_s.trackLocal->empty() || !m_s.model || m_s.model->empty()) {
        return;
    }
    const QVector3D position = ReplayProjection::positionAt(*m_s.trackLocal, m_s.currentIndex, m_s.segmentFraction);
    const Attitude attitude = currentAttitude(*m_s.trackLocal, m_s.currentIndex, m_s.segmentFraction);
    const double cp = std::cos(-attitude.pitch), sp = std::sin(-attitude.pitch);
    const double cr = std::cos(-attitude.roll), sr = std::sin(-attitude.roll);
    const double ch = std::cos(attitude.heading), sh = std::sin(attitude.heading);
    const auto place = [&](const QVector3D& v) {
        // Rz(-roll), then Rx(-pitch), then the heading turn and the move.
        const double x1 = v.x() * cr - v.y() * sr, y1 = v.x() * sr + v.y() * cr, z1 = v.z();
        const double x2 = x1, y2 = y1 * cp - z1 * sp, z2 = y1 * sp + z1 * cp;
        return QVector3D(float(x2 * ch - z2 * sh + position.x()), float(y2 + position.y()), float(x2 * sh + z2 * ch + position.z()));
    };
    const double W = size.width(), H = size.height();
    struct Face {
        QRgb color;
        double depth;
        QPointF corners[3];
    };
    std::vector<Face> faces;
    faces.reserve(m_s.model->size());
    for (const ModelTriangle& t : *m_s.model) {
        const QVector3D wa = place(t.a), wb = place(t.b), wc = place(t.c);
        const auto pa = ReplayProjection::projectPoint(wa, combined, size);
        const auto pb = ReplayProjection::projectPoint(wb, combined, size);
        const auto pc = ReplayProjection::projectPoint(wc, combined, size);
        if (!pa || !pb || !pc) {
            continue;
        }
        const double maxX = std::max({pa->x(), pb->x(), pc->x()}), minX = std::min({pa->x(), pb->x(), pc->x()});
        const double maxY = std::max({pa->y(), pb->y(), pc->y()}), minY = std::min({pa->y(), pb->y(), pc->y()});
        if (maxX < -kCullMargin || minX > W + kCullMargin || maxY < -kCullMargin || minY > H + kCullMargin) {
            continue;
        }
        const QVector3D centre = (wa + wb + wc) / 3.0f;
        faces.push_back({t.color, double((centre - m_s.eye).lengthSquared()), {*pa, *pb, *pc}});
    }
    std::stable_sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.depth > b.depth; });
    const QPen outline(QColor::fromRgba(0x30000000), 0.5);
    for (const Face& f : faces) {
        QPainterPath path;
        path.moveTo(f.corners[0]);
        path.lineTo(f.corners[1]);
        path.lineTo(f.corners[2]);
        path.closeSubpath();
        p.fillPath(path, QColor::fromRgba(f.color));
        p.strokePath(path, outline);
    }
}

void FlightReplayPainter::paintHud(QPainter& p, QSizeF size) const
{
    QFont font = p.font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    const double H = size.height();
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    replayShadowedText(p, QRectF(12, H - 50, 200, 18), flags,
                       QStringLiteral("ALT: %1 ft").arg(QString::number(m_s.currentAltitudeFt, 'f', 0)));
    replayShadowedText(p, QRectF(12, H - 30, 200, 18), flags, QStringLiteral("SPD: %1 kt").arg(QString::number(m_s.groundSpeedKt, 'f', 0)));
    replayShadowedText(p, QRectF(12, H - 30, size.width() - 24, 18), Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
                       formatDuration(m_s.elapsedMs) + QStringLiteral(" / ") + formatDuration(m_s.totalMs));
}

} // namespace qm
