#include "data/weather/tfr_disk_cache.h"

#include "core/log/app_logger.h"
#include "core/utils/iso_date_time.h"
#include "domain/common/json_fields.h"
#include "domain/common/record_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

namespace qm {

namespace {

const QString kTfrDiskCacheFileName = QStringLiteral("tfr_cache.json");
const QString kFetchedAt = QStringLiteral("fetchedAt");
const QString kTfrs = QStringLiteral("tfrs");


void writeReplacing(const QString& path, const QByteArray& bytes)
{
    const QString tmpPath = path + QStringLiteral(".tmp");
    QFile file(tmpPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error(QStringLiteral("cannot open %1: %2").arg(tmpPath, file.errorString()).toStdString());
    }
    // On disk before the rename, so the name never points at a file whose content is still in
    // flight.
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        const QString error = file.errorString();
        file.close();
        QFile::remove(tmpPath);
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(tmpPath, error).toStdString());
    }
    file.close();
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(tmpPath.toStdU16String()), std::filesystem::path(path.toStdU16String()), error);
    if (error) {
        QFile::remove(tmpPath);
        throw std::runtime_error(QStringLiteral("cannot move %1 into place: %2")
                                     .arg(tmpPath, QString::fromStdString(error.message()))
                                     .toStdString());
    }
}

} // namespace

TfrDiskCache::TfrDiskCache(const QString& dataDirectory, Clock& clock)
    : m_filePath(QDir(dataDirectory).filePath(kTfrDiskCacheFileName)), m_clock(&clock)
{
}

QCoro::Task<> TfrDiskCache::save(std::vector<Tfr> tfrs, QDateTime fetchedAt)
{
    try {
        const QString path = filePath();
        QJsonArray items;
        for (const Tfr& tfr : tfrs) {
            items.append(tfr.toJson());
        }
        const QJsonObject content{{kFetchedAt, IsoDateTime::format(fetchedAt.toUTC())}, {kTfrs, items}};
        writeReplacing(path, QJsonDocument(content).toJson(QJsonDocument::Compact));
    } catch (const std::exception& e) {
        AppLogger::debug(QStringLiteral("TfrDiskCache"), QStringLiteral("save failed: ") + QString::fromUtf8(e.what()));
    }
    co_return;
}

QCoro::Task<std::optional<TfrDiskCache::Entry>> TfrDiskCache::load()
{
    const QString path = filePath();
    if (!QFileInfo::exists(path)) {
        co_return std::nullopt;
    }
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()).toStdString());
        }
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            throw std::runtime_error((QStringLiteral("not JSON: ") + parseError.errorString()).toStdString());
        }
        if (!document.isObject()) {
            throw std::runtime_error("the top level is not an object");
        }
        const QJsonObject content = document.object();
        const JsonFields fields(content);
        const QDateTime fetchedAt = fields.requiredTime(kFetchedAt, IsoDateTime::Zoneless::localTime).toUTC();
        if (!fields.value(kTfrs).isArray()) {
            JsonFields::fail(QStringLiteral("\"tfrs\""), QStringLiteral("an array"), fields.value(kTfrs));
        }
        const Clock* clock = m_clock;
        RecordList<Tfr> list =
            readJsonRecords<Tfr>(fields.value(kTfrs).toArray(), [clock](const QJsonObject& o) { return Tfr::fromJson(o, *clock); });
        if (list.hasErrors()) {
            throw std::runtime_error(list.errors.front().message.toStdString());
        }
        co_return Entry{fetchedAt, std::move(list.records)};
    } catch (const std::exception& e) {
        AppLogger::debug(QStringLiteral("TfrDiskCache"), QStringLiteral("load failed (treating as empty): ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

} // namespace qm
