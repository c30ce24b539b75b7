/*
 * Checks how a Row turns a stored SqlValue into a typed answer, and how rows share what they know
 * about their columns. The single-value tests wrap a value in a one-column Row and read it back,
 * so each stored kind can be tried without a database. Strict readers throw RowTypeError on a kind
 * or size they cannot take, while lenient ones accept numbers written as text. The last two tests
 * compare reading by name with reading by resolved position, then use an in-memory database to
 * follow column tables and layouts across results.
 */
#include "core/database/database.h"
#include "core/database/row.h"
#include "core/utils/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace qm {

namespace {

Row one(const SqlValue& value)
{
    // The name has to equal kColumn. Otherwise the readers would find no column, and cases
    // expecting null or false would pass without testing the value.
    return Row({{QStringLiteral("c"), value}});
}

const QString kColumn = QStringLiteral("c");

} // namespace

TEST(RowReadersTest, FlagIsTrueOnlyForOneOrY)
{
    // Kind matters as much as content: integer 1 counts, but real 1.0 and the text "1" do not.
    // Text is matched whole and untrimmed, so "Y " is false.
    const struct {
        SqlValue value;
        bool expected;
    } cases[] = {
        {1, true}, {QStringLiteral("Y"), true}, {QStringLiteral("y"), true},
        {0, false}, {2, false}, {1.0, false}, {QStringLiteral("YES"), false}, {QStringLiteral("Y "), false},
        {QStringLiteral("N"), false}, {QStringLiteral("1"), false}, {nullptr, false}, {QByteArray("Y"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(one(c.value).flag(kColumn), c.expected) << c.value.toDisplayString().toStdString();
    }
    EXPECT_FALSE(Row().flag(kColumn)) << "an absent column is false";
}

TEST(RowReadersTest, WholeNumbersKeepKindAndRange)
{
    EXPECT_EQ(one(4500).optIntFromNumber(kColumn), 4500);
    EXPECT_EQ(one(4500.9).optIntFromNumber(kColumn), 4500);
    // Rounding down would give -4501 here; the positive case above cannot tell the two apart.
    EXPECT_EQ(one(-4500.9).optIntFromNumber(kColumn), -4500) << "truncated toward zero";
    EXPECT_EQ(one(nullptr).optIntFromNumber(kColumn), std::nullopt);
    EXPECT_EQ(one(250).optInt(kColumn), 250);

    // Text where a number belongs, a real where an integer belongs, and numbers an int cannot
    // hold all fail the row, naming the column.
    EXPECT_THROW(one(QStringLiteral("4500")).optIntFromNumber(kColumn), RowTypeError);
    EXPECT_THROW(one(250.0).optInt(kColumn), RowTypeError);
    EXPECT_THROW(one(5'000'000'000LL).optInt(kColumn), RowTypeError);
    // 1e12 would fit a 64-bit integer, so this fails only if the limit applied is that of int.
    EXPECT_THROW(one(1e12).optIntFromNumber(kColumn), RowTypeError);
    // Converting an infinite double to an integer is undefined in C++, so it has to be refused
    // before any cast.
    EXPECT_THROW(one(std::numeric_limits<double>::infinity()).optIntFromNumber(kColumn), RowTypeError);
    // EXPECT_THROW looks only at the exception's type, so the column needs a catch. Should nothing
    // be thrown, this block passes silently; the same call is covered two lines up.
    try {
        one(1e12).optIntFromNumber(kColumn);
    } catch (const RowTypeError& e) {
        EXPECT_EQ(e.column(), kColumn);
    }
}

TEST(RowReadersTest, TextFormWritesNumbersAndRefusesBlobs)
{
    EXPECT_EQ(one(42).optTextForm(kColumn), QStringLiteral("42"));
    EXPECT_EQ(one(118.3).optTextForm(kColumn), QStringLiteral("118.3"));
    // The ".0" keeps a whole real distinct from the integer 122, which is written without it.
    EXPECT_EQ(one(122.0).optTextForm(kColumn), QStringLiteral("122.0"));
    EXPECT_EQ(one(QStringLiteral("I28R")).optTextForm(kColumn), QStringLiteral("I28R"));
    EXPECT_EQ(one(nullptr).optTextForm(kColumn), std::nullopt);
    EXPECT_THROW(one(QByteArray("x")).optTextForm(kColumn), RowTypeError);
}

TEST(RowReadersTest, LenientConvertersReadNumbersWrittenAsText)
{
    // Text must be a plain decimal integer once outer spaces are dropped: " -7 " gives -7, but
    // "4.0" gives null even though the real 7.9 is cut to 7. A real beyond the qint64 range, such
    // as 1e300, also gives null and does not throw.
    const struct {
        SqlValue value;
        std::optional<qint64> expected;
    } integers[] = {
        {42, 42}, {QStringLiteral("42"), 42}, {QStringLiteral(" -7 "), -7}, {7.9, 7}, {-7.9, -7},
        {QStringLiteral("4x"), std::nullopt}, {QStringLiteral("4.0"), std::nullopt}, {QStringLiteral("1,000"), std::nullopt},
        {QStringLiteral("0x1F"), std::nullopt}, {nullptr, std::nullopt}, {QByteArray("42"), std::nullopt},
        {1e300, std::nullopt},
    };
    for (const auto& c : integers) {
        EXPECT_EQ(one(c.value).optLenientInteger(kColumn), c.expected) << c.value.toDisplayString().toStdString();
    }

    EXPECT_EQ(one(QStringLiteral("37.5")).optLenientReal(kColumn), 37.5);
    EXPECT_EQ(one(12).optLenientReal(kColumn), 12.0);
    EXPECT_EQ(one(-122.25).optLenientReal(kColumn), -122.25);
    EXPECT_EQ(one(nullptr).optLenientReal(kColumn), std::nullopt);
    EXPECT_EQ(one(QByteArray("1")).optLenientReal(kColumn), std::nullopt);
    // Unlike the integer reader, which answers null for "4x", this one throws on text that is not
    // a finite number. "1e999" is well formed but exceeds the largest double, about 1.8e308.
    for (const char* bad : {"north", "", "nan", "inf", "1e999"}) {
        EXPECT_THROW(one(QString::fromLatin1(bad)).optLenientReal(kColumn), RowTypeError) << bad;
    }
}

TEST(RowReadersTest, SecondColumnOnlyWhenFirstIsNull)
{
    // The answer is the name of the column to read, not its value. An absent first column is
    // passed over just like a null one.
    const Row row({{QStringLiteral("a"), nullptr}, {QStringLiteral("b"), 1}, {QStringLiteral("c"), 0}});
    EXPECT_EQ(row.firstNonNull(QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("b"));
    EXPECT_EQ(row.firstNonNull(QStringLiteral("c"), QStringLiteral("b")), QStringLiteral("c")) << "0 is not null";
    EXPECT_EQ(row.firstNonNull(QStringLiteral("missing"), QStringLiteral("b")), QStringLiteral("b"));
}

TEST(NumberTextTest, FormatsRealsLikeTheirShortestReading)
{
    EXPECT_EQ(NumberText::formatReal(121.9), QStringLiteral("121.9"));
    EXPECT_EQ(NumberText::formatReal(100000.0), QStringLiteral("100000.0"));
    // The sum is not the double nearest 0.3, and 17 significant digits are needed to read the same
    // value back.
    EXPECT_EQ(NumberText::formatReal(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
    EXPECT_EQ(NumberText::truncate(-0.5), 0);
    EXPECT_EQ(NumberText::truncate(std::nan("")), std::nullopt);
    // The largest qint64 is about 9.22e18, so this lies just past it.
    EXPECT_EQ(NumberText::truncate(9.3e18), std::nullopt);
}

} // namespace qm

namespace qm {
namespace {

// Counts how often the layout of a result is made.
struct CountingRowLayout {
    // Shared by the whole program run, so a test must set it to zero before counting.
    static inline int made = 0;
    explicit CountingRowLayout(const RowColumns& columns) : b(columns.resolve(QLatin1StringView("b")))
    {
        ++made;
    }
    RowColumn b;
};

} // namespace

// A column resolved to its position reads exactly as the column named: the same value, the
// same failure naming the column, and an absent column as null.
TEST(RowReadersTest, ResolvedColumnsReadAsNamedOnes)
{
    const Row row({{QStringLiteral("a"), 1}, {QStringLiteral("b"), QStringLiteral("text")}, {QStringLiteral("c"), 2.5},
        {QStringLiteral("d"), nullptr}});
    const RowColumns& columns = *row.columnTable();
    for (const char* name : {"a", "b", "c", "d", "missing"}) {
        SCOPED_TRACE(name);
        const RowColumn resolved = columns.resolve(QLatin1StringView(name));
        const QString named = QString::fromLatin1(name);
        EXPECT_EQ(row.value(resolved), row.value(named));
        EXPECT_EQ(row.has(resolved), row.has(named));
        EXPECT_EQ(row.optTextForm(resolved), row.optTextForm(named));
        EXPECT_EQ(row.flag(resolved), row.flag(named));
        // Taking a RowKey lets one callable accept either a name or a resolved position, so both
        // go through the same reader.
        for (const auto& read : {std::function<void(RowKey)>([&](RowKey k) { row.text(k); }),
                 std::function<void(RowKey)>([&](RowKey k) { row.real(k); }),
                 std::function<void(RowKey)>([&](RowKey k) { row.optInt(k); })}) {
            // Left empty when the read succeeds. The final comparison therefore demands that both
            // reads succeed or both fail with the same message; optInt on "c", holding 2.5, is a
            // failing pair.
            std::optional<QString> byName;
            std::optional<QString> byPosition;
            try {
                read(named);
            } catch (const RowTypeError& e) {
                byName = QString::fromUtf8(e.what());
                EXPECT_EQ(e.column(), named);
            }
            try {
                read(resolved);
            } catch (const RowTypeError& e) {
                byPosition = QString::fromUtf8(e.what());
                EXPECT_EQ(e.column(), named);
            }
            EXPECT_EQ(byName, byPosition);
        }
    }
}

// The rows of one result share their names and the layouts made from them; a row given a new
// column gets names of its own and leaves the others as they were.
TEST(RowReadersTest, RowsOfAResultShareTheirColumns)
{
    auto db = Database::openInMemory();
    db->executeScript(QStringLiteral("CREATE TABLE t (a INTEGER, b TEXT); INSERT INTO t VALUES (1, 'x'), (2, 'y'), (3, NULL);"));
    const QString sql = QStringLiteral("SELECT a, b FROM t ORDER BY a");
    std::vector<Row> rows = db->query(sql);
    ASSERT_EQ(rows.size(), 3U);
    CountingRowLayout::made = 0;
    QStringList texts;
    for (const Row& row : rows) {
        // Compares the pointers, so an equal copy of the table would not do.
        EXPECT_EQ(row.columnTable(), rows.front().columnTable());
        texts.append(row.optText(row.layout<CountingRowLayout>().b).value_or(QStringLiteral("-")));
    }
    // The statement is prepared once and keeps its names: a second result shares them too.
    for (const Row& row : db->query(sql)) {
        row.layout<CountingRowLayout>();
        EXPECT_EQ(row.columnTable(), rows.front().columnTable());
    }
    EXPECT_EQ(texts, (QStringList{"x", "y", "-"}));
    // Six rows asked for the layout, three from each result, yet it was built once.
    EXPECT_EQ(CountingRowLayout::made, 1);

    rows[1].set(QStringLiteral("extra"), 7);
    // Replacing an existing column keeps its place, so "a" stays first and "extra" last.
    rows[1].set(QStringLiteral("a"), 20);
    EXPECT_EQ(rows[1].columns(), (std::vector<std::pair<QString, SqlValue>>{{"a", 20}, {"b", QStringLiteral("y")}, {"extra", 7}}));
    EXPECT_EQ(rows[0].columns(), (std::vector<std::pair<QString, SqlValue>>{{"a", 1}, {"b", QStringLiteral("x")}}));
    EXPECT_FALSE(rows[0].has(QStringLiteral("extra")));
}

} // namespace qm
