#include "backend_test_fixture.h"

namespace qm::services::testing {
namespace {

QJsonObject entry(const QString& clientId, double totalTime)
{
    return {{"clientId", clientId},     {"date", 1700000000000.0}, {"aircraftTailNumber", "N123AB"}, {"aircraftType", "C172"},
            {"departure", "KPAO"},      {"destination", "KSQL"},   {"totalTime", totalTime},         {"landingsDay", 1},
            {"landingsNight", 0},       {"landingsFullStop", 1},   {"instrumentApproaches", 0},      {"holds", 0},
            {"flightRules", "vfr"},     {"isCrossCountry", false}};
}

using BackendRecordsTest = BackendFixture;

TEST_F(BackendRecordsTest, LogbookCreateUpsertsByClientIdAndKeepsTracksOutOfTheList)
{
    QJsonObject first = entry("local_1", 1.2);
    first.insert("trackJson", "[[37.4,-122.1]]");
    const QString id = ok(mutate(kAlice, "logbook:create", first)).toString();
    // The same create sent again after a lost answer lands on the same entry.
    QJsonObject again = entry("local_1", 1.5);
    EXPECT_EQ(ok(mutate(kAlice, "logbook:create", again)).toString(), id);
    // Bob's entry under the same client id is his own.
    const QString bobs = ok(mutate(kBob, "logbook:create", entry("local_1", 9.9))).toString();
    EXPECT_NE(bobs, id);

    const QJsonArray mine = list(kAlice, "logbook:list");
    ASSERT_EQ(mine.size(), 1);
    const QJsonObject stored = mine.at(0).toObject();
    EXPECT_EQ(stored.value("_id").toString(), id);
    EXPECT_EQ(stored.value("clientId").toString(), "local_1");
    EXPECT_EQ(stored.value("totalTime").toDouble(), 1.5);
    EXPECT_FALSE(stored.contains("trackJson"));
    EXPECT_FALSE(stored.value("hasTrack").toBool()) << "the second create sent no track";

    ok(mutate(kAlice, "logbook:update", {{"id", id}, {"trackJson", "[[1,2]]"}, {"remarks", "gusty"}}));
    const QJsonObject updated = list(kAlice, "logbook:list").at(0).toObject();
    EXPECT_TRUE(updated.value("hasTrack").toBool());
    EXPECT_EQ(updated.value("remarks").toString(), "gusty");
    EXPECT_EQ(updated.value("departure").toString(), "KPAO");
    EXPECT_EQ(ok(query(kAlice, "logbook:getTrack", {{"id", id}})).toObject().value("trackJson").toString(), "[[1,2]]");
    EXPECT_TRUE(ok(query(kBob, "logbook:getTrack", {{"id", id}})).isNull());

    ok(mutate(kBob, "logbook:removeByClientId", {{"clientId", "local_1"}}));
    EXPECT_EQ(list(kAlice, "logbook:list").size(), 1);
    ok(mutate(kAlice, "logbook:remove", {{"id", id}}));
    ok(mutate(kAlice, "logbook:remove", {{"id", id}})); // sent twice: still no error
    EXPECT_TRUE(list(kAlice, "logbook:list").isEmpty());
    EXPECT_FALSE(mutate(kAlice, "logbook:update", {{"id", id}, {"remarks", "x"}}).ok());
}

TEST_F(BackendRecordsTest, ImportsAThousandEntriesInOneBatchAndAnswersEachId)
{
    QJsonArray entries;
    for (int i = 0; i < 1000; ++i) {
        entries.append(entry(QStringLiteral("import_%1").arg(i), 1.0 + i / 100.0));
    }
    const QJsonArray results = ok(mutate(kAlice, "logbook:importBatch", {{"entries", entries}})).toObject().value("results").toArray();
    ASSERT_EQ(results.size(), 1000);
    QSet<QString> ids;
    for (int i = 0; i < 1000; ++i) {
        const QJsonObject result = results.at(i).toObject();
        EXPECT_EQ(result.value("clientId").toString(), QStringLiteral("import_%1").arg(i));
        ids.insert(result.value("id").toString());
    }
    EXPECT_EQ(ids.size(), 1000);
    EXPECT_FALSE(ids.contains(QString()));
    EXPECT_EQ(list(kAlice, "logbook:list").size(), 1000);

    // The batch sent again (its answer lost) changes nothing and answers the same ids.
    const QJsonArray again = ok(mutate(kAlice, "logbook:importBatch", {{"entries", entries}})).toObject().value("results").toArray();
    EXPECT_EQ(again, results);
    EXPECT_EQ(list(kAlice, "logbook:list").size(), 1000);
}

TEST_F(BackendRecordsTest, AFailingMutationLeavesNothingHalfWritten)
{
    // The bad entry is the last: the 499 before it must not stay behind.
    QJsonArray entries;
    for (int i = 0; i < 499; ++i) {
        entries.append(entry(QStringLiteral("import_%1").arg(i), 1.0));
    }
    QJsonObject bad = entry("import_bad", 1.0);
    bad.insert("totalTime", "one hour");
    entries.append(bad);
    const Answer answer = mutate(kAlice, "logbook:importBatch", {{"entries", entries}});
    EXPECT_FALSE(answer.ok());
    EXPECT_TRUE(answer.error().contains(".entries[499].totalTime")) << answer.error().toStdString();
    EXPECT_TRUE(list(kAlice, "logbook:list").isEmpty());

    // Calls refused on another user's checklist write nothing for either user.
    const QString checklist = ok(mutate(kAlice, "checklists:create", {{"name", "Preflight"}, {"category", "preflight"},
                                                                      {"items", QJsonArray{QJsonObject{{"id", "i1"}, {"text", "Fuel"}}}},
                                                                      {"isTemplate", false}}))
                                  .toString();
    EXPECT_FALSE(mutate(kBob, "checklists:startRun", {{"checklistId", checklist}}).ok());
    EXPECT_FALSE(mutate(kBob, "checklists:duplicate", {{"id", checklist}}).ok());
    EXPECT_EQ(list(kAlice, "checklists:list").size(), 1);
    EXPECT_TRUE(list(kBob, "checklists:list").isEmpty());

    // What was committed survives a reopen of the file.
    reopen();
    EXPECT_EQ(list(kAlice, "checklists:list").size(), 1);
}

TEST_F(BackendRecordsTest, ChecklistsDuplicateAndRunThroughTheirItems)
{
    const QJsonArray items{QJsonObject{{"id", "i1"}, {"text", "Fuel"}}, QJsonObject{{"id", "i2"}, {"text", "Oil"}}};
    const QString id = ok(mutate(kAlice, "checklists:create", {{"name", "Preflight"}, {"category", "preflight"}, {"items", items}, {"isTemplate", false}})).toString();
    const QString copy = ok(mutate(kAlice, "checklists:duplicate", {{"id", id}, {"asTemplate", true}})).toString();
    const QString named = ok(mutate(kAlice, "checklists:duplicate", {{"id", id}, {"name", "Mine"}})).toString();
    const QJsonArray all = list(kAlice, "checklists:list");
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all.at(1).toObject().value("_id").toString(), copy);
    EXPECT_EQ(all.at(1).toObject().value("name").toString(), "Preflight (Copy)");
    EXPECT_TRUE(all.at(1).toObject().value("isTemplate").toBool());
    EXPECT_EQ(all.at(1).toObject().value("items").toArray(), items);
    EXPECT_EQ(all.at(2).toObject().value("_id").toString(), named);
    EXPECT_EQ(all.at(2).toObject().value("name").toString(), "Mine");
    EXPECT_FALSE(all.at(2).toObject().value("isTemplate").toBool());

