#include "core/log/app_logger.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

namespace qm {
namespace {

QMutex g_sinkMutex;
AppLogger::Sink g_sink;

void write(AppLogger::Level level, const QString& source, const QString& message)
{
    const QString line = source + QStringLiteral(": ") + message;
    {
        QMutexLocker lock(&g_sinkMutex);
        if (g_sink) {
            g_sink(level, line);
            return;
        }
    }
    switch (level) {
    case AppLogger::Level::debug:
        qDebug().noquote() << line;
        break;
    case AppLogger::Level::warning:
        if (AppLogger::warningsPrinted()) {
            qWarning().noquote() << QStringLiteral("WARNING ") + line;
        }
        break;
    case AppLogger::Level::error:
        if (AppLogger::warningsPrinted()) {
            qWarning().noquote() << QStringLiteral("ERROR ") + line;
        }
        break;
    }
}

} // namespace

bool AppLogger::warningsPrinted()
{
#ifdef QM_DEVELOPMENT_BUILD
    return true;
#else
    return false;
#endif
}

void AppLogger::debug(const QString& source, const QString& message) { write(Level::debug, source, message); }
void AppLogger::warning(const QString& source, const QString& message) { write(Level::warning, source, message); }
void AppLogger::error(const QString& source, const QString& message) { write(Level::error, source, message); }

void AppLogger::setSink(Sink sink)
{
    QMutexLocker lock(&g_sinkMutex);
    g_sink = std::move(sink);
}

} // namespace qm
