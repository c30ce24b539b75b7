#include "presentation/aircraft/upper_case_text_formatter.h"

namespace qm {

QValidator::State UpperCaseTextFormatter::validate(QString& input, int& pos) const
{
    // Upper-casing can change the length (ß becomes SS): keep the cursor inside the text.
    input = input.toUpper();
    pos = std::min<int>(pos, static_cast<int>(input.size()));
    return Acceptable;
}

} // namespace qm
