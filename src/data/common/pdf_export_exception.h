#pragma once

#include <QString>

#include <stdexcept>

namespace qm {

// The PDF writer could not make the document.
class PdfExportException : public std::runtime_error {
public:
    explicit PdfExportException(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace qm
