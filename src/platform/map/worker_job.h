#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>

namespace qm {

// What a picture made on a worker shares with the view that asked for it: whether it is done or
// was given up, and whom to tell on the UI thread once it is ready.
struct WorkerJob {
    std::atomic<bool> done{false};
    std::atomic<bool> cancelled{false};
    QPointer<QObject> context;
    std::function<void()> ready;
    QFuture<void> future;
    QElapsedTimer asked;
};

// Called last on the worker: marks the job done and has `ready` run on the UI thread, unless its
// context is gone by then. The job lives until that has run.
template <class Job>
void finishOnWorker(const std::shared_ptr<Job>& job)
{
    job->done = true;
    if (job->ready) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [job] {
            if (job->context) {
                job->ready();
            }
        }, Qt::QueuedConnection);
    }
}

} // namespace qm
