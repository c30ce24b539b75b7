#pragma once

#include "presentation/app/auth_gate_context.h"

#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace qm {

class AuthAwareApp;
class ClerkBootstrapSplash;

// The root view and the application's one top-level window, titled "Quillmarsh": the
// authentication client's bootstrap splash until its session file is read, then the sign-in gate.
// Only the file is waited for; the client fetches its session from the service afterwards, so
// start-up never waits on the network.
class QuillmarshApp : public QWidget {
    Q_OBJECT
public:
    explicit QuillmarshApp(AuthGateContext context, QWidget* parent = nullptr);
    ~QuillmarshApp() override;

    // Reads the session file, shows the gate and starts the session's restore. Runs once, from
    // the event loop after construction; tests may call it directly.
    void start();

    AuthAwareApp* gate() const { return m_gate; }

private:
    AuthGateContext m_context;
    QStackedLayout* m_stack;
    ClerkBootstrapSplash* m_splash;
    QPointer<AuthAwareApp> m_gate;
};

} // namespace qm
