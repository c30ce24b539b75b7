// The FBO card (full and minimal), the fuel-price report sheet in each of its views, the price
// summary chips of airport search results and the map's price markers.
#include "gallery/gallery_registry.h"

#include "core/preferences/preferences_store.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/fbo/fbo_repository.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/route_page.h"
#include "presentation/fbo/fbo_info_card.h"
#include "presentation/fbo/fuel_price_correction_sheet.h"
#include "presentation/fbo/fuel_price_marker.h"
#include "presentation/fbo/fuel_price_summary.h"
#include "support/fake_network.h"
#include "support/recording_url_launcher.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm::gallery {
namespace {

// The 64-bit type matters in the product with a number of days: 25 days are 2,160,000,000 ms, more
// than a signed 32-bit integer holds.
constexpr qint64 kFboGalleryDayMs = 24LL * 3600 * 1000;

// A user-data cache (signed in or not), its sync service and the shared repository; no backend
// session, so nothing is sent.
struct FboGalleryWorld {
    // Members are built from top to bottom and each uses those above it, so their order can't be
    // changed freely: the sync service needs the cache, connectivity and client, and the
    // repository needs nearly everything before it.
    test::TempDir dir;
    // The card and sheet entries repeat this number as their "now". If one changes, the others
    // must follow, or the ages of the prices shift.
    ManualClock clock{1'717'000'000'000};
    PreferencesStore prefs{dir.filePath(QStringLiteral("preferences.json"))};
    ConnectivityService connectivity{QStringLiteral("probe.invalid"), std::make_unique<test::FakeMonitor>(),
                                     std::make_unique<test::FakeResolver>(), clock};
    ConvexClientProvider convex{QStringLiteral("http://127.0.0.1:9"), clock};
    UserDataCache cache{dir.path(), clock};
    SyncService sync{cache, connectivity, convex, clock};
    FboRepository repository{std::make_unique<FboLocalDataSourceImpl>(dir.path()), cache, sync, FuelCorrectionsRemoteDataSource(convex),
                             prefs, clock};
    test::RecordingUrlLauncher launcher;
    // Holds the task of the opened sheet. The outer optional is empty until a sheet is opened; the
    // inner one is the sheet's own answer. Being the last member it is destroyed first, while the
    // repository and launcher still exist.
    std::optional<QCoro::Task<std::optional<bool>>> sheet;

