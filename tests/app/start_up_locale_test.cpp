#include "app/start_up.h"

#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QLocale>

#include <gtest/gtest.h>

namespace qm {
namespace {

// A German system gives decimal commas to every widget that follows the default locale; after
// start-up the fields the pilot types figures into use a point.
TEST(StartUpLocaleTest, FieldsMadeAfterStartUpUseADecimalPointOnAGermanSystem)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    useApplicationLocale();

    QDoubleSpinBox fuel;
    fuel.setDecimals(1);
    fuel.setRange(0, 500);
    fuel.setValue(42.5);
    EXPECT_EQ(fuel.text(), QStringLiteral("42.5"));
    EXPECT_DOUBLE_EQ(fuel.valueFromText(QStringLiteral("17.5")), 17.5);

    QLineEdit field;
    auto* validator = new QDoubleValidator(0, 100, 2, &field);
    field.setValidator(validator);
    QString typed = QStringLiteral("3.25");
    int position = 0;
    EXPECT_EQ(validator->validate(typed, position), QValidator::Acceptable);
    typed = QStringLiteral("3,25");
    EXPECT_NE(validator->validate(typed, position), QValidator::Acceptable);
    EXPECT_EQ(QLocale().toString(1.5, 'f', 1), QStringLiteral("1.5"));

    QLocale::setDefault(before);
}

} // namespace
} // namespace qm
