#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

// The flight-plan equipment suffix codes ("/X" … "/Z") with their descriptions, in table order.
class EquipmentSuffix {
public:
    struct Entry {
        QString code;
        QString description;
    };

    // The twelve codes in table order, as a new list.
    static QStringList all();
    // The whole table in order.
    static const QList<Entry>& entries();
    // The description of a code; none for a code outside the table.
    static std::optional<QString> description(const QString& code);
};

} // namespace qm
