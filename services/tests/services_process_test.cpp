// The program itself, started on free ports with its own data folder, spoken to over HTTP.
#include <httplib.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "qms_services_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        new QCoreApplication(argc, argv);
    }
}

QJsonObject jsonOf(const std::string& body) { return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object(); }


class ServicesProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("pack/aviation-data"));
        QFile versions(m_dir.filePath(QStringLiteral("pack/aviation-data/versions.json")));
        ASSERT_TRUE(versions.open(QIODevice::WriteOnly));
        versions.write(R"({"aviation":{"version":"2026-12"}})");
        versions.close();
        QFile secret(m_dir.filePath(QStringLiteral("secret.txt")));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("outside the pack");
        secret.close();
        QFile::link(m_dir.filePath(QStringLiteral("secret.txt")), m_dir.filePath(QStringLiteral("pack/link.txt")));
        start();
    }

    void TearDown() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    void start()
    {
        const QString portsFile = m_dir.filePath(QStringLiteral("ports.json"));
        QFile::remove(portsFile);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(QMS_SERVICES_PROGRAM),
                        {QStringLiteral("--data-dir"), m_dir.path(), QStringLiteral("--free-ports"), QStringLiteral("--ports-file"), portsFile,
                         QStringLiteral("--token-lifetime"), QStringLiteral("5")});
        ASSERT_TRUE(m_process.waitForStarted(10000));
        QByteArray out;
        while (!out.contains("ready") && m_process.waitForReadyRead(20000)) {
            out += m_process.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("ready")) << out.constData();
        QFile ports(portsFile);
        ASSERT_TRUE(ports.open(QIODevice::ReadOnly));
        const QJsonObject json = QJsonDocument::fromJson(ports.readAll()).object();
        for (auto it = json.begin(); it != json.end(); ++it) {
            m_ports.insert(it.key(), it.value().toInt());
        }
        ASSERT_EQ(m_ports.size(), 6);
    }

    httplib::Client client(const QString& service) const
    {
        httplib::Client c("127.0.0.1", m_ports.value(service));
        c.set_read_timeout(10, 0);
        return c;
    }

    QString latestCodeFor(const QString& email) const
    {
        QDir outbox(m_dir.filePath(QStringLiteral("outbox")));
        const QStringList files = outbox.entryList(QDir::Files, QDir::Name);
        if (files.isEmpty()) {
            return {};
        }
        QFile file(outbox.filePath(files.last()));
        file.open(QIODevice::ReadOnly);
        const QRegularExpression line(QStringLiteral("^Code for (.+): (\\d{6})"));
        const auto match = line.match(QString::fromUtf8(file.readAll()));
        return match.hasMatch() && match.captured(1) == email ? match.captured(2) : QString();
    }

    // Signs a new user up by the e-mailed code and returns a session token.
    std::string signUp(const QString& email)
    {
        auto auth = client(QStringLiteral("auth"));
        auto created = auth.Post("/v1/client?_is_native=1");
        EXPECT_TRUE(created && created->status == 200);
        const std::string credential = created->get_header_value("Authorization");
        EXPECT_FALSE(credential.empty());
        const httplib::Headers headers{{"Authorization", credential}};
        const auto type = "application/x-www-form-urlencoded";
        auto signUp = auth.Post("/v1/client/sign_ups?_is_native=1", headers, "email_address=" + email.toStdString(), type);
        EXPECT_EQ(signUp->status, 200) << signUp->body;
        const QString id = jsonOf(signUp->body).value(QStringLiteral("response")).toObject().value(QStringLiteral("id")).toString();
        const std::string base = "/v1/client/sign_ups/" + id.toStdString();
        EXPECT_EQ(auth.Post(base + "/prepare_verification", headers, "strategy=email_code", type)->status, 200);
        const QString code = latestCodeFor(email);
        EXPECT_EQ(code.size(), 6);
        auto wrong = auth.Post(base + "/attempt_verification", headers, "strategy=email_code&code=000000x", type);
        EXPECT_EQ(wrong->status, 422);
        EXPECT_TRUE(wrong->body.find("form_code_incorrect") != std::string::npos);
        auto attempt = auth.Post(base + "/attempt_verification", headers, "strategy=email_code&code=" + code.toStdString(), type);
        EXPECT_EQ(attempt->status, 200) << attempt->body;
        const QJsonObject response = jsonOf(attempt->body).value(QStringLiteral("response")).toObject();
        EXPECT_EQ(response.value(QStringLiteral("status")).toString(), QStringLiteral("complete"));
        const std::string session = response.value(QStringLiteral("created_session_id")).toString().toStdString();
        auto token = auth.Post("/v1/client/sessions/" + session + "/tokens/convex", headers, "", type);
        EXPECT_EQ(token->status, 200) << token->body;
        EXPECT_EQ(auth.Post("/v1/client/sessions/" + session + "/tokens/unknown", headers, "", type)->status, 404);
        return jsonOf(token->body).value(QStringLiteral("jwt")).toString().toStdString();
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    QMap<QString, int> m_ports;
};

