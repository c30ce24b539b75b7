#include "fisb/dlac_encoder.h"

#include <vector>

namespace qm::receiver {
namespace {

constexpr unsigned kEndOfText = 0;
constexpr unsigned kTabulation = 28;
constexpr unsigned kRecordSeparator = 29;
constexpr unsigned kLineFeed = 30;
constexpr unsigned kBlank = 32;
// Runs of blanks shorter than this go out as blanks: a tabulation and its count take two codes.
constexpr int kShortestTabulatedRun = 3;

QByteArray pack(const std::vector<unsigned>& codes)
{
    QByteArray out;
    out.reserve(int(codes.size() * 3 / 4 + 3));
    for (std::size_t i = 0; i < codes.size(); i += 4) {
        const unsigned c0 = codes[i];
        const unsigned c1 = i + 1 < codes.size() ? codes[i + 1] : kEndOfText;
        const unsigned c2 = i + 2 < codes.size() ? codes[i + 2] : kEndOfText;
        const unsigned c3 = i + 3 < codes.size() ? codes[i + 3] : kEndOfText;
        out.append(char((c0 << 2) | (c1 >> 4)));
        out.append(char(((c1 & 0x0F) << 4) | (c2 >> 2)));
        out.append(char(((c2 & 0x03) << 6) | c3));
    }
    return out;
}

void appendText(std::vector<unsigned>& codes, const QString& text)
{
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == QLatin1Char(' ')) {
            qsizetype run = 1;
            while (i + run < text.size() && text[i + run] == QLatin1Char(' ') && run < 63)
                ++run;
            if (run >= kShortestTabulatedRun) {
                codes.push_back(kTabulation);
                codes.push_back(unsigned(run));
            } else {
                codes.insert(codes.end(), std::size_t(run), kBlank);
            }
            i += run;
            continue;
        }
        codes.push_back(DlacEncoder::code(text[i]));
        ++i;
    }
}

} // namespace

unsigned DlacEncoder::code(QChar c)
{
    const char16_t u = c.toUpper().unicode();
    if (u >= u'A' && u <= u'Z')
        return unsigned(u - u'A' + 1);
    if (u == u'\n')
        return kLineFeed;
    if (u == u'\t')
        return kBlank;
    if (u == u'|')
        return 31;
    if (u >= 0x20 && u <= 0x3F)
        return unsigned(u);
    return kBlank;
}

QByteArray DlacEncoder::encode(const QString& text)
{
    std::vector<unsigned> codes;
    appendText(codes, text);
    codes.push_back(kEndOfText);
    return pack(codes);
}

QByteArray DlacEncoder::encodeRecords(const QStringList& records)
{
    std::vector<unsigned> codes;
    for (qsizetype i = 0; i < records.size(); ++i) {
        appendText(codes, records[i]);
        codes.push_back(i + 1 < records.size() ? kRecordSeparator : kEndOfText);
    }
    if (records.isEmpty())
        codes.push_back(kEndOfText);
    return pack(codes);
}

} // namespace qm::receiver
