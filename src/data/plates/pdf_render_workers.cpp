/*
 * Cuts a render into horizontal bands, sends them to helper processes and joins what comes back.
 * render registers its bands in m_bands, writes the requests and suspends on the job's promise;
 * the event loop then delivers replies through readReplies and stopped helpers through
 * helperStopped. Both settle bands in bandDone, which finishes the promise at the last one, and
 * render resumes to collect the pixels. A helper that is late or answers nonsense is killed, and
 * its bands are settled when it has stopped. The shared state has no lock: it belongs to the
 * object's thread, and the work handed to other threads uses captured values.
 */
#include "data/plates/pdf_render_workers.h"

#include "core/log/app_logger.h"
#include "core/utils/run_in_worker.h"
#include "data/plates/helper_priority.h"
#include "data/plates/pdf_region_renderer.h"
#include "data/plates/pdf_render_helper.h"

#include <qcoro/qcorofuture.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QPointer>
#include <QPromise>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace qm {
namespace {

const QString kRenderWorkersLog = QStringLiteral("PdfRenderWorkers");

// Memory rather than a disk where the system has it: a canvas is rewritten at every render.
QString canvasFolder()
{
#ifdef Q_OS_LINUX
    const QFileInfo shared(QStringLiteral("/dev/shm"));
    if (shared.isDir() && shared.isWritable()) {
        return shared.filePath();
    }
#endif
    return QDir::tempPath();
}

} // namespace

// A temporary file mapped here and opened by the helpers under its name. The destructor unmaps
// before the file member closes, since members are destroyed after its body has run.
struct PdfRenderWorkers::Canvas {
    QTemporaryFile file;
    uchar* bytes = nullptr;
    qint64 size = 0;

    ~Canvas()
    {
        if (bytes) {
            file.unmap(bytes);
        }
    }
    bool resize(qint64 wanted)
    {
        // The old mapping goes before the file changes length. size stays 0 until the new mapping
        // exists, so a failed resize never leaves a size without bytes behind it.
        if (bytes) {
            file.unmap(std::exchange(bytes, nullptr));
        }
        size = 0;
        if (!file.resize(wanted)) {
            return false;
        }
#ifdef Q_OS_LINUX
        // A full memory folder would otherwise fail only when a helper writes (a bus error).
        if (posix_fallocate(file.handle(), 0, off_t(wanted)) != 0) {
            return false;
        }
#endif
        if (!(bytes = file.map(0, wanted))) {
            return false;
        }
        size = wanted;
        return true;
    }
};

// The state of one render, shared by the suspended coroutine and the m_bands entries of its bands.
// The vectors are indexed by band number, and remaining counts the bands not settled yet; the
// promise finishes when it reaches 0.
struct PdfRenderWorkers::Job {
    QPromise<void> done;
    int remaining = 0;
    std::vector<QRect> rects;
    // Where the helpers were asked to draw; null: their rows come in the replies.
    std::shared_ptr<Canvas> canvas;
    std::vector<QImage> images;
    // Bands a helper drew in the canvas (one that could not map it sends the rows instead).
    std::vector<bool> inCanvas;
    // Bands whose helper stopped before answering: drawn again in process.
    std::vector<bool> redo;
    // One reason is kept for the whole render; when several bands fail, the last to answer wins.
    QString error;
};

PdfRenderWorkers::PdfRenderWorkers(QString helperProgram, int processes, QObject* parent, Role role)
    : QObject(parent), m_program(std::move(helperProgram)), m_role(role), m_processes(std::clamp(processes, 0, kMaxProcesses))
{
    if (m_role == Role::Background) {
        // A viewer with one helper would gain nothing over drawing in process, so its count drops
        // to 0 below, while a background role keeps its single helper.
        m_bandTimeLimit = kBackgroundBandTimeLimit;
    } else if (m_processes < 2) {
        m_processes = 0;
    }
    m_canvasRelease = new QTimer(this);
    m_canvasRelease->setSingleShot(true);
    connect(m_canvasRelease, &QTimer::timeout, this, [this] {
        // A use count of 1 means that m_canvases holds the last reference, so no job is drawing in
        // the canvas or copying from it.
        std::erase_if(m_canvases, [](const std::shared_ptr<Canvas>& canvas) { return canvas.use_count() == 1; });
    });
}

