#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class QProcess;
class QTimer;

namespace qm {

// Draws PDF page parts with several cores. Qt PDF draws one page at a time in a process (a lock
// around its engine), and a dense plate keeps the engine busy for half a second at viewer sizes,
// so a render is cut into horizontal bands that helper processes (the program given, serving
// PdfRenderHelper's frames on its standard input and output) draw side by side; the bands are
// put back together here (what one render of the whole part gives, but for the engine's rounding
// of a few levels on some antialiased pixels).
//
// The helpers draw their bands straight into a canvas, a file in memory both sides map, so that
// a band's rows do not go through a pipe.
//
// With fewer than two helpers (a one-core machine, no helper program) every render is
// drawn in process on a worker thread, as it is when a helper cannot start, stops, or does not
// answer within the band time limit (it is then stopped): a band that was given to it is drawn
// again in process. The helpers start at the first render or at warmUp() and end with this
// object. Call from the UI thread only.
//
// Background workers draw the plates a pilot has not opened yet: their helpers (one is enough)
// run at the system's idle priority, so they take only the time no other program, the UI or the
// viewer's helpers want, and what one of them cannot draw is not drawn (the render throws):
// drawing it in process would hold the engine's lock the viewer opens its plate under.
class PdfRenderWorkers : public QObject {
    Q_OBJECT
public:
    enum class Role { Viewer, Background };

    static constexpr int kMaxProcesses = 8;
    // A band is never thinner than this: each band pays the page's parse again.
    static constexpr int kMinBandRows = 64;
    // Far beyond a band of any render a viewer asks for, even on a loaded machine.
    static constexpr std::chrono::milliseconds kBandTimeLimit{5000};
    // An idle helper waits while the machine is busy: only one that is silent this long hangs.
    static constexpr std::chrono::milliseconds kBackgroundBandTimeLimit{60000};
    // The argument a helper is started with to draw at idle priority.
    static inline const QString kBackgroundArgument = QStringLiteral("--background");
    // Canvases are kept between the renders of a zoom or a pan and let go once the renders have
    // paused this long: each holds the system's memory for a whole part.
    static constexpr std::chrono::milliseconds kCanvasIdleLimit{10000};

    PdfRenderWorkers(QString helperProgram, int processes, QObject* parent = nullptr, Role role = Role::Viewer);
    ~PdfRenderWorkers() override;

    // One helper per core beyond the one the UI keeps, at most kMaxProcesses; two on two cores,
    // where the UI mostly waits while they draw and two bands take half to two thirds of the
    // time of one render; none on one core, where a helper would only add a hand-over.
    static int processesFor(int cores);
    // Background helpers: as for the viewer, but one on one core and at most
    // kMaxBackgroundProcesses. While the pilot reads the list the machine is mostly idle; beyond
    // four, each band's own parse of the page leaves little to gain for the memory of a process.
    static int backgroundProcessesFor(int cores);
    static constexpr int kMaxBackgroundProcesses = 4;
    Role role() const { return m_role; }

    // Starts the helpers now, so that the first render does not wait for them.
    void warmUp();
    // Helpers started and not stopped.
    int liveProcesses() const;
    // How long a helper may go without answering while it has bands to draw; for the next bands.
    void setBandTimeLimit(std::chrono::milliseconds limit);
    // How long unused canvases are kept after a render; for the next renders.
    void setCanvasIdleLimit(std::chrono::milliseconds limit);
    // The memory the canvases hold now.
    qint64 canvasBytes() const;

    // Background helpers: they draw at the system's normal priority until the renders under way
    // end, because a pilot waits for one of them; where the system does not allow it, they keep
    // drawing at idle priority.
    void hurry();
    // The helpers are drawing at normal priority for hurry().
    bool isHurried() const { return m_hurried; }

    // PdfRegionRenderer::render's contract, awaited: the page scaled to fullSize, clip of it, on
    // white; throws std::runtime_error with the renderer's reason.
    QCoro::Task<QImage> render(QString path, int pageIndex, QSize fullSize, QRect clip);

private:
    struct Helper {
        QProcess* process = nullptr;
        QByteArray received;
        std::deque<quint64> pending;
        bool stopped = false;
        // Runs while bands are pending: started at the first, restarted at each answer.
        QTimer* watchdog = nullptr;
    };
    struct Job;
    struct Canvas;

    // A canvas of at least bytes no render is using, or null when none can be made.
    std::shared_ptr<Canvas> takeCanvas(qint64 bytes);
    void readReplies(size_t helper);
    void helperStopped(size_t helper);
    void bandDone(quint64 band, const QString& error, QImage image, bool inCanvas, bool redo);

    QString m_program;
    Role m_role = Role::Viewer;
    int m_processes = 0;
    std::vector<Helper> m_helpers;
    std::chrono::milliseconds m_bandTimeLimit = kBandTimeLimit;
    quint64 m_nextBand = 0;
    // Kept for the next renders; the ones a job holds are in use.
    std::vector<std::shared_ptr<Canvas>> m_canvases;
    std::chrono::milliseconds m_canvasIdleLimit = kCanvasIdleLimit;
    // Runs from the end of each render; lets go of the canvases no render uses.
    QTimer* m_canvasRelease = nullptr;
    // The job and the band's index in it, by band id.
    std::map<quint64, std::pair<std::shared_ptr<Job>, int>> m_bands;
    bool m_hurried = false;
};

} // namespace qm
