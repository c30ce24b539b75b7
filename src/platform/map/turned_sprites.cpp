#include "platform/map/turned_sprites.h"

#include "core/utils/band_workers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm {
namespace {

// The square of how far the farthest corner of `opaque` from `reference` lies, through the
// transform's linear part: five hundred markers a frame compare it, a root for each is wasted.
double reachSquaredOf(const QTransform& t, const QRect& opaque, QPointF reference)
{
    const QRectF box(opaque);
    double reach = 0.0;
    for (const QPointF corner : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
        const QPointF v = corner - reference;
        const double x = t.m11() * v.x() + t.m21() * v.y();
        const double y = t.m12() * v.x() + t.m22() * v.y();
        reach = std::max(reach, x * x + y * y);
    }
    return reach;
}

double reachOf(const QTransform& t, const QRect& opaque, QPointF reference) { return std::sqrt(reachSquaredOf(t, opaque, reference)); }

} // namespace

TurnedSprites& TurnedSprites::ofThisThread()
{
    thread_local TurnedSprites sprites;
    return sprites;
}

void TurnedSprites::clear()
{
    m_turned.clear();
    m_lastBearing.reset();
    m_direction = 0.0;
}

qint64 TurnedSprites::bytes() const
{
    qint64 total = 0;
    for (const auto& [key, turned] : m_turned) {
        total += turned.pixels.sizeInBytes();
    }
    return total;
}

bool TurnedSprites::holds(const Turned& turned, const QRect& opaque, const QTransform& toTarget)
{
    if (turned.pixels.isNull() || toTarget.type() == QTransform::TxProject) {
        return false;
    }
    // How far the exact transform puts each corner from where the turned picture has it, the
    // reference laid on the same point.
    const QTransform difference(toTarget.m11() - turned.linear.m11(), toTarget.m12() - turned.linear.m12(),
        toTarget.m21() - turned.linear.m21(), toTarget.m22() - turned.linear.m22(), 0, 0);
    return reachSquaredOf(difference, opaque, turned.reference) <= slackPixels * slackPixels;
}

double TurnedSprites::framesLeft(const Turned& turned, const QTransform& toTarget, double reach) const
{
    // The bearing the map has turned past the picture's, along the turn (a small angle: its
    // sine, from the two transforms' first columns), against the bearing it may turn past before
    // the farthest corner leaves its slack.
    const double cross = turned.linear.m11() * toTarget.m12() - turned.linear.m12() * toTarget.m11();
    const double dot = turned.linear.m11() * toTarget.m11() + turned.linear.m12() * toTarget.m12();
    const double past = dot > 0.0 ? m_direction * cross / dot : 0.0;
    return (slackPixels / reach - past) / m_step;
}

void TurnedSprites::make(Turned& turned, const Wanted& wanted, double ahead)
{
    const QTransform& t = wanted.toTarget;
    turned.reference = QRectF(wanted.opaque).center();
    const QPointF at = t.map(turned.reference);
    const QTransform linear = QTransform(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0) * QTransform().rotateRadians(ahead);
    const double scale = std::sqrt(std::abs(linear.determinant()));
    const int side = static_cast<int>(std::ceil(std::hypot(wanted.opaque.width(), wanted.opaque.height()) * scale)) + 6;
    // The reference lands in the middle, at the same place within a pixel as in this frame.
    const QPointF shift(std::floor(at.x()) - side / 2, std::floor(at.y()) - side / 2);
    const QTransform local = QTransform::fromTranslate(-turned.reference.x(), -turned.reference.y()) * linear
        * QTransform::fromTranslate(at.x() - shift.x(), at.y() - shift.y());
    if (turned.pixels.size() != QSize(side, side)) {
        turned.pixels = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    }
    turned.pixels.fill(0u);
    const SpriteBlit::Placed placed = SpriteBlit::place(*wanted.image, wanted.opaque, local);
    SpriteBlit::draw(turned.pixels.bits(), turned.pixels.bytesPerLine(), turned.pixels.rect(), placed);
    // Each row's pixels not transparent: a turned box leaves wide corners of nothing.
    turned.rowSpans.assign(static_cast<std::size_t>(side), {0, -1});
    QRect bounds;
    const QRect rows = placed.bounds & turned.pixels.rect();
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(turned.pixels.constScanLine(y));
        int first = rows.left();
        int last = rows.right();
        while (first <= last && line[first] == 0) {
            ++first;
        }
        while (last >= first && line[last] == 0) {
            --last;
        }
        if (first <= last) {
            turned.rowSpans[static_cast<std::size_t>(y)] = {first, last};
            bounds |= QRect(first, y, last - first + 1, 1);
        }
    }
    turned.bounds = bounds;
    turned.linear = linear;
    turned.referenceAt = local.map(turned.reference);
}

