#pragma once

#include "platform/auth/session_storage.h"

#include <memory>

namespace qm {

// The storage handed to the authentication client: forwards every operation to the file storage
// and turns each failure into a logged no-op (a failed read reads as absent), so that a full disk
// or an unreadable session file never stops the app from starting or the pilot from signing in.
// Only the first failure is logged.
class SafeClerkPersistor : public SessionStorage {
public:
    // Over a FileSessionStorage in dataDirectory.
    explicit SafeClerkPersistor(const QString& dataDirectory);
    explicit SafeClerkPersistor(std::unique_ptr<SessionStorage> inner);

    void initialize() override;
    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& value) override;
    void remove(const QString& key) override;
    void terminate() override;

    bool warned() const { return m_warned; }

private:
    void warn(const char* operation, const std::exception& error);

    std::unique_ptr<SessionStorage> m_inner;
    bool m_warned = false;
};

} // namespace qm
