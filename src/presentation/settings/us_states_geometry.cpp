/*
 * Reads state outlines from JSON and answers which state lies at a point. Loading parses the
 * bundled resource once and shares the result; parsing either returns a complete geometry or null.
 * Each state keeps its rings and a label position and width worked out from them while parsing.
 * The states stay in the order of the JSON text, which is also the order in which a lookup tries
 * them. A lookup first considers the labels of small states and only then tests the outlines
 * themselves.
 */
#include "presentation/settings/us_states_geometry.h"

#include "core/log/app_logger.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cctype>
#include <cmath>
#include <limits>

// Outside the namespace: the resource's initialiser is a global function.
static void qmInitUsStatesResources() { Q_INIT_RESOURCE(us_states); }

namespace qm {

std::shared_ptr<const UsStatesGeometry> UsStatesGeometry::load()
{
    // The static is initialised once, even with several threads calling. A failure is kept as
    // well: later calls return the same null without trying or logging again.
    static const std::shared_ptr<const UsStatesGeometry> geometry = [] {
        // Resources linked in from a static library may not register themselves, so this must run
        // before the file is opened.
        qmInitUsStatesResources();
        QFile file(kResourcePath);
        if (!file.open(QIODevice::ReadOnly)) {
            AppLogger::warning(QStringLiteral("UsStatesGeometry"), QStringLiteral("the state outlines are missing"));
            return std::shared_ptr<const UsStatesGeometry>();
        }
        auto parsed = fromJson(file.readAll());
        if (!parsed) {
            AppLogger::warning(QStringLiteral("UsStatesGeometry"), QStringLiteral("the state outlines cannot be read"));
        }
        return parsed;
    }();
    return geometry;
}

// Expects an object with a positive number at meta.aspect and, under states, a list of rings of
// [x, y] points for each code. One malformed state or point rejects the whole input.
std::shared_ptr<const UsStatesGeometry> UsStatesGeometry::fromJson(const QByteArray& json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject()) {
        return nullptr;
    }
    const QJsonObject root = doc.object();
    const QJsonValue aspect = root.value(QStringLiteral("meta")).toObject().value(QStringLiteral("aspect"));
    const QJsonValue states = root.value(QStringLiteral("states"));
    if (!aspect.isDouble() || aspect.toDouble() <= 0 || !states.isObject()) {
        return nullptr;
    }
    auto geometry = std::make_shared<UsStatesGeometry>();
    geometry->m_aspect = aspect.toDouble();
    // QJsonObject iterates by key; the asset's order is read from the text itself.
    const QJsonObject stateObject = states.toObject();
    QStringList order;
    {
        const QByteArray marker = "\"states\"";
        qsizetype at = json.indexOf(marker);
        int depth = 0;
        bool inString = false;
        QByteArray current;
        // Starts at the brace that opens the states object, so depth is 1 directly inside it.
        // Without the marker, at is -1 and the loop does not run.
        for (qsizetype i = json.indexOf('{', at); at >= 0 && i >= 0 && i < json.size(); ++i) {
            const char c = json.at(i);
            if (inString) {
                if (c == '\\') {
                    // Skips the escaped character, so that an escaped quote does not end the
                    // string.
                    ++i;
                } else if (c == '"') {
                    inString = false;
                    // Strings inside a state's rings lie deeper and are passed over.
                    if (depth == 1) {
                        // A key at the states object's own level is followed by a colon.
                        qsizetype j = i + 1;
                        while (j < json.size() && std::isspace(static_cast<unsigned char>(json.at(j)))) {
                            ++j;
                        }
                        if (j < json.size() && json.at(j) == ':') {
                            order << QString::fromUtf8(current);
                        }
                    }
                } else {
                    current.append(c);
                }
                continue;
            }
            if (c == '"') {
                inString = true;
                current.clear();
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0) {
                    break;
                }
            }
        }
    }
    // A repeated key, for instance, is found twice in the text but kept once in the object. The
    // counts then differ, and the object's sorted keys are used instead.
    if (order.size() != stateObject.size()) {
        order = stateObject.keys();
    }
    for (const QString& code : order) {
        const QJsonValue ringsValue = stateObject.value(code);
        if (!ringsValue.isArray() || ringsValue.toArray().isEmpty()) {
            return nullptr;
        }
        State state;
        state.code = code;
        for (const QJsonValue& ringValue : ringsValue.toArray()) {
            if (!ringValue.isArray()) {
                return nullptr;
            }
            Ring ring;
            for (const QJsonValue& pointValue : ringValue.toArray()) {
                const QJsonArray point = pointValue.toArray();
                if (point.size() < 2 || !point.at(0).isDouble() || !point.at(1).isDouble()) {
                    return nullptr;
                }
                ring.emplace_back(point.at(0).toDouble(), point.at(1).toDouble());
            }
            state.rings.push_back(std::move(ring));
        }
        state.label = labelInfoFor(state.rings);
        geometry->m_states.push_back(std::move(state));
    }
    return geometry;
}

