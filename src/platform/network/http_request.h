#pragma once

#include "core/utils/clock.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>

#include <optional>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace qm {

// A complete HTTP answer, whatever its status.
struct HttpResponse {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    // The first header of that name (case-insensitive), or empty.
    QByteArray header(const QByteArray& name) const;
};

// Sends one request and waits for the whole answer, at most timeoutMs of the clock's time.
// Any HTTP status comes back as a response. A transport failure throws NetworkException; the
// time limit passing aborts the request and throws TimeoutException. With connectTimeoutMs, a
// request not sent within that time (no connection made) is aborted and throws a
// NetworkException whose noConnection() is true.
QCoro::Task<HttpResponse> sendHttpRequest(QNetworkAccessManager& network, Clock& clock, QByteArray method,
                                          QNetworkRequest request, QByteArray body, qint64 timeoutMs,
                                          std::optional<qint64> connectTimeoutMs = std::nullopt);

// Aborts every request of the manager still on its way: each sendHttpRequest waiting on one
// ends at once with a NetworkException. Owners call it when they close, so that what waits on
// their requests finishes while everything it uses is still there.
void abortRequests(QNetworkAccessManager& network);

// A fixed description of a transport error that never carries the address.
QString describeNetworkError(int networkError);

} // namespace qm
