#include "platform/auth/file_session_storage.h"
#include "platform/auth/safe_clerk_persistor.h"

#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>

namespace qm {
namespace {

const QString kToken = QStringLiteral("client_token");
const QString kSession = QStringLiteral("session_id");

// File steps that fail on demand, as a full disk or a locked file would make them.
class FlakyFileStorage : public FileSessionStorage {
public:
    using FileSessionStorage::FileSessionStorage;
    bool failDelete = false;
    bool failSave = false;

protected:
    bool deleteFile(const QString& path) override { return !failDelete && FileSessionStorage::deleteFile(path); }
    bool saveFile(const QString& path, const QByteArray& bytes, QString* error) override
    {
        if (failSave) {
            *error = QStringLiteral("No space left on device");
            return false;
        }
        return FileSessionStorage::saveFile(path, bytes, error);
    }
};

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(FileSessionStorageTest, ValuesSurviveARestartInAnOwnerOnlyFile)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("app/clerk_session.json"));
    {
        FileSessionStorage storage(path);
        storage.initialize();
        EXPECT_FALSE(storage.read(kToken));
        storage.write(kToken, QStringLiteral("credential"));
        storage.write(kSession, QStringLiteral("sess"));
    }
    EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::Permissions());
    FileSessionStorage reopened(path);
    reopened.initialize();
    EXPECT_EQ(reopened.read(kToken), QStringLiteral("credential"));
    reopened.remove(kToken);
    EXPECT_FALSE(contents(path).contains("credential"));
    reopened.remove(kSession);
    EXPECT_FALSE(QFile::exists(path)); // nothing left: the file goes
}

// A removed value must never survive in the file, whichever file step fails.
TEST(FileSessionStorageTest, RemovedValuesNeverSurviveAFailedFileStep)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("clerk_session.json"));

    {
        FlakyFileStorage storage(path);
        storage.write(kToken, QStringLiteral("credential"));
        storage.failDelete = true;
        storage.remove(kToken); // last value: delete fails, so the file is truncated
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_TRUE(contents(path).isEmpty());
        FileSessionStorage reopened(path);
        reopened.initialize(); // an emptied file reads as nothing stored
        EXPECT_FALSE(reopened.read(kToken));
    }
    {
        FlakyFileStorage storage(path);
        storage.write(kToken, QStringLiteral("credential"));
        storage.write(kSession, QStringLiteral("sess"));
        storage.failSave = true;
        EXPECT_THROW(storage.remove(kToken), SessionStorageException); // rewrite fails: the file is wiped
        EXPECT_FALSE(QFile::exists(path));
    }
    {
        FlakyFileStorage storage(path);
        storage.write(kToken, QStringLiteral("credential"));
        storage.write(kSession, QStringLiteral("sess"));
        storage.failSave = true;
        storage.failDelete = true;
        EXPECT_THROW(storage.remove(kToken), SessionStorageException);
        EXPECT_TRUE(contents(path).isEmpty());
    }
}

class ThrowingStorage : public SessionStorage {
public:
    void initialize() override { throw SessionStorageException(QStringLiteral("unreadable session file")); }
    std::optional<QString> read(const QString&) override { throw SessionStorageException(QStringLiteral("read failed")); }
    void write(const QString&, const QString&) override { throw SessionStorageException(QStringLiteral("disk full")); }
    void remove(const QString&) override { throw SessionStorageException(QStringLiteral("disk full")); }
    void terminate() override { throw SessionStorageException(QStringLiteral("busy")); }
};

TEST(SafeClerkPersistorTest, FailuresBecomeLoggedNoOpsLoggedOnce)
{
    test::LogCapture logs;
    SafeClerkPersistor persistor(std::make_unique<ThrowingStorage>());
    EXPECT_FALSE(persistor.read(kToken));
    EXPECT_NO_THROW(persistor.initialize());
    EXPECT_NO_THROW(persistor.write(kToken, QStringLiteral("credential")));
    EXPECT_NO_THROW(persistor.remove(kToken));
    EXPECT_NO_THROW(persistor.terminate());
    ASSERT_EQ(logs.count(QStringLiteral("SafeClerkPersistor:")), 1);
    EXPECT_EQ(logs.lines().front(),
              QStringLiteral("SafeClerkPersistor: read failed — session persistence degraded (likely out of storage): read failed"));
    EXPECT_FALSE(logs.lines().join(QString()).contains(QStringLiteral("credential")));
}

TEST(SafeClerkPersistorTest, UnreadableSessionFileReadsAsAbsent)
{
    test::TempDir dir;
    const QString path = dir.write(QStringLiteral("clerk_session.json"), "{not json");
    test::LogCapture logs;
    SafeClerkPersistor persistor(std::make_unique<FileSessionStorage>(path));
    persistor.initialize();
    EXPECT_FALSE(persistor.read(kToken));
    EXPECT_EQ(logs.count(QStringLiteral("SafeClerkPersistor: initialize failed")), 1);
    persistor.write(kToken, QStringLiteral("fresh")); // the next sign-in still persists
    FileSessionStorage reopened(path);
    reopened.initialize();
    EXPECT_EQ(reopened.read(kToken), QStringLiteral("fresh"));
}

} // namespace
} // namespace qm
