#pragma once

#include "data/aviation/database_helper.h"
#include "support/run_task.h"
#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QList>
#include <QStringList>

#include <memory>

namespace qm::test {

// Tests of the query objects: a DatabaseHelper over a temporary folder whose "quillmarsh.db" is
// a downloaded file built from SQL text (used as it is, since it has an airports table).
class AviationDatabaseTest : public ::testing::Test {
protected:
    DatabaseHelper& useDatabase(const QString& sql)
    {
        buildSqliteFile(QDir(m_dir.path()).filePath(QStringLiteral("quillmarsh.db")), sql);
        return helper();
    }
    DatabaseHelper& helper()
    {
        if (!m_helper) {
            m_helper = std::make_unique<DatabaseHelper>(m_dir.path());
        }
        return *m_helper;
    }
    QString databasePath() const { return QDir(m_dir.path()).filePath(QStringLiteral("quillmarsh.db")); }

    TempDir m_dir;
    std::unique_ptr<DatabaseHelper> m_helper;
};

// The ids of records, in order.
template <typename Record>
QStringList idsOf(const QList<Record>& records)
{
    QStringList ids;
    for (const Record& record : records) {
        ids.append(record.id);
    }
    return ids;
}

} // namespace qm::test
