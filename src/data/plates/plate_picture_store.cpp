/*
 * Keeps rendered plate pages as files in one folder, named by a hash of key and page followed by
 * the size. A lookup tries the exact name first, then lists the page's other sizes and reads them
 * from the nearest on; reading checks header, length and checksum before a picture is handed out.
 * Writing packs the pixels, commits the file and trims the folder. The modification time is the
 * only record of use: reading renews it and trimming sorts by it.
 */
#include "data/plates/plate_picture_store.h"

#include "core/utils/run_in_worker.h"
#include "data/plates/plate_picture_cache.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace qm {
namespace {

constexpr quint32 kMagic = 0x514D5050; // "QMPP"
constexpr quint32 kVersion = 1;
constexpr auto kStreamVersion = QDataStream::Qt_6_4;
// Far beyond a whole-page render; a header claiming more is not ours.
constexpr qint32 kMaxSide = 16384;
const QString kSuffix = QStringLiteral(".picture");

std::shared_ptr<PlatePictureStore>& sharedStore()
{
    static std::shared_ptr<PlatePictureStore> store;
    return store;
}

// FNV-1a over 64-bit words: a few milliseconds for a whole page, enough to catch a file damaged
// on disk.
quint64 checksum(const uchar* bytes, qsizetype size)
{
    quint64 hash = 1469598103934665603ULL;
    qsizetype i = 0;
    // The memcpy reads a word at any alignment, and bytes past the last full word are mixed in
    // singly: 12 bytes make one word and four single steps. Words are taken in the machine's byte
    // order, so the sum belongs to the kind of machine that wrote it.
    for (; i + 8 <= size; i += 8) {
        quint64 word = 0;
        std::memcpy(&word, bytes + i, 8);
        hash = (hash ^ word) * 1099511628211ULL;
    }
    for (; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 1099511628211ULL;
    }
    return hash;
}

// The pictures of a key's page share a prefix; the size ends the name.
QString prefixFor(const QString& key, int page)
{
    // Hashing turns the key, which holds path separators and newlines, into 40 hex digits that can
    // stand in a file name.
    const QByteArray hash = QCryptographicHash::hash((key + QLatin1Char('\n') + QString::number(page)).toUtf8(), QCryptographicHash::Sha1);
    return QString::fromLatin1(hash.toHex()) + QLatin1Char('-');
}

QString nameFor(const QString& key, int page, QSize size)
{
    return prefixFor(key, page) + QStringLiteral("%1x%2").arg(size.width()).arg(size.height()) + kSuffix;
}

std::optional<QSize> sizeInName(const QString& name, const QString& prefix)
{
    // With the prefix cut from the front and the suffix from the back, "1200x1553" is left and
    // splits into two sides. Anything but two positive numbers gives nullopt, so a stray file that
    // matches the name pattern is passed over.
    const QStringList sides = name.mid(prefix.size()).chopped(kSuffix.size()).split(QLatin1Char('x'));
    bool wide = false;
    bool high = false;
    if (sides.size() != 2) {
        return std::nullopt;
    }
    const QSize size(sides[0].toInt(&wide), sides[1].toInt(&high));
    if (!wide || !high || size.isEmpty()) {
        return std::nullopt;
    }
    return size;
}

} // namespace

PlatePictureStore::PlatePictureStore(QString folder, qint64 budgetBytes) : m_folder(std::move(folder)), m_budget(budgetBytes) {}

std::shared_ptr<PlatePictureStore> PlatePictureStore::shared()
{
    return sharedStore();
}

void PlatePictureStore::openShared(const QString& folder, qint64 budgetBytes)
{
    sharedStore() = std::make_shared<PlatePictureStore>(folder, budgetBytes);
}

void PlatePictureStore::closeShared()
{
    sharedStore().reset();
}

