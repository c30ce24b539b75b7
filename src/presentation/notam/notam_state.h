#pragma once

#include "domain/weather/notam.h"

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace qm {

enum class NotamStatus { initial, loading, loaded, error };

// The NOTAMs of one location, in the API's order.
struct NotamState {
    std::vector<Notam> notams;
    NotamStatus status = NotamStatus::initial;
    std::optional<QString> errorMessage;
    // The location whose NOTAMs are held or being loaded.
    std::optional<QString> location;
    // Local time of the fetch.
    std::optional<QDateTime> lastUpdated;

    // Fields not given keep their value; clearError empties the error even when one is given.
    NotamState copyWith(NotamStatus newStatus, std::optional<std::vector<Notam>> newNotams = std::nullopt,
                        std::optional<QString> newError = std::nullopt, std::optional<QString> newLocation = std::nullopt,
                        std::optional<QDateTime> newLastUpdated = std::nullopt, bool clearError = false) const
    {
        NotamState next = *this;
        next.status = newStatus;
        if (newNotams) {
            next.notams = std::move(*newNotams);
        }
        if (newError) {
            next.errorMessage = std::move(newError);
        }
        if (clearError) {
            next.errorMessage.reset();
        }
        if (newLocation) {
            next.location = std::move(newLocation);
        }
        if (newLastUpdated) {
            next.lastUpdated = std::move(newLastUpdated);
        }
        return next;
    }

    int count() const { return static_cast<int>(notams.size()); }
    // Features in the order of their first NOTAM, each with its NOTAMs in list order; features
    // without NOTAMs have no entry.
    std::vector<std::pair<NotamFeature, std::vector<Notam>>> notamsByFeature() const
    {
        std::vector<std::pair<NotamFeature, std::vector<Notam>>> groups;
        for (const Notam& notam : notams) {
            auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == notam.feature; });
            if (it == groups.end()) {
                groups.emplace_back(notam.feature, std::vector<Notam>{});
                it = std::prev(groups.end());
            }
            it->second.push_back(notam);
        }
        return groups;
    }

    bool operator==(const NotamState&) const = default;
};

} // namespace qm
