#pragma once

#include <QString>

class QWidget;

namespace qm {

// The weather screen's and station sheet's section header: a small muted icon and the title in
// small bold capitals with wide letter spacing.
class WeatherSectionHeader {
public:
    static QWidget* make(const QString& icon, const QString& title, const QString& objectName = QString());
};

} // namespace qm