QString PlatePictureStore::contentKey(const QString& path)
{
    const QString identity = PlatePictureCache::fileIdentity(path);
    QFile file(path);
    if (identity.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The file is read through to its end here, which makes this the costly part of a lookup;
    // callers with several sizes to try should compute the key once, as findFirst does.
    if (!hash.addData(&file)) {
        return {};
    }
    return identity + QLatin1Char('\n') + QString::fromLatin1(hash.result().toHex());
}

std::optional<QImage> PlatePictureStore::find(const QString& key, int page, QSize size, double tolerance)
{
    if (key.isEmpty() || size.isEmpty()) {
        return std::nullopt;
    }
    const QDir dir(m_folder);
    // The exact size needs no folder listing, since its name can be computed. With the default
    // tolerance of 0 the search ends here.
    if (std::optional<QImage> exact = read(dir.filePath(nameFor(key, page, size)), key, page, size)) {
        return exact;
    }
    if (tolerance <= 0) {
        return std::nullopt;
    }
    const QString prefix = prefixFor(key, page);
    const auto off = [size](QSize other) {
        return std::max(std::abs(other.width() - size.width()) / double(size.width()),
                        std::abs(other.height() - size.height()) / double(size.height()));
    };
    std::vector<std::pair<double, QSize>> close;
    for (const QString& name : dir.entryList({prefix + QLatin1Char('*') + kSuffix}, QDir::Files)) {
        if (const std::optional<QSize> other = sizeInName(name, prefix); other && off(*other) <= tolerance) {
            close.emplace_back(off(*other), *other);
        }
    }
    // Sorted by distance and tried in turn, because read may refuse the nearest file as damaged
    // while the next one is good.
    std::sort(close.begin(), close.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [distance, other] : close) {
        if (std::optional<QImage> image = read(dir.filePath(nameFor(key, page, other)), key, page, other)) {
            return image;
        }
    }
    return std::nullopt;
}

std::optional<QImage> PlatePictureStore::read(const QString& path, const QString& key, int page, QSize size) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const auto unusable = [&file] {
        // Damaged or not ours: drawn again, and written anew then.
        file.close();
        file.remove();
        return std::nullopt;
    };
    QDataStream stream(&file);
    // Fixed so that the header is laid out the same whichever Qt version writes or reads it.
    stream.setVersion(kStreamVersion);
    quint32 magic = 0;
    quint32 version = 0;
    QString storedKey;
    qint32 storedPage = -1;
    qint32 width = 0;
    qint32 height = 0;
    quint64 sum = 0;
    // Magic and version are judged before the rest is read, because the layout of what follows
    // holds only for this version.
    stream >> magic >> version;
    if (stream.status() != QDataStream::Ok || magic != kMagic || version != kVersion) {
        return unusable();
    }
    stream >> storedKey >> storedPage >> width >> height >> sum;
    // The sides are bounded before the image is allocated, so a damaged header cannot ask for more
    // than 16384 x 16384 x 4 bytes, which is 1 GiB.
    if (stream.status() != QDataStream::Ok || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        return unusable();
    }
    if (storedKey != key || storedPage != page || QSize(width, height) != size) {
        // Another picture under a name of the same hash: left alone.
        return std::nullopt;
    }
    QImage image(width, height, QImage::Format_RGB32);
    const qsizetype bytes = qsizetype(width) * height * 4;
    // The order matters: the image must exist and have unpadded rows before one read may fill it,
    // and the bytes left after the header must match exactly, so a file cut short or with extra
    // bytes is refused before its pixels are read.
    if (image.isNull() || image.bytesPerLine() != qsizetype(width) * 4 || file.size() - file.pos() != bytes ||
        file.read(reinterpret_cast<char*>(image.bits()), bytes) != bytes || checksum(image.constBits(), bytes) != sum) {
        return unusable();
    }
    file.close();
    // Recently used: the trim takes the oldest first.
    if (file.open(QIODevice::ReadWrite)) {
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    }
    return image;
}

PlatePictureStore::Found PlatePictureStore::findFirst(PlatePictureStore& store, const QString& path, int page,
                                                    const std::vector<std::pair<QSize, double>>& wanted)
{
    Found found;
    // An unreadable file gives an empty key, with which each find below returns nullopt. The order
    // of wanted is the order of preference: a match within the first size's tolerance wins over an
    // exact match for the second.
    found.key = contentKey(path);
    for (const auto& [size, tolerance] : wanted) {
        if (found.image) {
            break;
        }
        found.image = store.find(found.key, page, size, tolerance);
    }
    return found;
}

void PlatePictureStore::keepLater(std::shared_ptr<PlatePictureStore> store, QString key, int page, QImage image)
{
    if (!store || key.isEmpty() || image.isNull()) {
        return;
    }
    // The job owns its share of the store, so closeShared or a new openShared in the meantime does
    // not destroy the store under it.
    startInWorker([store = std::move(store), key = std::move(key), page, image = std::move(image)] {
        store->keep(key, page, image);
    });
}

void PlatePictureStore::keep(const QString& key, int page, const QImage& picture)
{
    if (key.isEmpty() || picture.isNull() || picture.width() > kMaxSide || picture.height() > kMaxSide) {
        return;
    }
    // RGB32 has four bytes a pixel and no padding at the row ends, which is the layout read
    // expects. Any alpha is dropped.
    const QImage image = picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    const qsizetype row = qsizetype(image.width()) * 4;
    // A picture larger than the budget would make trim delete the older ones and then the picture
    // itself, so it is turned away before anything is written.
    if (qint64(row) * image.height() > m_budget || !QDir().mkpath(m_folder)) {
        return;
    }
    QSaveFile file(QDir(m_folder).filePath(nameFor(key, page, image.size())));
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    QByteArray pixels(row * image.height(), Qt::Uninitialized);
    // Copied row by row, since the source image's rows may lie further apart than their pixels
    // need.
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(pixels.data() + row * y, image.constScanLine(y), size_t(row));
    }
    QDataStream stream(&file);
    stream.setVersion(kStreamVersion);
    stream << kMagic << kVersion << key << qint32(page) << qint32(image.width()) << qint32(image.height())
           << checksum(reinterpret_cast<const uchar*>(pixels.constData()), pixels.size());
    // Until commit succeeds the final name is untouched: on an early return the temporary file is
    // discarded and an earlier picture of that name stays.
    if (stream.status() != QDataStream::Ok || file.write(pixels) != pixels.size() || !file.commit()) {
        return;
    }
    trim();
}

qint64 PlatePictureStore::bytes() const
{
    qint64 total = 0;
    for (const QFileInfo& info : QDir(m_folder).entryInfoList({QLatin1Char('*') + kSuffix}, QDir::Files)) {
        total += info.size();
    }
    return total;
}

void PlatePictureStore::trim()
{
    // Two trims at once would count the same files; the one whose removals fail because the other
    // was quicker would go on to delete newer pictures than the budget requires.
    const QMutexLocker lock(&m_trimming);
    QFileInfoList files = QDir(m_folder).entryInfoList({QLatin1Char('*') + kSuffix}, QDir::Files, QDir::Time);
    qint64 total = 0;
    for (const QFileInfo& info : files) {
        total += info.size();
    }
    // The newest first: the oldest are taken from the back.
    while (total > m_budget && !files.isEmpty()) {
        const QFileInfo oldest = files.takeLast();
        // A file that cannot be removed still counts towards the total, so the loop moves on to
        // the next oldest.
        if (QFile::remove(oldest.filePath())) {
            total -= oldest.size();
        }
    }
}

} // namespace qm
