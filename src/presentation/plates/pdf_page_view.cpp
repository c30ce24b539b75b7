#include "presentation/plates/pdf_page_view.h"

#include "core/log/app_logger.h"
#include "core/utils/run_in_worker.h"
#include "data/plates/pdf_region_renderer.h"
#include "data/plates/pdf_render_workers.h"
#include "data/plates/plate_picture_cache.h"
#include "data/plates/plate_picture_store.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/plates/plate_page_sizes.h"
#include "presentation/plates/plate_prerenderer.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qm {
namespace {

const QString kPdfViewLog = QStringLiteral("PdfPageView");

} // namespace

PdfPageView::PdfPageView(QWidget* parent) : QWidget(parent), m_spinner(new CircularProgressIndicator(QColor::fromRgba(0xFFD946EF), this))
{
    setObjectName(QStringLiteral("pdf_page_view"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    m_spinner->setObjectName(QStringLiteral("pdf_page_view_spinner"));
    m_spinner->resize(36, 36);
    m_spinner->hide();
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] { renderSharp(); });
}

PdfPageView::~PdfPageView()
{
    *m_alive = false;
}

void PdfPageView::setDocument(const QString& path)
{
    m_path = path;
    m_pageCount = 0;
    m_page = 0;
    m_pageSizes.clear();
    m_firstPageSize.reset();
    m_base = QImage();
    m_basePage = -1;
    m_fit = QImage();
    m_sharp = SharpPart{};
    m_zoom = 1.0;
    m_pan = {};
    m_spinner->show();
    update();
    if (m_workers) {
        // The helpers start while the file is opened.
        m_workers->warmUp();
    }
    load(path);
}

QCoro::Task<void> PdfPageView::load(QString path)
{
    const quint64 serial = ++m_loadSerial;
    QPointer<PdfPageView> self(this);
    std::vector<QSizeF> pageSizes;
    try {
        auto work = runInWorker([path] { return PlatePageSizes::readPageSizes(path); });
        pageSizes = co_await std::move(work);
    } catch (const std::exception& error) {
        if (!self || serial != m_loadSerial) {
            co_return;
        }
        m_spinner->hide();
        AppLogger::debug(kPdfViewLog, QStringLiteral("cannot open: ") + QString::fromUtf8(error.what()));
        Q_EMIT loadFailed(QString::fromUtf8(error.what()));
        co_return;
    }
    if (!self || serial != m_loadSerial) {
        co_return;
    }
    m_pageCount = int(pageSizes.size());
    m_pageSizes = std::move(pageSizes);
    if (!m_pageSizes.empty()) {
        m_firstPageSize = m_pageSizes.front();
    }
    if (m_pageCount == 0) {
        m_spinner->hide();
        Q_EMIT loadFailed(QStringLiteral("the document has no pages"));
        co_return;
    }
    // The page's corner on a whole pixel, as after every pan.
    clampPan();
    Q_EMIT documentLoaded(m_pageCount, m_firstPageSize.value_or(QSizeF()));
    Q_EMIT matrixChanged();
    renderBase();
}

void PdfPageView::setPage(int page)
{
    const int index = std::clamp(page - 1, 0, std::max(0, m_pageCount - 1));
    if (index == m_page || m_pageCount == 0) {
        return;
    }
    m_page = index;
    m_base = QImage();
    m_fit = QImage();
    m_sharp = SharpPart{};
    m_zoom = 1.0;
    m_pan = {};
    clampPan();
    m_spinner->show();
    renderBase();
    Q_EMIT pageChanged(currentPage());
    viewChanged();
}

QSizeF PdfPageView::pagePoints() const
{
    if (m_page >= 0 && m_page < static_cast<int>(m_pageSizes.size())) {
        return m_pageSizes[m_page];
    }
    return {612, 792};
}

QRectF PdfPageView::fitRect() const
{
    const QSizeF points = pagePoints();
    const QSizeF area = size();
    if (points.isEmpty() || area.isEmpty()) {
        return QRectF(QPointF(0, 0), area);
    }
    const double scale = std::min(area.width() / points.width(), area.height() / points.height());
    const QSizeF fitted = points * scale;
    return QRectF(QPointF((area.width() - fitted.width()) / 2.0, (area.height() - fitted.height()) / 2.0), fitted);
}

QRectF PdfPageView::pageRectOnScreen() const
{
    const QRectF fit = fitRect();
    return QRectF(m_pan + fit.topLeft() * m_zoom, fit.size() * m_zoom);
}

