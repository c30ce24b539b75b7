#pragma once

#include <QWidget>

#include <functional>

namespace qm {

// What the airport search column shows before a search: with airports in the database a prompt,
// quick picks and the airport count; without any, the way to the data downloads.
class AirportSearchEmptyState : public QWidget {
    Q_OBJECT
public:
    // onQuickPick gets the identifier of the chip clicked.
    AirportSearchEmptyState(int airportCount, std::function<void(const QString&)> onQuickPick, QWidget* parent = nullptr);
};

} // namespace qm
