#pragma once

#include <memory>

class QWidget;

namespace qm {

class AppServices;
class HolderScope;
class MainWindow;

// The holders every screen of the session shares, in their fixed order, each made when a screen
// first asks for it. The gate puts them into the session scope once per entry into the main app.
void provideSessionHolders(HolderScope& session, AppServices& services);

// The main window over the application's services, with its map layers: the street map at once,
// the first installed offline chart on top of it as soon as its file is open. The session's
// holders sit in the window's own scope. The services outlive the window.
std::unique_ptr<MainWindow> createMainWindow(AppServices& services);

// The same window as the signed-in application view inside the gate's session view, whose scope
// already holds the session's holders; the session view owns it.
MainWindow* createApplicationView(AppServices& services, QWidget* sessionView);

} // namespace qm
