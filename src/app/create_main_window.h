#pragma once

#include <memory>

namespace qm {

class AppServices;
class MainWindow;

// The main window over the application's services, with its map layers: the street map at once,
// the first installed offline chart on top of it as soon as its file is open. The services
// outlive the window.
std::unique_ptr<MainWindow> createMainWindow(AppServices& services);

} // namespace qm