    const QString run = ok(mutate(kAlice, "checklists:startRun", {{"checklistId", id}})).toString();
    EXPECT_FALSE(run.isEmpty());
    ok(mutate(kAlice, "checklists:completeItem", {{"runId", run}, {"itemId", "i1"}}));
    ok(mutate(kAlice, "checklists:completeItem", {{"runId", run}, {"itemId", "i1"}}));
    ok(mutate(kAlice, "checklists:completeRun", {{"runId", run}}));
    EXPECT_EQ(mutate(kBob, "checklists:completeRun", {{"runId", run}}).error(), "Checklist run not found");

    ok(mutate(kAlice, "checklists:update", {{"id", id}, {"name", "Before start"}}));
    EXPECT_EQ(list(kAlice, "checklists:list").at(0).toObject().value("items").toArray(), items);
    ok(mutate(kAlice, "checklists:remove", {{"id", id}}));
    EXPECT_EQ(list(kAlice, "checklists:list").size(), 2);
    EXPECT_FALSE(mutate(kAlice, "checklists:completeItem", {{"runId", run}, {"itemId", "i2"}}).ok()) << "runs go with their checklist";
}

TEST_F(BackendRecordsTest, CorrectionsAreListedSinceAWatermarkWithoutTheirSender)
{
    const auto report = [](const QString& clientId, const QString& airport, double price) {
        return QJsonObject{{"clientId", clientId}, {"airportId", airport}, {"fboName", "Sky FBO"}, {"fuelType", "100LL"},
                           {"serviceType", "full"}, {"kind", "price"}, {"price", price}};
    };
    const QString first = ok(mutate(kAlice, "corrections:submit", report("c1", "kpao", 6.10))).toString();
    const qint64 watermark = m_clock.nowMs();
    m_clock.advance(1000);
    const QString second = ok(mutate(kBob, "corrections:submit", report("c2", "KSQL", 5.90))).toString();
    m_clock.advance(1000);
    ok(mutate(kAlice, "corrections:submit", QJsonObject{{"clientId", "c3"}, {"airportId", "KPAO"}, {"fboName", "Sky FBO"}, {"fuelType", "Jet A"},
                                                         {"serviceType", "self"}, {"kind", "unavailable"}}));
    // Sent again: the same report.
    EXPECT_EQ(ok(mutate(kAlice, "corrections:submit", report("c1", "KPAO", 6.10))).toString(), first);

    const QJsonArray since = list(kBob, "corrections:listSince", {{"sinceMs", static_cast<double>(watermark)}});
    ASSERT_EQ(since.size(), 2);
    const QJsonObject bobs = since.at(0).toObject();
    EXPECT_EQ(bobs.value("id").toString(), second);
    EXPECT_EQ(bobs.value("airportId").toString(), "KSQL");
    EXPECT_EQ(bobs.value("price").toDouble(), 5.90);
    EXPECT_EQ(bobs.value("status").toString(), "accepted");
    EXPECT_EQ(bobs.value("createdAt").toInteger(), watermark + 1000);
    EXPECT_TRUE(since.at(1).toObject().value("price").isNull());
    for (const QJsonValue& item : since) {
        EXPECT_FALSE(item.toObject().contains("clientId"));
        EXPECT_FALSE(item.toObject().contains("userId"));
    }
    EXPECT_EQ(list(kBob, "corrections:listSince", {{"sinceMs", 0}}).size(), 3);
    EXPECT_TRUE(list(kBob, "corrections:listSince", {{"sinceMs", static_cast<double>(m_clock.nowMs())}}).isEmpty());
    EXPECT_EQ(list(kBob, "corrections:listForAirport", {{"airportId", "kpao"}}).size(), 2);
}

TEST_F(BackendRecordsTest, WaypointsAndPadsUpsertByClientIdAndTheNewerWriteWins)
{
    const auto waypoint = [](const QString& name, double updatedAt) {
        return QJsonObject{{"clientId", "local_w1"}, {"name", name}, {"lat", 37.5}, {"lng", -122.2}, {"updatedAt", updatedAt}};
    };
    const QString id = ok(mutate(kAlice, "userWaypoints:upsert", waypoint("HOME", 1000))).toString();
    EXPECT_EQ(ok(mutate(kAlice, "userWaypoints:upsert", waypoint("HOUSE", 2000))).toString(), id);
    EXPECT_EQ(ok(mutate(kAlice, "userWaypoints:upsert", waypoint("STALE", 1500))).toString(), id);
    QJsonArray waypoints = list(kAlice, "userWaypoints:list");
    ASSERT_EQ(waypoints.size(), 1);
    EXPECT_EQ(waypoints.at(0).toObject().value("name").toString(), "HOUSE");
    EXPECT_EQ(waypoints.at(0).toObject().value("updatedAt").toDouble(), 2000);

    ok(mutate(kAlice, "userWaypoints:removeByClientId", {{"clientId", "local_w1"}}));
    waypoints = list(kAlice, "userWaypoints:list");
    ASSERT_EQ(waypoints.size(), 1) << "a deleted waypoint stays listed so other devices learn of it";
    EXPECT_TRUE(waypoints.at(0).toObject().contains("deletedAt"));
    EXPECT_TRUE(list(kBob, "userWaypoints:list").isEmpty());

    const QJsonObject pad{{"clientId", "local_p1"}, {"name", "ATIS"}, {"template", "blank"}, {"content", "wind 270"}, {"updatedAt", 10}};
    const QString padId = ok(mutate(kAlice, "scratchpads:upsert", pad)).toString();
    ok(mutate(kAlice, "scratchpads:update", {{"id", padId}, {"name", "ATIS"}, {"content", "wind 280"}}));
    const QJsonObject stored = list(kAlice, "scratchpads:list").at(0).toObject();
    EXPECT_EQ(stored.value("content").toString(), "wind 280");
    EXPECT_EQ(stored.value("template").toString(), "blank");
    EXPECT_EQ(stored.value("clientId").toString(), "local_p1");
    ok(mutate(kBob, "scratchpads:remove", {{"id", padId}}));
    EXPECT_EQ(list(kAlice, "scratchpads:list").size(), 1);
    ok(mutate(kAlice, "scratchpads:removeByClientId", {{"clientId", "local_p1"}}));
    EXPECT_TRUE(list(kAlice, "scratchpads:list").isEmpty());
}

TEST_F(BackendRecordsTest, SingleRecordsOfPreferencesAndTheLegacyPad)
{
    EXPECT_TRUE(ok(query(kAlice, "preferences:get")).isNull());
    ok(mutate(kAlice, "preferences:update", {{"distanceUnits", "nm"}}));
    ok(mutate(kAlice, "preferences:update", {{"medicalValidityMonths", 24}}));
    const QJsonObject prefs = ok(query(kAlice, "preferences:get")).toObject();
    EXPECT_EQ(prefs.value("distanceUnits").toString(), "nm");
    EXPECT_EQ(prefs.value("medicalValidityMonths").toInt(), 24);
    EXPECT_TRUE(ok(query(kBob, "preferences:get")).isNull());
    ok(mutate(kAlice, "preferences:reset"));
    EXPECT_TRUE(ok(query(kAlice, "preferences:get")).isNull());

    EXPECT_TRUE(ok(query(kAlice, "scratchpad:get")).isNull());
    ok(mutate(kAlice, "scratchpad:update", {{"content", "old notes"}}));
    EXPECT_EQ(ok(query(kAlice, "scratchpad:get")).toObject().value("content").toString(), "old notes");
}

TEST_F(BackendRecordsTest, PendingFlightsListWaitingOnesNewestFirstAndKeepThePilotsDecision)
{
    const auto flight = [](const QString& clientId, double createdAt) {
        return QJsonObject{{"clientId", clientId}, {"departureTime", createdAt - 3600000}, {"landingTime", createdAt},
                           {"totalFlightTimeMinutes", 60}, {"source", "gpsAutoDetect"}, {"status", "pending"},
                           {"trackJson", "[]"}, {"createdAt", createdAt}};
    };
    ok(mutate(kAlice, "pendingFlights:create", flight("f1", 1000)));
    ok(mutate(kAlice, "pendingFlights:create", flight("f2", 2000)));
    QJsonArray waiting = list(kAlice, "pendingFlights:list");
    ASSERT_EQ(waiting.size(), 2);
    EXPECT_EQ(waiting.at(0).toObject().value("clientId").toString(), "f2");
    EXPECT_EQ(waiting.at(0).toObject().value("trackJson").toString(), "[]");

    ok(mutate(kAlice, "pendingFlights:updateStatus", {{"clientId", "f2"}, {"status", "dismissed"}}));
    ok(mutate(kAlice, "pendingFlights:create", flight("f2", 2000))); // pushed again
    waiting = list(kAlice, "pendingFlights:list");
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_EQ(waiting.at(0).toObject().value("clientId").toString(), "f1");
    EXPECT_FALSE(mutate(kBob, "pendingFlights:updateStatus", {{"clientId", "f1"}, {"status", "accepted"}}).ok());
    ok(mutate(kAlice, "pendingFlights:cleanup"));
    ok(mutate(kAlice, "pendingFlights:updateStatus", {{"clientId", "f1"}, {"status", "accepted"}}));
    EXPECT_TRUE(list(kAlice, "pendingFlights:list").isEmpty());
    EXPECT_EQ(mutate(kAlice, "pendingFlights:updateStatus", {{"clientId", "f2"}, {"status", "pending"}}).error(), "Pending flight not found")
        << "cleanup removed the dismissed flight";
}

TEST_F(BackendRecordsTest, PurgeRemovesEveryRecordOfTheCallerAndNoOneElses)
{
    for (const QString& user : {kAlice, kBob}) {
        ok(mutate(user, "logbook:create", entry("local_1", 1.0)));
        ok(mutate(user, "preferences:update", {{"speedUnits", "kts"}}));
        ok(mutate(user, "userWaypoints:upsert", {{"clientId", "w"}, {"name", "HOME"}, {"lat", 1.0}, {"lng", 2.0}, {"updatedAt", 1}}));
    }
    EXPECT_EQ(ok(mutate(kAlice, "account:purge")).toObject().value("deleted").toInt(), 3);
    EXPECT_TRUE(list(kAlice, "logbook:list").isEmpty());
    EXPECT_TRUE(list(kAlice, "userWaypoints:list").isEmpty());
    EXPECT_TRUE(ok(query(kAlice, "preferences:get")).isNull());
    EXPECT_EQ(list(kBob, "logbook:list").size(), 1);
    EXPECT_EQ(list(kBob, "userWaypoints:list").size(), 1);
    EXPECT_TRUE(ok(query(kBob, "preferences:get")).isObject());
}

} // namespace
} // namespace qm::services::testing
