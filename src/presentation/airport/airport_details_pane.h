#pragma once

#include <QWidget>

class QScrollArea;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace qm {

// The chosen airport's details: its header over the six tabs Info, Weather, NOTAMs, Comms,
// Plates and Services, each page scrolling on its own.
class AirportDetailsPane : public QWidget {
    Q_OBJECT
public:
    enum Page { info, weather, notams, comms, plates, services };

    explicit AirportDetailsPane(QWidget* parent = nullptr);

    // Replaces the header; none leaves the slot empty.
    void setHeader(QWidget* header);
    // Replaces a page's content.
    void setPage(Page page, QWidget* content);

    // A frameless scroll area without a horizontal bar, over the screen's own background.
    static QScrollArea* scrollArea(const QString& objectName);

private:
    QVBoxLayout* m_headerSlot = nullptr;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
};

} // namespace qm
