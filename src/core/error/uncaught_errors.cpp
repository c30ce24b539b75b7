#include "core/error/uncaught_errors.h"

#include "core/log/app_logger.h"

#include <QMutex>
#include <QMutexLocker>

#if defined(__GNUG__)
#include <cxxabi.h>
#include <cstdlib>
#endif

namespace qm {
namespace {

QMutex g_uncaughtMutex;
UncaughtErrors::Handler g_uncaughtHandler;

} // namespace

UncaughtErrors::Handler UncaughtErrors::setHandler(Handler handler)
{
    QMutexLocker lock(&g_uncaughtMutex);
    std::swap(g_uncaughtHandler, handler);
    return handler;
}

void UncaughtErrors::raise(std::exception_ptr error, const QString& where)
{
    Handler handler;
    {
        QMutexLocker lock(&g_uncaughtMutex);
        handler = g_uncaughtHandler;
    }
    if (handler) {
        handler(error, where);
        return;
    }
    AppLogger::error(QStringLiteral("UncaughtErrors"), where + QStringLiteral(": ") + describe(error));
}

QString UncaughtErrors::typeName(const std::type_info& type)
{
#if defined(__GNUG__)
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (status == 0 && demangled) {
        QString name = QString::fromUtf8(demangled);
        std::free(demangled);
        return name;
    }
    std::free(demangled);
#endif
    return QString::fromLatin1(type.name());
}

QString UncaughtErrors::describe(std::exception_ptr error)
{
    if (!error) {
        return QStringLiteral("unknown error");
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return typeName(typeid(e)) + QStringLiteral(": ") + QString::fromUtf8(e.what());
    } catch (...) {
#if defined(__GNUG__)
        if (const std::type_info* type = abi::__cxa_current_exception_type()) {
            return typeName(*type);
        }
#endif
        return QStringLiteral("unknown exception");
    }
}

} // namespace qm
