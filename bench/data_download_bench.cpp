// The aviation database's download on the UI thread's terms: a generated 200 MB gzipped database
// served from 127.0.0.1 is fetched, checked, gunzipped and imported through the repository while
// a 1 ms heartbeat on the UI thread records the longest gap between its ticks (a stall) and the
// process's resident memory.

#include "core/database/database.h"
#include "core/preferences/preferences_store.h"
#include "core/utils/clock.h"
#include "data/aviation/database_helper.h"
#include "data/downloads/data_download_service.h"
#include "data/downloads/data_repository_impl.h"
#include "data/downloads/installed_data_store.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <memory>

namespace {

using namespace qm;

// A multiple of 8, so that the generator's 64-bit words fill a blob exactly: 32,768 words each.
constexpr qint64 kBenchBlobBytes = 256 * 1024;
// The finished archive is reused for as long as it exists, so a new row count or blob size shows
// only after the old file is deleted from the temporary folder.
constexpr int kBenchBlobRows = 800; // 200 MiB of incompressible rows

// The hash and the size describe the compressed file, not the database inside it, since those are
// what the manifest states for the download.
struct GeneratedDatabase {
    QString gzPath;
    QString sha256;
    qint64 gzBytes = 0;
};

// Builds the database once per machine and keeps it in the temporary folder: an airports table
// (the import checks it) and 200 MiB of pseudo-random rows, which gzip cannot shrink.
GeneratedDatabase generatedDatabase()
{
    const QString folder = QDir(QDir::tempPath()).filePath(QStringLiteral("quillmarsh_bench_download"));
    QDir().mkpath(folder);
    GeneratedDatabase out;
    out.gzPath = QDir(folder).filePath(QStringLiteral("aviation_200mb.db.gz"));
    const QString dbPath = QDir(folder).filePath(QStringLiteral("aviation_200mb.db"));
    // The archive gets this name only by the rename at the end, so a build that was cut short is
    // not mistaken for a finished one.
    if (!QFileInfo::exists(out.gzPath)) {
        // A database left by an interrupted build would make CREATE TABLE fail.
        QFile::remove(dbPath);
        {
            // The inner scope destroys the database handle before the file is read back for
            // compression.
            auto db = Database::open(dbPath);
            db->executeScript(QStringLiteral("PRAGMA journal_mode=OFF; CREATE TABLE airports (id TEXT PRIMARY KEY, name TEXT, "
                                             "latitude REAL, longitude REAL); CREATE TABLE payload (id INTEGER PRIMARY KEY, data BLOB);"
                                             "INSERT INTO airports VALUES ('KBEN', 'Bench Field', 39.5, -104.8);"));
            // A fixed seed gives the same rows on each build. It must not be zero, because
            // shifting and xoring zero yields zero for ever.
            quint64 state = 0x9E3779B97F4A7C15ULL;
            // A single transaction spares a commit for each of the 800 rows.
            db->transaction([&] {
                for (int row = 0; row < kBenchBlobRows; ++row) {
                    // Leaving the buffer unfilled is fine because the loop below writes every word
                    // of it.
                    QByteArray blob(kBenchBlobBytes, Qt::Uninitialized);
                    auto* words = reinterpret_cast<quint64*>(blob.data());
                    for (qint64 i = 0; i < kBenchBlobBytes / 8; ++i) {
                        // One xorshift step per word. The state carries over from row to row, so
                        // the blobs differ and gzip finds no repeats between them.
                        state ^= state << 13;
                        state ^= state >> 7;
                        state ^= state << 17;
                        words[i] = state;
                    }
                    db->execute(QStringLiteral("INSERT INTO payload (id, data) VALUES (?, ?)"), {row, blob});
                }
            });
        }
        QFile in(dbPath);
        in.open(QIODevice::ReadOnly);
        const QString tmp = out.gzPath + QStringLiteral(".tmp");
        // Level 1 is the fastest; more effort would gain nothing on data that doesn't shrink.
        gzFile gz = gzopen(tmp.toLocal8Bit().constData(), "wb1");
        QByteArray chunk;
        while (!(chunk = in.read(1 << 20)).isEmpty()) {
            gzwrite(gz, chunk.constData(), static_cast<unsigned>(chunk.size()));
        }
        // Flushes the remaining data and writes the gzip trailer, so it has to come before the
        // rename.
        gzclose(gz);
        in.close();
        QFile::remove(dbPath);
        QFile::rename(tmp, out.gzPath);
    }
    QFile gz(out.gzPath);
    gz.open(QIODevice::ReadOnly);
    // Hashed on each call, also for a reused archive, so the manifest matches the bytes on disk.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&gz);
    out.sha256 = QString::fromLatin1(hash.result().toHex());
    out.gzBytes = gz.size();
    return out;
}

// Serves one file over HTTP/1.1 from its own thread, streamed in pieces as the socket drains, so
// that neither the serving nor its buffers weigh on the UI thread or the memory measured there.
class BenchFileServer {
public:
    // Blocks until the server listens on its own thread, so m_port is set before the constructor
    // returns and baseUrl() works at once. The object must be created and destroyed from another
    // thread than m_thread, or the blocking calls would deadlock.
    explicit BenchFileServer(QString path) : m_path(std::move(path))
    {
        // The anchor exists to give the lambdas a thread to run in; it needs to be moved before
        // they are posted.
        m_anchor.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_anchor,
            [this] {
                // Created inside the thread, so the server and the sockets it hands out belong
                // there and their signals are handled there.
                m_server = new QTcpServer;
                // Port 0 lets the system choose a free port.
                m_server->listen(QHostAddress::LocalHost, 0);
                m_port = m_server->serverPort();
                QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] { accept(); });
            },
            Qt::BlockingQueuedConnection);
    }
    ~BenchFileServer()
    {
        // The server must be deleted in its own thread while that thread's event loop still runs;
        // its sockets are its children and go with it. Only then is the thread stopped and waited
        // for, since destroying a running QThread aborts the process.
        QMetaObject::invokeMethod(&m_anchor, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    void accept()
    {
        // One signal can stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            // Each connection reads through its own file handle, shared by the handlers and
            // released with the last of them.
            auto file = std::make_shared<QFile>(m_path);
            file->open(QIODevice::ReadOnly);
            auto started = std::make_shared<bool>(false);
            auto pump = [socket, file] {
                // Tops up the socket's queue in 256 KiB pieces while it holds less than 1 MiB, so
                // under 1.25 MiB is waiting at any time. Each bytesWritten signal calls it again
                // until the file ends.
                while (socket->bytesToWrite() < (1 << 20) && !file->atEnd()) {
                    socket->write(file->read(256 * 1024));
                }
            };
            // The first bytes to arrive count as the whole request, and the path is not looked at:
            // any request gets the same file. Later bytes are read and dropped, so the answer is
            // sent once.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, file, started, pump] {
                socket->readAll();
                if (*started) {
                    return;
                }
                *started = true;
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(file->size()) + "\r\nConnection: close\r\n\r\n");
                pump();
            });
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QString m_path;
    QThread m_thread;
    QObject m_anchor;
    QTcpServer* m_server = nullptr;
    quint16 m_port = 0;
};

