#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace qm::services {

// One HTTP request as a service sees it: the path percent-decoded once (the raw one kept for
// checks that must see what was sent), the query's pairs decoded, header names in lower case.
struct HttpRequest {
    QByteArray method;
    QString path;
    QByteArray rawPath;
    QList<QPair<QString, QString>> query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(QByteArrayView name) const
    {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0) {
                return value;
            }
        }
        return {};
    }

    QString queryValue(QStringView name) const
    {
        for (const auto& [key, value] : query) {
            if (key == name) {
                return value;
            }
        }
        return {};
    }
};

} // namespace qm::services
