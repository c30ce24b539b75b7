#pragma once

#include "domain/preferences/user_preferences.h"

#include <QString>

#include <optional>

namespace qm {

enum class PreferencesStatus { initial, loading, loaded, saving, error };

// What the preferences holder shows: the pilot's preferences and how far loading or saving got.
struct PreferencesState {
    PreferencesStatus status = PreferencesStatus::initial;
    // The defaults, stamped with the epoch until the backend's arrive.
    UserPreferences preferences = UserPreferences::defaults(0);
    std::optional<QString> errorMessage;

    struct Changes {
        std::optional<PreferencesStatus> status = std::nullopt;
        std::optional<UserPreferences> preferences = std::nullopt;
        std::optional<QString> errorMessage = std::nullopt;
        bool clearError = false; // empties errorMessage
    };
    // Replaces what the changes give and keeps the rest.
    PreferencesState copyWith(const Changes& changes) const;

    bool operator==(const PreferencesState&) const = default;
};

} // namespace qm
