#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace qm {

// Opens and closes an in-memory SQLite database, so that the engine is loaded before the first
// file of the application is opened.
void warmUpSqlite();

// The application speaks English (United States) whatever the system's locale, so that spin
// boxes, fields and their validators show and take a decimal point. Call before the first widget
// is made: a widget keeps the locale it was made with.
void useApplicationLocale();

// Moves the data folders of older releases from the documents directory into the application
// directory and, when any moved, rebases the plate file paths stored under the old root. A failed
// rebase is logged: the plates it names stay unreadable until their bundle is downloaded again,
// which is no reason to keep the pilot out of the app. Flight-service briefings saved in the
// application directory move to the documents directory, where they belong.
QCoro::Task<void> migrateDataFolders(QString documentsDirectory, QString appDataDirectory);

} // namespace qm
