#pragma once

#include "core/utils/clock.h"
#include "data/auth/fake_auth_session.h"
#include "data/backend/convex_client_provider.h"
#include "support/fake_convex_backend.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"

#include <QJsonArray>
#include <QJsonObject>

namespace qm::test {

// A checklist as the backend lists it.
inline QJsonObject checklistJson(const QString& id, const QString& name, const QString& category, const QJsonArray& items,
                                 bool isTemplate = false)
{
    return QJsonObject{{"_id", id}, {"name", name}, {"category", category}, {"items", items}, {"isTemplate", isTemplate}};
}

inline QJsonObject rowJson(const QString& id, const QString& text, bool section = false)
{
    return QJsonObject{{"id", id}, {"text", text}, {"isSection", section}};
}

// The backend client on a fake backend at 127.0.0.1, on a manual clock.
struct ChecklistBackend {
    ChecklistBackend()
    {
        server.start();
        convex = std::make_unique<ConvexClientProvider>(server.baseUrl(), clock);
        convex->initialize(&auth);
    }

    ManualClock clock;
    FakeHttpServer server;
    FakeConvexBackend backend{server};
    FakeAuthSession auth;
    std::unique_ptr<ConvexClientProvider> convex;
};

} // namespace qm::test
