#pragma once

#include "domain/plates/plate.h"

#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <deque>
#include <optional>
#include <vector>

class QWidget;

namespace qm {

class PdfRenderWorkers;

// Draws the plates a pilot is likely to open, while the airport's plates list is shown, into
// PlatePictureCache::shared() at the sizes the plate viewer asks for, so that the plate opened is
// readable (and often sharp) at once. Likely: the airport diagrams, then the approaches, in the
// list's order. The first kMaxPlates get the view-size picture, the first kMaxWholePages the
// whole-page one too, and whole pages stop once kBudgetShare of the cache's budget is drawn for
// one list. A row the pointer rests on or the keyboard selects has its view-size picture drawn
// next.
//
// One picture at a time, through background workers (helpers at idle priority: the UI and the
// viewer's own helpers go first), never in process. stop() drops what is waiting; the picture
// being drawn is finished and kept, and a view opening that very picture waits for it
// (pictureUnderWay) rather than drawing it again. A picture that cannot be drawn is skipped: the
// viewer draws it when it is opened. Call from the UI thread only.
//
// A route's prerenderer (Role::route) gives way to the lists': it starts no picture while one of
// theirs is drawing and takes up what waits once they are idle.
class PlatePrerenderer : public QObject {
    Q_OBJECT
public:
    enum class Role { list, route };

    static constexpr int kMaxPlates = 3;
    static constexpr int kMaxWholePages = 2;
    static constexpr double kBudgetShare = 0.5;

    explicit PlatePrerenderer(PdfRenderWorkers* background, QObject* parent = nullptr, Role role = Role::list);
    ~PlatePrerenderer() override;

    // The PDF files of the plates to draw, most likely first: diagrams, then approaches.
    static QStringList likelyFirst(const std::vector<Plate>& plates);

    // The view the pictures are drawn for, in device-independent pixels, and its pixel ratio.
    void setViewSize(QSize size, qreal ratio);
    // The list is shown: what waits is replaced by its likely plates.
    void start(const std::vector<Plate>& plates);
    // The same for a viewer opened over window: the size of the last plate view laid out, or
    // before any the window's less the viewer's bar.
    void start(const std::vector<Plate>& plates, const QWidget* window);
    // The viewer's bar above the plate, for the first view's size.
    static constexpr int kViewerBarHeight = 56;
    // The pilot points at a plate: its view-size picture is drawn next.
    void hint(const Plate& plate);
    // The pilot opened a plate or left the list.
    void stop();

    bool isIdle() const { return !m_running && m_queue.empty(); }
    // Pictures drawn and kept since this object was made.
    int drawn() const { return m_drawn; }

    // A picture being drawn now of that file (its PlatePictureCache identity) and page, whose
    // sides are within tolerance of size's: the future finishes once it is in the cache or has
    // failed. hurry: a view waits for it, so its helpers leave idle priority until it is drawn.
    static std::optional<QFuture<void>> pictureUnderWay(const QString& identity, int page, QSize size, double tolerance,
                                                        bool hurry = false);
    // Resumes once done finishes or after ms, whichever comes first; needs no object alive.
    static QCoro::Task<void> waitAtMost(QFuture<void> done, int ms);

Q_SIGNALS:
    // Nothing left to draw.
    void idle();

private:
    struct Job {
        QString path;
        bool whole = false;
    };

    void enqueue(const QStringList& paths);
    // A list's prerenderer is drawing: a route's waits.
    static bool anyListBusy();
    static void resumeRoutes();
    QCoro::Task<void> run();
    QCoro::Task<void> draw(Job job);

    QPointer<PdfRenderWorkers> m_workers;
    Role m_role = Role::list;
    QSize m_viewSize;
    qreal m_ratio = 1.0;
    std::deque<Job> m_queue;
    bool m_running = false;
    int m_drawn = 0;
    qint64 m_drawnBytes = 0;
    // Page sizes of the files read, by file identity.
    QHash<QString, QSizeF> m_points;
};

} // namespace qm
