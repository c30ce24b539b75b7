/*
 * Turns the flight service's answers into objects, texts for the pilot and plan handles. A body is
 * parsed first, by objectOf where a caller can go on without an object or by object where it
 * cannot, and the other methods read the parsed result. handle builds on messages to explain a
 * rejection and on keyText to read the two parts of the handle. It tells a plan the service
 * refused from an answer that makes no sense, each with its own text.
 */
#include "data/filing/filing_answer.h"

#include "domain/common/lenient_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace qm {

// The readable "detail" of an error answer: violations unfolded, anything else as text.
std::optional<QString> FilingAnswer::readableDetail(const QJsonObject& body)
{
    const QJsonValue detail = body.value(QStringLiteral("detail"));
    if (detail.isUndefined() || detail.isNull()) {
        return std::nullopt;
    }
    // A violations list of "A" and "B" gives the heading and then A and B on lines of their own. A
    // detail object without such a list falls through to the compact JSON at the end.
    if (detail.isObject() && detail.toObject().value(QStringLiteral("violations")).isArray()) {
        QStringList lines;
        for (const QJsonValue& v : detail.toObject().value(QStringLiteral("violations")).toArray()) {
            lines << (v.isString() ? v.toString() : QString::fromUtf8(QJsonDocument::fromVariant(v.toVariant()).toJson(QJsonDocument::Compact)));
        }
        return QStringLiteral("Flight Service rejected the plan:\n") + lines.join(QLatin1Char('\n'));
    }
    if (detail.isString()) {
        return detail.toString();
    }
    if (detail.isDouble()) {
        return QString::number(detail.toDouble());
    }
    if (detail.isBool()) {
        return detail.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    // Only arrays and objects get this far, the two kinds of value a QJsonDocument can hold.
    return QString::fromUtf8(QJsonDocument::fromVariant(detail.toVariant()).toJson(QJsonDocument::Compact));
}

// Empty input is a parse error, so it gives none too, as does a body whose top level is an array.
std::optional<QJsonObject> FilingAnswer::objectOf(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

// An answer body read as a JSON object; an empty body is an empty object.
QJsonObject FilingAnswer::object(const QByteArray& body)
{
    // White space alone counts as empty. An empty answer to a filing still fails, but later:
    // handle finds no identifier in the empty object.
    if (body.trimmed().isEmpty()) {
        return {};
    }
    std::optional<QJsonObject> object = objectOf(body);
    if (!object) {
        throw FilingException(QStringLiteral("Filing response was malformed"));
    }
    return *object;
}

// A missing returnMessage, or one that is not a list, gives an empty list; callers test for that
// and use a general text of their own.
QStringList FilingAnswer::messages(const QJsonObject& answer)
{
    QStringList out;
    const QJsonValue messages = answer.value(QStringLiteral("returnMessage"));
    if (messages.isArray()) {
        for (const QJsonValue& v : messages.toArray()) {
            out << (v.isString() ? v.toString() : QString::fromUtf8(QJsonDocument::fromVariant(v.toVariant()).toJson(QJsonDocument::Compact)));
        }
    }
    return out;
}

// An empty string is a value and comes back as such, not as none, which is why handle tests the
// identifier for emptiness as well.
std::optional<QString> FilingAnswer::keyText(const QJsonObject& answer, const QString& key)
{
    const QJsonValue v = answer.value(key);
    if (v.isUndefined() || v.isNull()) {
        return std::nullopt;
    }
    if (v.isString()) {
        return v.toString();
    }
    // A number prints by the lenient rule, which never casts a double out of an integer's range.
    return lenient_json::asText(v);
}

FilingHandle FilingAnswer::handle(const QJsonObject& answer)
{
    // Only a literal false is a rejection; an answer without returnStatus goes on and is judged by
    // its identifier and stamp.
    if (answer.value(QStringLiteral("returnStatus")) == QJsonValue(false)) {
        const QStringList lines = messages(answer);
        if (lines.isEmpty()) {
            // The 400 is set here because a refusal can arrive in an answer whose own HTTP status
            // was a success.
            throw FilingException(QStringLiteral("Flight Service rejected the plan"), 400);
        }
        throw FilingException(QStringLiteral("Flight Service rejected the plan:\n") + lines.join(QLatin1Char('\n')), 400);
    }
    const std::optional<QString> id = keyText(answer, QStringLiteral("flightIdentifier"));
    const std::optional<QString> stamp = keyText(answer, QStringLiteral("versionStamp"));
    // A stamp sent as a number must be a whole one in range: 1e300 names no version of the plan.
    const QJsonValue stampValue = answer.value(QStringLiteral("versionStamp"));
    // Text stamps skip the range test and are taken as they are. A numeric stamp of -1 lies below
    // the range and makes the answer malformed.
    const bool stampInRange = !stampValue.isDouble() || lenient_json::wholeNumberIn(stampValue, 0, lenient_json::kMaxExactWholeNumber);
    if (!id || !stamp || id->isEmpty() || !stampInRange) {
        throw FilingException(QStringLiteral("Filing response was malformed"));
    }
    return FilingHandle{*id, *stamp};
}

} // namespace qm