    // Without a user the cache is left as created, which the sign-in and failure entries rely on.
    explicit FboGalleryWorld(bool signedIn)
    {
        if (signedIn) {
            cache.setCurrentUser(QStringLiteral("pilot"));
        }
    }
};

// A missing value or age is passed as an empty optional. Without an age the observation time is
// left unset, which is not the same as 0 days, where it equals "now".
FuelPrice fboGalleryPrice(const QString& fuel, std::optional<double> value, const QString& service, FuelPriceSource source,
                          std::optional<int> daysAgo, qint64 now, bool unavailable = false)
{
    FuelPrice p;
    p.fuelType = fuel;
    p.price = value;
    p.serviceType = service;
    p.source = source;
    p.unavailable = unavailable;
    if (daysAgo) {
        // For 23 days this takes 23 * 86,400,000 = 1,987,200,000 ms from "now".
        p.observedAt = QDateTime::fromMSecsSinceEpoch(now - *daysAgo * kFboGalleryDayMs, Qt::UTC);
    }
    return p;
}

// A card with each optional part filled in. The caller passes "now" so that the price ages agree
// with the clock the card is given.
Fbo fboGalleryFull(qint64 now)
{
    Fbo fbo;
    fbo.id = 1;
    fbo.airportId = QStringLiteral("KBFI");
    fbo.name = QStringLiteral("Modern Aviation Seattle");
    fbo.fuelBrand = QStringLiteral("Phillips 66");
    fbo.ratingScore = 4.5;
    fbo.ratingCount = 12;
    fbo.phone = QStringLiteral("(206) 555-0142");
    fbo.website = QStringLiteral("modernaviation.com/seattle");
    fbo.email = QStringLiteral("bfi@modernaviation.com");
    fbo.services = {QStringLiteral("Hangar"), QStringLiteral("Tie-down"), QStringLiteral("Crew car"), QStringLiteral("Catering"),
                    QStringLiteral("Lavatory service"), QStringLiteral("Pilot lounge"), QStringLiteral("Wi-Fi")};
    fbo.certifications = {QStringLiteral("IS-BAH Stage II"), QStringLiteral("NATA Safety 1st")};
    // The rows differ in what they have to show: a local report of today, prices 23 and 10 days
    // old, a fuel marked unavailable without a price, and a price without a date. The two 100LL
    // rows differ in service, so fuel type alone doesn't identify a row.
    fbo.fuelPrices = {fboGalleryPrice(QStringLiteral("100LL"), 6.89, QStringLiteral("self-serve"), FuelPriceSource::pendingLocal, 0, now),
                      fboGalleryPrice(QStringLiteral("100LL"), 7.45, QStringLiteral("full-serve"), FuelPriceSource::airnav, 23, now),
                      fboGalleryPrice(QStringLiteral("JET-A"), 6.12, QStringLiteral("full-serve"), FuelPriceSource::pilot, 10, now),
                      fboGalleryPrice(QStringLiteral("MOGAS"), std::nullopt, QStringLiteral("self-serve"), FuelPriceSource::pilot, 2, now, true),
                      fboGalleryPrice(QStringLiteral("JET-A1"), 7.02, QStringLiteral("into-plane"), FuelPriceSource::airnav, {}, now)};
    return fbo;
}

// Contact details, services, certifications and prices are left out, so the card has to do without
// those parts. The score is set but not the number of ratings.
Fbo fboGalleryMinimal()
{
    Fbo fbo;
    fbo.id = 2;
    fbo.airportId = QStringLiteral("S43");
    fbo.name = QStringLiteral("Harvey Field");
    fbo.fuelBrand = QStringLiteral("Independent");
    fbo.ratingScore = 4;
    return fbo;
}

// A column of the airport screen's width on the dark background.
QWidget* fboGalleryColumn(QWidget* content)
{
    auto* page = new QWidget;
    page->setAttribute(Qt::WA_StyledBackground);
    // The name of a colour has the form #RRGGBB, without alpha, which is what the style sheet is
    // given.
    page->setStyleSheet(QStringLiteral("background: %1;").arg(QColor::fromRgba(AppTheme::background).name()));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(content);
    // Takes up the spare height, so the content isn't stretched to fill the page.
    column->addStretch(1);
    return page;
}

// The canvas keeps the world because the card is given its launcher by reference. The callback for
// a chosen price does nothing, so the card can be shown without a sheet behind it.
void fboGalleryCard(GalleryCanvas& canvas, const Fbo& fbo)
{
    auto* world = canvas.keep(std::make_unique<FboGalleryWorld>(true));
    canvas.setContent(fboGalleryColumn(new FboInfoCard(fbo, [](std::optional<FuelPrice>) {}, world->launcher, world->clock.now())));
}

// The report sheet over a page, opened as the airport screen opens it; `drive` acts on it.
void fboGallerySheet(GalleryCanvas& canvas, bool signedIn, std::optional<FuelPrice> tapped, std::function<void(QWidget*)> drive,
                     std::function<bool(QWidget*)> ready)
{
    // One flag decides both whether the world has a user and, through the cache, what the sheet is
    // told. A case where the two disagree can't be made with this function.
    auto* world = canvas.keep(std::make_unique<FboGalleryWorld>(signedIn));
    auto* router = new AppRouter(world->prefs);
    canvas.setContent(router);
    QWidget* window = canvas.window();
    // Captured by value, because these steps run after this function has returned. The router is
    // started only now, and the sheet needs the current page it provides.
    canvas.afterShow([world, router, tapped, drive, window] {
        router->start();
        // The task is stored in the world, as the sheet stays open long after this call returns.
        world->sheet = FuelPriceCorrectionSheet::show(router->currentPage(), world->repository, QStringLiteral("KBFI"), tapped,
                                                      QStringLiteral("Modern Aviation Seattle"), world->cache.currentUser().has_value());
        // Waits up to three seconds for the sheet to exist, since the steps that follow look up
        // its fields by name. If it never appears, those lookups find nothing and do nothing.
        test::waitUntil([window] { return window->findChild<QWidget*>(QStringLiteral("fuel_correction_sheet")) != nullptr; }, 3000);
        if (drive) {
            drive(window);
        }
    });
    // An empty function means there is nothing to wait for beyond the sheet itself; entries that
    // submit the form pass one, because the answer shows up later.
    if (ready) {
        canvas.waitFor([window, ready] { return ready(window); });
    }
}

// Sets the price and presses the button as a user would. In Qt, setText reports textChanged but
// not textEdited, and click does nothing on a disabled button, so the form must react to the
// former for the press to count.
void fboGalleryType(QWidget* window, const QString& text)
{
    if (auto* field = window->findChild<QLineEdit*>(QStringLiteral("key_fuel_correction_price"))) {
        field->setText(text);
    }
    if (auto* submit = window->findChild<QPushButton*>(QStringLiteral("key_fuel_correction_submit"))) {
        submit->click();
    }
}

// The lookup also finds hidden widgets, so existence alone proves nothing. A widget counts as
// visible only if its parents are visible too.
bool fboGalleryVisible(QWidget* window, const QString& name)
{
    auto* widget = window->findChild<QWidget*>(name);
    return widget && widget->isVisible();
}

// Price markers over a plain dark chart-like ground.
class FboGalleryMarkers : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0x1B, 0x2A, 0x3A));
        painter.setPen(QPen(QColor(0x33, 0x4B, 0x63), 1));
        for (int x = 0; x < width(); x += 40) {
            painter.drawLine(x, 0, x, height());
        }
        for (int y = 0; y < height(); y += 40) {
            painter.drawLine(0, y, width(), y);
        }
        // One-digit and two-digit dollar amounts, so both text lengths are seen in a marker of
        // fixed size.
        const double prices[] = {5.95, 6.45, 7.10, 12.80, 4.99, 19.99};
        for (int i = 0; i < 6; ++i) {
            // Three markers to a row, 110 apart across and 70 down: i = 4 falls at x = 60 + 110 =
            // 170 and y = 50 + 70 = 120. Its dot, 16 lower with a radius of 3, ends at 139 and
            // just fits the entry's height of 140.
            const QPointF centre(60 + (i % 3) * 110, 50 + (i / 3) * 70);
            painter.setBrush(QColor(0xE2, 0xE8, 0xF0));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(centre + QPointF(0, 16), 3, 3);
            painter.save();
            // Moves the origin to the marker's top left corner, as the marker is painted from
            // there. The save and restore around it keep the shifts from adding up from one marker
            // to the next.
            painter.translate(centre - QPointF(FuelPriceMarker::kWidth / 2, FuelPriceMarker::kHeight / 2));
            FuelPriceMarker::paint(painter, {FuelPriceMarker::kWidth, FuelPriceMarker::kHeight}, prices[i]);
            painter.restore();
        }
    }
};

} // namespace