// The largest ring is the one with the most points, not the most area; on a tie the first wins.
// The centre is the mean of its points: corners (0.1, 0.1), (0.3, 0.1), (0.3, 0.2) and (0.1, 0.2)
// give (0.2, 0.15) and a width of 0.2.
StateLabelInfo UsStatesGeometry::labelInfoFor(const std::vector<Ring>& rings)
{
    const Ring* largest = nullptr;
    for (const Ring& ring : rings) {
        if (!largest || ring.size() > largest->size()) {
            largest = &ring;
        }
    }
    if (!largest || largest->empty()) {
        return {};
    }
    double sx = 0, sy = 0;
    double minX = std::numeric_limits<double>::max(), maxX = std::numeric_limits<double>::lowest();
    for (const QPointF& p : *largest) {
        sx += p.x();
        sy += p.y();
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
    }
    const double n = static_cast<double>(largest->size());
    return {QPointF(sx / n, sy / n), maxX - minX};
}

// Counts the edges crossed by a ray going right from the point; an odd count means inside. From
// the middle of a square only the right side is crossed, so the flag flips once.
bool UsStatesGeometry::pointInRing(const Ring& ring, QPointF point)
{
    bool inside = false;
    if (ring.empty()) {
        return false;
    }
    // Starting with the last point includes the edge that closes the ring. For an empty ring the
    // subtraction would wrap round, hence the check before it.
    std::size_t j = ring.size() - 1;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const QPointF& a = ring[i];
        const QPointF& b = ring[j];
        // True only if the ends lie on different sides of the point's height, so the division
        // below never meets a zero difference and level edges are skipped.
        if ((a.y() > point.y()) != (b.y() > point.y())) {
            const double xCross = (b.x() - a.x()) * (point.y() - a.y()) / (b.y() - a.y()) + a.x();
            if (point.x() < xCross) {
                inside = !inside;
            }
        }
        j = i;
    }
    return inside;
}

std::optional<QString> UsStatesGeometry::stateAtPoint(QPointF point, double tolerance, double smallWidth) const
{
    // Small states go first, so a tap near such a label wins even inside a neighbour's outline.
    // With tolerance 0.012 and small width 0.04, a state 0.02 wide is hit from 0.01 away; the
    // nearest label wins. A zero in either argument turns this step off.
    if (tolerance > 0 && smallWidth > 0) {
        const State* best = nullptr;
        double bestDistance = tolerance;
        for (const State& state : m_states) {
            if (state.label.width >= smallWidth) {
                continue;
            }
            const double d = std::hypot(state.label.center.x() - point.x(), state.label.center.y() - point.y());
            if (d < bestDistance) {
                bestDistance = d;
                best = &state;
            }
        }
        if (best) {
            return best->code;
        }
    }
    // A point in any ring counts as a hit, so an inner ring does not cut a hole. Where outlines
    // overlap, the earlier state is returned.
    for (const State& state : m_states) {
        for (const Ring& ring : state.rings) {
            if (pointInRing(ring, point)) {
                return state.code;
            }
        }
    }
    return std::nullopt;
}

} // namespace qm
