#pragma once

#include "domain/weather/tfr.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>

class QVBoxLayout;
class QWidget;

namespace qm {

// What both TFR detail sheets (the map's and the briefing's) share: the header card with the
// status badge and type label, the effective-period card, the description and the red warning.
// The sheets add their own header lines and middle rows.
class TfrSheetLayout {
public:
    struct Status {
        QString text;
        QColor color;
    };

    // "ACTIVE" red while active; "EXPIRED" grey once the end has passed; "UPCOMING" orange before
    // the start.
    static Status status(const Tfr& tfr, const QDateTime& now);

    // The header card; headerLines are added under the type label (named tfr_detail_line_<n>),
    // the monospace ones with monospaceFirst for the first line.
    static QWidget* header(const Tfr& tfr, const QDateTime& now, const QStringList& headerLines, bool monospaceFirst);
    // "EFFECTIVE PERIOD": From and To, local date and time.
    static QWidget* effectivePeriod(const Tfr& tfr);
    // "DESCRIPTION" and its card when the description is not empty (adds nothing otherwise).
    static void addDescription(QVBoxLayout* column, const Tfr& tfr, int textSize);
    static QWidget* warning(const QString& text, const QColor& textColor, const QColor& background);
};

} // namespace qm
