/*
 * Cuts text down to the number it starts with by scanning from the left, at each validation.
 */
#include "presentation/aircraft/leading_number_filter.h"

namespace qm {

LeadingNumberFilter::LeadingNumberFilter(bool decimal, QObject* parent) : QValidator(parent), m_decimal(decimal) {}

QString LeadingNumberFilter::leadingNumber(const QString& text, bool decimal)
{
    qsizetype end = 0;
    // isDigit() also accepts digits of other scripts; the code test keeps ASCII only.
    while (end < text.size() && text.at(end).isDigit() && text.at(end).unicode() < 128) {
        ++end;
    }
    if (end == 0) {
        return QString();
    }
    // "12.5.3" becomes "12.5", and "12." keeps its point so typing can go on.
    if (decimal && end < text.size() && text.at(end) == QLatin1Char('.')) {
        ++end;
        while (end < text.size() && text.at(end).isDigit() && text.at(end).unicode() < 128) {
            ++end;
        }
    }
    return text.left(end);
}

QValidator::State LeadingNumberFilter::validate(QString& input, int& pos) const
{
    input = leadingNumber(input, m_decimal);
    // "12kt" with the cursor at 4 becomes "12" with the cursor at 2.
    pos = std::min<int>(pos, static_cast<int>(input.size()));
    return Acceptable;
}

} // namespace qm
