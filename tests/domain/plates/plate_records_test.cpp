/*
 * Pins how plates, state bundles and georeferences are stored as database rows, and how a
 * georeference maps page points to positions. The row tests write a record with toMap(), check the
 * column order, read it back with fromMap(), then damage one column at a time and expect
 * RowTypeError. The helpers with() and without() make those damaged copies from one good row. The
 * transform tests use an identity fit, whose results can be read off directly, and a realistic
 * rotated one.
 */
#include "core/database/row.h"
#include "domain/plates/plate.h"
#include "domain/plates/plate_georef.h"
#include "domain/plates/plate_state_bundle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qm {
namespace {

// Column names in stored order, so comparing with a list checks the order as well as the set of
// columns.
QStringList keys(const Row& row)
{
    QStringList names;
    for (const auto& [name, value] : row.columns()) {
        names.append(name);
    }
    return names;
}

// The row is taken by value: the caller's row stays intact for the next case, and calls can be
// nested to change several columns.
Row with(Row row, const QString& column, SqlValue value)
{
    row.set(column, std::move(value));
    return row;
}

// Leaves the column out altogether, which is a different case from a column that is present and
// null.
Row without(const Row& row, const QString& column)
{
    std::vector<std::pair<QString, SqlValue>> columns;
    for (const auto& entry : row.columns()) {
        if (entry.first != column) {
            columns.push_back(entry);
        }
    }
    return Row(std::move(columns));
}

// Coefficients map a page point (x, y) to longitude a·x + b·y + c and latitude d·x + e·y + f. The
// error, point count and source stay unset, so a test that needs them sets them itself.
PlateGeoref georef(double a, double b, double c, double d, double e, double f, double width = 612, double height = 792)
{
    return PlateGeoref{QStringLiteral("P1"), a, b, c, d, e, f, width, height, std::nullopt, std::nullopt,
                       QDateTime(QDate(2025, 1, 30), QTime(9, 15), Qt::LocalTime), std::nullopt};
}

} // namespace

TEST(PlateTypeTest, CodesReadInAnyCaseAndUnknownTextIsOther)
{
    // Case is ignored, but spaces are not trimmed and the plural HOT_SPOTS is not a known code.
    // takeoff_minimums is a second spelling read as minimums; the writer uses MINIMUMS.
    const struct {
        const char* text;
        PlateType type;
    } cases[] = {
        {"APPROACH", PlateType::approach},
        {"approach", PlateType::approach},
        {"Sid", PlateType::sid},
        {"STAR", PlateType::star},
        {"airport_diagram", PlateType::airportDiagram},
        {"MINIMUMS", PlateType::minimums},
        {"takeoff_minimums", PlateType::minimums},
        {"HOT_SPOT", PlateType::hotSpots},
        {"VISUAL", PlateType::visual},
        {"OTHER", PlateType::other},
        {"HOT_SPOTS", PlateType::other},
        {"APPROACH ", PlateType::other},
        {"", PlateType::other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlateTypeExtension::fromCode(QString::fromLatin1(c.text)), c.type) << c.text;
    }
    const QStringList written = {QStringLiteral("APPROACH"), QStringLiteral("SID"), QStringLiteral("STAR"),
                                 QStringLiteral("AIRPORT_DIAGRAM"), QStringLiteral("MINIMUMS"), QStringLiteral("HOT_SPOT"),
                                 QStringLiteral("VISUAL"), QStringLiteral("OTHER")};
    for (int i = 0; i < written.size(); ++i) {
        // The list is indexed by the enumerator's number, so it must stay in the order in which
        // PlateType declares its values.
        const auto type = static_cast<PlateType>(i);
        EXPECT_EQ(storedText(type), written[i]);
        EXPECT_EQ(PlateTypeExtension::fromCode(storedText(type)), type);
    }
}

TEST(PlateTest, RowMapping)
{
    const Plate plate{QStringLiteral("00375IL28R"), QStringLiteral("KSFO"), QStringLiteral("CA"), QStringLiteral("ILS OR LOC RWY 28R"),
                      PlateType::approach, QStringLiteral("00375IL28R.PDF"), QStringLiteral("/data/plates/CA/KSFO/00375IL28R.PDF"),
                      QStringLiteral("28R"), QStringLiteral("AMDT 3")};
    const Row row = plate.toMap();
    EXPECT_EQ(keys(row), QStringList({"id", "airport_id", "state", "name", "type", "pdf_name", "pdf_path", "runway", "amendment"}));
    EXPECT_EQ(row.value(QStringLiteral("type")), SqlValue(QStringLiteral("APPROACH")));
    EXPECT_EQ(Plate::fromMap(row), plate);

    // Absent optional values are written as null and read back as absent; codes of another case
    // or unknown codes still read.
    Plate bare = plate;
    bare.pdfPath.reset();
    bare.runway.reset();
    bare.amendment.reset();
    bare.type = PlateType::other;
    // The column is still written, holding null, so the set of columns does not depend on which
    // values are present.
    EXPECT_TRUE(bare.toMap().isNull(QStringLiteral("runway")));
    EXPECT_EQ(Plate::fromMap(bare.toMap()), bare);
    EXPECT_EQ(Plate::fromMap(with(row, QStringLiteral("type"), QStringLiteral("takeoff_minimums"))).type, PlateType::minimums);

    // A required column fails both when it is missing and when it holds an integer; 7 is not
    // converted to text.
    for (const char* column : {"id", "airport_id", "state", "name", "type", "pdf_name"}) {
        EXPECT_THROW(Plate::fromMap(without(row, QString::fromLatin1(column))), RowTypeError) << column;
        EXPECT_THROW(Plate::fromMap(with(row, QString::fromLatin1(column), 7)), RowTypeError) << column;
    }
    // Optional means that null is accepted, not that the kind is free: the number 28 is refused
    // for a text column.
    EXPECT_THROW(Plate::fromMap(with(row, QStringLiteral("runway"), 28)), RowTypeError);
}

