#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace qm {

// Key and value pairs as a query or form body, in their order: each side percent-encoded (only the
// unreserved characters kept, a space as %20), pairs joined by '&'.
class FormEncoding {
public:
    static QByteArray encode(const QList<QPair<QString, QString>>& pairs);
};

} // namespace qm
