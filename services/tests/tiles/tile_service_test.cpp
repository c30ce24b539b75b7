#include "tiles/tile_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace qm::services {
namespace {

HttpRequest get(const QString& path, QByteArray method = QByteArrayLiteral("GET"))
{
    HttpRequest request;
    request.method = std::move(method);
    request.path = path;
    request.rawPath = path.toUtf8();
    return request;
}

// A tile folder holding only zoom 1's north-west tile: four quarters of four colours (the sea
// blue in the south-east), as a coarse tile the builder drew.
class TileServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QImage tile(256, 256, QImage::Format_RGB32);
        QPainter p(&tile);
        p.fillRect(0, 0, 128, 128, QColor(0xF1, 0xEE, 0xE4));
        p.fillRect(128, 0, 128, 128, Qt::red);
        p.fillRect(0, 128, 128, 128, Qt::green);
        p.fillRect(128, 128, 128, 128, QColor(0xA9, 0xCB, 0xE4));
        p.end();
        QDir().mkpath(m_dir.filePath(QStringLiteral("1/0")));
        ASSERT_TRUE(tile.save(m_dir.filePath(QStringLiteral("1/0/0.png"))));
    }

    QTemporaryDir m_dir;
};

TEST_F(TileServiceTest, AMissingTileIsCutFromItsNearestDrawnAncestor)
{
    const TileService tiles(m_dir.path());
    struct Case {
        const char* path;
        QColor colour; // every pixel's
    };
    for (const Case& c : {Case{"/2/1/1.png", QColor(0xA9, 0xCB, 0xE4)}, Case{"/2/1/0.png", Qt::red}, Case{"/2/0/1.png", Qt::green},
                          Case{"/5/15/15.png", QColor(0xA9, 0xCB, 0xE4)}, Case{"/9/0/0.png", QColor(0xF1, 0xEE, 0xE4)}}) {
        const HostReply reply = tiles.handle(get(QString::fromLatin1(c.path)));
        ASSERT_EQ(reply.reply.status, 200) << c.path;
        EXPECT_EQ(reply.reply.contentType, QByteArrayLiteral("image/png")) << c.path;
        const QImage image = QImage::fromData(reply.reply.body, "PNG");
        ASSERT_EQ(image.size(), QSize(256, 256)) << c.path;
        for (const QPoint at : {QPoint(0, 0), QPoint(128, 128), QPoint(255, 255)}) {
            EXPECT_EQ(image.pixelColor(at).rgb(), c.colour.rgb()) << c.path << " at " << at.x() << "," << at.y();
        }
    }
}

TEST_F(TileServiceTest, ADrawnTileIsServedAsItsFileAndNothingIsMadeUpBeyondTheMap)
{
    const TileService tiles(m_dir.path());
    const HostReply drawn = tiles.handle(get(QStringLiteral("/1/0/0.png")));
    EXPECT_EQ(drawn.reply.status, 200);
    ASSERT_TRUE(drawn.file.has_value()) << "the file itself, with its ETag and ranges";
    for (const char* path : {"/1/1/0.png", "/0/0/0.png", "/10/0/0.png", "/2/4/0.png", "/2/0/4.png", "/30/0/0.png", "/1/0/0.jpg", "/../1/0/0.png"}) {
        EXPECT_EQ(tiles.handle(get(QString::fromLatin1(path))).reply.status, 404) << path;
    }
    EXPECT_EQ(tiles.handle(get(QStringLiteral("/2/1/1.png"), QByteArrayLiteral("POST"))).reply.status, 405);
    const HostReply head = tiles.handle(get(QStringLiteral("/2/1/1.png"), QByteArrayLiteral("HEAD")));
    EXPECT_EQ(head.reply.status, 200);
    EXPECT_TRUE(head.reply.body.isEmpty());
}

} // namespace
} // namespace qm::services
