#include "data_host/static_files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace qm::services {
namespace {

QByteArray contentTypeFor(const QString& path)
{
    static const QList<QPair<QString, QByteArray>> kTypes{
        {QStringLiteral(".json"), QByteArrayLiteral("application/json")},
        {QStringLiteral(".gz"), QByteArrayLiteral("application/gzip")},
        {QStringLiteral(".png"), QByteArrayLiteral("image/png")},
        {QStringLiteral(".zip"), QByteArrayLiteral("application/zip")},
        {QStringLiteral(".pdf"), QByteArrayLiteral("application/pdf")},
        {QStringLiteral(".txt"), QByteArrayLiteral("text/plain")},
    };
    for (const auto& [suffix, type] : kTypes) {
        if (path.endsWith(suffix, Qt::CaseInsensitive)) {
            return type;
        }
    }
    return QByteArrayLiteral("application/octet-stream");
}

// The first byte a single "bytes=" range asks for, or -1 when the header is not one such range
// with a start (a suffix range "-n" with n > 0 always fits).
qint64 rangeStart(const QByteArray& header, bool* emptySuffix)
{
    *emptySuffix = false;
    const QByteArray value = header.trimmed();
    if (!value.startsWith("bytes=") || value.contains(',')) {
        return -1;
    }
    const QByteArray spec = value.mid(6).trimmed();
    const qsizetype dash = spec.indexOf('-');
    if (dash < 0) {
        return -1;
    }
    if (dash == 0) {
        bool ok = false;
        const qint64 suffix = spec.mid(1).toLongLong(&ok);
        *emptySuffix = ok && suffix == 0;
        return -1;
    }
    bool ok = false;
    const qint64 start = spec.left(dash).toLongLong(&ok);
    return ok ? start : -1;
}

} // namespace

StaticFiles::StaticFiles(QString root) : m_root(std::move(root)) {}

ServiceReply StaticFiles::notFound()
{
    // No body: the server layer would cut a body to a request's range.
    ServiceReply reply;
    reply.status = 404;
    reply.contentType = QByteArrayLiteral("text/plain");
    return reply;
}

std::optional<QString> StaticFiles::resolve(const QString& relativePath) const
{
    if (relativePath.isEmpty() || relativePath.contains(QChar(0)) || relativePath.contains(QLatin1Char('\\'))) {
        return std::nullopt;
    }
    const QStringList segments = relativePath.split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String("..")) {
            return std::nullopt;
        }
    }
    const QString root = QFileInfo(m_root).canonicalFilePath();
    if (root.isEmpty()) {
        return std::nullopt;
    }
    const QFileInfo file(QDir(root).filePath(segments.join(QLatin1Char('/'))));
    const QString real = file.canonicalFilePath();
    if (real.isEmpty() || !real.startsWith(root + QLatin1Char('/')) || !QFileInfo(real).isFile()) {
        return std::nullopt;
    }
    return real;
}

HostReply StaticFiles::serve(const HttpRequest& request, const QString& relativePath) const
{
    if (request.method != "GET" && request.method != "HEAD") {
        ServiceReply reply = notFound();
        reply.status = 405;
        reply.headers.append({QByteArrayLiteral("Allow"), QByteArrayLiteral("GET, HEAD")});
        return reply;
    }
    const auto path = resolve(relativePath);
    if (!path) {
        return notFound();
    }
    const QFileInfo info(*path);
    const qint64 size = info.size();
    const QByteArray etag = '"' + QByteArray::number(size, 16) + '-' + QByteArray::number(info.lastModified().toMSecsSinceEpoch(), 16) + '"';
    HostReply reply;
    reply.reply.contentType = contentTypeFor(*path);
    reply.reply.headers = {{QByteArrayLiteral("ETag"), etag}, {QByteArrayLiteral("Accept-Ranges"), QByteArrayLiteral("bytes")}};
    const QByteArray ifNoneMatch = request.header("if-none-match");
    if (!ifNoneMatch.isEmpty() && (ifNoneMatch.trimmed() == etag || ifNoneMatch.trimmed() == "*")) {
        reply.reply.status = 304;
        return reply;
    }
    const QByteArray range = request.header("range");
    if (!range.isEmpty()) {
        bool emptySuffix = false;
        const qint64 start = rangeStart(range, &emptySuffix);
        if (emptySuffix || start >= size) {
            reply.reply.status = 416;
            reply.reply.headers.append({QByteArrayLiteral("Content-Range"), "bytes */" + QByteArray::number(size)});
            return reply;
        }
        // The server layer answers 206 with the cut and its Content-Range.
        reply.reply.status = -1;
    }
    reply.file = FileBody{*path, size};
    return reply;
}

} // namespace qm::services
