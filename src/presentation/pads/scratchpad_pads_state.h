#pragma once

#include "domain/pads/scratchpad_pad.h"

#include <optional>
#include <variant>
#include <vector>

namespace qm {

enum class PadsStatus { initial, loading, loaded, error };

struct ScratchpadPadsState {
    PadsStatus status = PadsStatus::initial;
    std::vector<ScratchpadPad> pads;
    std::optional<QString> errorMessage;
    // The pad this holder created last; never cleared, so the list opens a new pad once.
    std::optional<QString> lastCreatedId;

    bool operator==(const ScratchpadPadsState&) const = default;

    ScratchpadPadsState copyWith(PadsStatus newStatus, std::optional<std::vector<ScratchpadPad>> newPads = std::nullopt,
                                 std::optional<QString> newErrorMessage = std::nullopt,
                                 std::optional<QString> newLastCreatedId = std::nullopt, bool clearError = false) const
    {
        ScratchpadPadsState next = *this;
        next.status = newStatus;
        if (newPads) {
            next.pads = std::move(*newPads);
        }
        if (clearError) {
            next.errorMessage.reset();
        } else if (newErrorMessage) {
            next.errorMessage = std::move(newErrorMessage);
        }
        if (newLastCreatedId) {
            next.lastCreatedId = std::move(newLastCreatedId);
        }
        return next;
    }
};

struct LoadPads {};
struct CreatePad {
    QString name;
    PadTemplate padTemplate = PadTemplate::blank;
};
struct DeletePad {
    QString id;
};
// Renaming goes through the ink pad screen; nothing sends a rename to this holder, so the family
// has no rename event.
using ScratchpadPadsEvent = std::variant<LoadPads, CreatePad, DeletePad>;

} // namespace qm
