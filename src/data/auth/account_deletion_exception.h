#pragma once

#include <QString>

#include <stdexcept>

namespace qm {

// The account could not be deleted. purged tells whether the pilot's synced data was already
// erased at the backend when the failure came, so that the pilot is told the truth and only the
// deletion of the account is tried again.
class AccountDeletionException : public std::runtime_error {
public:
    explicit AccountDeletionException(const QString& message, bool purged = false)
        : std::runtime_error(("AccountDeletionException: " + message).toStdString()), m_message(message), m_purged(purged)
    {
    }

    const QString& message() const { return m_message; }
    bool purged() const { return m_purged; }

private:
    QString m_message;
    bool m_purged;
};

} // namespace qm
