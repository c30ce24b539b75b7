#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace qm {

// The colours of reported turbulence and icing intensities (NEG, TRC, LGT, MOD, SEV, EXTM, HVY
// and ranges such as LGT-MOD), upper-cased and graded by the first rule that matches; slate for
// no intensity or one no rule knows.
class PirepColors {
public:
    static QColor forTurbulence(const std::optional<QString>& intensity);
    static QColor forIcing(const std::optional<QString>& intensity);
};

} // namespace qm
