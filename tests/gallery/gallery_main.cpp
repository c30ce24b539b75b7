// Renders every registered screen and state offscreen into PNG files and writes an index page
// that shows them side by side. Usage: qm_gallery <output folder> [screen name filter]
#include "gallery/gallery_registry.h"

#include "presentation/common/app_theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

using qm::gallery::GalleryEntry;

QString galleryFileName(const GalleryEntry& entry, QSize size)
{
    QString name = entry.screen + QStringLiteral("__") + entry.state;
    if (entry.sizes.size() > 1) {
        name += QStringLiteral("__%1x%2").arg(size.width()).arg(size.height());
    }
    return name + QStringLiteral(".png");
}

QString htmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

bool writeGalleryIndex(const QDir& out, const std::vector<const GalleryEntry*>& entries)
{
    QString html;
    QTextStream s(&html);
    s << "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>Quillmarsh gallery</title>\n"
         "<style>body{background:#111;color:#ddd;font-family:sans-serif;margin:24px}"
         "h2{margin-top:40px;border-bottom:1px solid #333}"
         ".row{display:flex;gap:24px;align-items:flex-start;margin:12px 0 28px}"
         "figure{margin:0}figcaption{font-size:12px;color:#999;margin-bottom:4px}"
         "img{border:1px solid #333;max-width:100%}"
         "h3{font-weight:normal;color:#9cf;margin:8px 0}</style></head><body>\n"
         "<h1>Quillmarsh gallery</h1>\n";
    QString currentScreen;
    for (const GalleryEntry* entry : entries) {
        if (entry->screen != currentScreen) {
            currentScreen = entry->screen;
            s << "<h2 id=\"" << htmlEscaped(currentScreen) << "\">" << htmlEscaped(currentScreen) << "</h2>\n";
        }
        s << "<h3>" << htmlEscaped(entry->state) << "</h3>\n<div class=\"row\">\n";
        for (const QSize size : entry->sizes) {
            const QString file = galleryFileName(*entry, size);
            s << "<figure><figcaption>" << size.width() << "×" << size.height() << " · " << htmlEscaped(file)
              << "</figcaption><img src=\"" << htmlEscaped(file) << "\" width=\"" << size.width() << "\"></figure>\n";
        }
        s << "</div>\n";
    }
    s << "</body></html>\n";
    QSaveFile file(out.filePath(QStringLiteral("index.html")));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(html.toUtf8());
    return file.commit();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuillmarshGallery"));
    qm::AppTheme::apply(app);

    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: qm_gallery <output folder> [screen filter]\n");
        return 2;
    }
    QDir out(args.at(1));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out.path()));
        return 1;
    }
    const QString filter = args.size() > 2 ? args.at(2) : QString();

    // Screens keep the order of their first entry; states stay in registration order.
    std::vector<const GalleryEntry*> ordered;
    {
        std::map<QString, int> firstSeen;
        const auto& all = qm::gallery::GalleryRegistry::instance().entries();
        for (const auto& entry : all) {
            firstSeen.try_emplace(entry.screen, int(firstSeen.size()));
        }
        for (const auto& entry : all) {
            if (filter.isEmpty() || entry.screen.contains(filter)) {
                ordered.push_back(&entry);
            }
        }
        std::stable_sort(ordered.begin(), ordered.end(),
                         [&](const GalleryEntry* a, const GalleryEntry* b) { return firstSeen[a->screen] < firstSeen[b->screen]; });
    }

    int failures = 0;
    for (const GalleryEntry* entry : ordered) {
        for (const QSize size : entry->sizes) {
            const QString file = galleryFileName(*entry, size);
            QImage image;
            {
                qm::gallery::GalleryCanvas canvas(size);
                entry->build(canvas);
                image = canvas.render();
            }
            // Sheets closed with their canvas hand their waiting callers "closed" on the next turn
            // of the event loop; give it to them so nothing is left suspended.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            if (!image.save(out.filePath(file))) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(file));
                ++failures;
                continue;
            }
            std::printf("%s\n", qPrintable(out.filePath(file)));
        }
    }
    // Only an unfiltered run describes the whole gallery.
    if (filter.isEmpty() && !writeGalleryIndex(out, ordered)) {
        std::fprintf(stderr, "could not write the index page\n");
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
