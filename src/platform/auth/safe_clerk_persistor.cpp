#include "platform/auth/safe_clerk_persistor.h"

#include "core/log/app_logger.h"
#include "platform/auth/file_session_storage.h"


namespace qm {

SafeClerkPersistor::SafeClerkPersistor(const QString& dataDirectory)
    : m_inner(std::make_unique<FileSessionStorage>(FileSessionStorage::filePathIn(dataDirectory)))
{
}

SafeClerkPersistor::SafeClerkPersistor(std::unique_ptr<SessionStorage> inner) : m_inner(std::move(inner)) {}

void SafeClerkPersistor::warn(const char* operation, const std::exception& error)
{
    if (m_warned) {
        return;
    }
    m_warned = true;
    AppLogger::debug(QStringLiteral("SafeClerkPersistor"),
        QStringLiteral("%1 failed — session persistence degraded (likely out of storage): %2")
            .arg(QString::fromLatin1(operation), QString::fromStdString(error.what())));
}

void SafeClerkPersistor::initialize()
{
    try {
        m_inner->initialize();
    } catch (const std::exception& error) {
        warn("initialize", error);
    }
}

std::optional<QString> SafeClerkPersistor::read(const QString& key)
{
    try {
        return m_inner->read(key);
    } catch (const std::exception& error) {
        warn("read", error);
        return std::nullopt;
    }
}

void SafeClerkPersistor::write(const QString& key, const QString& value)
{
    try {
        m_inner->write(key, value);
    } catch (const std::exception& error) {
        warn("write", error);
    }
}

void SafeClerkPersistor::remove(const QString& key)
{
    try {
        m_inner->remove(key);
    } catch (const std::exception& error) {
        warn("delete", error);
    }
}

void SafeClerkPersistor::terminate()
{
    try {
        m_inner->terminate();
    } catch (const std::exception& error) {
        warn("terminate", error);
    }
}

} // namespace qm
