#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

// Shared by the libFuzzer targets: one application object (image plugins and Qt's statics want
// one) and quiet logs, so that the fuzzer's own output stays readable.
namespace qm::fuzz {

inline void startQt()
{
    static int argc = 1;
    static char name[] = "quillmarsh-fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The input written to a file of that name in a folder kept for the run, for the readers of
// files; empty when it cannot be written.
inline QString inputFile(const QString& name, const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size)) {
        return {};
    }
    return path;
}

// A broken promise of an accepted input: abort, so libFuzzer keeps the input.
#define QM_FUZZ_CHECK(condition) \
    do { \
        if (!(condition)) __builtin_trap(); \
    } while (0)

} // namespace qm::fuzz

#define QM_FUZZ_INIT \
    extern "C" int LLVMFuzzerInitialize(int*, char***) \
    { \
        qm::fuzz::startQt(); \
        return 0; \
    }
