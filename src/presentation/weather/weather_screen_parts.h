#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

namespace qm {

// The pieces the weather tab's pages and panes are built from.
class WeatherScreenParts {
public:
    // A borderless glyph button of the header, with its tooltip.
    static QToolButton* iconButton(const QString& name, const QString& icon, const QString& tip);
    // A filled button that leads out of a state (Retry, Search Stations).
    static QPushButton* actionButton(const QString& name, const QString& icon, const QString& text);
    // A centred state: icon, title, text, and an optional button and spinner.
    static QWidget* statePage(const QString& name, const QString& icon, QColor iconColor, const QString& title, QLabel* text, QWidget* extra,
                              bool tintIcon = false);
    // A pane's rounded box saying there is nothing to show, with an optional hint and button.
    static QWidget* emptySection(const QString& name, const QString& text, const QString& hint = QString(), QWidget* extra = nullptr);
    // "Data source: " and the service the reports come from.
    static QLabel* attribution();
};

} // namespace qm
