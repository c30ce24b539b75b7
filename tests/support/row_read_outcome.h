#pragma once

#include "core/database/row.h"

#include <QJsonDocument>
#include <QString>

namespace qm::test {

// What reading a row into a model gave: its record as compact JSON, or its error's column and
// text, so that two ways of reading one row can be compared whole.
template <typename Read>
QString rowReadOutcome(const Read& read)
{
    try {
        return QString::fromUtf8(QJsonDocument(read().toJson()).toJson(QJsonDocument::Compact));
    } catch (const RowTypeError& e) {
        return e.column() + QStringLiteral(": ") + QString::fromUtf8(e.what());
    }
}

} // namespace qm::test
