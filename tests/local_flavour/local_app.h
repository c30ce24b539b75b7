#pragma once

#include "app/app_services.h"
#include "app/create_root_view.h"
#include "data/downloads/background_download_service.h"
#include "platform/auth/clerk_client.h"
#include "presentation/app/auth_aware_app.h"
#include "presentation/app/quillmarsh_app.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/main_window.h"
#include "support/fake_network.h"
#include "support/fake_wake_lock.h"
#include "support/local_services.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace qm::test {

// The local flavour as a pilot starts it: the real quillmarsh-services on free ports, and the
// application's own services and root view over a data folder of its own.
class LocalApp {
public:
    // location: the device's positions (a test's fake source); empty: the system's own.
    explicit LocalApp(LocalServices& services, QString dataDirectory, Gdl90ServiceOptions receiver = Gdl90ServiceOptions::machineLocal(),
                      std::function<std::unique_ptr<LocationService>(Clock&)> location = {})
        : m_dataDirectory(std::move(dataDirectory))
    {
        AppServices::Platform platform{[] {
                                           auto monitor = std::make_unique<FakeMonitor>();
                                           monitor->interfaces = {NetworkInterfaceKind::wifi};
                                           return monitor;
                                       },
                                       [] { return std::make_unique<FakeResolver>(); }, [] { return std::make_unique<FakeWakeLock>(); },
                                       std::move(location), [receiver] { return receiver; }};
        m_services = std::make_unique<AppServices>(services.endpoints(), m_dataDirectory, Clock::system(), std::move(platform));
    }
    ~LocalApp()
    {
        m_root.reset();
        m_services.reset();
        settleAfterTeardown();
    }

    // Builds and shows the root view, as start-up does.
    void show()
    {
        AppTheme::apply(*qApp);
        test::runTask(m_services->backgroundDownloads().initialize());
        m_root = createRootView(*m_services);
        m_root->resize(1280, 800);
        m_root->show();
    }

    // Quits as the app does at the end of a test: the services go first, so that every request
    // still under way ends (refused) before the window and the services it uses are gone.
    void quit(LocalServices& services)
    {
        services.stop();
        // Long enough for a request in its connect retries (300 ms, then 600 ms) to give up on
        // the stopped services before the app is torn down.
        pumpEvents(1'500);
        m_root.reset();
        pumpEvents(100);
        m_services.reset();
        settleAfterTeardown();
    }
    // A request that was still waiting (for a connect retry's pause, say) when the app was torn
    // down resumes, finds its client gone and ends; until it has, its coroutine frame is held.
    static void settleAfterTeardown()
    {
        QElapsedTimer timer;
        timer.start();
        while (Clock::system().pendingTimers() > 0 && timer.elapsed() < 10'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        pumpEvents(100);
    }
    static void pumpEvents(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    AppServices& services() { return *m_services; }
    QuillmarshApp& root() { return *m_root; }

    template <typename T = QWidget>
    T* find(const QString& objectName) const
    {
        return m_root ? m_root->findChild<T*>(objectName) : nullptr;
    }
    // The first widget of that name that is shown (hidden pages keep widgets of the same name).
    template <typename T = QWidget>
    T* findVisible(const QString& objectName) const
    {
        if (!m_root) {
            return nullptr;
        }
        for (T* widget : m_root->findChildren<T*>(objectName)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }
    // Waits until a visible widget of that name appears.
    template <typename T = QWidget>
    T* waitFor(const QString& objectName, int timeoutMs = 30'000) const
    {
        T* found = nullptr;
        waitUntil([&] { return (found = findVisible<T>(objectName)) != nullptr; }, timeoutMs);
        return found;
    }
    // Waits until the named widget is shown and enabled, then clicks it; false when it never was.
    bool click(const QString& objectName, int timeoutMs = 30'000) const
    {
        QWidget* widget = nullptr;
        waitUntil(
            [&] {
                widget = findVisible<QWidget>(objectName);
                return widget && widget->isEnabled();
            },
            timeoutMs);
        if (!widget || !widget->isVisible() || !widget->isEnabled()) {
            ADD_FAILURE() << objectName.toStdString() << " was never there to click";
            return false;
        }
        QTest::mouseClick(widget, Qt::LeftButton);
        return true;
    }
    // Waits for the named field, empties it and types the text as a pilot would.
    bool typeInto(const QString& objectName, const QString& text) const
    {
        auto* field = waitFor<QLineEdit>(objectName);
        if (!field) {
            ADD_FAILURE() << objectName.toStdString() << " was never there to type into";
            return false;
        }
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        return true;
    }
    // Connects the ADS-B page to a receiver on the given port: the pilot's port, not the
    // standard 4000 another program on a shared machine may hold.
    bool connectReceiverOn(quint16 port) const
    {
        return click(QStringLiteral("key_adsb_source_gdl90")) && click(QStringLiteral("key_adsb_advanced")) &&
               typeInto(QStringLiteral("key_adsb_port_field"), QString::number(port)) && click(QStringLiteral("key_adsb_connect"));
    }
    MainWindow* mainWindow() const { return m_root ? m_root->findChild<MainWindow*>() : nullptr; }

    // Types the address, asks for the code, types the code from the services' outbox and waits
    // for the main window. Signs up when the address has no account yet.
    bool signInThroughTheLoginScreen(const LocalServices& services, const QString& email)
    {
        auto* field = waitFor<QLineEdit>(QStringLiteral("key_login_email_field"));
        if (!field) {
            ADD_FAILURE() << "no login screen";
            return false;
        }
        field->setFocus();
        QTest::keyClicks(field, email);
        if (!click(QStringLiteral("key_login_continue"))) {
            return false;
        }
        auto* code = waitFor<QLineEdit>(QStringLiteral("key_login_code_field"));
        if (!code || !waitUntil([&] { return services.latestCode(email).size() == 6; })) {
            auto* error = find<QLabel>(QStringLiteral("login_error"));
            ADD_FAILURE() << "no code was sent: " << (error ? error->text().toStdString() : std::string());
            return false;
        }
        QTest::keyClicks(code, services.latestCode(email));
        if (!click(QStringLiteral("key_login_verify"))) {
            return false;
        }
        if (!waitUntil([this] { return mainWindow() && mainWindow()->isVisible(); })) {
            auto* error = find<QLabel>(QStringLiteral("login_error"));
            ADD_FAILURE() << "the main window did not open: " << (error ? error->text().toStdString() : std::string());
            return false;
        }
        return true;
    }

private:
    QString m_dataDirectory;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<QuillmarshApp> m_root;
};

} // namespace qm::test
