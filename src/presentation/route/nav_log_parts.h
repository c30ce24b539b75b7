#pragma once

#include <QColor>
#include <QString>
#include <Qt>

class QLabel;
class QWidget;

namespace qm {

// The pieces the NavLog's header and its fuel summary share.
class NavLogParts {
public:
    static constexpr QRgb grey = 0xFF94A3B8;

    // A small grey label over a bold monospace value (value is set to it, named key).
    static QWidget* stat(const QString& label, QLabel*& value, QRgb colour, Qt::Alignment alignment, const QString& key, QWidget* parent);
    // "12.3 gal".
    static QString gallons(double gallons);
    // A style sheet set again re-polishes the widget even when the text is the same: an edit of
    // the route should cost only what changed.
    static void restyle(QWidget* widget, const QString& styleSheet);
};

} // namespace qm
