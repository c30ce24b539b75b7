#include "domain/checklists/checklist.h"

#include "domain/common/json_fields.h"
#include "domain/common/lenient_json.h"

#include <QJsonArray>
#include <QUuid>

#include <algorithm>
#include <array>

namespace qm {

namespace {

// Glyph names in ChecklistCategory's declaration order.
constexpr std::array<const char*, 10> kChecklistCategoryIcons{"fact_check", "power_settings_new", "directions_car",
    "flight_takeoff", "flight", "trending_down", "call_merge", "flight_land", "power_off", "warning"};

QDateTime readTime(const QJsonObject& json, QLatin1StringView key, const Clock& clock)
{
    const lenient_json::EpochMs time = lenient_json::readEpochMs(json.value(key));
    if (time.outOfRange) {
        throw JsonFormatError(QStringLiteral("Checklist: \"%1\" is out of range").arg(key));
    }
    return QDateTime::fromMSecsSinceEpoch(time.ms.value_or(clock.nowMs()));
}

std::optional<QString> optionalText(const QJsonObject& json, QLatin1StringView key)
{
    return lenient_json::asText(json.value(key));
}

} // namespace

QString checklistCategoryIcon(ChecklistCategory category)
{
    return QString::fromLatin1(kChecklistCategoryIcons.at(static_cast<std::size_t>(category)));
}

ChecklistCategory checklistCategoryFromString(const QString& text)
{
    return enumFromStored<ChecklistCategory>(text.toLower()).value_or(ChecklistCategory::preflight);
}

QString ChecklistItem::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QJsonObject ChecklistItem::toJson() const
{
    QJsonObject json{{QStringLiteral("id"), id}, {QStringLiteral("text"), text}};
    insertIfPresent(json, QStringLiteral("response"), response);
    if (isSection) {
        json.insert(QStringLiteral("isSection"), true);
    }
    return json;
}

ChecklistItem ChecklistItem::fromJson(const QJsonObject& json)
{
    using L = QLatin1StringView;
    return ChecklistItem{
        .id = optionalText(json, L("id")).value_or(QString()),
        .text = optionalText(json, L("text")).value_or(QString()),
        .response = optionalText(json, L("response")),
        .isSection = lenient_json::isTrue(json.value(L("isSection"))),
    };
}

int Checklist::checkableCount() const
{
    return static_cast<int>(std::count_if(items.begin(), items.end(), [](const ChecklistItem& item) { return !item.isSection; }));
}

QJsonObject Checklist::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    insertIfPresent(json, QStringLiteral("aircraftId"), aircraftId);
    json.insert(QStringLiteral("name"), name);
    json.insert(QStringLiteral("category"), storedText(category));
    json.insert(QStringLiteral("items"), toJsonArray(items));
    json.insert(QStringLiteral("isTemplate"), isTemplate);
    json.insert(QStringLiteral("sortOrder"), sortOrder);
    json.insert(QStringLiteral("createdAt"), createdAt.toMSecsSinceEpoch());
    json.insert(QStringLiteral("updatedAt"), updatedAt.toMSecsSinceEpoch());
    return json;
}

Checklist Checklist::fromJson(const QJsonObject& json, const Clock& clock)
{
    using L = QLatin1StringView;
    Checklist checklist;
    checklist.id = lenient_json::recordId(json).value_or(QString());
    checklist.aircraftId = optionalText(json, L("aircraftId"));
    checklist.name = optionalText(json, L("name")).value_or(QString());
    checklist.category = checklistCategoryFromString(optionalText(json, L("category")).value_or(QStringLiteral("preflight")));

    for (const QJsonObject& row : lenient_json::objectList(json.value(L("items")), QStringLiteral("items"))) {
        checklist.items.push_back(ChecklistItem::fromJson(row));
    }
    checklist.isTemplate = lenient_json::isTrue(json.value(L("isTemplate")));
    checklist.sortOrder = lenient_json::asWholeNumber(json.value(L("sortOrder"))).value_or(0);
    checklist.createdAt = readTime(json, L("createdAt"), clock);
    checklist.updatedAt = readTime(json, L("updatedAt"), clock);
    return checklist;
}

ChecklistRunState ChecklistRunState::copyWith(std::optional<QStringList> newCompletedItemIds,
                                              std::optional<QString> newRunId) const
{
    ChecklistRunState copy = *this;
    if (newCompletedItemIds) {
        newCompletedItemIds->removeDuplicates();
        copy.completedItemIds = std::move(*newCompletedItemIds);
    }
    if (newRunId) {
        copy.runId = std::move(newRunId);
    }
    return copy;
}

bool ChecklistRunState::isComplete(int checkableCount) const
{
    return completedItemIds.size() >= checkableCount;
}

double ChecklistRunState::progress(int checkableCount) const
{
    return checkableCount == 0 ? 1.0 : static_cast<double>(completedItemIds.size()) / checkableCount;
}

bool ChecklistRunState::isItemCompleted(const QString& itemId) const
{
    return completedItemIds.contains(itemId);
}

} // namespace qm