TEST_F(ServicesProcess, SignUpByCodeGivesATokenTheOtherServicesAcceptUntilItExpires)
{
    const std::string jwt = signUp(QStringLiteral("pilot@example.com"));
    ASSERT_FALSE(jwt.empty());
    auto weather = client(QStringLiteral("weather"));
    auto ok = weather.Get("/api/v1/metar?stations=KSEA", {{"Authorization", "Bearer " + jwt}});
    ASSERT_EQ(ok->status, 200);
    EXPECT_EQ(jsonOf(ok->body).value(QStringLiteral("success")), QJsonValue(true));
    EXPECT_EQ(jsonOf(ok->body).value(QStringLiteral("data")), QJsonValue(QJsonArray()));

    // A forged signature, the same signature spelt with its unused last bits set, a token with
    // "none" as its algorithm, no token at all.
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string forged = jwt;
    const std::size_t middle = jwt.rfind('.') + 10;
    forged[middle] = alphabet[alphabet.find(forged[middle]) ^ 32];
    std::string respelt = jwt;
    respelt.back() = alphabet[alphabet.find(respelt.back()) ^ 1];
    const std::string payload = jwt.substr(jwt.find('.') + 1, jwt.rfind('.') - jwt.find('.') - 1);
    const std::string unsignedToken = "eyJhbGciOiJub25lIn0." + payload + ".";
    for (const std::string& bad : {forged, respelt, unsignedToken, std::string("garbage")}) {
        auto refused = weather.Get("/api/v1/metar", {{"Authorization", "Bearer " + bad}});
        EXPECT_EQ(refused->status, 401) << bad;
        EXPECT_EQ(jsonOf(refused->body).value(QStringLiteral("success")), QJsonValue(false));
    }
    EXPECT_EQ(weather.Get("/api/v1/metar")->status, 401);

    // The token lives five seconds here (long enough for a loaded machine to sign up and ask
    // once); wait past the expiry it carries rather than for a fixed time.
    const QJsonObject claims = QJsonDocument::fromJson(QByteArray::fromBase64(QByteArray::fromStdString(payload),
        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)).object();
    const qint64 expiry = claims.value(QStringLiteral("exp")).toInteger();
    ASSERT_GT(expiry, 0);
    while (QDateTime::currentSecsSinceEpoch() <= expiry) {
        QThread::msleep(200);
    }
    auto expired = weather.Get("/api/v1/metar", {{"Authorization", "Bearer " + jwt}});
    EXPECT_EQ(expired->status, 401);
    EXPECT_TRUE(expired->body.find("expired") != std::string::npos) << expired->body;
}

TEST_F(ServicesProcess, AuthRefusesUnknownClientsAddressesAndTakenAddresses)
{
    auto auth = client(QStringLiteral("auth"));
    auto noClient = auth.Get("/v1/client?_is_native=1", {{"Authorization", "not-a-credential"}});
    EXPECT_EQ(noClient->status, 401);
    EXPECT_TRUE(noClient->body.find("authentication_invalid") != std::string::npos);
    signUp(QStringLiteral("taken@example.com"));
    auto created = auth.Post("/v1/client");
    const httplib::Headers headers{{"Authorization", created->get_header_value("Authorization")}};
    const auto type = "application/x-www-form-urlencoded";
    EXPECT_TRUE(auth.Post("/v1/client/sign_ups", headers, "email_address=taken%40example.com", type)->body.find("form_identifier_exists") != std::string::npos);
    EXPECT_TRUE(auth.Post("/v1/client/sign_ins", headers, "identifier=nobody%40example.com", type)->body.find("form_identifier_not_found") != std::string::npos);
    EXPECT_EQ(auth.Post("/v1/client/sign_ups", headers, "email_address=not-an-address", type)->status, 422);
    EXPECT_EQ(auth.Get("/v1/nothing/here", headers)->status, 404);
}

