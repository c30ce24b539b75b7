#include "backend_test_fixture.h"

namespace qm::services::testing {
namespace {

QJsonObject aircraftArgs(const QString& tail)
{
    return {{"tailNumber", tail},      {"type", "C172"},         {"cruiseSpeedKts", 110.0}, {"fuelBurnGph", 8.5},
            {"usableFuelGal", 53.0},   {"emptyWeightLbs", 1650.0}, {"maxGrossWeightLbs", 2450.0}, {"hasGps", true},
            {"hasAutopilot", false},   {"hasAdsb", true},        {"equipmentSuffix", "/G"}, {"isDefault", false}};
}

using BackendServiceTest = BackendFixture;

TEST_F(BackendServiceTest, AssignsIdsAndKeepsEachUsersRecordsToThemselves)
{
    const QString first = ok(mutate(kAlice, "aircraft:create", aircraftArgs("N123AB"))).toString();
    const QString second = ok(mutate(kAlice, "aircraft:create", aircraftArgs("N456CD"))).toString();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_FALSE(first.startsWith("local_"));

    const QJsonArray mine = list(kAlice, "aircraft:list");
    ASSERT_EQ(mine.size(), 2);
    const QJsonObject stored = mine.at(0).toObject();
    EXPECT_EQ(stored.value("_id").toString(), first);
    EXPECT_EQ(stored.value("tailNumber").toString(), "N123AB");
    EXPECT_EQ(stored.value("cruiseSpeedKts").toDouble(), 110.0);
    EXPECT_EQ(stored.value("createdAt").toInteger(), m_clock.nowMs());
    EXPECT_FALSE(stored.contains("userId"));

    // Bob sees nothing of Alice's, and cannot change, remove or read her records by their ids.
    EXPECT_TRUE(list(kBob, "aircraft:list").isEmpty());
    const Answer update = mutate(kBob, "aircraft:update", {{"id", first}, {"tailNumber", "STOLEN"}, {"isDefault", true}});
    EXPECT_FALSE(update.ok());
    EXPECT_EQ(update.error(), "Aircraft not found");
    ok(mutate(kBob, "aircraft:remove", {{"id", first}}));
    ok(mutate(kAlice, "weightBalance:save", {{"aircraftId", first}, {"name", "Std"}, {"emptyWeightLbs", 1650.0}, {"emptyWeightArm", 39.0},
                                             {"maxGrossWeightLbs", 2450.0}, {"stations", QJsonArray()}, {"envelope", QJsonArray()}}));
    EXPECT_TRUE(ok(query(kBob, "weightBalance:get", {{"aircraftId", first}})).isNull());
    ok(mutate(kBob, "account:purge"));

    const QJsonArray after = list(kAlice, "aircraft:list");
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after.at(0).toObject().value("tailNumber").toString(), "N123AB");
    EXPECT_TRUE(ok(query(kAlice, "weightBalance:get", {{"aircraftId", first}})).isObject());
}

TEST_F(BackendServiceTest, PartialUpdateKeepsTheFieldsNotGiven)
{
    const QString id = ok(mutate(kAlice, "aircraft:create", aircraftArgs("N123AB"))).toString();
    m_clock.advance(5000);
    ok(mutate(kAlice, "aircraft:update", {{"id", id}, {"fuelBurnGph", 9.2}, {"isDefault", true}}));
    const QJsonObject stored = list(kAlice, "aircraft:list").at(0).toObject();
    EXPECT_EQ(stored.value("fuelBurnGph").toDouble(), 9.2);
    EXPECT_TRUE(stored.value("isDefault").toBool());
    EXPECT_EQ(stored.value("tailNumber").toString(), "N123AB");
    EXPECT_EQ(stored.value("cruiseSpeedKts").toDouble(), 110.0);
    EXPECT_EQ(stored.value("equipmentSuffix").toString(), "/G");
    EXPECT_EQ(stored.value("updatedAt").toInteger() - stored.value("createdAt").toInteger(), 5000);

    // A second default takes the flag from the first.
    QJsonObject other = aircraftArgs("N789EF");
    other.insert("isDefault", true);
    ok(mutate(kAlice, "aircraft:create", other));
    const QJsonArray both = list(kAlice, "aircraft:list");
    EXPECT_FALSE(both.at(0).toObject().value("isDefault").toBool());
    EXPECT_TRUE(both.at(1).toObject().value("isDefault").toBool());
}

TEST_F(BackendServiceTest, CallsWithoutAUserReadAndWriteNothing)
{
    const QString id = ok(mutate(kAlice, "aircraft:create", aircraftArgs("N123AB"))).toString();
    for (const Caller::TokenProblem problem : {Caller::TokenProblem::missing, Caller::TokenProblem::expired, Caller::TokenProblem::invalid}) {
        const Caller nobody{std::nullopt, problem};
        for (const auto& [isMutation, path, args] :
             std::vector<std::tuple<bool, QString, QJsonObject>>{{false, "aircraft:list", {}},
                                                                 {true, "aircraft:remove", {{"id", id}}},
                                                                 {true, "account:purge", {}},
                                                                 {true, "aircraft:create", aircraftArgs("N999ZZ")},
                                                                 {true, "no:such", {}}}) {
            const Answer answer = raw(isMutation, nobody, body(path, args));
            EXPECT_EQ(answer.status, 401) << path.toStdString();
            EXPECT_EQ(answer.envelope.value("status").toString(), "error");
            EXPECT_EQ(answer.error(), BackendService::unauthenticatedMessage());
            EXPECT_FALSE(answer.envelope.contains("value"));
        }
        // A garbage body is refused the same way: the token is looked at first.
        EXPECT_EQ(raw(true, nobody, "{not json").status, 401);
    }
    const QJsonArray stored = list(kAlice, "aircraft:list");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0).toObject().value("_id").toString(), id);
}

