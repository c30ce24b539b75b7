#include "domain/common/decimal_format.h"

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

} // namespace qm
