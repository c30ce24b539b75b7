#pragma once

#include "domain/plates/plate_type.h"

#include <QString>

#include <optional>

namespace qm {

class Row;

// One plate of an airport: a page of the downloaded state bundle and where its PDF lies.
struct Plate {
    QString id;
    QString airportId;
    QString state;
    QString name;
    PlateType type = PlateType::other;
    QString pdfName;
    // Absolute path of the PDF file.
    std::optional<QString> pdfPath;
    std::optional<QString> runway;
    std::optional<QString> amendment;

    // A `plates` row. id, airport_id, state, name, type and pdf_name must be texts; the type code
    // is read leniently; the last three are optional texts. Throws RowTypeError.
    static Plate fromMap(const Row& row);
    // The `plates` row, type written as its code and absent values as null.
    Row toMap() const;

    bool operator==(const Plate&) const = default;
};

} // namespace qm
