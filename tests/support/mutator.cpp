#include "support/mutator.h"

#include <QJsonArray>
#include <QJsonObject>

#include <array>
#include <limits>

namespace qm::test {
namespace {

const std::array<const char*, 14> kBoundaryTexts = {
    "0", "-1", "2147483647", "-2147483648", "4294967295", "9223372036854775807", "-9223372036854775808",
    "99999999999999999999", "1e308", "-1e308", "NaN", "\"", "\\", "\xff\xfe",
};

} // namespace

QByteArray Mutator::randomBytes(int size)
{
    QByteArray out(size, '\0');
    for (char& c : out) {
        c = static_cast<char>(between(0, 255));
    }
    return out;
}

QByteArray Mutator::mutate(QByteArray bytes, int maxEdits)
{
    const int edits = between(1, maxEdits);
    for (int e = 0; e < edits; ++e) {
        const int at = bytes.isEmpty() ? 0 : between(0, static_cast<int>(bytes.size()) - 1);
        switch (between(0, 7)) {
        case 0:
            if (!bytes.isEmpty()) bytes[at] = static_cast<char>(bytes[at] ^ (1 << between(0, 7)));
            break;
        case 1:
            bytes.insert(at, static_cast<char>(between(0, 255)));
            break;
        case 2:
            if (!bytes.isEmpty()) bytes[at] = static_cast<char>(between(0, 255));
            break;
        case 3:
            if (!bytes.isEmpty()) bytes.remove(at, between(1, 8));
            break;
        case 4:
            if (chance(0.3)) bytes.truncate(at);
            break;
        case 5:
            bytes.insert(at, bytes.mid(between(0, static_cast<int>(bytes.size())), between(1, 64)));
            break;
        case 6:
            bytes.insert(at, kBoundaryTexts[static_cast<std::size_t>(between(0, kBoundaryTexts.size() - 1))]);
            break;
        default:
            // A separator or bracket where the format expects another.
            bytes.insert(at, ",;\t\n\r[]{}():'\"/."[between(0, 16)]);
            break;
        }
    }
    return bytes;
}

QJsonValue Mutator::anyJsonValue(int depth)
{
    switch (between(0, depth > 2 ? 8 : 10)) {
    case 0: return QJsonValue(QJsonValue::Null);
    case 1: return chance(0.5);
    case 2: return std::numeric_limits<double>::max();
    case 3: return -std::numeric_limits<double>::max();
    case 4: return static_cast<double>(between(-1000, 100000));
    case 5: return 9.3e18;
    case 6: return QString();
    case 7: return QString(between(1, 3000), QChar(u'A' + between(0, 25)));
    case 8: return QStringLiteral("2024-13-45T99:99:99Z");
    case 9: {
        QJsonArray a;
        for (int i = between(0, 3); i > 0; --i) a.append(anyJsonValue(depth + 1));
        return a;
    }
    default: {
        QJsonObject o;
        for (int i = between(0, 3); i > 0; --i) o.insert(QStringLiteral("k%1").arg(i), anyJsonValue(depth + 1));
        return o;
    }
    }
}

QJsonValue Mutator::mutateJson(const QJsonValue& value, int depth)
{
    if (chance(0.15) || depth > 6) {
        return chance(0.7) ? anyJsonValue(depth) : value;
    }
    if (value.isObject()) {
        QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (chance(0.3)) *it = mutateJson(it.value(), depth + 1);
        }
        if (chance(0.1) && !o.isEmpty()) o.remove(o.keys().at(between(0, static_cast<int>(o.size()) - 1)));
        return o;
    }
    if (value.isArray()) {
        QJsonArray a = value.toArray();
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (chance(0.3)) a[i] = mutateJson(a.at(i), depth + 1);
        }
        if (chance(0.1)) a.append(anyJsonValue(depth + 1));
        return a;
    }
    return chance(0.5) ? anyJsonValue(depth) : value;
}

} // namespace qm::test
