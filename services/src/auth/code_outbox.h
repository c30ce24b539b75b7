#pragma once

#include <QString>

#include <mutex>

namespace qm::services {

// Where the e-mailed one-time codes go on this machine: one line on the console
// ("Code for pilot@example.com: 123456") and one file in "<dataDir>/outbox", named so that the
// newest sorts last. The address never becomes part of a file name.
class CodeOutbox {
public:
    explicit CodeOutbox(QString dataDir);

    void send(const QString& email, const QString& code);
    QString folder() const;

private:
    QString m_dataDir;
    std::mutex m_mutex;
    qint64 m_lastStamp = 0;
    int m_sequence = 0;
};

} // namespace qm::services
