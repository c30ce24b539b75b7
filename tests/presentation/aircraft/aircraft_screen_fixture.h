/*
 * Gives aircraft screen tests a window, two blocs and their stores, all talking to an in-process
 * fake server. SetUp starts the server before it builds the client provider, because the provider
 * takes the server's base URL. A test picks units with setUnits, puts its screen in the window
 * with show, and reads widgets back by object name through child and text. TearDown drops the
 * widgets first, then closes the blocs, then lets open requests finish.
 */
#pragma once

#include "core/preferences/preferences_store.h"
#include "core/utils/clock.h"
#include "data/backend/convex_client_provider.h"
#include "data/sync/user_data_cache.h"
#include "presentation/aircraft/aircraft_bloc.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/message_area.h"
#include "presentation/preferences/preferences_bloc.h"
#include "support/fake_convex_backend.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace qm::test {

// An aircraft screen's world offscreen: a window with a message area and a session scope that
// holds a preferences holder in the units the test picks, an aircraft holder over a fake backend,
// and a preferences store for filing profiles.
class AircraftScreenFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.start());
        m_cache.setCurrentUser(QStringLiteral("pilot"));
        m_convex = std::make_unique<ConvexClientProvider>(m_server.baseUrl(), m_clock);
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 900);
        // Given the window as parent, the layout installs itself there; show() relies on it.
        new QVBoxLayout(m_window.get());
        m_window->layout()->setContentsMargins(0, 0, 0, 0);
        m_messages = new MessageArea(m_window.get());
        auto* scope = new HolderScope(m_window.get());
        m_preferences = std::make_unique<PreferencesBloc>(*m_convex, m_clock);
        scope->adopt(*m_preferences);
        m_bloc = std::make_unique<AircraftBloc>(*m_convex, m_cache, m_clock);
    }
    void TearDown() override
    {
        // The window goes first so that a screen in it is destroyed while the blocs it uses still
        // exist.
        m_window.reset();
        m_bloc->close();
        m_preferences->close();
        // Requests started by loads and live queries are answered before the client goes: a
        // reply cut off by the client's end would never resume its request.
        waitUntil([] { return false; }, 1000);
    }

    // Copies the current state, changes only the two units and marks it loaded, so a screen sees
    // ready preferences without a load from the backend.
    void setUnits(SpeedUnits speed, DistanceUnits distance)
    {
        PreferencesState state = m_preferences->state();
        state.preferences.speedUnits = speed;
        state.preferences.distanceUnits = distance;
        state.status = PreferencesStatus::loaded;
        m_preferences->emit(state);
    }
    void show(QWidget* screen)
    {
        // Adding the screen to the layout makes it a child of the window, so the window deletes it
        // in TearDown.
        m_window->layout()->addWidget(screen);
        m_window->show();
        QCoreApplication::processEvents();
    }
    // Searches the whole widget tree under the window; null when no widget has both this name and
    // type W.
    template <typename W = QWidget>
    W* child(const QString& name) const
    {
        return m_window->findChild<W*>(name);
    }
    QString text(const QString& name) const
    {
        const QLabel* label = child<QLabel>(name);
        // The marker tells a missing label apart from a label with empty text.
        return label ? label->text() : QStringLiteral("<none>");
    }
    // With the defaults, full tanks last 53 / 8.5, about 6.2 hours, or about 748 NM at 120 kt.
    static QJsonObject aircraftJson(const QString& id, const QString& tail, double usable = 53, double burn = 8.5, double cruise = 120)
    {
        return QJsonObject{{QStringLiteral("_id"), id},           {QStringLiteral("tailNumber"), tail},       {QStringLiteral("type"), QStringLiteral("C172")},
                           {QStringLiteral("cruiseSpeedKts"), cruise}, {QStringLiteral("fuelBurnGph"), burn}, {QStringLiteral("usableFuelGal"), usable},
                           {QStringLiteral("emptyWeightLbs"), 1650}, {QStringLiteral("maxGrossWeightLbs"), 2550}, {QStringLiteral("createdAt"), 1},
                           {QStringLiteral("updatedAt"), 2}};
    }

    // Declared before the cache and the store, whose initialisers take paths from it; it is also
    // destroyed after them.
    TempDir m_dir;
    ManualClock m_clock;
    FakeHttpServer m_server;
    FakeConvexBackend m_backend{m_server};
    UserDataCache m_cache{m_dir.path(), m_clock};
    PreferencesStore m_store{m_dir.filePath(QStringLiteral("preferences.json"))};
    std::unique_ptr<ConvexClientProvider> m_convex;
    std::unique_ptr<PreferencesBloc> m_preferences;
    std::unique_ptr<AircraftBloc> m_bloc;
    std::unique_ptr<QWidget> m_window;
    MessageArea* m_messages = nullptr;
};

} // namespace qm::test
