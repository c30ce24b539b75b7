#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace qm::test {

// The DLAC codes of text made of the characters FIS-B can send (ETX as '\x03', RS as '\x1e').
// A tab takes the next character's code as its count of blanks; dlacTab(k) writes one directly.
inline std::vector<int> dlacCodes(const QString& text)
{
    std::vector<int> codes;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        int code = 0;
        if (u == 0x03) code = 0;
        else if (u >= u'A' && u <= u'Z') code = u - u'A' + 1;
        else if (u == 0x1A) code = 27;
        else if (u == u'\t') code = 28; // a tabulation: the next code counts blanks
        else if (u == 0x1E) code = 29;
        else if (u == u'\n') code = 30;
        else if (u == u'|') code = 31;
        else if (u >= 0x20 && u <= 0x3F) code = u;
        codes.push_back(code);
    }
    return codes;
}

// Code 28 and the count of blanks it stands for.
inline std::vector<int> dlacTab(int blanks) { return {28, blanks}; }

inline std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Six-bit codes packed four to three bytes; ETX pads the last group.
inline QByteArray dlacPack(std::vector<int> codes)
{
    while (codes.size() % 4 != 0) {
        codes.push_back(0);
    }
    QByteArray out;
    for (std::size_t i = 0; i < codes.size(); i += 4) {
        out.append(static_cast<char>((codes[i] << 2) | (codes[i + 1] >> 4)));
        out.append(static_cast<char>(((codes[i + 1] & 0x0F) << 4) | (codes[i + 2] >> 2)));
        out.append(static_cast<char>(((codes[i + 2] & 0x03) << 6) | codes[i + 3]));
    }
    return out;
}

inline QByteArray dlacEncode(const QString& text) { return dlacPack(dlacCodes(text)); }

// The first three bytes of an APDU header, then the rest of a header of the given length.
inline QByteArray apduHeader(int productId, int timeOption, bool segmented, int headerLength, int hour = 0, int minute = 0)
{
    QByteArray h(headerLength, '\0');
    h[0] = static_cast<char>((productId >> 6) & 0x1F);
    h[1] = static_cast<char>(((productId & 0x3F) << 2) | (segmented ? 0x02 : 0) | ((timeOption >> 1) & 0x01));
    h[2] = static_cast<char>(((timeOption & 0x01) << 7) | ((hour & 0x1F) << 2) | ((minute >> 4) & 0x03));
    if (headerLength > 3) {
        h[3] = static_cast<char>((minute & 0x0F) << 4);
    }
    return h;
}

inline QByteArray textApduOfCodes(int productId, const std::vector<int>& codes, int timeOption = 0, bool segmented = false)
{
    static constexpr int kHeaderLength[4] = {4, 5, 5, 6};
    return apduHeader(productId, timeOption, segmented, kHeaderLength[timeOption]) + dlacPack(codes);
}

inline QByteArray textApdu(int productId, const QString& text, int timeOption = 0, bool segmented = false)
{
    return textApduOfCodes(productId, dlacCodes(text), timeOption, segmented);
}

// An information frame: 9-bit length, 4-bit type, then the data.
inline QByteArray infoFrame(const QByteArray& data, int type = 0)
{
    QByteArray f(2, '\0');
    f[0] = static_cast<char>(data.size() >> 1);
    f[1] = static_cast<char>(((data.size() & 0x01) << 7) | (type & 0x0F));
    return f + data;
}

// An uplink payload as the receiver passes it on: time of reception and uplink header, then frames.
inline QByteArray uplinkPayload(const std::vector<QByteArray>& frames)
{
    QByteArray p(11, '\0');
    for (const QByteArray& f : frames) {
        p += f;
    }
    return p;
}

// A NEXRAD APDU: header with the time, then block data (kind/hemisphere/scale/number and the rest).
inline QByteArray nexradApdu(int productId, int blockNumber, bool runLength, const QByteArray& rest, int scaleCode = 0,
                             bool southern = false, int hour = 12, int minute = 30, int timeOption = 0)
{
    QByteArray a = apduHeader(productId, timeOption, false, 4, hour, minute);
    a.append(static_cast<char>((runLength ? 0x80 : 0) | (southern ? 0x40 : 0) | ((scaleCode & 0x03) << 4)
                               | ((blockNumber >> 16) & 0x0F)));
    a.append(static_cast<char>(blockNumber >> 8));
    a.append(static_cast<char>(blockNumber));
    return a + rest;
}

} // namespace qm::test
