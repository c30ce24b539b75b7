#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace qm {

// How old a dated value is: "today", "3d ago", "1w ago", "60+ days ago" or "unknown age".
QString formatAge(const std::optional<QDateTime>& time, const QDateTime& now);

} // namespace qm
