#pragma once

#include "support/sqlite_fixture.h"

#include <QDir>
#include <QString>

namespace qm::test {

// An aviation database holding Palo Alto (KPAO) and San Carlos (KSQL), about 7 NM apart.
inline void buildDetectionAirports(const QString& directory)
{
    buildSqliteFile(QDir(directory).filePath(QStringLiteral("quillmarsh.db")),
                    QStringLiteral("CREATE TABLE airports (id TEXT PRIMARY KEY, icao_id TEXT, name TEXT, city TEXT, state TEXT, "
                                   "latitude REAL, longitude REAL, ownership_type TEXT);"
                                   "INSERT INTO airports VALUES ('KPAO', 'KPAO', 'Palo Alto', 'Palo Alto', 'CA', 37.4611, -122.1150, 'PU');"
                                   "INSERT INTO airports VALUES ('KSQL', 'KSQL', 'San Carlos', 'San Carlos', 'CA', 37.5119, -122.2494, 'PU');"));
}

} // namespace qm::test