// The first pass closes every helper's input so that they wind down side by side; the second waits
// for each in turn, at most a second before the kill and a second after it.
PdfRenderWorkers::~PdfRenderWorkers()
{
    // A helper ends when its input does; one that does not is stopped.
    for (Helper& helper : m_helpers) {
        if (helper.process && !helper.stopped) {
            // Disconnected first, so that a helper ending during the waits below does not call
            // helperStopped on an object being destroyed.
            helper.process->disconnect(this);
            helper.process->closeWriteChannel();
        }
    }
    for (Helper& helper : m_helpers) {
        // A background band is of a plate not opened: not worth a wait at quit.
        if (helper.process && !helper.stopped && m_role == Role::Background) {
            helper.process->kill();
        }
        if (helper.process && !helper.stopped && !helper.process->waitForFinished(1000)) {
            helper.process->kill();
            helper.process->waitForFinished(1000);
        }
    }
    // Renders still waiting resume with the bands redone in process.
    for (auto& [band, entry] : m_bands) {
        Job& job = *entry.first;
        // Entries stay in m_bands here, since erasing them would disturb the loop. A resumed
        // render uses its own locals and the job, not this object.
        job.redo[size_t(entry.second)] = true;
        if (--job.remaining == 0) {
            job.done.finish();
        }
    }
}

int PdfRenderWorkers::processesFor(int cores)
{
    if (cores < 2) {
        return 0;
    }
    // For example, 4 cores give 3 helpers and 16 give 8.
    return cores == 2 ? 2 : std::min(kMaxProcesses, cores - 1);
}

int PdfRenderWorkers::backgroundProcessesFor(int cores)
{
    // For example, 1 core gives 1 helper, 4 give 3 and 16 give 4.
    return cores <= 2 ? std::max(1, cores) : std::min(kMaxBackgroundProcesses, cores - 1);
}

void PdfRenderWorkers::warmUp()
{
    // Every render calls this, so later calls must do nothing. A missing program sets m_processes
    // to 0, which also spares the next calls the look at the disk.
    if (!m_helpers.empty() || m_processes == 0) {
        return;
    }
    if (!QFileInfo(m_program).isExecutable()) {
        AppLogger::debug(kRenderWorkersLog, QStringLiteral("no helper program; rendering in process"));
        m_processes = 0;
        return;
    }
    // Sized once and not changed afterwards: the connections below keep an index into this vector.
    m_helpers.resize(size_t(m_processes));
    for (size_t i = 0; i < m_helpers.size(); ++i) {
        auto* process = new QProcess(this);
        // Standard output carries the frames, so what a helper prints as errors goes to this
        // process's own error output instead of mixing with them.
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_helpers[i].process = process;
        auto* watchdog = new QTimer(this);
        watchdog->setSingleShot(true);
        m_helpers[i].watchdog = watchdog;
        connect(watchdog, &QTimer::timeout, this, [this, i] {
            AppLogger::debug(kRenderWorkersLog, QStringLiteral("a helper did not answer in time; stopping it"));
            // Its bands are redone when it has stopped, so none is drawn twice into a canvas.
            m_helpers[i].process->kill();
        });
        connect(process, &QProcess::readyReadStandardOutput, this, [this, i] { readReplies(i); });
        connect(process, &QProcess::finished, this, [this, i] { helperStopped(i); });
        connect(process, &QProcess::errorOccurred, this, [this, i](QProcess::ProcessError error) {
            // A process that fails to start emits no finished signal, so it is caught here. A
            // crash can arrive by both signals, and helperStopped ignores the second.
            if (error == QProcess::FailedToStart || error == QProcess::Crashed) {
                helperStopped(i);
            }
        });
        // Started after the connections are made, so that no signal of an early failure is missed.
        process->start(m_program, m_role == Role::Background ? QStringList{kBackgroundArgument} : QStringList());
    }
}

int PdfRenderWorkers::liveProcesses() const
{
    return int(std::count_if(m_helpers.begin(), m_helpers.end(), [](const Helper& h) { return !h.stopped; }));
}

