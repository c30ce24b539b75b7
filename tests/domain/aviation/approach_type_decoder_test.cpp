/*
 * Checks that a procedure id splits into a leading letter, which gives the approach type, and a
 * remainder, which is kept as the runway text.
 */
#include "domain/aviation/approach_type_decoder.h"

#include <gtest/gtest.h>

namespace qm {

TEST(ApproachTypeDecoderTest, DecodesTheTypeLetterAndKeepsTheRest)
{
    // The letter is read in either case, and "r16-Y" keeps its suffix in the runway. S and V both
    // give VOR, so the type cannot be turned back into the letter. A letter without a type name,
    // as in "a12", stands for itself in upper case.
    const struct {
        const char* id;
        const char* decoded;
        const char* type;
    } cases[] = {
        {"I28R", "ILS RWY 28R", "ILS"},
        {"R10", "RNAV (GPS) RWY 10", "RNAV (GPS)"},
        {"r16-Y", "RNAV (GPS) RWY 16-Y", "RNAV (GPS)"},
        {"S", "VOR", "VOR"},
        {"V17", "VOR RWY 17", "VOR"},
        {"B", "LOC BC", "LOC BC"},
        {"Z34L", "RNAV (RNP) RWY 34L", "RNAV (RNP)"},
        {"X", "LDA", "LDA"},
        {"a12", "A RWY 12", "A"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const QString id = QString::fromLatin1(c.id);
        EXPECT_EQ(ApproachTypeDecoder::decode(id), QString::fromLatin1(c.decoded)) << c.id;
        EXPECT_EQ(ApproachTypeDecoder::typeOnly(id), QString::fromLatin1(c.type)) << c.id;
    }
    EXPECT_EQ(ApproachTypeDecoder::runwayFromProcedureId(QStringLiteral("I28R")), QStringLiteral("28R"));
    EXPECT_EQ(ApproachTypeDecoder::runwayFromProcedureId(QStringLiteral("R")), std::nullopt);
    EXPECT_EQ(ApproachTypeDecoder::runwayFromProcedureId(QString()), std::nullopt);
}

} // namespace qm