QM_GALLERY_ENTRIES(fbo)
{
    const QSize cardSize{460, 720};
    // The time is written out here because the card's data is made before the world that holds the
    // clock.
    registry.add(QStringLiteral("fbo_card"), QStringLiteral("full"), {cardSize},
                 [](GalleryCanvas& canvas) { fboGalleryCard(canvas, fboGalleryFull(1'717'000'000'000)); });
    registry.add(QStringLiteral("fbo_card"), QStringLiteral("minimal"), {QSize(460, 140)},
                 [](GalleryCanvas& canvas) { fboGalleryCard(canvas, fboGalleryMinimal()); });

    const QList<QSize> both{kDesktop, kCompact};
    registry.add(QStringLiteral("fuel_correction_sheet"), QStringLiteral("editing_new"), both,
                 [](GalleryCanvas& canvas) { fboGallerySheet(canvas, true, std::nullopt, {}, {}); });
    // The same JET-A price as in the full card, made anew for each entry that opens the sheet from
    // a row.
    const auto jet = [](qint64 now) {
        return fboGalleryPrice(QStringLiteral("JET-A"), 6.12, QStringLiteral("full-serve"), FuelPriceSource::pilot, 10, now);
    };
    registry.add(QStringLiteral("fuel_correction_sheet"), QStringLiteral("editing_row"), both,
                 [jet](GalleryCanvas& canvas) { fboGallerySheet(canvas, true, jet(1'717'000'000'000), {}, {}); });
    registry.add(QStringLiteral("fuel_correction_sheet"), QStringLiteral("error"), both, [jet](GalleryCanvas& canvas) {
        // 21.5 is a number the form refuses. The entry waits until the error text is visible, so
        // the picture isn't taken before the form has answered.
        fboGallerySheet(canvas, true, jet(1'717'000'000'000), [](QWidget* w) { fboGalleryType(w, QStringLiteral("21.5")); },
                        [](QWidget* w) { return fboGalleryVisible(w, QStringLiteral("key_fuel_correction_price_error")); });
    });
    registry.add(QStringLiteral("fuel_correction_sheet"), QStringLiteral("confirmation"), both, [jet](GalleryCanvas& canvas) {
        // 9.80 is about 60 percent above the 6.12 of the row. The form accepts it as a price but
        // asks for confirmation, and the entry waits for that text.
        fboGallerySheet(canvas, true, jet(1'717'000'000'000), [](QWidget* w) { fboGalleryType(w, QStringLiteral("9.80")); },
                        [](QWidget* w) { return fboGalleryVisible(w, QStringLiteral("key_fuel_correction_confirm_text")); });
    });
    registry.add(QStringLiteral("fuel_correction_sheet"), QStringLiteral("unavailable"), {kDesktop}, [](GalleryCanvas& canvas) {
        fboGallerySheet(canvas, true, std::nullopt,
                        [](QWidget* w) {
                            // Clicking, unlike setting the state directly, also sends the clicked
                            // signal, so the form reacts as it does to a user.
                            if (auto* box = w->findChild<QCheckBox*>(QStringLiteral("key_fuel_correction_unavailable"))) {
                                box->click();
                            }
                        },
                        {});
    });
    // Signed in on the form but no pilot's records in use: the save fails.
    registry.add(QStringLiteral("fuel_correction_sheet"), QStringLiteral("failure"), both, [](GalleryCanvas& canvas) {
        // Written out without the shared function because the two halves must disagree: the world
        // has no user, yet the sheet is told that the pilot is signed in. The form therefore opens
        // as usual and the failure comes on saving.
        auto* world = canvas.keep(std::make_unique<FboGalleryWorld>(false));
        auto* router = new AppRouter(world->prefs);
        canvas.setContent(router);
        QWidget* window = canvas.window();
        canvas.afterShow([world, router, window] {
            router->start();
            world->sheet = FuelPriceCorrectionSheet::show(router->currentPage(), world->repository, QStringLiteral("KBFI"), std::nullopt,
                                                          QStringLiteral("Modern Aviation Seattle"), true);
            test::waitUntil([window] { return window->findChild<QWidget*>(QStringLiteral("fuel_correction_sheet")) != nullptr; }, 3000);
            fboGalleryType(window, QStringLiteral("6.45"));
        });
        // The save runs on after the button press, so the entry waits for its failure message.
        canvas.waitFor([window] { return fboGalleryVisible(window, QStringLiteral("key_fuel_correction_failure")); });
    });
    registry.add(QStringLiteral("fuel_correction_sheet"), QStringLiteral("sign_in"), both,
                 [](GalleryCanvas& canvas) { fboGallerySheet(canvas, false, std::nullopt, {}, {}); });

    registry.add(QStringLiteral("fuel_price_summary"), QStringLiteral("chips"), {QSize(360, 230)}, [](GalleryCanvas& canvas) {
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setSpacing(12);
        // Both fuels, avgas alone and jet fuel alone. The empty optionals are spelled out with
        // their type because the three tuples must have the same type to form one list;
        // std::nullopt would make them differ.
        for (const auto& [label, avgas, jetA] : {std::tuple{"KBFI  Boeing Field", std::optional<double>(6.89), std::optional<double>(6.12)},
                                                 std::tuple{"KTTD  Troutdale", std::optional<double>(5.95), std::optional<double>()},
                                                 std::tuple{"KMWH  Grant County", std::optional<double>(), std::optional<double>(5.40)}}) {
            auto* row = new QWidget;
            auto* rowLayout = new QVBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            rowLayout->setSpacing(3);
            auto* name = new QLabel(QString::fromLatin1(label));
            name->setStyleSheet(QStringLiteral("color: #E2E8F0; font-weight: 600;"));
            rowLayout->addWidget(name);
            rowLayout->addWidget(new FuelPriceSummary(avgas, jetA));
            layout->addWidget(row);
        }
        canvas.setContent(fboGalleryColumn(column));
    });
    // The size belongs to the marker positions in the paint method: two rows of three fill it
    // nearly to the bottom edge, so more prices need a larger one.
    registry.add(QStringLiteral("fuel_price_marker"), QStringLiteral("map"), {QSize(340, 140)},
                 [](GalleryCanvas& canvas) { canvas.setContent(new FboGalleryMarkers); });
}

} // namespace qm::gallery
