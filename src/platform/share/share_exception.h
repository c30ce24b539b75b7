#pragma once

#include <QString>

#include <stdexcept>

namespace qm {

// An export could not be handed over: its file could not be written, copied or opened, the PDF
// could not be made, or there was no window to show the share sheet in. The message is written
// for the pilot.
class ShareException : public std::runtime_error {
public:
    explicit ShareException(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace qm