void PdfRenderWorkers::setBandTimeLimit(std::chrono::milliseconds limit)
{
    m_bandTimeLimit = limit;
}

void PdfRenderWorkers::setCanvasIdleLimit(std::chrono::milliseconds limit)
{
    m_canvasIdleLimit = limit;
}

qint64 PdfRenderWorkers::canvasBytes() const
{
    qint64 bytes = 0;
    for (const std::shared_ptr<Canvas>& canvas : m_canvases) {
        bytes += canvas->size;
    }
    return bytes;
}

// The first free canvas that is large enough is returned as it is; otherwise the last free one is
// grown, and a new one is made when none is free. With free canvases of 4 and 8 MB, a request for
// 6 MB gets the second unchanged, and one for 12 MB grows it. The returned reference is what marks
// the canvas as taken.
std::shared_ptr<PdfRenderWorkers::Canvas> PdfRenderWorkers::takeCanvas(qint64 bytes)
{
    std::shared_ptr<Canvas> unused;
    for (const std::shared_ptr<Canvas>& canvas : m_canvases) {
        if (canvas.use_count() == 1) {
            if (canvas->size >= bytes) {
                return canvas;
            }
            unused = canvas;
        }
    }
    if (!unused) {
        unused = std::make_shared<Canvas>();
        unused->file.setFileTemplate(canvasFolder() + QStringLiteral("/quillmarsh-render-XXXXXX"));
        if (!unused->file.open()) {
            AppLogger::debug(kRenderWorkersLog, QStringLiteral("no canvas; the bands come through the pipes"));
            return nullptr;
        }
        m_canvases.push_back(unused);
    }
    if (!unused->resize(bytes)) {
        AppLogger::debug(kRenderWorkersLog, QStringLiteral("a canvas cannot grow; the bands come through the pipes"));
        // The list must not keep a canvas without a mapping; its temporary file goes with the last
        // reference.
        std::erase(m_canvases, unused);
        return nullptr;
    }
    return unused;
}

