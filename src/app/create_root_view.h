#pragma once

#include <memory>

namespace qm {

class AppServices;
class QuillmarshApp;

// The root view over the application's services: the sign-in gate with the login screen and the
// main app, whose session scope gets the session's holders and whose application view is the main
// window. The services outlive it.
std::unique_ptr<QuillmarshApp> createRootView(AppServices& services);

} // namespace qm
