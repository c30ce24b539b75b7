#pragma once

#include <QHash>
#include <QString>
#include <QUrlQuery>

#include <optional>

namespace qm {

// A location as the router reads it: "/map?lat=37.6&lng=-122.4", "/s#QM1…",
// "/flight-plans/edit/abc". The text is kept whole for screens that want all of it.
class RouteLocation {
public:
    RouteLocation() = default;
    static RouteLocation parse(const QString& text);
    // A location with one query item, the value percent-encoded: an id or name such as "A&B"
    // or "R#2" reaches the screen whole.
    static QString withQuery(const QString& path, const QString& name, const QString& value);

    const QString& text() const { return m_text; }
    const QString& path() const { return m_path; }
    const QString& fragment() const { return m_fragment; }
    const QUrlQuery& query() const { return m_query; }
    // A query value, or none when absent.
    std::optional<QString> queryValue(const QString& name) const;
    // A query value read as a decimal number; a value that is no number counts as absent.
    std::optional<double> queryNumber(const QString& name) const;
    // Path parameters (":id") filled in when the location matched its route.
    const QHash<QString, QString>& params() const { return m_params; }
    void setParams(QHash<QString, QString> params) { m_params = std::move(params); }

private:
    QString m_text;
    QString m_path;
    QString m_fragment;
    QUrlQuery m_query;
    QHash<QString, QString> m_params;
};

} // namespace qm
