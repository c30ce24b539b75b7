#pragma once

#include <QString>

#include <stdexcept>

namespace qm {

// A name from outside (a manifest's file name or version) refused as a path component.
class UnsafePathError : public std::runtime_error {
public:
    explicit UnsafePathError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Names that come from outside the program and become part of a path must stay inside their
// folder: one plain component of letters, digits, ".", "_" and "-", and not "." or "..".
inline bool isPlainPathComponent(const QString& name)
{
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") || name.size() > 255) {
        return false;
    }
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' ||
                        u == u'_' || u == u'-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// The name itself, or UnsafePathError naming what it was meant to be.
inline QString requirePlainPathComponent(const QString& name, const QString& what)
{
    if (!isPlainPathComponent(name)) {
        throw UnsafePathError(QStringLiteral("Refused ") + what + QStringLiteral(" \"") + name +
                              QStringLiteral("\": not a plain file name"));
    }
    return name;
}

} // namespace qm
