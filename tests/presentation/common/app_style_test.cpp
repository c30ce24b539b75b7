#include "presentation/common/app_style.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace qm;

// An example value in a hint ("N12345", "120") must not read as a value the pilot entered: the
// hint is written in italics and a typed or filled-in value upright.
TEST(AppStyleTest, AFieldIsItalicOnlyWhileItShowsItsHint)
{
    AppStyle style;
    QLineEdit tail;
    tail.setPlaceholderText(QStringLiteral("N12345"));
    tail.setStyle(&style);
    tail.ensurePolished();
    EXPECT_TRUE(tail.font().italic());
    tail.setText(QStringLiteral("N735GP"));
    EXPECT_FALSE(tail.font().italic());
    tail.clear();
    EXPECT_TRUE(tail.font().italic());

    // Prefilled before the style sees it, and a field with no hint: upright.
    QLineEdit filled;
    filled.setPlaceholderText(QStringLiteral("C172"));
    filled.setText(QStringLiteral("PA28"));
    filled.setStyle(&style);
    filled.ensurePolished();
    EXPECT_FALSE(filled.font().italic());
    QLineEdit plain;
    plain.setStyle(&style);
    plain.ensurePolished();
    EXPECT_FALSE(plain.font().italic());

    QPlainTextEdit remarks;
    remarks.setPlaceholderText(QStringLiteral("Flight notes..."));
    remarks.setStyle(&style);
    remarks.ensurePolished();
    EXPECT_TRUE(remarks.font().italic());
    remarks.setPlainText(QStringLiteral("Pattern work"));
    EXPECT_FALSE(remarks.font().italic());

    // The face keeps the family and size a screen gave the field.
    QLineEdit mono;
    QFont font(QStringLiteral("Monospace"));
    font.setPixelSize(17);
    mono.setFont(font);
    mono.setPlaceholderText(QStringLiteral("ICAO"));
    mono.setStyle(&style);
    mono.ensurePolished();
    EXPECT_TRUE(mono.font().italic());
    EXPECT_EQ(mono.font().pixelSize(), 17);
    EXPECT_EQ(mono.font().family(), font.family());
}
