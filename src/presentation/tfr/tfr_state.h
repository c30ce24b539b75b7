#pragma once

#include "domain/weather/tfr.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

enum class TfrStatus { initial, loading, loaded, error };

// What the TFR holder shows: the nationwide list last obtained and how it was obtained.
struct TfrState {
    std::vector<Tfr> tfrs;
    TfrStatus status = TfrStatus::initial;
    std::optional<QString> errorMessage;
    // Local time of the fetch the list came from (the cache's fetch time when served from it).
    std::optional<QDateTime> lastUpdated;
    bool fromCache = false;

    // Fields not given keep their value; clearError empties the error even when one is given.
    TfrState copyWith(TfrStatus newStatus, std::optional<std::vector<Tfr>> newTfrs = std::nullopt,
                      std::optional<QString> newError = std::nullopt, std::optional<QDateTime> newLastUpdated = std::nullopt,
                      std::optional<bool> newFromCache = std::nullopt, bool clearError = false) const
    {
        TfrState next = *this;
        next.status = newStatus;
        if (newTfrs) {
            next.tfrs = std::move(*newTfrs);
        }
        if (newError) {
            next.errorMessage = std::move(newError);
        }
        if (clearError) {
            next.errorMessage.reset();
        }
        if (newLastUpdated) {
            next.lastUpdated = std::move(newLastUpdated);
        }
        if (newFromCache) {
            next.fromCache = *newFromCache;
        }
        return next;
    }

    bool operator==(const TfrState&) const = default;
};

} // namespace qm