QMatrix4x4 PdfPageView::matrix() const
{
    // screen = pan + zoom · (fit.topLeft + (u·fit.w/width, v·fit.h/height))
    const QRectF fit = fitRect();
    const double width = std::max(1, this->width());
    const double height = std::max(1, this->height());
    QMatrix4x4 m;
    m.translate(static_cast<float>(m_pan.x()), static_cast<float>(m_pan.y()));
    m.scale(static_cast<float>(m_zoom));
    m.translate(static_cast<float>(fit.x()), static_cast<float>(fit.y()));
    m.scale(static_cast<float>(fit.width() / width), static_cast<float>(fit.height() / height), 1.0f);
    return m;
}

void PdfPageView::clampPan()
{
    const QRectF fit = fitRect();
    const auto clampAxis = [](double pan, double fitStart, double fitLength, double zoom, double view) {
        const double length = fitLength * zoom;
        double start = pan + fitStart * zoom;
        if (length <= view) {
            start = (view - length) / 2.0;
        } else {
            start = std::clamp(start, view - length, 0.0);
        }
        return start - fitStart * zoom;
    };
    m_pan.setX(clampAxis(m_pan.x(), fit.x(), fit.width(), m_zoom, width()));
    m_pan.setY(clampAxis(m_pan.y(), fit.y(), fit.height(), m_zoom, height()));
    // The page's corner on a whole pixel: renders are then drawn without resampling.
    const QPointF corner = m_pan + fit.topLeft() * m_zoom;
    m_pan += QPointF(std::round(corner.x()) - corner.x(), std::round(corner.y()) - corner.y());
}

void PdfPageView::zoomAbout(double zoom, QPointF anchor)
{
    const double next = std::clamp(zoom, kMinZoom, kMaxZoom);
    // The page point under the anchor stays there.
    const QPointF under = (anchor - m_pan) / m_zoom;
    m_zoom = next;
    m_pan = anchor - under * m_zoom;
    clampPan();
    viewChanged();
}

void PdfPageView::panBy(QPointF delta)
{
    m_pan += delta;
    clampPan();
    viewChanged();
}

void PdfPageView::resetView()
{
    m_zoom = 1.0;
    m_pan = {};
    viewChanged();
}

void PdfPageView::viewChanged()
{
    update();
    Q_EMIT matrixChanged();
    if (isLoaded()) {
        m_settle.start();
    }
}

QSize PdfPageView::fitPixels() const
{
    return PlatePageSizes::viewPageSize(pagePoints(), size(), devicePixelRatioF());
}

bool PdfPageView::fitIsExact() const
{
    return !m_fit.isNull() && m_fitPage == m_page && m_fit.size() == fitPixels() && m_fit.devicePixelRatio() == devicePixelRatioF();
}

bool PdfPageView::isSharp() const
{
    if (m_zoom <= 1.0 + 1e-9) {
        return fitIsExact() || (!m_base.isNull() && m_baseIsFull);
    }
    if (m_sharp.image.isNull() || m_sharp.page != m_page || std::abs(m_sharp.zoom - m_zoom) > 1e-9) {
        return false;
    }
    const QRectF shown = m_sharp.screenRect.translated(m_pan - m_sharp.pan);
    const QRectF needed = pageRectOnScreen().intersected(QRectF(rect()));
    return shown.adjusted(-0.5, -0.5, 0.5, 0.5).contains(needed);
}

QImage PdfPageView::renderRegion(const QString& path, int pageIndex, QSize fullSize, QRect clip)
{
    return PdfRegionRenderer::render(path, pageIndex, fullSize, clip);
}

void PdfPageView::setRenderWorkers(PdfRenderWorkers* workers)
{
    m_workers = workers;
}

QCoro::Task<QImage> PdfPageView::drawPart(QString path, int pageIndex, QSize fullSize, QRect clip)
{
    if (m_workers) {
        auto work = m_workers->render(path, pageIndex, fullSize, clip);
        co_return co_await std::move(work);
    }
    auto work = runInWorker([path, pageIndex, fullSize, clip] { return renderRegion(path, pageIndex, fullSize, clip); });
    co_return co_await std::move(work);
}