TEST_F(ServicesProcess, DataHostServesFilesWithLengthTagAndRangesAndRefusesEveryWayOut)
{
    auto data = client(QStringLiteral("data"));
    const std::string path = "/quillmarsh-data/aviation-data/versions.json";
    auto whole = data.Get(path);
    ASSERT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, R"({"aviation":{"version":"2026-12"}})");
    EXPECT_EQ(whole->get_header_value("Content-Length"), std::to_string(whole->body.size()));
    const std::string etag = whole->get_header_value("ETag");
    ASSERT_FALSE(etag.empty());
    EXPECT_EQ(data.Get(path, {{"If-None-Match", etag}})->status, 304);
    auto part = data.Get(path, {{"Range", "bytes=2-9"}});
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, whole->body.substr(2, 8));
    EXPECT_EQ(data.Get(path, {{"Range", "bytes=5000-"}})->status, 416);

    for (const char* escape : {"/quillmarsh-data/../secret.txt", "/quillmarsh-data/%2e%2e/secret.txt", "/quillmarsh-data/aviation-data/%2E%2E/%2e%2e/secret.txt",
                               "/quillmarsh-data/%2e%2e%2fsecret.txt", "/quillmarsh-data//etc/passwd", "/quillmarsh-data/link.txt",
                               "/quillmarsh-data/aviation-data/..%5c..%5csecret.txt", "/quillmarsh-data/missing.json", "/secret.txt"}) {
        auto refused = data.Get(escape);
        ASSERT_TRUE(refused) << escape;
        EXPECT_EQ(refused->status, 404) << escape;
        EXPECT_TRUE(refused->body.find("outside") == std::string::npos) << escape;
    }
}

TEST_F(ServicesProcess, BoundsAndUnknownPathsGetTheServicesErrors)
{
    const std::string big(9 * 1024 * 1024, 'x');
    auto backend = client(QStringLiteral("backend"));
    EXPECT_EQ(backend.Post("/api/mutation", std::string(R"({"path":"logbook:create","args":{},"pad":")") + big + "\"}", "application/json")->status, 413);
    EXPECT_EQ(backend.Post("/api/nothing", "{}", "application/json")->status, 404);
    auto auth = client(QStringLiteral("auth"));
    EXPECT_EQ(auth.Post("/v1/client", big, "application/x-www-form-urlencoded")->status, 413);
    auto weather = client(QStringLiteral("weather"));
    EXPECT_EQ(weather.Get("/api/v2/metar")->status, 404);
    auto tiles = client(QStringLiteral("tiles"));
    EXPECT_EQ(tiles.Get("/3/2/1.png")->status, 404);
    EXPECT_EQ(tiles.Get("/../../secret.txt")->status, 404);
}

TEST_F(ServicesProcess, AnErrorEnvelopeIsStoredAsAFileAndTermStopsCleanly)
{
    auto errors = client(QStringLiteral("errors"));
    const std::string envelope = "{\"event_id\":\"0123456789abcdef0123456789abcdef\"}\n{\"type\":\"event\"}\n{}\n";
    EXPECT_EQ(errors.Post("/api/1/envelope/", {{"X-Sentry-Auth", "Sentry sentry_version=7, sentry_key=wrong"}}, envelope,
                          "application/x-sentry-envelope")->status, 401);
    auto stored = errors.Post("/api/1/envelope/", {{"X-Sentry-Auth", "Sentry sentry_version=7, sentry_key=public"}}, envelope,
                              "application/x-sentry-envelope");
    ASSERT_EQ(stored->status, 200);
    EXPECT_EQ(jsonOf(stored->body).value(QStringLiteral("id")).toString(), QStringLiteral("0123456789abcdef0123456789abcdef"));
    QDir reports(m_dir.filePath(QStringLiteral("error_reports")));
    const QStringList files = reports.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile file(reports.filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), envelope);

    ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
    ASSERT_TRUE(m_process.waitForFinished(15000));
    EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_process.exitCode(), 0);
}

} // namespace
