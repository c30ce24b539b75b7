#include "auth/code_outbox.h"

#include "common/json_reply.h"

#include <QDir>
#include <QSaveFile>

#include <cstdio>

namespace qm::services {

CodeOutbox::CodeOutbox(QString dataDir) : m_dataDir(std::move(dataDir)) {}

QString CodeOutbox::folder() const { return QDir(m_dataDir).filePath(QStringLiteral("outbox")); }

void CodeOutbox::send(const QString& email, const QString& code)
{
    const QByteArray line = QStringLiteral("Code for %1: %2\n").arg(email, code).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fflush(stdout);

    std::lock_guard lock(m_mutex);
    // Milliseconds, then a sequence within the same millisecond: names sort as they were sent.
    const qint64 stamp = nowMs();
    m_sequence = stamp == m_lastStamp ? m_sequence + 1 : 0;
    m_lastStamp = stamp;
    QDir().mkpath(folder());
    const QString name = QStringLiteral("%1-%2.txt").arg(stamp, 13, 10, QLatin1Char('0')).arg(m_sequence, 4, 10, QLatin1Char('0'));
    QSaveFile file(QDir(folder()).filePath(name));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(line);
        file.commit();
    }
}

} // namespace qm::services
