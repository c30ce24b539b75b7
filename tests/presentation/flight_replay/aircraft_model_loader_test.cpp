/*
 * Checks how OBJ and MTL text becomes a list of coloured triangles, and how the asynchronous
 * loader around that parser shares and repeats its reads. The parser tests pass short texts whose
 * results can be worked out by hand, then measure the shape of the aircraft asset itself. The
 * loader tests inject a read that waits at a gate, so two loads can overlap. A failed read must
 * reach both waiting callers and leave nothing cached, while a good one is kept for later loads.
 */
#include "presentation/flight_replay/aircraft_model_loader.h"

#include "support/coroutine_gate.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

#include <stdexcept>

namespace qm {
namespace {

// A unit square in the z = 0 plane. OBJ counts vertices from 1, so corner 1 here is index 0 in the
// expected triangles. The closing newline lets a case append its face lines directly.
const QString kFourVertices = QStringLiteral("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n");

TEST(AircraftModelParseTest, FacesFanAndBadCornersAreDropped)
{
    struct Case {
        const char* name;
        QString obj;
        std::vector<std::array<int, 3>> triangles; // 0-based vertex indices
    };
    // A face fans out from its first corner. A corner that cannot be resolved is left out and the
    // others close up: 1 x 2 3 still makes a triangle, but 1 2 -1 keeps two corners and makes
    // none. Vertex 3 of the forward reference does not exist yet when its face is read, so that
    // face is lost as well.
    const std::vector<Case> cases{
        {"quad", kFourVertices + "f 1 2 3 4\n", {{0, 1, 2}, {0, 2, 3}}},
        {"texture and normal indices", kFourVertices + "f 1/5/7 2/6/8 3/7/9\n", {{0, 1, 2}}},
        {"negative", kFourVertices + "f -1 -2 -3\nf 1 2 -1\n", {}},
        {"forward reference", "v 0 0 0\nv 1 0 0\nf 1 2 3\nv 1 1 0\n", {}},
        {"unreadable corners dropped", kFourVertices + "f 1 x 2 3\n", {{0, 1, 2}}},
        {"two corners", kFourVertices + "f 1 2\n", {}},
        {"comments, CR and blanks", "# model\r\n\r\n" + kFourVertices + "mtllib other.mtl\r\nf 1 2 3\r\n", {{0, 1, 2}}},
    };
    for (const Case& c : cases) {
        const AircraftModel model = parseObj(c.obj, QString());
        // Fatal on a mismatch, because the loop below indexes c.triangles by the model's size.
        ASSERT_EQ(model.size(), c.triangles.size()) << c.name;
        const std::vector<QVector3D> v{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        for (std::size_t i = 0; i < model.size(); ++i) {
            EXPECT_EQ(model[i].a, v[std::size_t(c.triangles[i][0])]) << c.name;
            EXPECT_EQ(model[i].b, v[std::size_t(c.triangles[i][1])]) << c.name;
            EXPECT_EQ(model[i].c, v[std::size_t(c.triangles[i][2])]) << c.name;
        }
    }
}

TEST(AircraftModelParseTest, MaterialsColourTheFacesThatFollowThem)
{
    // Channels are clamped to 0..1 and scaled by 255: 1.5 gives 255, 0.2 gives 51, -0.1 gives 0,
    // and 0.5 gives 127.5, which rounds to 128. The unreadable x counts as 0.
    const QString mtl = QStringLiteral("Kd 0 0 1\n"              // before any newmtl: ignored
                                       "newmtl red\nKd 1.5 0.2 -0.1\n"
                                       "newmtl half\nKd 0.5 x 0.5\n"
                                       "newmtl again\nKd 0 0 0\nKd 0 1 0\n");
    const QString obj = kFourVertices + QStringLiteral("f 1 2 3\nusemtl red\nf 1 2 3\nusemtl half\nf 1 2 3\nusemtl nothing\nf 1 2 3\n"
                                                       "usemtl again\nf 1 2 3\n");
    const AircraftModel model = parseObj(obj, mtl);
    ASSERT_EQ(model.size(), 5u);
    EXPECT_EQ(model[0].color, 0xFFCCCCCCu);      // before any usemtl
    EXPECT_EQ(model[1].color, qRgb(255, 51, 0)); // clamped, halves away from zero
    EXPECT_EQ(model[2].color, qRgb(128, 0, 128));
    EXPECT_EQ(model[3].color, 0xFFCCCCCCu);      // unknown material
    EXPECT_EQ(model[4].color, qRgb(0, 255, 0));  // the later Kd wins
}

TEST(AircraftModelParseTest, TheCommittedAircraftFacesTheWayTheReplayExpects)
{
    const AircraftModelLoader loader; // registers the assets
    const AircraftModelLoader::Source source = AircraftModelLoader::readAssets();
    const AircraftModel model = parseObj(source.obj, source.mtl);

    // Every face kept: the triangles the file's faces fan into.
    int expected = 0;
    for (const QString& line : source.obj.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("f "))) {
            // The split also counts the leading f, so a face of n corners has n + 1 parts and fans
            // into n - 2 triangles: f 1 2 3 4 gives 5 - 3 = 2.
            expected += int(line.split(QLatin1Char(' '), Qt::SkipEmptyParts).size()) - 3;
        }
    }
    EXPECT_EQ(int(model.size()), expected);
    EXPECT_GT(model.size(), 150u);
    EXPECT_LT(model.size(), 1000u);

