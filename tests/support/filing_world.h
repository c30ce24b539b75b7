/*
 * Gathers what a filing test needs, with all times taken from one manual clock. The constructor
 * starts the server and ties the token client to the fake session; service() and store() then
 * build the objects under test from these shared parts, and plan() makes records whose times are
 * relative to the clock.
 */
#pragma once

#include "core/preferences/preferences_store.h"
#include "core/utils/clock.h"
#include "data/auth/authenticated_http_client.h"
#include "data/auth/fake_auth_session.h"
#include "data/filing/filed_plan_store.h"
#include "data/filing/filing_service.h"
#include "support/fake_http_server.h"
#include "support/temp_dir.h"

#include <QDateTime>

namespace qm::test {

// A signed-in filing client against a fake filing API on 127.0.0.1, a preferences file and a
// manual clock at 2026-03-10 12:00 UTC.
struct FilingWorld {
    static QDateTime start() { return QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC); }

    // Members are built in declaration order: the clock must precede `tokens`, and `dir` must
    // precede `preferences`, whose path comes from it.
    ManualClock clock{start().toMSecsSinceEpoch()};
    FakeHttpServer server;
    FakeAuthSession session;
    AuthenticatedHttpClient tokens{clock};
    TempDir dir;
    PreferencesStore preferences{dir.filePath(QStringLiteral("preferences.json"))};

    FilingWorld()
    {
        // Started here so that the server is up before service() asks for its address.
        server.start();
        tokens.initialize(&session);
    }
    // Runs before any member is destroyed, so held replies are let go while the server still
    // exists.
    ~FilingWorld() { server.releaseHeld(); }

    FilingService service() { return FilingService(server.baseUrl(), tokens, clock); }
    FiledPlanStore store() { return FiledPlanStore(preferences, clock); }

    // A filed plan "<id>" KAUS → KFTW, ETD hours from now, filed an hour ago.
    FiledPlan plan(const QString& id, FilingStatus status = FilingStatus::filed, double etdHours = 2.0, const QString& rules = QStringLiteral("IFR"))
    {
        FiledPlan p;
        p.flightIdentifier = id;
        p.versionStamp = QStringLiteral("v1");
        p.departure = QStringLiteral("KAUS");
        p.destination = QStringLiteral("KFTW");
        p.routeString = QStringLiteral("CWK V17 ACT");
        p.rules = rules;
        // At the starting clock the default 2.0 hours is 7200 seconds, giving 14:00 UTC. Fractions
        // work, and a negative value puts the departure in the past.
        p.etdUtc = clock.now().addSecs(static_cast<qint64>(etdHours * 3600));
        p.filedAtUtc = clock.now().addSecs(-3600);
        p.status = status;
        p.filedFields = QMap<QString, QString>{{QStringLiteral("flightDuration"), QStringLiteral("PT1H30M")},
                                               {QStringLiteral("route"), QStringLiteral("CWK V17 ACT")}};
        return p;
    }
};

} // namespace qm::test
