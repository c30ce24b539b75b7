#include "scenario/airway_network.h"

#include "scenario/weather_scenario.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <queue>

namespace qm::services {
namespace {

constexpr double kEntryNm = 40;

} // namespace

AirwayNetwork::AirwayNetwork(const std::vector<Fix>& fixes)
{
    const auto node = [&](const Fix& fix) {
        // Fixes of the same name far apart (the same id used twice) stay apart.
        const QString key = fix.id + QLatin1Char('@') + QString::number(std::lround(fix.latitude)) + QLatin1Char(',') + QString::number(std::lround(fix.longitude));
        const auto it = m_index.constFind(key);
        if (it != m_index.constEnd()) {
            return *it;
        }
        m_nodes.push_back(Node{fix.id, fix.latitude, fix.longitude});
        m_edges.emplace_back();
        m_index.insert(key, static_cast<int>(m_nodes.size() - 1));
        return static_cast<int>(m_nodes.size() - 1);
    };
    for (std::size_t i = 0; i < fixes.size(); ++i) {
        const int a = node(fixes[i]);
        if (i + 1 < fixes.size() && fixes[i + 1].airway == fixes[i].airway && fixes[i + 1].piece == fixes[i].piece) {
            const int b = node(fixes[i + 1]);
            const double nm = WeatherScenario::distanceNm(fixes[i].latitude, fixes[i].longitude, fixes[i + 1].latitude, fixes[i + 1].longitude);
            m_edges[static_cast<std::size_t>(a)].push_back(Edge{b, fixes[i].airway, nm});
            m_edges[static_cast<std::size_t>(b)].push_back(Edge{a, fixes[i].airway, nm});
        }
    }
}

std::optional<int> AirwayNetwork::nearest(double latitude, double longitude) const
{
    std::optional<int> best;
    double bestNm = kEntryNm;
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        const double nm = WeatherScenario::distanceNm(latitude, longitude, m_nodes[i].latitude, m_nodes[i].longitude);
        if (nm <= bestNm) {
            bestNm = nm;
            best = static_cast<int>(i);
        }
    }
    return best;
}

std::optional<QString> AirwayNetwork::route(double fromLat, double fromLon, double toLat, double toLon) const
{
    const std::optional<int> start = nearest(fromLat, fromLon);
    const std::optional<int> goal = nearest(toLat, toLon);
    if (!start || !goal || *start == *goal) {
        return std::nullopt;
    }
    std::vector<double> cost(m_nodes.size(), std::numeric_limits<double>::infinity());
    std::vector<int> previous(m_nodes.size(), -1);
    std::vector<QString> via(m_nodes.size());
    using Entry = std::pair<double, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    cost[static_cast<std::size_t>(*start)] = 0;
    open.push({0, *start});
    while (!open.empty()) {
        const auto [c, n] = open.top();
        open.pop();
        if (n == *goal) {
            break;
        }
        if (c > cost[static_cast<std::size_t>(n)]) {
            continue;
        }
        for (const Edge& e : m_edges[static_cast<std::size_t>(n)]) {
            if (c + e.nm < cost[static_cast<std::size_t>(e.to)]) {
                cost[static_cast<std::size_t>(e.to)] = c + e.nm;
                previous[static_cast<std::size_t>(e.to)] = n;
                via[static_cast<std::size_t>(e.to)] = e.airway;
                open.push({c + e.nm, e.to});
            }
        }
    }
    if (previous[static_cast<std::size_t>(*goal)] < 0) {
        return std::nullopt;
    }
    std::vector<int> path;
    for (int n = *goal; n >= 0; n = previous[static_cast<std::size_t>(n)]) {
        path.push_back(n);
    }
    std::reverse(path.begin(), path.end());
    // The fixes where the airway changes, and the airways between them.
    QStringList words{m_nodes[static_cast<std::size_t>(path.front())].id};
    for (std::size_t i = 1; i < path.size(); ++i) {
        const QString& airway = via[static_cast<std::size_t>(path[i])];
        const bool last = i + 1 == path.size();
        if (last || via[static_cast<std::size_t>(path[i + 1])] != airway) {
            words.append(airway);
            words.append(m_nodes[static_cast<std::size_t>(path[i])].id);
        }
    }
    return words.join(QLatin1Char(' '));
}

} // namespace qm::services
