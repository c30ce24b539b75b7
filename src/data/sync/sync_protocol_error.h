#pragma once

#include <QString>

#include <stdexcept>

namespace qm {

// The backend's answer broke the rules of a sync call (no id where one is required).
class SyncProtocolError : public std::runtime_error {
public:
    explicit SyncProtocolError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

} // namespace qm
