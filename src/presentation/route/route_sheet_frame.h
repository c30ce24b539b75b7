#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QTabBar;
class QVBoxLayout;
class QWidget;

namespace qm {

// The frame the route's pick-from-a-list sheets share (adding a waypoint, choosing a procedure):
// a header with the sheet's symbol over its title and subtitle, tabs, scrolling lists of cards
// and a centred message where a list is empty, loading or failed. The adaptive sheet around them
// carries the close button and closes on Escape.
class RouteSheetFrame {
public:
    struct Header {
        QString icon;
        QRgb iconColour = 0xFFD946EF;
        int iconSize = 24;
        QString title;
        QString titleName;
        QString subtitle;
        QString subtitleName;
        bool monoSubtitle = false;
    };
    static void addHeader(QBoxLayout* column, const Header& header);

    static QTabBar* tabBar(const QString& objectName, const QStringList& titles);

    // A frameless, vertically scrolling list; cards go into the returned layout.
    static QScrollArea* scrollList(const QString& objectName, QVBoxLayout** list, int bottomMargin = 12);

    // The symbol (none when empty) over the text and an optional second line, centred.
    static QWidget* message(const QString& objectName, const QString& icon, QRgb iconColour, const QString& text,
                            const QString& detail = QString(), const QString& textName = QString());
    // "Searching…" and the like while a list loads.
    static QLabel* progress(const QString& objectName, const QString& text);

    // Empties a list; the widgets are deleted once their events have run.
    static void clear(QBoxLayout* list);
};

} // namespace qm
