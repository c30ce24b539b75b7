#pragma once

#include "core/utils/clock.h"
#include "domain/common/enum_names.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qm {

// Phase of flight, in the order of the editor's selector and the list screen's groups.
enum class ChecklistCategory {
    preflight, engineStart, taxi, takeoff, cruise, descent, approach, landing, shutdown, emergency
};

// Stored as the lower-case value ("engine_start"); the label is the display name ("Engine Start").
template <>
struct EnumNames<ChecklistCategory> {
    static constexpr std::string_view type = "ChecklistCategory";
    static constexpr std::array<std::string_view, 10> members = {
        "preflight", "engineStart", "taxi", "takeoff", "cruise", "descent", "approach", "landing", "shutdown", "emergency"};
    static constexpr std::array<std::string_view, 10> stored = {"preflight", "engine_start", "taxi", "takeoff", "cruise",
        "descent", "approach", "landing", "shutdown", "emergency"};
    static constexpr std::array<std::string_view, 10> labels = {"Preflight", "Engine Start", "Taxi", "Takeoff", "Cruise",
        "Descent", "Approach", "Landing", "Shutdown", "Emergency"};
};

// The Material Icons glyph name.
QString checklistCategoryIcon(ChecklistCategory category);
// The category whose value equals the text lower-cased; preflight when none does.
ChecklistCategory checklistCategoryFromString(const QString& text);

// One row: an item (a challenge with an optional expected response) or a section header that
// owns the rows after it up to the next header.
struct ChecklistItem {
    QString id;
    QString text;
    std::optional<QString> response;
    bool isSection = false;

    bool operator==(const ChecklistItem&) const = default;

    // A fresh row id: a version-4 UUID in its 36-character form.
    static QString newId();

    QJsonObject toJson() const;
    static ChecklistItem fromJson(const QJsonObject& json);
};

// A checklist as the backend holds it; never stored on the device.
struct Checklist {
    QString id;
    std::optional<QString> aircraftId;
    QString name;
    ChecklistCategory category = ChecklistCategory::preflight;
    std::vector<ChecklistItem> items;
    bool isTemplate = false;
    qint64 sortOrder = 0;
    QDateTime createdAt;
    QDateTime updatedAt;

    bool operator==(const Checklist&) const = default;

    // Rows that can be ticked: every row that is not a section header.
    int checkableCount() const;

    QJsonObject toJson() const;
    // Lenient per field; throws JsonFormatError when "items" is not an array, a row is not an
    // object, or a time lies more than 100 million days from the epoch.
    static Checklist fromJson(const QJsonObject& json, const Clock& clock);
};

// One local run of one checklist; checklistId and startedAt identify it.
struct ChecklistRunState {
    QString checklistId;
    // Ticked item ids, each once, in the order they were ticked.
    QStringList completedItemIds;
    QDateTime startedAt;
    // The backend's id of the run once it has answered.
    std::optional<QString> runId;

    bool operator==(const ChecklistRunState&) const = default;

    // The given fields replaced (duplicates dropped); a run id, once set, is never cleared.
    ChecklistRunState copyWith(std::optional<QStringList> newCompletedItemIds,
                               std::optional<QString> newRunId = std::nullopt) const;
    bool isComplete(int checkableCount) const;
    // 1.0 when nothing can be ticked; otherwise ticked / checkable, not clamped.
    double progress(int checkableCount) const;
    bool isItemCompleted(const QString& itemId) const;
};

} // namespace qm