// The second field of statm is the number of resident pages, counted here as 4 KiB each: 25,600
// pages make 100 MiB. Where the file can't be opened the result is 0, and the reported growth is
// then 0 too.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * 4096;
}

// The manifest is held by value in the coroutine, but the repository, last and done are the
// caller's and must outlive it. The caller ensures this by running the event loop until done is
// set.
QCoro::Task<void> runDownload(DataRepositoryImpl* repository, DataManifest manifest, double* last, bool* done)
{
    auto downloading = repository->downloadAviationData(std::move(manifest), [last](double f) { *last = f; });
    co_await std::move(downloading);
    *done = true;
}

void BM_AviationDatabaseDownload200MB(benchmark::State& state)
{
    const GeneratedDatabase generated = generatedDatabase();
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        // Each run starts from an empty folder, as a first installation would.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        // The objects below refer to those above them, and destruction in reverse order keeps each
        // one alive as long as its users.
        BenchFileServer server(generated.gzPath);
        SystemClock clock;
        PreferencesStore preferences(QDir(dir.path()).filePath(QStringLiteral("preferences.json")));
        InstalledDataStore installed(preferences);
        DatabaseHelper database(dir.path());
        DataDownloadService downloads(server.baseUrl(), dir.path(), QDir(dir.path()).filePath(QStringLiteral("tmp")), clock);
        DataRepositoryImpl repository(downloads, database, installed, clock);
        DataManifest manifest;
        manifest.version = QStringLiteral("2501");
        manifest.downloadBaseUrl = server.baseUrl();
        manifest.files.emplace(QStringLiteral("aviation_database"),
                               DataFile{QStringLiteral("aviation_database"), QStringLiteral("aviation.db.gz"), generated.gzBytes, generated.sha256});

        // The same heartbeat with nothing to do first: what the machine's own scheduling costs the
        // UI thread, to read the gap during the download against.
        qint64 idleGapNs = 0;
        {
            QElapsedTimer idleBeat;
            QTimer idle;
            // A coarse timer may shift its ticks to save wake-ups, which would show up as gaps.
            idle.setTimerType(Qt::PreciseTimer);
            idle.setInterval(1);
            QObject::connect(&idle, &QTimer::timeout, [&] {
                idleGapNs = std::max(idleGapNs, idleBeat.nsecsElapsed());
                idleBeat.restart();
            });
            QElapsedTimer span;
            span.start();
            idleBeat.start();
            idle.start();
            while (span.elapsed() < 3000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
            }
        }
        // Read after the server and services are set up, so the growth covers the download and not
        // the preparation.
        const qint64 baseline = residentBytes();
        qint64 peak = baseline;
        qint64 maxGapNs = 0;
        QElapsedTimer beat;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(1);
        double gapAt = 0.0;
        double last = 0.0;
        qint64 maxInstallGapNs = 0;
        // Compares the time since the last tick before restarting the clock. Memory is read after
        // the restart, so the cost of reading it counts towards the next gap.
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            if (beat.nsecsElapsed() > maxGapNs) {
                maxGapNs = beat.nsecsElapsed();
                gapAt = last;
            }
            // After the transfer: unpacking, the record's save and the import.
            if (last >= 0.8) {
                maxInstallGapNs = std::max(maxInstallGapNs, beat.nsecsElapsed());
            }
            beat.restart();
            peak = std::max(peak, residentBytes());
        });
        bool done = false;
        state.ResumeTiming();
        // Started before the download, because the coroutine runs on this thread up to its first
        // suspension, and that stretch has to appear in the first gap.
        beat.start();
        heartbeat.start();
        runDownload(&repository, manifest, &last, &done);
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        }
        heartbeat.stop();
        state.PauseTiming();
        // A negative last progress value is taken as the sign of a failed download.
        if (last < 0) {
            state.SkipWithError("download failed");
        }
        state.counters["max_ui_gap_ms"] = static_cast<double>(maxGapNs) / 1e6;
        state.counters["idle_max_gap_ms"] = static_cast<double>(idleGapNs) / 1e6;
        state.counters["install_max_gap_ms"] = static_cast<double>(maxInstallGapNs) / 1e6;
        state.counters["rss_growth_MB"] = static_cast<double>(peak - baseline) / (1024.0 * 1024.0);
        // The phase the longest gap ended in: transfer fractions up to 0.8, then 0.85, 0.95, 1.0.
        state.counters["gap_at_progress"] = gapAt;
        state.counters["gz_MB"] = static_cast<double>(generated.gzBytes) / (1024.0 * 1024.0);
        // An iteration has to end with the timer running, since the library pauses it again
        // afterwards.
        state.ResumeTiming();
    }
}
// Wall-clock time is used because much of the work is waiting or runs on other threads, which this
// thread's CPU time would leave out.
BENCHMARK(BM_AviationDatabaseDownload200MB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Timers, sockets and event processing need an application object, so it is created before any
// benchmark runs.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
