#pragma once

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace qm {

// What the airport search column shows before a search: with airports in the database a prompt,
// quick picks and the airport count; without any, the way to the data downloads. Beside an open
// airport (two panes) the prompt would contradict it, so only the quick picks and the count show.
class AirportSearchEmptyState : public QWidget {
    Q_OBJECT
public:
    // onQuickPick gets the identifier of the chip clicked.
    AirportSearchEmptyState(int airportCount, std::function<void(const QString&)> onQuickPick, bool besideOpenAirport = false,
                            QWidget* parent = nullptr);

private:
    // The icon, title, text and, without data, the button to the downloads.
    void addPrompt(QVBoxLayout* column, int count);
};

} // namespace qm
