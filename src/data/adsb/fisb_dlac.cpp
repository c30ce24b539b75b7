#include "data/adsb/fisb_dlac.h"

#include <array>

namespace qm {

namespace {

constexpr char16_t kEtx = 0x03;
constexpr char16_t kRecordSeparator = 0x1E;
constexpr unsigned kTabulationCode = 28;

constexpr std::array<char16_t, 64> makeAlphabet()
{
    std::array<char16_t, 64> a{};
    a[0] = kEtx;
    for (int i = 1; i <= 26; ++i) {
        a[i] = static_cast<char16_t>(u'A' + i - 1);
    }
    a[27] = 0x1A;
    a[28] = u'\t';
    a[29] = kRecordSeparator;
    a[30] = u'\n';
    a[31] = u'|';
    for (int i = 32; i < 64; ++i) {
        a[i] = static_cast<char16_t>(i); // blank, then 0x21-0x3F
    }
    return a;
}

constexpr auto kAlphabet = makeAlphabet();

bool isTrimmed(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }

} // namespace

QString FisbDlac::decode(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    QString text;
    text.reserve(n / 3 * 4 + 2);
    // Code 28 is a tabulation: the code after it is a count of blanks, not a character. Taking
    // it as a character put a tab and a stray letter into METAR and TAF continuation lines and
    // winds columns ("RMK" read as "ERMK", an altimeter group split from its value).
    bool countFollows = false;
    const auto put = [&text, &countFollows](unsigned code) {
        if (countFollows) {
            countFollows = false;
            text.append(QString(static_cast<qsizetype>(code), QLatin1Char(' ')));
        } else if (code == kTabulationCode) {
            countFollows = true;
        } else {
            text.append(QChar(kAlphabet[code]));
        }
    };
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3) {
        const unsigned b0 = p[i], b1 = p[i + 1], b2 = p[i + 2];
        put(b0 >> 2);
        put(((b0 & 0x03) << 4) | (b1 >> 4));
        put(((b1 & 0x0F) << 2) | (b2 >> 6));
        put(b2 & 0x3F);
    }
    if (n - i >= 1) {
        const unsigned b0 = p[i];
        put(b0 >> 2);
        if (n - i == 2) {
            const unsigned b1 = p[i + 1];
            put(((b0 & 0x03) << 4) | (b1 >> 4));
        }
    }
    return text;
}

QStringList FisbDlac::records(const QString& text)
{
    const qsizetype etx = text.indexOf(QChar(kEtx));
    const QStringView body = etx >= 0 ? QStringView(text).left(etx) : QStringView(text);
    QStringList out;
    for (QStringView piece : body.split(QChar(kRecordSeparator))) {
        qsizetype begin = 0, end = piece.size();
        while (begin < end && isTrimmed(piece[begin])) {
            ++begin;
        }
        while (end > begin && isTrimmed(piece[end - 1])) {
            --end;
        }
        if (end > begin) {
            out.append(piece.mid(begin, end - begin).toString());
        }
    }
    return out;
}

} // namespace qm
