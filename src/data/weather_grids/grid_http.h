#pragma once

#include "core/utils/clock.h"
#include "platform/network/http_request.h"

#include <QUrl>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace qm {

class AuthenticatedHttpClient;

// The one GET of the weather grid clients: the bearer header once a session is attached (none
// before), one attempt, connect and receive limits. Any status comes back as a response; a
// transport failure or the time limit throws HttpClientException with a plain message.
QCoro::Task<HttpResponse> weatherGridGet(QNetworkAccessManager& network, Clock& clock, AuthenticatedHttpClient& tokens, QUrl url,
    qint64 connectTimeoutMs, qint64 receiveTimeoutMs);

// The GET above for the grid services' own answers: a status outside 2xx tells the session (a
// refused token starts a refresh) and throws HttpClientException::badResponse.
QCoro::Task<HttpResponse> weatherGridGetSuccess(QNetworkAccessManager& network, Clock& clock, AuthenticatedHttpClient& tokens, QUrl url,
    qint64 connectTimeoutMs, qint64 receiveTimeoutMs);

// The weather API's base URL for a host: "<host>/api/v1", without a doubled slash.
QString weatherGridBaseUrl(QString apiHost);

} // namespace qm
