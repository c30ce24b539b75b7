#pragma once

#include "domain/checklists/checklist.h"

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace qm {

class Clock;
class ConvexSubscription;

// The live list of the pilot's checklists: every poll's answer as checklists, or the reason it
// could not be read as such (polling goes on either way). Destroying it ends the polling.
class ChecklistSubscription : public QObject {
    Q_OBJECT
public:
    ChecklistSubscription(std::unique_ptr<ConvexSubscription> subscription, Clock& clock, QObject* parent = nullptr);
    ~ChecklistSubscription() override;

    // Null gives no checklists; an array one checklist per element; anything else throws.
    static std::vector<Checklist> checklistsFromValue(const QJsonValue& value, const Clock& clock);

Q_SIGNALS:
    void checklistsReceived(const std::vector<qm::Checklist>& checklists);
    void failed(const QString& error);

private:
    void onValue(const QJsonValue& value);

    std::unique_ptr<ConvexSubscription> m_subscription;
    Clock* m_clock;
};

} // namespace qm
