#include "data/pads/scratchpad_pads_repository.h"

#include "core/database/row.h"
#include "core/log/app_logger.h"
#include "core/utils/clock.h"
#include "data/backend/convex_client_provider.h"
#include "data/sync/local_change_writer.h"
#include "data/sync/local_id.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qm {
namespace {

const QString kPadsNotFound = QStringLiteral("Scratchpad not found");

const QString kPadsLogSource = QStringLiteral("ScratchpadPadsRepository");

void logPadsRepository(const QString& message) { AppLogger::debug(kPadsLogSource, message); }

QString padsErrorText(const std::exception& error) { return QString::fromStdString(error.what()); }

bool isLiveRow(const std::optional<Row>& row)
{
    return row && row->optText(QStringLiteral("sync_state")).value_or(QString()) != QStringLiteral("pending_delete");
}

} // namespace

ScratchpadPadsRepository::ScratchpadPadsRepository(ConvexClientProvider& convex, UserDataCache& cache, SyncService& sync, Clock& clock)
    : m_convex(&convex), m_cache(&cache), m_clock(&clock), m_writer(&cache, &sync, {.logSource = kPadsLogSource})
{
}

std::optional<QString> ScratchpadPadsRepository::currentUser() const { return m_cache->currentUser(); }

QString ScratchpadPadsRepository::padJson(const QString& id, const QString& name, PadTemplate padTemplate, const QString& content)
{
    // Written by hand: QJsonObject would sort the keys, and the stored order is id, name, template, content.
    const auto quoted = [](const QString& text) {
        const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(array.mid(1, array.size() - 2));
    };
    return QStringLiteral("{\"id\":%1,\"name\":%2,\"template\":%3,\"content\":%4}")
        .arg(quoted(id), quoted(name), quoted(storedText(padTemplate)), quoted(content));
}

ScratchpadPad ScratchpadPadsRepository::padFromRow(const Row& row)
{
    QJsonObject data;
    try {
        if (const std::optional<QString> json = row.optText(QStringLiteral("data_json"))) {
            const QJsonDocument document = QJsonDocument::fromJson(json->toUtf8());
            if (document.isObject()) {
                data = document.object();
            }
        }
    } catch (const std::exception&) {
        // A data_json that is no text reads as an empty object.
    }
    ScratchpadPad pad;
    pad.id = row.optText(QStringLiteral("id")).value_or(QString());
    pad.name = data.value(QStringLiteral("name")).toString();
    pad.padTemplate = padTemplateFromString(data.value(QStringLiteral("template")).toString());
    pad.content = data.value(QStringLiteral("content")).toString();
    std::optional<qint64> updatedAt;
    try {
        updatedAt = row.optInteger(QStringLiteral("updated_at"));
    } catch (const std::exception&) {
    }
    pad.updatedAt = QDateTime::fromMSecsSinceEpoch(updatedAt.value_or(0)).toLocalTime();
    return pad;
}

QCoro::Task<Result<std::vector<ScratchpadPad>>> ScratchpadPadsRepository::listPads()
{
    UserDataCache* cache = m_cache;
    QString error;
    try {
        const std::vector<Row> rows = co_await cache->getScratchpadRows();
        std::vector<ScratchpadPad> pads;
        pads.reserve(rows.size());
        for (const Row& row : rows) {
            pads.push_back(padFromRow(row));
        }
        co_return pads;
    } catch (const std::exception& e) {
        error = padsErrorText(e);
    }
    logPadsRepository(QStringLiteral("list error: ") + error);
    co_return CacheFailure(QStringLiteral("Failed to load scratchpads: ") + error);
}

QCoro::Task<Result<ScratchpadPad>> ScratchpadPadsRepository::getPad(QString id)
{
    UserDataCache* cache = m_cache;
    QString error;
    try {
        const std::optional<Row> row = co_await cache->getScratchpadRow(id);
        if (!isLiveRow(row)) {
            co_return CacheFailure(kPadsNotFound);
        }
        co_return padFromRow(*row);
    } catch (const std::exception& e) {
        error = padsErrorText(e);
    }
    logPadsRepository(QStringLiteral("get error: ") + error);
    co_return CacheFailure(QStringLiteral("Failed to load scratchpad: ") + error);
}

