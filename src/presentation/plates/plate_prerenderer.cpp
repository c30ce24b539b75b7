#include "presentation/plates/plate_prerenderer.h"

#include "core/log/app_logger.h"
#include "core/utils/run_in_worker.h"
#include "data/plates/pdf_render_workers.h"
#include "data/plates/plate_picture_cache.h"
#include "data/plates/plate_picture_store.h"
#include "presentation/plates/plate_page_sizes.h"

#include <qcoro/qcorofuture.h>

#include <QFutureWatcher>
#include <QPromise>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <list>
#include <memory>

namespace qm {
namespace {

const QString kPrerenderLog = QStringLiteral("PlatePrerenderer");

struct UnderWay {
    QString identity;
    int page = 0;
    QSize size;
    QFuture<void> done;
    QPointer<PdfRenderWorkers> workers;
};

// Process-wide, as the cache is.
std::list<UnderWay>& underWay()
{
    static std::list<UnderWay> pictures;
    return pictures;
}

// Every prerenderer alive, so that a route's gives way to the lists'.
std::vector<PlatePrerenderer*>& instances()
{
    static std::vector<PlatePrerenderer*> all;
    return all;
}

} // namespace

PlatePrerenderer::PlatePrerenderer(PdfRenderWorkers* background, QObject* parent, Role role)
    : QObject(parent), m_workers(background), m_role(role)
{
    instances().push_back(this);
}

PlatePrerenderer::~PlatePrerenderer()
{
    std::erase(instances(), this);
}

bool PlatePrerenderer::anyListBusy()
{
    return std::any_of(instances().begin(), instances().end(),
                       [](const PlatePrerenderer* other) { return other->m_role == Role::list && other->m_running; });
}

void PlatePrerenderer::resumeRoutes()
{
    // Copied: a run may end (and its owner go) before this loop does.
    std::vector<QPointer<PlatePrerenderer>> routes;
    for (PlatePrerenderer* other : instances()) {
        if (other->m_role == Role::route && !other->m_queue.empty()) {
            routes.emplace_back(other);
        }
    }
    for (const QPointer<PlatePrerenderer>& route : routes) {
        if (route && !anyListBusy()) {
            route->run();
        }
    }
}

QStringList PlatePrerenderer::likelyFirst(const std::vector<Plate>& plates)
{
    QStringList paths;
    for (const PlateType type : {PlateType::airportDiagram, PlateType::approach}) {
        for (const Plate& plate : plates) {
            if (plate.type == type && plate.pdfPath && !plate.pdfPath->isEmpty() && !paths.contains(*plate.pdfPath)) {
                paths << *plate.pdfPath;
            }
        }
    }
    return paths;
}

std::optional<QFuture<void>> PlatePrerenderer::pictureUnderWay(const QString& identity, int page, QSize size, double tolerance,
                                                              bool hurry)
{
    for (UnderWay& picture : underWay()) {
        const bool close = std::abs(picture.size.width() - size.width()) <= tolerance * size.width() &&
                           std::abs(picture.size.height() - size.height()) <= tolerance * size.height();
        if (!identity.isEmpty() && picture.identity == identity && picture.page == page && close) {
            if (hurry && picture.workers) {
                picture.workers->hurry();
            }
            return picture.done;
        }
    }
    return std::nullopt;
}

QCoro::Task<void> PlatePrerenderer::waitAtMost(QFuture<void> done, int ms)
{
    auto either = std::make_shared<QPromise<void>>();
    either->start();
    const auto finish = [either] {
        if (!either->future().isFinished()) {
            either->finish();
        }
    };
    auto* watcher = new QFutureWatcher<void>;
    QObject::connect(watcher, &QFutureWatcher<void>::finished, watcher, [finish, watcher] {
        finish();
        watcher->deleteLater();
    });
    watcher->setFuture(done);
    QTimer::singleShot(ms, finish);
    QFuture<void> first = either->future();
    co_await first;
}

void PlatePrerenderer::setViewSize(QSize size, qreal ratio)
{
    m_viewSize = size;
    m_ratio = ratio > 0 ? ratio : 1.0;
}

void PlatePrerenderer::start(const std::vector<Plate>& plates)
{
    m_queue.clear();
    m_drawnBytes = 0;
    enqueue(likelyFirst(plates).mid(0, kMaxPlates));
    run();
}

void PlatePrerenderer::start(const std::vector<Plate>& plates, const QWidget* window)
{
    if (const std::optional<std::pair<QSize, qreal>> last = PlatePageSizes::lastViewSize()) {
        setViewSize(last->first, last->second);
    } else if (window) {
        setViewSize(window->size() - QSize(0, kViewerBarHeight), window->devicePixelRatioF());
    }
    start(plates);
}

void PlatePrerenderer::hint(const Plate& plate)
{
    if (plate.pdfPath && !plate.pdfPath->isEmpty()) {
        // Its view-size picture only: a pointer crossing the list would otherwise fill the cache
        // with whole pages.
        std::erase_if(m_queue, [&](const Job& queued) { return queued.path == *plate.pdfPath && !queued.whole; });
        m_queue.push_front(Job{*plate.pdfPath, false});
        run();
    }
}

void PlatePrerenderer::stop()
{
    m_queue.clear();
}

void PlatePrerenderer::enqueue(const QStringList& paths)
{
    // The first plate is readable and then sharp before the next is started: it is the one the
    // pilot most often opens. The other plates' view-size pictures come before their whole pages.
    std::vector<Job> jobs;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        jobs.push_back(Job{paths[i], false});
        if (i == 0) {
            jobs.push_back(Job{paths[i], true});
        }
    }
    for (qsizetype i = 1; i < std::min<qsizetype>(paths.size(), kMaxWholePages); ++i) {
        jobs.push_back(Job{paths[i], true});
    }
    const auto same = [](const Job& a, const Job& b) { return a.path == b.path && a.whole == b.whole; };
    for (const Job& job : jobs) {
        std::erase_if(m_queue, [&](const Job& queued) { return same(queued, job); });
    }
    m_queue.insert(m_queue.end(), jobs.begin(), jobs.end());
}

