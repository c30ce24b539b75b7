#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace qm {

// Writes compact JSON text with object members in the order they are written, which the
// formats that are compared or checksummed byte for byte need (QJsonObject sorts its keys).
// Strings escape only the quote, the backslash and control characters; doubles are written as
// NumberText::formatReal writes them (shortest, no exponent, integral ones with ".0").
class JsonTextWriter {
public:
    JsonTextWriter& beginObject();
    JsonTextWriter& endObject();
    JsonTextWriter& beginArray();
    JsonTextWriter& endArray();
    JsonTextWriter& key(QStringView name);

    JsonTextWriter& value(QStringView text);
    JsonTextWriter& value(const QString& text) { return value(QStringView(text)); }
    JsonTextWriter& value(const char* text) = delete;
    JsonTextWriter& value(qint64 integer);
    JsonTextWriter& value(int integer) { return value(static_cast<qint64>(integer)); }
    // Throws std::invalid_argument for a value that is not finite: JSON has no form for it.
    JsonTextWriter& value(double number);
    JsonTextWriter& value(bool flag);
    JsonTextWriter& null();

    const QString& text() const { return m_text; }

    static void appendEscaped(QString& out, QStringView text);

private:
    void beforeValue();

    QString m_text;
    // One entry per open array or object: true until its first element is written.
    std::vector<bool> m_first;
    bool m_afterKey = false;
};

} // namespace qm
