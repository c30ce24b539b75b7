#pragma once

#include "presentation/app/auth_gate_context.h"

#include <QString>
#include <QWidget>

namespace qm {

class AuthHealthBanner;
class DataUpdateBanner;
class HolderScope;

// The main app as the gate shows it: the session scope with the session's holders above
// everything, the auth health banner over the application view, and the application view keyed
// by identity ("app-<user id>" or "app-signed-out"). A new identity rebuilds the application view
// with all its pages and their holders, on the same location, and keeps the session's holders;
// they close when this view goes.
class SessionView : public QWidget {
    Q_OBJECT
public:
    SessionView(const AuthGateContext& context, QWidget* parent = nullptr);
    ~SessionView() override;

    void setIdentityKey(const QString& key);
    const QString& identityKey() const { return m_identityKey; }

    HolderScope* sessionScope() const { return m_scope; }
    QWidget* applicationView() const { return m_application; }
    AuthHealthBanner* banner() const { return m_banner; }
    DataUpdateBanner* dataBanner() const { return m_dataBanner; }

private:
    const AuthGateContext* m_context;
    HolderScope* m_scope;
    AuthHealthBanner* m_banner;
    DataUpdateBanner* m_dataBanner = nullptr;
    QWidget* m_application = nullptr;
    QString m_identityKey;
};

} // namespace qm