TEST(PlateStateBundleTest, RowMapping)
{
    // The time has milliseconds and the size exceeds 32 bits, so losing either on the way through
    // the row would break the round trip.
    const PlateStateBundle bundle{QStringLiteral("CA"), QStringLiteral("2501"), QDateTime(QDate(2025, 1, 23), QTime(14, 5, 9, 120), Qt::LocalTime),
                                  QStringLiteral("ab12"), 254, 3120, 912345678901LL};
    const Row row = bundle.toMap();
    EXPECT_EQ(keys(row), QStringList({"state", "version", "downloaded_at", "checksum", "airport_count", "plate_count", "size_bytes"}));
    // A local time is written without a zone and with three digits of milliseconds.
    EXPECT_EQ(row.value(QStringLiteral("downloaded_at")), SqlValue(QStringLiteral("2025-01-23T14:05:09.120")));
    EXPECT_EQ(PlateStateBundle::fromMap(row), bundle);

    // Counts must be stored as integers that fit an int: 254.0 is a real, "3120" is text, and 1 <<
    // 40 is too large. The download time must be text holding a date, so a count of milliseconds
    // is refused too.
    const struct {
        const char* column;
        SqlValue value;
    } bad[] = {
        {"state", 6},
        {"version", SqlValue()},
        {"checksum", SqlValue()},
        {"downloaded_at", QStringLiteral("yesterday")},
        {"downloaded_at", 1737640000000LL},
        {"airport_count", 254.0},
        {"plate_count", QStringLiteral("3120")},
        {"plate_count", 1LL << 40},
        {"size_bytes", SqlValue()},
    };
    for (const auto& c : bad) {
        EXPECT_THROW(PlateStateBundle::fromMap(with(row, QString::fromLatin1(c.column), c.value)), RowTypeError)
            << c.column << " " << c.value.toDisplayString().toStdString();
    }
    EXPECT_THROW(PlateStateBundle::fromMap(without(row, QStringLiteral("size_bytes"))), RowTypeError);
}

TEST(PlateGeorefTest, RowMapping)
{
    PlateGeoref full = georef(1.5e-4, -2.0e-6, -122.4, 3.0e-6, 1.2e-4, 37.5);
    full.rmsErrorNm = 0.04;
    full.controlPointCount = 6;
    full.source = QStringLiteral("fit");
    const Row row = full.toMap();
    EXPECT_EQ(keys(row), QStringList({"plate_id", "a", "b", "c", "d", "e", "f", "pdf_width_pts", "pdf_height_pts", "rms_error_nm",
                                      "control_point_count", "created_at", "source"}));
    EXPECT_EQ(PlateGeoref::fromMap(row), full);

    const PlateGeoref bare = georef(1, 0, 0, 0, 1, 0);
    const Row bareRow = bare.toMap();
    // Both halves matter: isNull() on its own would not show that the column was written.
    EXPECT_TRUE(bareRow.has(QStringLiteral("source")) && bareRow.isNull(QStringLiteral("source")));
    EXPECT_EQ(PlateGeoref::fromMap(bareRow), bare);

    // Whole numbers in the coefficient and size columns read as reals; a zone in created_at is kept.
    const PlateGeoref integral = PlateGeoref::fromMap(with(with(with(bareRow, QStringLiteral("a"), 1), QStringLiteral("pdf_width_pts"), 612),
                                                           QStringLiteral("created_at"), QStringLiteral("2025-01-30T17:15:00Z")));
    EXPECT_EQ(integral.a, 1.0);
    EXPECT_EQ(integral.pdfWidthPts, 612.0);
    // 17:15Z stays 17:15 UTC; it is neither shifted nor relabelled as local time.
    EXPECT_EQ(integral.createdAt, QDateTime(QDate(2025, 1, 30), QTime(17, 15), Qt::UTC));
    EXPECT_EQ(PlateGeoref::fromMap(with(bareRow, QStringLiteral("rms_error_nm"), 1)).rmsErrorNm, 1.0);

    // Conversion goes one way. An integer is accepted where a real is expected, as shown above,
    // but the real 6.0 is refused for the integer point count, and numbers held as text are
    // refused outright. 30 February has the right form but is no date.
    const struct {
        const char* column;
        SqlValue value;
    } bad[] = {
        {"plate_id", 375},
        {"a", QStringLiteral("1.0")},
        {"f", SqlValue()},
        {"pdf_height_pts", SqlValue()},
        {"rms_error_nm", QStringLiteral("0.1")},
        {"control_point_count", 6.0},
        {"created_at", QStringLiteral("2025-02-30T00:00:00")},
        {"created_at", SqlValue()},
        {"source", 1},
    };
    for (const auto& c : bad) {
        EXPECT_THROW(PlateGeoref::fromMap(with(bareRow, QString::fromLatin1(c.column), c.value)), RowTypeError) << c.column;
    }
    EXPECT_THROW(PlateGeoref::fromMap(without(bareRow, QStringLiteral("e"))), RowTypeError);
}

