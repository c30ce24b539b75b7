#pragma once

#include "platform/map/sprite_blit.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QTransform>

#include <optional>
#include <unordered_map>
#include <vector>

namespace qm {

// Marker pictures turned with the map once and then copied on whole pixels. A turning frame
// writes five hundred traffic symbols, each turned by the map's bearing: sampling each one turned
// costs about twice a copy, and in a turn in flight the bearing moves a twentieth of a degree a
// frame. A picture turned to a bearing stands in for the exact one while the farthest of its
// pixels stays within `slackPixels` of where the exact turn puts it; placed on the nearest whole
// pixel, a symbol lands within a pixel of a direct drawing. Each is turned ahead along the turn,
// so that it holds from the frame that turns it until the map has turned about twice its slack.
// The first frame of a turn, and a turn too fast for a picture to last `minFrames`, sample each
// picture turned into the frame (SpriteBlit); so do the pictures beyond the share a frame turns
// at most (mostTurned), until a frame after turns them. A frame with turns to spare turns again
// the pictures that are about to go past their slack (renewFrames), soonest first: pictures
// turned together at the start of a turn, or of a traffic state, would all run out together.
// One per thread (a frame's markers are drawn on the UI thread); the memory it holds (about
// 26 KB a traffic symbol, 13 MB for five hundred) goes with pictures not drawn for half a
// second, and all of it when a frame draws markers at rest.
class TurnedSprites {
public:
    static constexpr double slackPixels = 0.5;
    // How long a picture not drawn is kept (milliseconds).
    static constexpr qint64 keepMs = 500;
    // A picture is turned only where the turn lets it last this many frames at least.
    static constexpr double minFrames = 8.0;
    // A picture that holds for fewer frames than this is turned anew in a frame with turns to spare.
    static constexpr double renewFrames = 2.0;
    // How many of `pictures` a frame turns at most: turning one costs a frame about six times
    // what sampling it turned into the frame does.
    static std::size_t mostTurned(std::size_t pictures) { return std::max<std::size_t>(24, pictures / 20); }

    static TurnedSprites& ofThisThread();

    struct Wanted {
        const QImage* image = nullptr; // premultiplied, kept alive by the caller over the frame
        qint64 key = 0;                // the image's cacheKey(), taken when it was made; 0 for none
        QRect opaque;
        QTransform toTarget; // the image's pixels to the frame's
    };
    // The pictures for a turning frame, in order: each one a turned copy moved by whole pixels,
    // those without one that holds (a marker seen first, or turned past its slack) turned now, in
    // the frame's bands; or the image itself, placed by its transform. What they point to holds
    // until the next call or clear().
    std::vector<SpriteBlit::Placed> place(const std::vector<Wanted>& wanted);
    void clear();

    // For tests and benchmarks: pictures held, their bytes, and how many were turned.
    std::size_t held() const { return m_turned.size(); }
    qint64 bytes() const;
    int turnedCount() const { return m_turnedCount; }

private:
    struct Turned {
        QImage pixels;
        int queued = -1;     // the call that has it turned
        QRect bounds;        // its pixels not transparent
        std::vector<std::pair<int, int>> rowSpans; // per row, its first and last such pixel
        QTransform linear;   // the image's pixels to the frame's when turned, without the move
        QPointF reference;   // a point of the image (the middle of its opaque box)
        QPointF referenceAt; // where it lies in `pixels`
        qint64 drawnAt = 0;
    };
    // Whether `turned` stands in for the image placed by `toTarget`.
    static bool holds(const Turned& turned, const QRect& opaque, const QTransform& toTarget);
    // How many more frames of the turn `turned` holds for the image placed by `toTarget`.
    double framesLeft(const Turned& turned, const QTransform& toTarget, double reach) const;
    static void make(Turned& turned, const Wanted& wanted, double ahead);

    std::unordered_map<qint64, Turned> m_turned; // by the image's cache key
    QElapsedTimer m_clock;
    std::optional<double> m_lastBearing; // radians, of the call before
    qint64 m_lastCallMs = 0;
    double m_direction = 0.0; // which way the map turns: 1, -1, or 0 (not known)
    double m_step = 0.0;      // how far it turned from one frame to the next, radians
    int m_calls = 0;
    int m_turnedCount = 0;
};

} // namespace qm