QCoro::Task<QImage> PdfRenderWorkers::render(QString path, int pageIndex, QSize fullSize, QRect clip)
{
    warmUp();
    std::vector<size_t> live;
    for (size_t i = 0; i < m_helpers.size(); ++i) {
        if (!m_helpers[i].stopped) {
            live.push_back(i);
        }
    }
    // Copied to a local because it is read again after the awaits, when this object may be gone.
    const bool background = m_role == Role::Background;
    // With 7 live helpers, 1000 rows allow 1000 / 64 = 15 bands and so give 7; 100 rows allow a
    // single band, which a viewer draws in process and a background helper still takes.
    const int bands = std::min<int>(int(live.size()), std::max(background ? 1 : 0, clip.height() / kMinBandRows));
    if (background && (bands < 1 || fullSize.isEmpty() || clip.isEmpty())) {
        throw std::runtime_error("no helper to draw in the background");
    }
    if (!background && (bands < 2 || fullSize.isEmpty())) {
        auto work = runInWorker([path, pageIndex, fullSize, clip] { return PdfRegionRenderer::render(path, pageIndex, fullSize, clip); });
        co_return co_await std::move(work);
    }
    auto job = std::make_shared<Job>();
    job->done.start();
    job->remaining = bands;
    job->images.resize(size_t(bands));
    job->redo.assign(size_t(bands), false);
    job->inCanvas.assign(size_t(bands), false);
    const qint64 stride = qint64(clip.width()) * 4;
    // May be null; the requests then name no canvas and the rows come back in the replies.
    job->canvas = takeCanvas(stride * clip.height());
    // The helpers with the fewest bands waiting take the next ones.
    std::stable_sort(live.begin(), live.end(),
                     [this](size_t a, size_t b) { return m_helpers[a].pending.size() < m_helpers[b].pending.size(); });
    for (int i = 0; i < bands; ++i) {
        // Each band's bottom is computed as the next one's top, so rounding leaves no gap or
        // overlap: 1000 rows in 7 bands are cut at 142, 285, 428, 571, 714 and 857. The product is
        // 64-bit so that it cannot overflow.
        const int top = clip.top() + int(qint64(clip.height()) * i / bands);
        const int bottom = clip.top() + int(qint64(clip.height()) * (i + 1) / bands);
        const QRect rect(clip.left(), top, clip.width(), bottom - top);
        job->rects.push_back(rect);
        const quint64 id = ++m_nextBand;
        // Registered before the request is written, so that an answer or a stop finds the band.
        m_bands[id] = {job, i};
        Helper& helper = m_helpers[live[size_t(i)]];
        helper.pending.push_back(id);
        PdfRenderHelper::Request request{id, path, pageIndex, fullSize, rect};
        if (job->canvas) {
            request.canvasPath = job->canvas->file.fileName();
            // Offsets count from the top of clip, not of the page, so the bands lie one after
            // another and the canvas holds the finished image.
            request.canvasOffset = stride * (top - clip.top());
            request.canvasStride = stride;
        }
        helper.process->write(PdfRenderHelper::requestFrame(request));
        // A running watchdog is timing an earlier band. Restarting it for each new request would
        // keep putting off the moment a hung helper is noticed.
        if (!helper.watchdog->isActive()) {
            helper.watchdog->start(m_bandTimeLimit);
        }
    }
    // The workers may be gone when the render resumes (their destructor ends the jobs).
    QPointer<PdfRenderWorkers> self(this);
    QFuture<void> finished = job->done.future();
    co_await finished;
    // Once the render ends, however it ends, its canvas is free for the next render, and let go
    // if none comes in time.
    struct CanvasDone {
        std::shared_ptr<Job>& job;
        QPointer<PdfRenderWorkers>& workers;
        ~CanvasDone()
        {
            // Dropping the job's reference brings the use count back to 1, which lets takeCanvas
            // hand the canvas out again and the release timer drop it.
            job->canvas.reset();
            if (workers) {
                workers->m_canvasRelease->start(workers->m_canvasIdleLimit);
            }
        }
    } canvasDone{job, self};

    QImage result;
    // After an error the copy would be wasted, since the loop below throws at the failed band if
    // not before.
    if (job->error.isEmpty() && std::find(job->inCanvas.begin(), job->inCanvas.end(), true) != job->inCanvas.end()) {
        // On a worker: a whole page's megabytes, new memory every time, held the UI for several
        // milliseconds. The job keeps the canvas until the copy is done.
        const uchar* bytes = job->canvas->bytes;
        const QSize size = clip.size();
        auto copying = runInWorker([bytes, size, stride] {
            QImage copy(size, QImage::Format_RGB32);
            // Equal strides let one memcpy take all rows. Bands that were not drawn in the canvas
            // are copied as well and overwritten below.
            if (!copy.isNull() && copy.bytesPerLine() == stride) {
                std::memcpy(copy.bits(), bytes, size_t(stride * size.height()));
            }
            return copy;
        });
        result = co_await std::move(copying);
        if (result.isNull() || result.bytesPerLine() != stride) {
            throw std::runtime_error("the page could not be drawn");
        }
    } else {
        result = QImage(clip.size(), QImage::Format_RGB32);
    }
    for (size_t i = 0; i < job->rects.size(); ++i) {
        const QRect rect = job->rects[i];
        QImage band = std::move(job->images[i]);
        if (job->inCanvas[i]) {
            continue; // in place already
        }
        // Checked before the redraw below, which is for viewers.
        if (job->redo[i] && background) {
            throw std::runtime_error("a background helper stopped");
        }
        if (job->redo[i]) {
            auto work = runInWorker([path, pageIndex, fullSize, rect] { return PdfRegionRenderer::render(path, pageIndex, fullSize, rect); });
            band = co_await std::move(work);
        } else if (!job->error.isEmpty()) {
            throw std::runtime_error(job->error.toStdString());
        }
        // A null or differently sized band must not reach the row copies, which trust its height
        // and row length. This covers both rows from a reply and a band drawn again.
        if (band.size() != rect.size() || band.format() != QImage::Format_RGB32) {
            throw std::runtime_error("the page could not be drawn");
        }
        const int offset = rect.top() - clip.top();
        for (int y = 0; y < band.height(); ++y) {
            std::memcpy(result.scanLine(offset + y), band.constScanLine(y), size_t(band.bytesPerLine()));
        }
    }
    co_return result;
}

