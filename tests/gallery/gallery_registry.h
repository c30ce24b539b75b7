#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace qm::gallery {

// The window sizes screens are shown at: a desktop window and a compact one.
inline constexpr QSize kDesktop{1280, 800};
inline constexpr QSize kCompact{400, 800};

// One picture being made: a top-level window of the entry's size that the builder fills. Fixture
// objects the content needs (holders, services, fake data) are handed to keep() and outlive it.
class GalleryCanvas {
public:
    explicit GalleryCanvas(QSize size);
    ~GalleryCanvas();

    QSize size() const { return m_size; }
    QWidget* window() const { return m_window.get(); }

    // Fills the window with the widget (which it takes).
    void setContent(QWidget* content);

    template <typename T>
    T* keep(std::unique_ptr<T> object)
    {
        T* raw = object.get();
        m_kept.push_back(std::shared_ptr<void>(std::move(object)));
        return raw;
    }

    // Runs once the window is shown and laid out, for opening a sheet over it and the like.
    void afterShow(std::function<void()> step) { m_afterShow.push_back(std::move(step)); }
    // The picture is taken when this holds (or after a few seconds); the default is at once.
    void waitFor(std::function<bool()> ready) { m_ready = std::move(ready); }
    // Runs once the picture is taken, before the content goes: ends work the pictured state left
    // under way, so nothing waits on fixtures that are gone.
    void afterPicture(std::function<void()> step) { m_afterPicture.push_back(std::move(step)); }

    // Shows the window, runs the after-show steps, waits, and paints the window with every other
    // visible top-level window it opened (dialogs) at their places.
    QImage render();

private:
    QSize m_size;
    std::unique_ptr<QWidget> m_window;
    // The destructor drops the window first, so content never outlives these.
    std::vector<std::shared_ptr<void>> m_kept;
    std::vector<std::function<void()>> m_afterShow;
    std::vector<std::function<void()>> m_afterPicture;
    std::function<bool()> m_ready;
};

using GalleryBuilder = std::function<void(GalleryCanvas&)>;

// One picture: a screen (route, sheet or widget) in one state, at one or more window sizes.
struct GalleryEntry {
    QString screen;
    QString state;
    QList<QSize> sizes;
    GalleryBuilder build;
};

// Every screen's entries, in the order their files register them. Each feature adds one file
// under tests/gallery with a QM_GALLERY_ENTRIES block; nothing else needs an edit.
class GalleryRegistry {
public:
    static GalleryRegistry& instance();

    void add(QString screen, QString state, QList<QSize> sizes, GalleryBuilder build);
    const std::vector<GalleryEntry>& entries() const { return m_entries; }

    using Registration = void (*)(GalleryRegistry&);
    static bool enroll(Registration registration);

private:
    std::vector<GalleryEntry> m_entries;
};

} // namespace qm::gallery

// QM_GALLERY_ENTRIES(sync) { registry.add(...); } registers a feature's entries before main runs.
// The name must be unique across the gallery (it names file-level symbols).
#define QM_GALLERY_ENTRIES(feature)                                                                                     \
    static void qmGalleryEntries_##feature(::qm::gallery::GalleryRegistry& registry);                                 \
    [[maybe_unused]] static const bool qmGalleryEnrolled_##feature =                                                   \
        ::qm::gallery::GalleryRegistry::enroll(&qmGalleryEntries_##feature);                                           \
    static void qmGalleryEntries_##feature(::qm::gallery::GalleryRegistry& registry)
