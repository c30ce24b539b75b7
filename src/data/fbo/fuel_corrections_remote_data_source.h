#pragma once

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QPointer>
#include <QString>

#include <vector>

namespace qm {

class ConvexClientProvider;

// The fuel-price corrections the backend accepted: since a watermark ("corrections:listSince")
// or for one airport ("corrections:listForAirport"). An answer that is not a list throws
// FuelCorrectionsAnswerException; the backend client's own errors pass through.
class FuelCorrectionsRemoteDataSource {
public:
    explicit FuelCorrectionsRemoteDataSource(ConvexClientProvider& convex);

    // The backend client has been given a signed-in session.
    bool isReady() const;

    QCoro::Task<std::vector<QJsonObject>> listSince(qint64 sinceMs);
    QCoro::Task<std::vector<QJsonObject>> listForAirport(QString airportId);

private:
    QPointer<ConvexClientProvider> m_convex;
};

} // namespace qm