TEST_F(BackendServiceTest, MalformedBodiesAndUnknownFunctionsGetTheErrorEnvelope)
{
    struct Case {
        QByteArray body;
        int status;
        const char* messageStart;
    };
    const std::vector<Case> cases = {
        {"", 400, "Malformed request body"},
        {"{\"path\":\"aircraft:list\",\"args\":", 400, "Malformed request body"},
        {"[1,2]", 400, "Malformed request body"},
        {"{\"args\":{}}", 400, "Malformed request body"},
        {"{\"path\":42,\"args\":{}}", 400, "Malformed request body"},
        {"{\"path\":\"aircraft:list\",\"args\":[]}", 400, "Malformed request body"},
        {"{\"path\":\"aircraft:list\",\"args\":\"x\"}", 400, "Malformed request body"},
        {"{\"path\":\"aircraft:fly\",\"args\":{}}", 404, "Could not find public function for 'aircraft:fly'"},
        {"{\"path\":\"'; DROP TABLE records; --\",\"args\":{}}", 404, "Could not find public function"},
        {QByteArray(100000, '['), 400, "Malformed request body"},
    };
    for (const Case& c : cases) {
        const Answer answer = raw(false, signedIn(kAlice), c.body);
        EXPECT_EQ(answer.status, c.status) << c.body.left(60).toStdString();
        EXPECT_EQ(answer.envelope.value("status").toString(), "error");
        EXPECT_TRUE(answer.error().startsWith(QLatin1String(c.messageStart))) << answer.error().toStdString();
    }
    // A query through the mutation endpoint and the other way round are refused.
    EXPECT_EQ(raw(true, signedIn(kAlice), body("aircraft:list", {})).status, 400);
    EXPECT_EQ(raw(false, signedIn(kAlice), body("aircraft:create", aircraftArgs("N1"))).status, 400);
    EXPECT_TRUE(list(kAlice, "aircraft:list").isEmpty());
    // Missing "args" reads as none.
    EXPECT_TRUE(raw(false, signedIn(kAlice), "{\"path\":\"aircraft:list\"}").ok());
}

TEST_F(BackendServiceTest, WrongArgumentsGetTheValidationErrorAndStoreNothing)
{
    struct Case {
        const char* path;
        QJsonObject args;
        const char* contains;
    };
    QJsonObject textForNumber = aircraftArgs("N1");
    textForNumber.insert("cruiseSpeedKts", "fast");
    QJsonObject missing = aircraftArgs("N1");
    missing.remove("tailNumber");
    QJsonObject extra = aircraftArgs("N1");
    extra.insert("userId", kBob);
    QJsonObject nullValue = aircraftArgs("N1");
    nullValue.insert("year", QJsonValue::Null);
    QJsonObject badProfiles = aircraftArgs("N1");
    badProfiles.insert("performanceProfiles", QJsonArray{1, 2});
    const std::vector<Case> cases = {
        {"aircraft:create", textForNumber, "Path: .cruiseSpeedKts"},
        {"aircraft:create", missing, "`tailNumber`"},
        {"aircraft:create", extra, "extra field `userId`"},
        {"aircraft:create", nullValue, "Path: .year"},
        {"aircraft:create", badProfiles, "Path: .performanceProfiles"},
        {"aircraft:update", {{"id", 42}, {"isDefault", true}}, "Path: .id"},
        {"logbook:importBatch", {{"entries", "all of them"}}, "Path: .entries"},
        {"corrections:submit", {{"clientId", "c1"}}, "missing the required field"},
        {"pendingFlights:updateStatus", {{"clientId", "f1"}, {"status", "logged"}}, "Path: .status"},
    };
    for (const Case& c : cases) {
        const Answer answer = mutate(kAlice, c.path, c.args);
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.envelope.value("status").toString(), "error");
        EXPECT_TRUE(answer.error().startsWith("ArgumentValidationError: ")) << answer.error().toStdString();
        EXPECT_TRUE(answer.error().contains(QLatin1String(c.contains))) << answer.error().toStdString();
    }
    EXPECT_TRUE(list(kAlice, "aircraft:list").isEmpty());
    EXPECT_EQ(ok(query(kAlice, "logbook:getTrack", {{"id", "x"}})), QJsonValue(QJsonValue::Null));
    EXPECT_FALSE(query(kAlice, "corrections:listSince", {{"sinceMs", "yesterday"}}).ok());
}

} // namespace
} // namespace qm::services::testing
