#pragma once

#include <QRgb>
#include <QStackedWidget>
#include <QString>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qm {

class TapCard;

// The body of a screen listing the pilot's own items (checklists, scratchpads): a stack of a
// loading spinner, any state pages the screen adds (an error, the empty page) and the scrolling
// list of cards, plus the pieces those pages and cards are made of.
class UserListPage : public QStackedWidget {
public:
    // The spinner page (index 0) carries spinnerKey; the list's scroll page is added by addList.
    UserListPage(const QString& spinnerKey, QWidget* parent = nullptr);

    // Adds the centred empty page: a large glyph, the heading, a line of text and an optional
    // action under it. Returns its index.
    int addEmptyPage(const QString& key, const QString& icon, const QString& heading, int headingPx, const QString& text, int spacing,
                     QWidget* action = nullptr);
    // Adds the scrolling list at a readable width (listKey names its content). Returns its index.
    int addList(const QString& listKey = QString());
    QVBoxLayout* listLayout() const { return m_listLayout; }
    // Empties the list: the old cards leave the tree at once (lookups by key must not find them)
    // and are freed once their own event is over.
    void clearList();

    // A Material glyph in a colour.
    static QLabel* glyph(const QString& name, QRgb color, int size, QWidget* parent);
    // "#AARRGGBB" for a style sheet.
    static QString color(QRgb rgb);
    // A list card that acts on a click, framed like every card of these lists, with its row.
    static TapCard* card(const QString& key, std::function<void()> onTap, QHBoxLayout** row);
    // One row of a choice sheet: icon, title, optional subtitle; clicks reach the button.
    static QPushButton* sheetEntry(const QString& key, const QString& icon, QRgb iconColor, const QString& title, const QString& subtitle,
                                   QRgb titleColor);

private:
    QVBoxLayout* m_listLayout = nullptr;
};

} // namespace qm
