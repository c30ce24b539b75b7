#include "domain/common/decimal_format.h"

#include <algorithm>
#include <cmath>

namespace qm {

QString DecimalFormat::oneDecimal(double value)
{
    // Qt rounds the exact binary value, and an exact decimal tie away from zero.
    QString text = QString::number(value, 'f', 1);
    if (text == QLatin1String("-0.0")) {
        text = QStringLiteral("0.0");
    }
    return text;
}

QString DecimalFormat::fixed(double value, int decimals)
{
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    }
    QString text = QString::number(value, 'f', std::max(decimals, 0));
    if (text.startsWith(QLatin1Char('-')) && text.count(QLatin1Char('0')) + text.count(QLatin1Char('.')) == text.size() - 1) {
        text.remove(0, 1);
    }
    return text;
}

} // namespace qm