std::vector<SpriteBlit::Placed> TurnedSprites::place(const std::vector<Wanted>& wanted)
{
    if (!m_clock.isValid()) {
        m_clock.start();
    }
    const qint64 now = m_clock.elapsed();
    ++m_calls;
    // Which way the map turns, from the bearing the call before drew at: a pause or a jump (a
    // bearing set anew) is no turn to look ahead along.
    if (!wanted.empty()) {
        const QTransform& t = wanted.front().toTarget;
        const double bearing = std::atan2(t.m12(), t.m11());
        if (m_lastBearing && now - m_lastCallMs < 250) {
            const double turned = std::remainder(bearing - *m_lastBearing, 2 * std::numbers::pi);
            // Layers of one frame (their transforms made each its own way) differ by rounding.
            if (std::abs(turned) >= 10.0 * std::numbers::pi / 180.0) {
                m_direction = 0.0;
            } else if (std::abs(turned) > 1e-9) {
                m_direction = turned > 0 ? 1.0 : -1.0;
                m_step = std::abs(turned);
            }
        } else {
            m_direction = 0.0;
        }
        m_lastBearing = bearing;
        m_lastCallMs = now;
    }
    std::erase_if(m_turned, [&](const auto& entry) { return now - entry.second.drawnAt > keepMs; });

    std::vector<Turned*> chosen(wanted.size(), nullptr);
    std::vector<char> holding(wanted.size(), 0); // chosen and known to hold, not turned anew
    std::vector<double> slack(wanted.size(), 0.0);
    std::vector<std::size_t> toMake; // into wanted
    std::vector<std::pair<double, std::size_t>> renewable; // frames left, into wanted
    // A frame turns a share of the pictures at most (the first frames of a turn would turn them
    // all): the rest are sampled into it as before and turned in the frames after.
    const std::size_t most = mostTurned(wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const Wanted& w = wanted[i];
        if (w.key == 0 || w.opaque.isEmpty() || w.toTarget.type() == QTransform::TxProject) {
            continue;
        }
        // How far the map may turn while a picture turned ahead holds: the farthest corner of
        // the image moves no more than the slack either side of where it was turned to.
        const double reach = std::max(1.0, reachOf(w.toTarget, w.opaque, QRectF(w.opaque).center()));
        slack[i] = std::min(0.95 * slackPixels / reach, 0.1);
        // A turn too fast for a turned picture to last a few frames (or none known yet): it is
        // sampled turned into the frame, as turning it and copying it would cost more.
        if (m_direction == 0.0 || 2.0 * slack[i] < minFrames * m_step) {
            continue;
        }
        Turned& turned = m_turned[w.key];
        turned.drawnAt = now;
        if (turned.queued == m_calls) {
            chosen[i] = &turned;
        } else if (holds(turned, w.opaque, w.toTarget)) {
            chosen[i] = &turned;
            holding[i] = 1;
            if (const double left = framesLeft(turned, w.toTarget, reach); left < renewFrames) {
                renewable.emplace_back(left, i);
            }
        } else if (toMake.size() < most) {
            turned.queued = m_calls;
            chosen[i] = &turned;
            toMake.push_back(i);
        }
    }
    // Turns to spare go to the pictures about to run out, soonest first.
    const std::size_t spare = std::min(most - toMake.size(), renewable.size());
    std::partial_sort(renewable.begin(), renewable.begin() + static_cast<std::ptrdiff_t>(spare), renewable.end());
    for (std::size_t r = 0; r < spare; ++r) {
        const std::size_t i = renewable[r].second;
        if (chosen[i]->queued != m_calls) {
            chosen[i]->queued = m_calls;
            toMake.push_back(i);
        }
    }
    // What is turned anew is looked at again below, and so is every picture of its image (all
    // of them queued in this call).
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (holding[i] && chosen[i]->queued == m_calls) {
            holding[i] = 0;
        }
    }
    if (!toMake.empty()) {
        // Turned ahead along the turn by nearly its slack: it holds from this frame until the
        // map has turned about twice that far.
        const auto aheadFor = [&](std::size_t i) { return m_direction * slack[i]; };
        BandWorkers& workers = BandWorkers::forFrames();
        constexpr std::size_t kPerShare = 16;
        const int count = static_cast<int>(std::min<std::size_t>((toMake.size() + kPerShare - 1) / kPerShare, 4 * static_cast<std::size_t>(workers.threads())));
        const auto makeShare = [&](int share) {
            const std::size_t from = toMake.size() * static_cast<std::size_t>(share) / static_cast<std::size_t>(count);
            const std::size_t to = toMake.size() * static_cast<std::size_t>(share + 1) / static_cast<std::size_t>(count);
            for (std::size_t m = from; m < to; ++m) {
                make(*chosen[toMake[m]], wanted[toMake[m]], aheadFor(toMake[m]));
            }
        };
        if (count <= 1) {
            makeShare(0);
        } else {
            workers.run(count, makeShare);
        }
        m_turnedCount += static_cast<int>(toMake.size());
    }
    std::vector<SpriteBlit::Placed> placed;
    placed.reserve(wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const Wanted& w = wanted[i];
        const Turned* turned = chosen[i];
        if (!turned || turned->bounds.isEmpty() || (!holding[i] && !holds(*turned, w.opaque, w.toTarget))) {
            placed.push_back(w.image ? SpriteBlit::place(*w.image, w.opaque, w.toTarget) : SpriteBlit::Placed());
            continue;
        }
        // The reference onto the nearest whole pixel of where the exact transform puts it.
        const QPointF move = w.toTarget.map(turned->reference) - turned->referenceAt;
        placed.push_back(SpriteBlit::place(turned->pixels, turned->bounds, QTransform::fromTranslate(std::floor(move.x() + 0.5), std::floor(move.y() + 0.5))));
        placed.back().rowSpans = &turned->rowSpans;
    }
    return placed;
}

} // namespace qm