QCoro::Task<void> PlatePrerenderer::run()
{
    if (m_running) {
        co_return;
    }
    m_running = true;
    QPointer<PlatePrerenderer> self(this);
    while (self && !m_queue.empty()) {
        if (m_role == Role::route && anyListBusy()) {
            // Taken up again by resumeRoutes once the lists are idle.
            m_running = false;
            co_return;
        }
        const Job job = m_queue.front();
        m_queue.pop_front();
        auto drawing = draw(job);
        co_await std::move(drawing);
    }
    if (self) {
        m_running = false;
        if (m_role == Role::list) {
            resumeRoutes();
        }
        if (self) {
            Q_EMIT idle();
        }
    }
}

QCoro::Task<void> PlatePrerenderer::draw(Job job)
{
    PlatePictureCache& pictures = PlatePictureCache::shared();
    const QString identity = PlatePictureCache::fileIdentity(job.path);
    if (!m_workers || identity.isEmpty() || (job.whole && m_drawnBytes > qint64(double(pictures.budget()) * kBudgetShare))) {
        co_return;
    }
    QPointer<PlatePrerenderer> self(this);
    if (!m_points.contains(identity)) {
        // On a worker: the file's first page is read under the engine's lock, a few milliseconds.
        QSizeF points;
        try {
            const QString path = job.path;
            auto reading = runInWorker([path] { return PlatePageSizes::readPageSizes(path); });
            const std::vector<QSizeF> sizes = co_await std::move(reading);
            points = sizes.empty() ? QSizeF() : sizes.front();
        } catch (const std::exception& error) {
            AppLogger::debug(kPrerenderLog, QStringLiteral("cannot read a plate: ") + QString::fromUtf8(error.what()));
        }
        if (!self) {
            co_return;
        }
        m_points.insert(identity, points);
    }
    const QSizeF points = m_points.value(identity);
    if (points.isEmpty() || !m_workers) {
        co_return;
    }
    const QSize whole = PlatePageSizes::wholePageSize(points);
    const std::optional<QSize> readable = PlatePageSizes::readableSize(points, m_viewSize, m_ratio);
    if (!job.whole && !readable) {
        co_return;
    }
    const QSize size = job.whole ? whole : *readable;
    const bool held = job.whole ? pictures.find(identity, 0, whole).has_value()
                                : (pictures.find(identity, 0, whole) || pictures.findClosest(identity, 0, size, PlatePageSizes::kReadableSizeTolerance));
    if (held || pictureUnderWay(identity, 0, size, 0)) {
        co_return;
    }
    QPromise<void> promise;
    promise.start();
    underWay().push_back(UnderWay{identity, 0, size, promise.future(), m_workers});
    const auto entry = std::prev(underWay().end());
    QImage image;
    bool fromDisk = false;
    // A plate drawn in an earlier session is read back rather than drawn.
    const std::shared_ptr<PlatePictureStore> store = PlatePictureStore::shared();
    PlatePictureStore::Found found;
    if (store) {
        const QString path = job.path;
        // A view-size job takes its own picture first, which the view draws exactly at rest; the
        // whole page serves it too.
        std::vector<std::pair<QSize, double>> wanted{{whole, 0.0}};
        if (!job.whole) {
            wanted.insert(wanted.begin(), {size, PlatePageSizes::kReadableSizeTolerance});
        }
        auto looking = runInWorker([store, path, wanted] { return PlatePictureStore::findFirst(*store, path, 0, wanted); });
        found = co_await std::move(looking);
        fromDisk = found.image.has_value();
        image = found.image.value_or(QImage());
    }
    if (!fromDisk && self && m_workers) {
        try {
            auto work = m_workers->render(job.path, 0, size, QRect(QPoint(0, 0), size));
            image = co_await std::move(work);
        } catch (const std::exception& error) {
            AppLogger::debug(kPrerenderLog, QStringLiteral("a plate was not drawn ahead: ") + QString::fromUtf8(error.what()));
        }
    }
    // Kept even when the list has gone: the pilot is opening one of these plates. Filed under the
    // identity read before the render, so a file replaced meanwhile is drawn anew when opened.
    // The view-size picture stays beside the whole page: the view shows it at rest.
    if (!image.isNull()) {
        pictures.insert(identity, 0, image);
        if (store && !fromDisk) {
            PlatePictureStore::keepLater(store, found.key, 0, image);
        }
    }
    underWay().erase(entry);
    promise.finish();
    if (self && !image.isNull() && !fromDisk) {
        ++m_drawn;
        m_drawnBytes += image.sizeInBytes();
    }
}

} // namespace qm
