#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace qm {

// One table a downloaded database must hold (or, when optional, may hold) before it is used.
struct ExpectedTable {
    QString name;
    QStringList columns;  // that the app reads; the file may have more
    bool required = true;
};

// The one check of every SQLite file that comes from outside (chart MBTiles, the aviation, FBO
// and registry databases) before anything uses it. A file that is not what it claims (a ZIP
// renamed, a view or a trigger where a table should be, a missing column) could hang every query
// for ever or grow a copy without end; it is refused here with a clear error instead. Runs on
// its own read-only connection, whose statements are interrupted past the time budget.
class DownloadedDatabase {
public:
    struct Rules {
        std::vector<ExpectedTable> tables;
        // Files only read (charts, directories) have no business holding triggers.
        bool refuseTriggers = true;
        qint64 budgetMs = 5'000;
    };
    // Throws DatabaseError "<what> is refused: <why>" when the file at path breaks a rule.
    static void check(const QString& path, const QString& what, const Rules& rules);
};

} // namespace qm