QCoro::Task<void> PdfPageView::renderBase()
{
    if (!isLoaded()) {
        co_return;
    }
    const quint64 serial = ++m_baseSerial;
    const QSizeF points = pagePoints();
    const QSize full = PlatePageSizes::wholePageSize(points);
    // First the page at the view's own resolution, which the engine draws in a fraction of the
    // time, so that the pilot reads the plate at once; then the whole-page render for zooming.
    const std::optional<QSize> screen = m_base.isNull() ? PlatePageSizes::readableSize(points, size(), devicePixelRatioF()) : std::nullopt;
    const QString path = m_path;
    const int page = m_page;
    // A plate opened again, or drawn while the pilot read the list, is shown at once from the
    // pictures kept.
    const QString identity = PlatePictureCache::fileIdentity(path);
    PlatePictureCache& pictures = PlatePictureCache::shared();
    std::vector<QSize> sizes{full};
    const std::optional<QImage> keptWhole = pictures.find(identity, page, full);
    const std::optional<QImage> keptFit = screen ? pictures.find(identity, page, *screen) : std::nullopt;
    if (keptWhole) {
        takeBase(*keptWhole, page, true);
        sizes.clear();
    }
    if (keptFit) {
        takeBase(*keptFit, page, false);
    } else if (screen && !keptWhole) {
        if (std::optional<QImage> first = pictures.findClosest(identity, page, *screen, PlatePageSizes::kReadableSizeTolerance)) {
            takeBase(std::move(*first), page, false);
        } else {
            sizes.insert(sizes.begin(), *screen);
        }
    }
    if (!m_base.isNull()) {
        // The kept pictures shown as one.
        showBase();
    }
    QPointer<PdfPageView> self(this);
    // A plate drawn in an earlier session: from the pictures kept on disk.
    const std::shared_ptr<PlatePictureStore> store = sizes.empty() ? nullptr : PlatePictureStore::shared();
    QString key;
    if (store) {
        // The largest first: a whole page found is all the view needs.
        std::vector<std::pair<QSize, double>> wanted;
        for (auto it = sizes.rbegin(); it != sizes.rend(); ++it) {
            wanted.emplace_back(*it, *it == full ? 0.0 : PlatePageSizes::kReadableSizeTolerance);
        }
        // With a whole page found, the view-size picture the view draws exactly is looked for too.
        const std::optional<QSize> fit = sizes.size() > 1 ? screen : std::nullopt;
        auto looking = runInWorker([store, path, page, wanted, fit] {
            PlatePictureStore::Found found = PlatePictureStore::findFirst(*store, path, page, wanted);
            std::optional<QImage> fitFound;
            if (fit && found.image && found.image->size() != *fit && !found.key.isEmpty()) {
                fitFound = store->find(found.key, page, *fit);
            }
            return std::pair(std::move(found), std::move(fitFound));
        });
        auto [found, fitFound] = co_await std::move(looking);
        if (!self || serial != m_baseSerial || page != m_page) {
            co_return;
        }
        key = found.key;
        if (found.image) {
            const bool whole = found.image->size() == full;
            pictures.insert(identity, page, *found.image);
            takeBase(*found.image, page, whole);
            if (fitFound) {
                pictures.insert(identity, page, *fitFound);
                takeBase(*fitFound, page, false);
            }
            showBase();
            sizes.erase(sizes.begin(), whole ? sizes.end() : sizes.begin() + 1);
        }
    }
    for (const QSize size : sizes) {
        const bool whole = size == full;
        const double tolerance = whole ? 0.0 : PlatePageSizes::kReadableSizeTolerance;
        // A picture being drawn ahead for this view is waited for rather than drawn again: it is
        // further along, and the machine is otherwise idle while the view waits. Its helpers
        // leave idle priority meanwhile, so other programs' work does not hold it back.
        if (std::optional<QFuture<void>> ahead = PlatePrerenderer::pictureUnderWay(identity, page, size, tolerance, true)) {
            auto waiting = PlatePrerenderer::waitAtMost(*ahead, kAheadWaitMs);
            co_await std::move(waiting);
            if (!self || serial != m_baseSerial || page != m_page) {
                co_return;
            }
            if (std::optional<QImage> drawn = pictures.findClosest(identity, page, size, tolerance)) {
                takeBase(std::move(*drawn), page, whole);
                showBase();
                continue;
            }
        }
        QImage image;
        try {
            auto work = drawPart(path, page, size, QRect(QPoint(0, 0), size));
            image = co_await std::move(work);
        } catch (const std::exception& error) {
            if (!self || serial != m_baseSerial) {
                co_return;
            }
            m_spinner->hide();
            Q_EMIT loadFailed(QString::fromUtf8(error.what()));
            co_return;
        }
        // Kept even when the view has closed or moved on: the pilot may come back to this page.
        // The view-size picture stays beside the whole page: it is what the view shows at rest.
        pictures.insert(identity, page, image);
        if (store) {
            PlatePictureStore::keepLater(store, key, page, image);
        }
        if (!self || serial != m_baseSerial || page != m_page) {
            co_return;
        }
        // The next pass starts only once this one is shown: the whole-page bands queued behind
        // the first pass's in the helpers slowed its last ones on a busy machine.
        takeBase(std::move(image), page, whole);
        showBase();
    }
    if (m_zoom > 1.0) {
        m_settle.start();
    }
}

void PdfPageView::takeBase(QImage image, int page, bool full)
{
    if (image.size() == fitPixels()) {
        m_fit = image;
        m_fit.setDevicePixelRatio(devicePixelRatioF());
        m_fitPage = page;
    }
    // A smaller picture does not replace the whole page the zoom's frames are drawn from.
    if (full || m_base.isNull() || m_basePage != page || !m_baseIsFull) {
        m_base = std::move(image);
        m_basePage = page;
        m_baseIsFull = full;
    }
}