QCoro::Task<Result<QString>> ScratchpadPadsRepository::createPad(QString name, PadTemplate padTemplate, QString content)
{
    const QString id = newLocalId();
    const QString json = padJson(id, name, padTemplate, content);
    const LocalChange change = [id, json](UserDataCache& cache) {
        return cache.saveScratchpadWithQueuedOp(id, json);
    };
    // Named tasks, not temporaries inside the co_await: GCC 12 may destroy such temporaries twice.
    QCoro::Task<Result<>> saving = m_writer.write(change, QStringLiteral("create error: "), QStringLiteral("Failed to create scratchpad: "));
    const Result<> saved = co_await std::move(saving);
    if (saved.isFailure()) {
        co_return saved.failure();
    }
    co_return id;
}

QCoro::Task<Result<>> ScratchpadPadsRepository::updatePad(QString id, std::optional<QString> content, std::optional<QString> name)
{
    UserDataCache* cache = m_cache;
    const LocalChangeWriter writer = m_writer;
    std::optional<Row> row;
    bool readFailed = false;
    QString error;
    try {
        row = co_await cache->getScratchpadRow(id);
    } catch (const std::exception& e) {
        readFailed = true;
        error = padsErrorText(e);
    }
    if (readFailed) {
        logPadsRepository(QStringLiteral("update error: ") + error);
        co_return CacheFailure(QStringLiteral("Failed to save scratchpad: ") + error);
    }
    if (!isLiveRow(row)) {
        co_return CacheFailure(kPadsNotFound);
    }
    const ScratchpadPad stored = padFromRow(*row);
    const QString json = padJson(id, name.value_or(stored.name), stored.padTemplate, content.value_or(stored.content));
    const LocalChange change = [id, json](UserDataCache& userData) {
        return userData.saveScratchpadWithQueuedOp(id, json);
    };
    QCoro::Task<Result<>> saving = writer.write(change, QStringLiteral("update error: "), QStringLiteral("Failed to save scratchpad: "));
    co_return co_await std::move(saving);
}

QCoro::Task<Result<>> ScratchpadPadsRepository::deletePad(QString id)
{
    const LocalChange change = [id](UserDataCache& cache) { return cache.tombstoneScratchpad(id); };
    QCoro::Task<Result<>> deleting = m_writer.write(change, QStringLiteral("delete error: "), QStringLiteral("Failed to delete scratchpad: "));
    co_return co_await std::move(deleting);
}

QCoro::Task<bool> ScratchpadPadsRepository::refreshFromServer()
{
    ConvexClientProvider* convex = m_convex;
    UserDataCache* cache = m_cache;
    QString error;
    try {
        const QJsonValue value = co_await convex->query(QStringLiteral("scratchpads:list"), QJsonObject());
        if (!value.isArray()) {
            co_return false;
        }
        std::vector<QJsonObject> items = LocalChangeWriter::objectsOfList(value.toArray(), "a scratchpad is not an object");
        co_await cache->mergeScratchpadsFromServer(std::move(items));
        co_return true;
    } catch (const std::exception& e) {
        error = padsErrorText(e);
    }
    logPadsRepository(QStringLiteral("refresh error: ") + error);
    co_return false;
}

QCoro::Task<QString> ScratchpadPadsRepository::fetchLegacyContent()
{
    ConvexClientProvider* convex = m_convex;
    QString error;
    try {
        const QJsonValue value = co_await convex->query(QStringLiteral("scratchpad:get"), QJsonObject());
        if (value.isObject()) {
            co_return value.toObject().value(QStringLiteral("content")).toString();
        }
        co_return QString();
    } catch (const std::exception& e) {
        error = padsErrorText(e);
    }
    logPadsRepository(QStringLiteral("legacy read error: ") + error);
    co_return QString();
}

} // namespace qm
