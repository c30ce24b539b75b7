#pragma once

#include "app/app_services.h"
#include "gallery/gallery_registry.h"
#include "support/fake_convex_backend.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

namespace qm {
class MainWindow;
}

namespace qm::gallery {

// The application's services over a data folder with an installed sectional, a backend that
// answers every function with nothing, and a position source that the gallery feeds by hand.
struct MainWindowGalleryWorld {
    test::TempDir dir;
    test::FakeHttpServer server;
    test::FakeConvexBackend backend{server};
    std::unique_ptr<AppServices> services;
    QElapsedTimer shown;

    MainWindowGalleryWorld();
    ~MainWindowGalleryWorld();

    // Fixes along the way north-north-west at 119 kt, the last one now.
    void fly();
    // Four targets round the own ship, just reported by the receiver.
    void traffic();
};

// The main window as the application builds it over the world's services, shown on the canvas
// at `location` once it is up; `ready` runs then, before the picture is waited for.
MainWindow* galleryMainWindow(GalleryCanvas& canvas, MainWindowGalleryWorld& world, const QString& location,
                              std::function<void(MainWindow&)> ready = {});

} // namespace qm::gallery
