#include "presentation/common/route_location.h"

#include <QUrl>

#include <cmath>

namespace qm {

RouteLocation RouteLocation::parse(const QString& text)
{
    RouteLocation location;
    location.m_text = text;
    const QUrl url(text);
    location.m_path = url.path();
    if (location.m_path.size() > 1 && location.m_path.endsWith(QLatin1Char('/'))) {
        location.m_path.chop(1);
    }
    if (location.m_path.isEmpty()) {
        location.m_path = QStringLiteral("/");
    }
    location.m_query = QUrlQuery(url.query(QUrl::FullyEncoded));
    location.m_fragment = url.fragment();
    return location;
}

QString RouteLocation::withQuery(const QString& path, const QString& name, const QString& value)
{
    return path + QLatin1Char('?') + QString::fromLatin1(QUrl::toPercentEncoding(name)) + QLatin1Char('=') +
           QString::fromLatin1(QUrl::toPercentEncoding(value));
}

std::optional<QString> RouteLocation::queryValue(const QString& name) const
{
    if (!m_query.hasQueryItem(name)) {
        return std::nullopt;
    }
    return m_query.queryItemValue(name, QUrl::FullyDecoded);
}

std::optional<double> RouteLocation::queryNumber(const QString& name) const
{
    const auto value = queryValue(name);
    if (!value) {
        return std::nullopt;
    }
    bool ok = false;
    const double number = value->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

} // namespace qm
