#pragma once

#include "presentation/plates/plate_page_sizes.h"

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QMatrix4x4>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace qm {

class CircularProgressIndicator;
class PdfRenderWorkers;

// One page of a PDF file at a time, rendered on worker threads and panned and zoomed by drag,
// wheel, pinch and keys (+, -, 0, Page Up, Page Down). At zoom 1 the page is fitted and centred,
// and drawn first at the view's own pixels: sharp at rest, and the quickest picture the engine
// draws. A render of the whole page at kBaseLongSide follows and serves the frames of a zoom or
// pan; when one settles, the visible part is rendered again at the shown scale so the page is
// sharp. The renders are kept in PlatePictureCache::shared(), so a plate opened again is shown
// without the engine.
//
// matrix() maps the layout area with the page stretched over it (the plate overlay's frame:
// u = x / W · width, v = (1 − y / H) · height) to the widget, so a point of the page lands where
// the view draws it.
class PdfPageView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinZoom = 1.0;
    static constexpr double kMaxZoom = 8.0;
    // Waited after the last zoom or pan before the sharp render starts.
    static constexpr int kSettleMs = 40;
    // The sharp render reaches this fraction of the view's width and height past each edge.
    static constexpr double kSharpMargin = 0.0625;
    // The whole-page render's long side at most, in device pixels.
    static constexpr int kBaseLongSide = PlatePageSizes::kBaseLongSide;
    // How much of the inverted page's white a night view keeps out (of 255).
    static constexpr int kNightVeilAlpha = 64;

    explicit PdfPageView(QWidget* parent = nullptr);
    ~PdfPageView() override;

    // Where renders are drawn: the helper processes when given (several cores on one render),
    // on a worker thread of this process otherwise. Set before setDocument.
    void setRenderWorkers(PdfRenderWorkers* workers);
    // Opens the file on a worker; documentLoaded or loadFailed follows.
    void setDocument(const QString& path);
    const QString& path() const { return m_path; }
    bool isLoaded() const { return m_pageCount > 0; }
    int pageCount() const { return m_pageCount; }
    // 1-based.
    int currentPage() const { return m_page + 1; }
    void setPage(int page);
    // The first page's size in points.
    std::optional<QSizeF> firstPageSize() const { return m_firstPageSize; }

    double zoom() const { return m_zoom; }
    QPointF pan() const { return m_pan; }
    // Zooms about a point of the widget, which stays under itself.
    void zoomAbout(double zoom, QPointF anchor);
    void panBy(QPointF delta);
    void resetView();
    QMatrix4x4 matrix() const;
    // The page's rectangle on the widget now.
    QRectF pageRectOnScreen() const;
    // A render of the whole page exists for the page shown: at first at the view's resolution,
    // then at kBaseLongSide, which the frames of a zoom or pan are drawn from.
    bool hasPageImage() const { return !m_base.isNull(); }
    QSize pageImageSize() const { return m_base.size(); }
    // The whole-page render at kBaseLongSide is there.
    bool hasWholePage() const { return !m_base.isNull() && m_baseIsFull && m_basePage == m_page; }
    // What is shown at the current zoom is drawn at the pixels it is shown at: at rest, the page
    // drawn at the view's own pixels (or, where none is, the whole-page render); zoomed, the
    // sharp render of the part shown.
    bool isSharp() const;

    // Night view: the page drawn with its colours inverted and dimmed, so a white plate does not
    // glare in a dark cockpit; black lines and text turn light grey on a near-black page.
    void setNightView(bool night);
    bool nightView() const { return m_night; }

    // Draws the view's current frame (the paint event's work; benchmarks call it directly).
    void paintFrame(QPainter& painter) const;

    // How long a view waits for its picture being drawn ahead before drawing it itself: about
    // what the rest of a whole-page render takes on two cores; only a stuck helper takes longer.
    static constexpr int kAheadWaitMs = 1000;

    // Renders a part of a page at a scale on the calling thread: the page scaled to fullSize
    // pixels, of which clip is returned, on white. Throws when the file cannot be opened.
    static QImage renderRegion(const QString& path, int pageIndex, QSize fullSize, QRect clip);

Q_SIGNALS:
    void documentLoaded(int pageCount, QSizeF firstPagePoints);
    void loadFailed(const QString& message);
    void pageChanged(int page);
    // Every pan, zoom, resize or page move.
    void matrixChanged();
    // A render finished (whole page or sharp part).
    void rendered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct SharpPart {
        QImage image;
        int page = -1;
        double zoom = 0;
        // Where the image lies on the widget, for the pan it was made at.
        QRectF screenRect;
        QPointF pan;
    };

    QCoro::Task<void> load(QString path);
    QCoro::Task<void> renderBase();
    QCoro::Task<void> renderSharp();
    // Takes a picture of the page: the whole-page render (full), or a first one, which is also
    // the one drawn at rest when it is the page at the view's own pixels (fitPixels()).
    void takeBase(QImage image, int page, bool full);
    // The pictures taken are on screen.
    void showBase();
    QSize fitPixels() const;
    // The picture at the view's own pixels is there for the page shown and the view's size now.
    bool fitIsExact() const;
    QCoro::Task<QImage> drawPart(QString path, int pageIndex, QSize fullSize, QRect clip);
    QRectF fitRect() const;
    QSizeF pagePoints() const;
    void clampPan();
    void viewChanged();

    QString m_path;
    int m_pageCount = 0;
    int m_page = 0;
    std::vector<QSizeF> m_pageSizes;
    std::optional<QSizeF> m_firstPageSize;
    double m_zoom = 1.0;
    QPointF m_pan;
    QImage m_base;
    int m_basePage = -1;
    bool m_baseIsFull = false;
    // The page at the view's own pixels, kept beside a whole-page base: drawn at rest.
    QImage m_fit;
    int m_fitPage = -1;
    bool m_night = false;
    SharpPart m_sharp;
    quint64 m_loadSerial = 0;
    quint64 m_baseSerial = 0;
    quint64 m_sharpSerial = 0;
    QTimer m_settle;
    std::optional<QPointF> m_dragFrom;
    CircularProgressIndicator* m_spinner;
    QPointer<PdfRenderWorkers> m_workers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qm
