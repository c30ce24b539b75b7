/*
 * Lays out a header slot, a tab bar and one scroll area per tab, which stay empty until
 * setHeader() and setPage() fill them. Tabs and pages are tied by index alone: a tab change shows
 * the page at the same position.
 */
#include "presentation/airport/airport_details_pane.h"
#include "presentation/common/layout_items.h"

#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace qm {

QScrollArea* AirportDetailsPane::scrollArea(const QString& objectName)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    return scroll;
}

AirportDetailsPane::AirportDetailsPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("plates_airport_details"));
    auto* details = new QVBoxLayout(this);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(0);
    m_headerSlot = new QVBoxLayout;
    m_headerSlot->setContentsMargins(0, 0, 0, 0);
    details->addLayout(m_headerSlot);
    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("airport_tabs"));
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDrawBase(false);
    // The order must match the page names below and the Page values that setPage() uses as an
    // index: "Comms" and "airport_page_comms" are both at 3.
    for (const char* title : {"Info", "Weather", "NOTAMs", "Comms", "Plates", "Services"}) {
        m_tabs->addTab(QString::fromLatin1(title));
    }
    details->addWidget(m_tabs);
    m_pages = new QStackedWidget;
    for (const char* name : {"airport_page_info", "airport_page_weather", "airport_page_notams", "airport_page_comms", "airport_page_plates",
                             "airport_page_services"}) {
        m_pages->addWidget(scrollArea(QString::fromLatin1(name)));
    }
    details->addWidget(m_pages, 1);
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
}

void AirportDetailsPane::setHeader(QWidget* header)
{
    // The slot is cleared first, so it holds one header at most; a null header just leaves it
    // empty.
    LayoutItems::clear(m_headerSlot);
    if (header) {
        m_headerSlot->addWidget(header);
    }
}

void AirportDetailsPane::setPage(Page page, QWidget* content)
{
    // The cast holds because the constructor adds nothing but scroll areas to the stack.
    auto* scroll = static_cast<QScrollArea*>(m_pages->widget(page));
    content->setAutoFillBackground(false);
    // The scroll area takes ownership of the content and deletes what it held before, so pointers
    // into the old page end here.
    scroll->setWidget(content);
}

} // namespace qm
