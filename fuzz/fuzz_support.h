#pragma once

#include <QByteArray>
#include <QCoreApplication>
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
