#pragma once

#include <QValidator>

namespace qm {

// Turns whatever the pilot types into upper case, keeping the cursor where it was.
class UpperCaseTextFormatter : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

} // namespace qm
