#pragma once

#include <QList>
#include <QStringView>

namespace qm {

// The groups of a weather report text: the pieces between runs of white space. The views point
// into the text, which must outlive them.
class ReportTokens {
public:
    static QList<QStringView> split(QStringView text);
};

} // namespace qm
