#include "data/adsb/report_tokens.h"

namespace qm {

QList<QStringView> ReportTokens::split(QStringView text)
{
    QList<QStringView> tokens;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i].isSpace()) {
            ++i;
        }
        const qsizetype start = i;
        while (i < text.size() && !text[i].isSpace()) {
            ++i;
        }
        if (i > start) {
            tokens.append(text.sliced(start, i - start));
        }
    }
    return tokens;
}

} // namespace qm
