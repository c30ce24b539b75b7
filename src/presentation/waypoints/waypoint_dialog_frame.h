#pragma once

#include "presentation/common/adaptive_sheet.h"

#include <QString>

#include <initializer_list>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qm {

// The frame the user-waypoint dialogs share: the flag and the title, the fields under it, a red
// line for what went wrong, and the buttons at the right of the foot.
class WaypointDialogFrame {
public:
    // The dialog's column, its title row already in place.
    static QVBoxLayout* begin(QWidget* dialog, const QString& objectName, const QString& title);
    // Hidden until there is something to say.
    static QLabel* errorLine(const QString& objectName);
    static QPushButton* button(const QString& text, const QString& objectName);
    // The buttons in order at the right.
    static QHBoxLayout* actions(std::initializer_list<QPushButton*> buttons);
    static AdaptiveSheet::Options options(int maxWidth, int maxHeight, double initialChildSize);

    // Opens a dialog in an adaptive sheet and hands back its content at once (tests, the gallery).
    template <typename Dialog, typename Make>
    static Dialog* open(QWidget* context, Make make, AdaptiveSheet::Options options)
    {
        Dialog* content = nullptr;
        AdaptiveSheet::open(
            context,
            [&](AdaptiveSheet& sheet) -> QWidget* {
                content = make(sheet);
                return content;
            },
            options);
        return content;
    }
};

} // namespace qm