void PdfRenderWorkers::readReplies(size_t index)
{
    Helper& helper = m_helpers[index];
    // One signal may bring part of a reply or several at once. The loop settles each whole one and
    // leaves the rest in received for the next signal.
    helper.received += helper.process->readAllStandardOutput();
    for (;;) {
        std::optional<PdfRenderHelper::Reply> reply;
        try {
            reply = PdfRenderHelper::takeReply(helper.received);
        } catch (const std::exception& error) {
            AppLogger::debug(kRenderWorkersLog, QStringLiteral("a helper answered something unreadable: ") + QString::fromUtf8(error.what()));
            helper.process->kill();
            return; // its bands are redone when it has stopped
        }
        if (!reply) {
            return;
        }
        // A helper answers in the order it was asked, so any id but the oldest pending one means
        // that its replies can no longer be matched to bands.
        if (helper.pending.empty() || helper.pending.front() != reply->id) {
            AppLogger::debug(kRenderWorkersLog, QStringLiteral("a helper answered out of turn"));
            helper.process->kill();
            return;
        }
        // Taken off before bandDone, so that a later stop does not report this band again.
        helper.pending.pop_front();
        if (helper.pending.empty()) {
            helper.watchdog->stop();
        } else {
            // The limit applies to each answer, not to the queue: with three bands pending, a
            // helper has a full limit for each.
            helper.watchdog->start(m_bandTimeLimit);
        }
        bandDone(reply->id, reply->error, std::move(reply->image), reply->inCanvas, false);
    }
}

void PdfRenderWorkers::helperStopped(size_t index)
{
    Helper& helper = m_helpers[index];
    if (helper.stopped) {
        return;
    }
    helper.stopped = true;
    helper.watchdog->stop();
    AppLogger::debug(kRenderWorkersLog, QStringLiteral("a helper stopped; %1 left").arg(liveProcesses()));
    // Emptied before the bands are settled, so the stopped helper no longer lists any as its own.
    const std::deque<quint64> pending = std::exchange(helper.pending, {});
    for (const quint64 band : pending) {
        bandDone(band, QString(), QImage(), false, true);
    }
}

void PdfRenderWorkers::hurry()
{
    // With no band under way, nothing would later call bandDone to bring the idle priority back,
    // so the helpers are left as they are.
    if (m_role != Role::Background || m_hurried || m_bands.empty()) {
        return;
    }
    for (const Helper& helper : m_helpers) {
        if (!helper.stopped && helper.process && setHelperIdlePriority(helper.process->processId(), false)) {
            // One helper that accepted the change is enough to need the way back in bandDone.
            m_hurried = true;
        }
    }
}

// Settles one band, from an answer or from its helper's stop. An id no longer in m_bands is
// ignored, so remaining goes down once per band.
void PdfRenderWorkers::bandDone(quint64 band, const QString& error, QImage image, bool inCanvas, bool redo)
{
    const auto found = m_bands.find(band);
    if (found == m_bands.end()) {
        return;
    }
    // A copy of the pointer, because erasing the entry below drops the one it holds.
    const std::shared_ptr<Job> job = found->second.first;
    const size_t index = size_t(found->second.second);
    m_bands.erase(found);
    if (m_hurried && m_bands.empty()) {
        // Nobody waits any more: back to the time nothing else wants.
        m_hurried = false;
        for (const Helper& helper : m_helpers) {
            if (!helper.stopped && helper.process) {
                setHelperIdlePriority(helper.process->processId(), true);
            }
        }
    }
    // A reply that claims a canvas the job never had brought no pixels, so the band is treated
    // like one whose helper stopped.
    if (redo || (inCanvas && !job->canvas)) {
        job->redo[index] = true;
    } else if (!error.isEmpty()) {
        job->error = error;
    } else if (inCanvas) {
        job->inCanvas[index] = true;
    } else {
        job->images[index] = std::move(image);
    }
    if (--job->remaining == 0) {
        // Reached whether the bands succeeded or not; render looks at the flags and the error
        // itself after resuming.
        job->done.finish();
    }
}

} // namespace qm
