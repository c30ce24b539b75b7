#include "support/log_capture.h"

#include "core/log/app_logger.h"

#include <QMutex>
#include <QMutexLocker>

namespace qm::test {
namespace {
// Code under test may log from worker threads.
QMutex g_mutex;
QStringList* g_lines = nullptr;
} // namespace

LogCapture::LogCapture()
{
    {
        QMutexLocker lock(&g_mutex);
        g_lines = &m_lines;
    }
    m_previous = qInstallMessageHandler(&LogCapture::handler);
    // AppLogger's records arrive in every build, whether or not that build prints them.
    AppLogger::setSink([](AppLogger::Level, const QString& line) {
        QMutexLocker lock(&g_mutex);
        if (g_lines) {
            g_lines->append(line);
        }
    });
}

LogCapture::~LogCapture()
{
    AppLogger::setSink({});
    qInstallMessageHandler(m_previous);
    QMutexLocker lock(&g_mutex);
    g_lines = nullptr;
}

void LogCapture::handler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&g_mutex);
    if (g_lines) {
        g_lines->append(message);
    }
}

int LogCapture::count(const QString& text) const
{
    QMutexLocker lock(&g_mutex);
    int n = 0;
    for (const auto& line : m_lines) {
        if (line.contains(text)) {
            ++n;
        }
    }
    return n;
}

} // namespace qm::test
