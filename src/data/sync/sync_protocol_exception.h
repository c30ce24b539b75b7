#pragma once

#include <QString>

#include <stdexcept>

namespace qm {

// The backend's answer broke the rules of a sync call (no id where one is required).
class SyncProtocolException : public std::runtime_error {
public:
    explicit SyncProtocolException(const QString& message) : std::runtime_error(message.toStdString()) {}
};

} // namespace qm
