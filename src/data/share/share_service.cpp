#include "data/share/share_service.h"

#include "core/log/app_logger.h"
#include "core/utils/run_in_worker.h"
#include "platform/share/share_exception.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace qm {
namespace {

bool isAllowedFileNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'.' || u == u'-';
}

// Why the name is not one plain file name, or empty when it is.
QString shareFileNameProblem(const QString& fileName)
{
    if (fileName.isEmpty()) {
        return QStringLiteral("The export has no file name.");
    }
    if (fileName == QLatin1String(".") || fileName == QLatin1String("..")) {
        return QStringLiteral("\"%1\" is not a file name.").arg(fileName);
    }
    for (const QChar c : fileName) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() == 0) {
            return QStringLiteral("The file name \"%1\" must not contain a folder.").arg(fileName);
        }
    }
    return {};
}

void writeShareFile(const QString& path, const QByteArray& bytes, const QString& fileName)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        throw ShareException(QStringLiteral("Could not write %1: %2").arg(fileName, file.errorString()));
    }
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw ShareException(QStringLiteral("Could not write %1: %2").arg(fileName, reason));
    }
    // commit() flushes to disk before the rename, so the share sheet never sees half a file.
    if (!file.commit()) {
        throw ShareException(QStringLiteral("Could not write %1: %2").arg(fileName, file.errorString()));
    }
}

} // namespace

ShareService::ShareService(QString temporaryDirectory, std::unique_ptr<ShareSink> sink)
    : m_temporaryDirectory(std::move(temporaryDirectory)), m_sink(std::move(sink))
{
}

ShareService::~ShareService() = default;

QCoro::Task<void> ShareService::shareText(QString text, QString subject)
{
    AppLogger::debug(QStringLiteral("ShareService"), QStringLiteral("sharing text \"%1\"").arg(subject));
    // Named content and task: GCC 12 destroys some temporaries of a co_await expression twice.
    ShareContent content{std::move(subject), std::move(text), std::nullopt};
    QCoro::Task<void> shared = m_sink->share(std::move(content));
    co_await std::move(shared);
}

QCoro::Task<void> ShareService::shareFile(QString path, QString mimeType, QString subject)
{
    AppLogger::debug(QStringLiteral("ShareService"), QStringLiteral("sharing file %1 (%2)").arg(QFileInfo(path).fileName(), mimeType));
    ShareContent content{std::move(subject), std::nullopt, SharedFile{std::move(path), std::move(mimeType)}};
    QCoro::Task<void> shared = m_sink->share(std::move(content));
    co_await std::move(shared);
}

QCoro::Task<void> ShareService::shareBytes(QByteArray bytes, QString fileName, QString mimeType, QString subject)
{
    // Callers pass sanitised names; anything that could leave the temporary folder is refused
    // before a byte is written.
    if (const QString problem = shareFileNameProblem(fileName); !problem.isEmpty()) {
        AppLogger::warning(QStringLiteral("ShareService"), QStringLiteral("refused file name: ") + problem);
        throw ShareFileNameError(problem);
    }
    const QString path = QDir(m_temporaryDirectory).filePath(fileName);
    QCoro::Task<void> written = runInWorker([path, bytes, fileName] { writeShareFile(path, bytes, fileName); });
    co_await std::move(written);
    AppLogger::debug(QStringLiteral("ShareService"), QStringLiteral("wrote %1 (%2 bytes)").arg(fileName).arg(bytes.size()));
    QCoro::Task<void> shared = shareFile(path, std::move(mimeType), std::move(subject));
    co_await std::move(shared);
}

QString ShareService::sanitizeFileName(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        if (isAllowedFileNameChar(c)) {
            result.append(c);
            inRun = false;
        } else if (!inRun) {
            result.append(QLatin1Char('_'));
            inRun = true;
        }
    }
    qsizetype start = 0;
    qsizetype end = result.size();
    while (start < end && result.at(start) == QLatin1Char('_')) {
        ++start;
    }
    while (end > start && result.at(end - 1) == QLatin1Char('_')) {
        --end;
    }
    result = result.mid(start, end - start);
    return result.isEmpty() ? QStringLiteral("export") : result;
}

} // namespace qm
