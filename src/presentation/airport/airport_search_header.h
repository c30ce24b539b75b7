#pragma once

#include "domain/aviation/airport.h"

#include <QWidget>

#include <optional>

class QLineEdit;
class QStackedWidget;

namespace qm {

// The top of the airport search column: the search field with its progress ring or clear
// button, and under it the chosen airport's bar.
class AirportSearchHeader : public QWidget {
    Q_OBJECT
public:
    explicit AirportSearchHeader(QWidget* parent = nullptr);

    QLineEdit* field() const { return m_search; }
    // The ring while a search runs, else the clear button when the field holds text.
    void showSearching(bool searching);
    void showAirport(const std::optional<Airport>& airport, const QString& displayId);

Q_SIGNALS:
    void edited(const QString& text);
    void submitted();
    void clearRequested();
    void backRequested();

private:
    QLineEdit* m_search = nullptr;
    QStackedWidget* m_trailing = nullptr;
    QWidget* m_barHost = nullptr;
};

} // namespace qm
