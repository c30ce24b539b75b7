#include "platform/network/form_encoding.h"

#include <QUrl>

namespace qm {

QByteArray FormEncoding::encode(const QList<QPair<QString, QString>>& pairs)
{
    QByteArray encoded;
    for (const auto& [key, value] : pairs) {
        if (!encoded.isEmpty()) {
            encoded += '&';
        }
        encoded += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return encoded;
}

} // namespace qm
