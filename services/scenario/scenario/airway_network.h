#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace qm::services {

// The low airways of the region as a graph of their fixes, for Flight Service's route search:
// the shortest way along airways from near the departure to near the destination.
class AirwayNetwork {
public:
    // One airway's fix, in the airway's order.
    struct Fix {
        QString airway;
        int piece = 0;
        int sequence = 0;
        QString id;
        double latitude = 0;
        double longitude = 0;
    };

    AirwayNetwork() = default;
    explicit AirwayNetwork(const std::vector<Fix>& fixes);

    bool isEmpty() const { return m_nodes.empty(); }
    // The route text between two points, as "ENTRY V334 FIX V6 EXIT": the airways' fixes nearest
    // each end (within 40 nm) and the shortest way between them; nothing when there is none.
    std::optional<QString> route(double fromLat, double fromLon, double toLat, double toLon) const;

private:
    struct Node {
        QString id;
        double latitude;
        double longitude;
    };
    struct Edge {
        int to;
        QString airway;
        double nm;
    };

    std::optional<int> nearest(double latitude, double longitude) const;

    std::vector<Node> m_nodes;
    std::vector<std::vector<Edge>> m_edges;
    QHash<QString, int> m_index;
};

} // namespace qm::services
