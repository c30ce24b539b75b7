/*
 * Turns each raw value from the polled backend query into either a checklistsReceived or a failed
 * signal. The parser is static so that a one-off load can read an answer by the same rules.
 */
#include "data/checklists/checklist_subscription.h"

#include "data/backend/convex_subscription.h"

#include <QJsonArray>

#include <stdexcept>

namespace qm {

ChecklistSubscription::ChecklistSubscription(std::unique_ptr<ConvexSubscription> subscription, Clock& clock, QObject* parent)
    : QObject(parent), m_subscription(std::move(subscription)), m_clock(&clock)
{
    connect(m_subscription.get(), &ConvexSubscription::valueReceived, this, &ChecklistSubscription::onValue);
}

// Defined here, where ConvexSubscription is a complete type: the header only forward-declares it,
// and unique_ptr needs the full type to delete it.
ChecklistSubscription::~ChecklistSubscription() = default;

std::vector<Checklist> ChecklistSubscription::checklistsFromValue(const QJsonValue& value, const Clock& clock)
{
    std::vector<Checklist> out;
    if (value.isNull() || value.isUndefined()) {
        return out;
    }
    if (!value.isArray()) {
        throw std::runtime_error("checklists:list did not answer a list");
    }
    for (const QJsonValue& element : value.toArray()) {
        // One bad element rejects the whole answer; no partial list is returned.
        if (!element.isObject()) {
            throw std::runtime_error("a checklist is not an object");
        }
        out.push_back(Checklist::fromJson(element.toObject(), clock));
    }
    return out;
}

void ChecklistSubscription::onValue(const QJsonValue& value)
{
    std::vector<Checklist> checklists;
    try {
        checklists = checklistsFromValue(value, *m_clock);
    } catch (const std::exception& error) {
        Q_EMIT failed(QString::fromStdString(error.what()));
        return;
    }
    // Emitted outside the try, so an exception from a connected slot is not reported as an
    // unreadable answer.
    Q_EMIT checklistsReceived(checklists);
}

} // namespace qm