void PdfPageView::showBase()
{
    m_spinner->hide();
    update();
    Q_EMIT rendered();
}

QCoro::Task<void> PdfPageView::renderSharp()
{
    if (!isLoaded() || m_zoom <= 1.0 + 1e-9 || isSharp()) {
        co_return;
    }
    const quint64 serial = ++m_sharpSerial;
    const qreal ratio = devicePixelRatioF();
    const QRectF page = pageRectOnScreen();
    const QRectF visible = page.intersected(QRectF(rect()));
    if (visible.isEmpty()) {
        co_return;
    }
    // The visible part with a narrow margin, so a short pan stays sharp. The engine's time grows
    // with the area drawn: a wide margin would keep the page blurred longer after every zoom.
    const QRectF wanted = visible.adjusted(-width() * kSharpMargin, -height() * kSharpMargin, width() * kSharpMargin,
                                           height() * kSharpMargin).intersected(page);
    const QSize full(std::max(1, int(std::lround(page.width() * ratio))), std::max(1, int(std::lround(page.height() * ratio))));
    const QRect clip = QRectF((wanted.topLeft() - page.topLeft()) * ratio, wanted.size() * ratio).toAlignedRect().intersected(
        QRect(QPoint(0, 0), full));
    const QString path = m_path;
    const int pageIndex = m_page;
    const double zoom = m_zoom;
    const QPointF pan = m_pan;
    QPointer<PdfPageView> self(this);
    QImage image;
    try {
        auto work = drawPart(path, pageIndex, full, clip);
        image = co_await std::move(work);
    } catch (const std::exception& error) {
        if (self) {
            AppLogger::debug(kPdfViewLog, QStringLiteral("sharp render failed: ") + QString::fromUtf8(error.what()));
        }
        co_return;
    }
    if (!self || serial != m_sharpSerial || pageIndex != m_page || std::abs(zoom - m_zoom) > 1e-9) {
        co_return;
    }
    image.setDevicePixelRatio(ratio);
    m_sharp.image = std::move(image);
    m_sharp.page = pageIndex;
    m_sharp.zoom = zoom;
    m_sharp.pan = pan;
    m_sharp.screenRect = QRectF(page.topLeft() + QPointF(clip.topLeft()) / ratio, QSizeF(clip.size()) / ratio);
    update();
    Q_EMIT rendered();
    if (!isSharp()) {
        m_settle.start();
    }
}

void PdfPageView::paintFrame(QPainter& painter) const
{
    painter.fillRect(rect(), QColor::fromRgba(AppTheme::background));
    if (m_base.isNull() || m_basePage != m_page) {
        return;
    }
    // At rest the page is the picture drawn at the view's own pixels, placed on them as it is (the
    // pixels of a direct render at that scale): its corner on a whole pixel, its size the picture's.
    const bool atRest = m_zoom <= 1.0 + 1e-9 && fitIsExact();
    const QRectF onScreen = pageRectOnScreen();
    const QRectF page = atRest ? QRectF(QPointF(std::round(onScreen.x()), std::round(onScreen.y())), QSizeF(m_fit.size()) / m_fit.devicePixelRatio())
                               : onScreen;
    const bool exact = !m_sharp.image.isNull() && m_sharp.page == m_page && std::abs(m_sharp.zoom - m_zoom) <= 1e-9;
    const QRectF sharpRect = exact ? m_sharp.screenRect.translated(m_pan - m_sharp.pan) : QRectF();
    const QRectF visible = page.intersected(QRectF(rect()));
    if (atRest) {
        painter.drawImage(page.topLeft(), m_fit);
    } else if (!exact || !sharpRect.contains(visible)) {
        // The whole-page render, drawn only where it shows; smooth only at rest.
        painter.save();
        painter.setClipRect(visible);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, m_zoom <= 1.0 + 1e-9);
        painter.drawImage(page, m_base);
        painter.restore();
    }
    if (exact) {
        painter.drawImage(sharpRect.topLeft(), m_sharp.image);
    }
    if (m_night) {
        // White minus the page inverts it; a dark veil then takes the white lines down to grey.
        painter.save();
        painter.setClipRect(visible);
        painter.setCompositionMode(QPainter::CompositionMode_Difference);
        painter.fillRect(page, Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.fillRect(page, QColor(0, 0, 0, kNightVeilAlpha));
        painter.restore();
    }
}

void PdfPageView::setNightView(bool night)
{
    if (night != m_night) {
        m_night = night;
        update();
    }
}

void PdfPageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintFrame(painter);
}

void PdfPageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlatePageSizes::noteViewSize(size(), devicePixelRatioF());
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    m_sharp = SharpPart{};
    clampPan();
    viewChanged();
}

} // namespace qm