TEST(PlateGeorefTest, ForwardAndInverseTransforms)
{
    const PlateGeoref identity = georef(1, 0, 0, 0, 1, 0);
    // Argument order differs between the two directions: forward takes x, y and returns latitude
    // first, so x = 3, y = 4 becomes latitude 4, longitude 3. The inverse takes latitude first and
    // returns x, y.
    EXPECT_EQ(identity.pdfToLatLon(3, 4), (LatLonResult{4, 3}));
    EXPECT_EQ(identity.latLonToPdf(4, 3), QPointF(3, 4));
    EXPECT_EQ((LatLonResult{40.5, -105.0}).toString(), QStringLiteral("LatLonResult(lat: 40.5, lon: -105.0)"));

    // A chart-like fit: rotated a little, about 0.0001° per point. Inverse undoes forward.
    const PlateGeoref fit = georef(1.4e-4, 1.1e-5, -122.42, -8.0e-6, 1.05e-4, 37.58);
    ASSERT_TRUE(fit.isValid());
    // The last point lies outside the page; the transforms are not limited to it, which
    // isPositionOnPlate() decides separately.
    for (const QPointF point : {QPointF(0, 0), QPointF(306, 396), QPointF(612, 792), QPointF(-50, 900)}) {
        const LatLonResult geo = fit.pdfToLatLon(point.x(), point.y());
        const std::optional<QPointF> back = fit.latLonToPdf(geo.lat, geo.lon);
        ASSERT_TRUE(back);
        EXPECT_NEAR(back->x(), point.x(), 1e-6);
        EXPECT_NEAR(back->y(), point.y(), 1e-6);
    }

    // Page 612 × 792: corners from top left clockwise, centre at (306, 396).
    const auto corners = identity.getCorners();
    // Page y grows upwards, so the top edge is y = 792, and under the identity fit that is
    // latitude 792.
    EXPECT_EQ(corners[0], (LatLng{792, 0}));
    EXPECT_EQ(corners[1], (LatLng{792, 612}));
    EXPECT_EQ(corners[2], (LatLng{0, 612}));
    EXPECT_EQ(corners[3], (LatLng{0, 0}));
    EXPECT_EQ(identity.getCenter(), (LatLng{396, 306}));
}

TEST(PlateGeorefTest, ValidityAndOnPlateTest)
{
    const PlateGeoref identity = georef(1, 0, 0, 0, 1, 0);
    // The edges belong to the plate, and a millionth of a degree beyond them does not. A latitude
    // that is not a number gives false.
    const struct {
        double lat;
        double lon;
        bool onPlate;
    } positions[] = {
        {0, 0, true},
        {792, 612, true},
        {792, 0, true},
        {400, 300, true},
        {792.000001, 300, false},
        {400, -0.000001, false},
        {std::nan(""), 300, false},
    };
    for (const auto& p : positions) {
        EXPECT_EQ(identity.isPositionOnPlate(p.lat, p.lon), p.onPlate) << p.lat << ", " << p.lon;
    }

    // a·e = b·d: no inverse, never on the plate, but the page still has corners.
    const PlateGeoref degenerate = georef(2, 4, 1, 1, 2, 0);
    // 2 × 2 − 4 × 1 = 0, so different page points share one position and no inverse exists.
    EXPECT_FALSE(degenerate.isValid());
    EXPECT_FALSE(degenerate.latLonToPdf(1, 1));
    // Latitude 0, longitude 1 is exactly where the page origin lands, yet the answer is still no,
    // because the test needs the inverse.
    EXPECT_FALSE(degenerate.isPositionOnPlate(0, 1));
    EXPECT_EQ(degenerate.getCorners()[3], (LatLng{0, 1}));

    EXPECT_FALSE(georef(1e-10, 0, 0, 0, 1, 0).isValid());  // det exactly 1e-10
    // The determinant a·e − b·d has to exceed 1e-10; equality is not enough, and one that is not a
    // number fails as well.
    EXPECT_TRUE(georef(1.0001e-10, 0, 0, 0, 1, 0).isValid());
    EXPECT_FALSE(georef(std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 1, 0).isValid());
}

} // namespace qm
