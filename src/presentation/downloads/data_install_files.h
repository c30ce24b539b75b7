#pragma once

#include <QString>

#include <stdexcept>

namespace qm {

// The data holder's and its installers' debug log.
void dataLog(const QString& message);
QString dataErrorText(const std::exception& e);

// A file step of an install that failed; its text ends the download's message.
class DataInstallError : public std::runtime_error {
public:
    explicit DataInstallError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Replaces `to` by `from` in one rename, so a reader sees the old file or the new one, never half.
void renameOver(const QString& from, const QString& to);
// Lower-case hex SHA-256 of the file's bytes.
QString sha256Hex(const QString& path);

} // namespace qm
