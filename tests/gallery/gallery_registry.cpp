#include "gallery/gallery_registry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QSet>
#include <QVBoxLayout>

namespace qm::gallery {

namespace {
// Pending registrations; run when the registry is first asked for, so the order of static
// initialisation across files does not matter.
std::vector<GalleryRegistry::Registration>& pendingRegistrations()
{
    static std::vector<GalleryRegistry::Registration> pending;
    return pending;
}

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}
} // namespace

GalleryCanvas::GalleryCanvas(QSize size) : m_size(size), m_window(std::make_unique<QWidget>())
{
    m_window->setAutoFillBackground(true);
    m_window->setFixedSize(size);
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

GalleryCanvas::~GalleryCanvas()
{
    // Windows the content opened (dialogs) go first, then the content, then the fixtures.
    m_window.reset();
    // Newest first, so a fixture goes before what it was built on.
    while (!m_kept.empty()) {
        m_kept.pop_back();
    }
}

void GalleryCanvas::setContent(QWidget* content) { m_window->layout()->addWidget(content); }

QImage GalleryCanvas::render()
{
    QSet<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        before.insert(w);
    }
    m_window->show();
    settle(50);
    for (auto& step : m_afterShow) {
        step();
    }
    QElapsedTimer timer;
    timer.start();
    while (m_ready && !m_ready() && timer.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Animations and deferred layouts settle.
    settle(300);

    QImage image(m_size, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    m_window->render(&painter);
    const QPoint origin = m_window->mapToGlobal(QPoint(0, 0));
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == m_window.get() || before.contains(w) || !w->isVisible()) {
            continue;
        }
        // A modal dialog dims nothing by itself on the desktop; draw it where it sits.
        const QPoint at = w->mapToGlobal(QPoint(0, 0)) - origin;
        w->render(&painter, at);
    }
    painter.end();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w != m_window.get() && !before.contains(w)) {
            w->hide();
        }
    }
    for (auto& step : m_afterPicture) {
        step();
    }
    return image;
}

GalleryRegistry& GalleryRegistry::instance()
{
    static GalleryRegistry registry;
    auto& pending = pendingRegistrations();
    if (!pending.empty()) {
        auto registrations = std::move(pending);
        pending.clear();
        for (auto registration : registrations) {
            registration(registry);
        }
    }
    return registry;
}

bool GalleryRegistry::enroll(Registration registration)
{
    pendingRegistrations().push_back(registration);
    return true;
}

void GalleryRegistry::add(QString screen, QString state, QList<QSize> sizes, GalleryBuilder build)
{
    if (sizes.isEmpty()) {
        sizes = {kDesktop};
    }
    m_entries.push_back(GalleryEntry{std::move(screen), std::move(state), std::move(sizes), std::move(build)});
}

} // namespace qm::gallery
