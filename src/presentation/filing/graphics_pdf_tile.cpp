/*
 * Shows a clickable tile for a route's graphical briefing and runs the fetch behind it. A left
 * click starts open(), which asks the filing service for the PDF, writes it to disk on a worker
 * and shows it in FssPdfScreen. When the service answers with a FilingException, a copy saved
 * earlier for the route is shown if there is one; other errors end in a message. m_busy spans the
 * whole run, so a second click does nothing until it ends. The tile may be destroyed during a
 * co_await, so its members are touched afterwards only behind a QPointer check.
 */
#include "presentation/filing/graphics_pdf_tile.h"

#include "core/log/app_logger.h"
#include "core/utils/run_in_worker.h"
#include "data/filing/fss_briefing_cache.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/filing/fss_briefing_cubit.h"
#include "presentation/filing/fss_briefing_parts.h"
#include "presentation/filing/fss_pdf_screen.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QSaveFile>
#include <QVBoxLayout>

#include <stdexcept>

namespace qm {

GraphicsPdfTile::GraphicsPdfTile(IcaoFlightPlan plan, FilingServices services, QWidget* parent)
    : QFrame(parent), m_plan(std::move(plan)), m_services(std::move(services))
{
    setObjectName(QStringLiteral("key_fss_pdf_tile"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Open the graphical briefing"));
    // The id selector keeps the background and border on the tile itself; a bare rule would also
    // reach the child labels. It has to match the object name set above.
    setStyleSheet(QStringLiteral("#key_fss_pdf_tile { background: #0F172A; border: 1px solid #1E3A4A; border-radius: 10px; }"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(10);
    auto* icon = new QLabel;
    icon->setPixmap(MaterialIcons::icon(QStringLiteral("picture_as_pdf"), QColor::fromRgba(FssBriefingParts::cyan)).pixmap(26, 26));
    h->addWidget(icon);
    auto* v = new QVBoxLayout;
    v->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Graphics Briefing (PDF)"));
    title->setStyleSheet(QStringLiteral("color: #F1F5F9; font-size: 14px; font-weight: 700;"));
    title->setWordWrap(true); // the two-pane page's narrow rail is narrower than the title
    auto* subtitle = new QLabel(QStringLiteral("Route map, TFR & forecast charts · certified Leidos product"));
    subtitle->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 12px;"));
    subtitle->setMinimumWidth(40);
    // Ignoring the text's own width lets a narrow rail cut the subtitle short instead of being
    // widened by it.
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    v->addWidget(title);
    v->addWidget(subtitle);
    h->addLayout(v, 1);
    m_spinner = new CircularProgressIndicator(QColor::fromRgba(FssBriefingParts::cyan));
    m_spinner->setObjectName(QStringLiteral("key_fss_pdf_spinner"));
    m_spinner->setFixedSize(18, 18);
    m_spinner->hide();
    h->addWidget(m_spinner);
    m_chevron = new QLabel;
    m_chevron->setPixmap(MaterialIcons::icon(QStringLiteral("chevron_right"), QColor::fromRgba(FssBriefingParts::grey)).pixmap(22, 22));
    h->addWidget(m_chevron);
}

// Depends on the route alone, so a new fetch for the same route replaces the earlier temporary
// file rather than adding another.
QString GraphicsPdfTile::tempPath(const QString& departure, const QString& destination)
{
    return QDir(QDir::tempPath()).filePath(QStringLiteral("fss_graphics_") + FssBriefingCache::cleanedRoute(departure, destination) +
                                           QStringLiteral(".pdf"));
}

void GraphicsPdfTile::setBusy(bool busy)
{
    m_busy = busy;
    m_spinner->setVisible(busy);
    m_chevron->setVisible(!busy);
}

void GraphicsPdfTile::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged off the tile before the release does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // A QCoro task starts at once and runs on after its Task object is dropped, so nothing has
        // to hold it.
        QCoro::Task<void> opening = open();
        Q_UNUSED(opening);
    }
    QFrame::mouseReleaseEvent(event);
}

QCoro::Task<void> GraphicsPdfTile::open()
{
    if (m_busy) {
        co_return;
    }
    QPointer<GraphicsPdfTile> self(this);
    setBusy(true);
    // Copied before the first co_await, because m_plan goes with the tile while the worker still
    // needs the route.
    const QString departure = m_plan.departure;
    const QString destination = m_plan.destination;
    const FilingService service = m_services.makeService();
    const FssBriefingCache cache(m_services.briefingFolder, *m_services.clock);
    std::optional<QString> failure;
    bool filingFailure = false;
    try {
        LmfsFields fields = FssBriefingCubit::briefingFields(m_plan);
        auto fetching = service.routeBriefingPdf(std::move(fields));
        QByteArray bytes = co_await std::move(fetching);
        auto saving = runInWorker([cache, departure, destination, bytes]() -> QString {
            // An empty result means the briefing folder did not take the file; the temporary path
            // below is then used.
            if (std::optional<QString> saved = cache.savePdf(departure, destination, bytes)) {
                return *saved;
            }
            const QString path = GraphicsPdfTile::tempPath(departure, destination);
            // QSaveFile puts the file at its path only on commit(), so a short write leaves no
            // broken PDF there.
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
                throw std::runtime_error("cannot write " + path.toStdString());
            }
            return path;
        });
        const QString path = co_await std::move(saving);
        if (self) {
            FssPdfScreen::open(this, departure, destination, path, std::nullopt);
        }
    } catch (const FilingException& e) {
        // C++ forbids co_await in a catch block, so the handlers only note the failure and the
        // lookup of a saved copy follows below.
        failure = e.detail();
        filingFailure = true;
    } catch (const std::exception& e) {
        AppLogger::debug(QStringLiteral("GraphicsPdfTile"), QStringLiteral("graphical briefing failed: ") + QString::fromUtf8(e.what()));
        failure = QStringLiteral("Could not load the graphical briefing");
    }
    if (failure && filingFailure) {
        auto looking = runInWorker([cache, departure, destination] { return cache.loadPdf(departure, destination); });
        const std::optional<CachedFssPdf> saved = co_await std::move(looking);
        if (self) {
            if (saved) {
                // The saved time is passed on here, where a fresh PDF passes nullopt; that is how
                // the screen can tell the two apart.
                FssPdfScreen::open(this, departure, destination, saved->filePath, saved->savedAt);
            } else if (MessageArea* messages = MessageArea::of(this)) {
                messages->showError(*failure);
            }
        }
    } else if (failure && self) {
        if (MessageArea* messages = MessageArea::of(this)) {
            messages->showMessage(*failure, MessageArea::Kind::error, 4000);
        }
    }
    if (self) {
        setBusy(false);
    }
}

} // namespace qm
