#pragma once

#include <QValidator>

namespace qm {

// Keeps only the leading number of what is typed: digits ("^\d+"), or with decimals on, digits,
// at most one point and digits ("^\d+\.?\d*"). Anything after it is dropped; text that starts
// with no digit becomes empty.
class LeadingNumberFilter : public QValidator {
    Q_OBJECT
public:
    explicit LeadingNumberFilter(bool decimal, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

    static QString leadingNumber(const QString& text, bool decimal);

private:
    bool m_decimal;
};

} // namespace qm
