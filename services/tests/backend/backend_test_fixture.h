#pragma once

#include "backend/backend_service.h"
#include "core/utils/clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace qm::services::testing {

// One answer of the backend, decoded.
struct Answer {
    int status = 0;
    QJsonObject envelope;
    bool ok() const { return status == 200 && envelope.value(QStringLiteral("status")).toString() == QStringLiteral("success"); }
    QJsonValue value() const { return envelope.value(QStringLiteral("value")); }
    QString error() const { return envelope.value(QStringLiteral("errorMessage")).toString(); }
};

inline Caller signedIn(const QString& userId) { return Caller{userId, Caller::TokenProblem::none}; }

// A backend over a fresh database file in a temporary folder, on a clock the test moves.
class BackendFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        reopen();
    }

    QString databasePath() const { return m_dir.filePath(QStringLiteral("backend.sqlite")); }
    void reopen()
    {
        m_backend.reset();
        m_backend = std::make_unique<BackendService>(databasePath(), m_clock);
    }

    static QByteArray body(const QString& path, const QJsonObject& args)
    {
        return QJsonDocument(QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("args"), args}}).toJson(QJsonDocument::Compact);
    }

    Answer raw(bool isMutation, const Caller& caller, const QByteArray& requestBody)
    {
        const ServiceReply reply = m_backend->handle(isMutation, caller, requestBody);
        Answer answer;
        answer.status = reply.status;
        answer.envelope = QJsonDocument::fromJson(reply.body).object();
        EXPECT_EQ(reply.contentType, QByteArray("application/json"));
        EXPECT_FALSE(answer.envelope.isEmpty()) << reply.body.toStdString();
        return answer;
    }
    Answer query(const QString& user, const QString& path, const QJsonObject& args = {}) { return raw(false, signedIn(user), body(path, args)); }
    Answer mutate(const QString& user, const QString& path, const QJsonObject& args = {}) { return raw(true, signedIn(user), body(path, args)); }

    // The value of a call that must succeed.
    QJsonValue ok(const Answer& answer)
    {
        EXPECT_TRUE(answer.ok()) << answer.status << " " << answer.error().toStdString();
        return answer.value();
    }
    QJsonArray list(const QString& user, const QString& path, const QJsonObject& args = {}) { return ok(query(user, path, args)).toArray(); }

    QTemporaryDir m_dir;
    ManualClock m_clock;
    std::unique_ptr<BackendService> m_backend;
};

inline const QString kAlice = QStringLiteral("user_alice");
inline const QString kBob = QStringLiteral("user_bob");

} // namespace qm::services::testing