    QVector3D lo(1e9, 1e9, 1e9), hi(-1e9, -1e9, -1e9);
    QVector3D nose, rightTip;
    for (const ModelTriangle& t : model) {
        for (const QVector3D& p : {t.a, t.b, t.c}) {
            lo = QVector3D(std::min(lo.x(), p.x()), std::min(lo.y(), p.y()), std::min(lo.z(), p.z()));
            hi = QVector3D(std::max(hi.x(), p.x()), std::max(hi.y(), p.y()), std::max(hi.z(), p.z()));
            // lo already includes p, so this holds just when p sets or equals the smallest z so
            // far; on a tie the later vertex wins.
            if (p.z() <= lo.z()) {
                nose = p;
            }
            if (p.x() >= hi.x()) {
                rightTip = p;
            }
        }
    }
    EXPECT_NEAR(hi.z() - lo.z(), 8.4, 0.5);      // about 8 m long
    EXPECT_NEAR(hi.x() - lo.x(), 10.0, 0.3);     // 10 m span
    EXPECT_NEAR(nose.x(), 0.0, 0.01);            // the nose is on the centre line, towards -z
    EXPECT_LT(rightTip.z(), 0.0);                // the right wing (+x) sits ahead of the tail
    EXPECT_GT(hi.y(), 0.7);                      // the cabin and tail rise above the wings (+y)
    EXPECT_LT(lo.y(), 0.0);
    // A few colours, none of them the missing-material grey.
    QSet<QRgb> colours;
    for (const ModelTriangle& t : model) {
        colours.insert(t.color);
    }
    EXPECT_GE(colours.size(), 4);
    EXPECT_FALSE(colours.contains(0xFFCCCCCC));
}

TEST(AircraftModelLoaderTest, TwoLoadsShareOneReadAndAFailedLoadIsTriedAgain)
{
    test::CoroutineGate gate;
    int reads = 0;
    bool fail = true;
    AircraftModelLoader loader([&]() -> QCoro::Task<AircraftModelLoader::Source> {
        ++reads;
        auto waiting = gate.wait();
        co_await waiting;
        if (fail) {
            throw std::runtime_error("asset missing");
        }
        co_return AircraftModelLoader::Source{kFourVertices + QStringLiteral("f 1 2 3\n"), QString()};
    });

    std::optional<QString> firstError, secondError;
    // The coroutine reaches loader through this lambda's own captures, so the lambda must be a
    // named local that outlives both tasks, not a temporary.
    const auto failing = [&loader](std::optional<QString>* error) -> QCoro::Task<void> {
        try {
            auto loading = loader.load();
            co_await loading;
        } catch (const std::exception& e) {
            *error = QString::fromUtf8(e.what());
        }
    };
    // A QCoro task runs at once up to its first suspension, so both loads are already waiting when
    // the count is checked.
    QCoro::Task<void> a = failing(&firstError);
    QCoro::Task<void> b = failing(&secondError);
    EXPECT_EQ(reads, 1);
    gate.open();
    ASSERT_TRUE(test::waitUntil([&] { return firstError && secondError; }));
    EXPECT_EQ(*firstError, QStringLiteral("asset missing"));
    EXPECT_EQ(*secondError, QStringLiteral("asset missing"));

    fail = false;
    QCoro::Task<AircraftModel> third = loader.load();
    // The failure was not kept, so this load starts a second read, which needs the gate opened
    // again.
    EXPECT_EQ(reads, 2);
    gate.open();
    EXPECT_EQ(test::runTask(std::move(third)).size(), 1u);
    EXPECT_EQ(test::runTask(loader.load()).size(), 1u); // cached: no read
    EXPECT_EQ(reads, 2);
}

TEST(AircraftModelLoaderTest, TheDefaultLoaderReadsTheAssets)
{
    AircraftModelLoader loader;
    EXPECT_GT(test::runTask(loader.load()).size(), 150u);
    EXPECT_TRUE(loader.cached().has_value());
}

} // namespace
} // namespace qm
