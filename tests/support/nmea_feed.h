#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qm::test {

// A serial-port-like device for QNmeaPositionInfoSource in real-time mode: what the test feeds
// is read once, in order.
class NmeaFeed : public QIODevice {
    Q_OBJECT
public:
    explicit NmeaFeed(QObject* parent = nullptr) : QIODevice(parent) { open(QIODevice::ReadOnly); }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_pending.size() + QIODevice::bytesAvailable(); }
    bool canReadLine() const override { return m_pending.contains('\n') || QIODevice::canReadLine(); }

    void feed(const QByteArray& bytes)
    {
        m_pending += bytes;
        Q_EMIT readyRead();
    }

    // "$GPRMC,…*CS\r\n": a valid fix at the time, position and ground speed (course 300°).
    static QByteArray rmc(const QDateTime& utc, double lat, double lon, double knots)
    {
        const QDateTime t = utc.toUTC();
        const auto angle = [](double value, int degreeDigits) {
            const double a = std::fabs(value);
            const int degrees = int(a);
            const double minutes = (a - degrees) * 60.0;
            return QByteArray::number(degrees).rightJustified(degreeDigits, '0') +
                   QByteArray::number(minutes, 'f', 4).rightJustified(7, '0');
        };
        QByteArray body = "GPRMC," + t.toString(QStringLiteral("HHmmss.zzz")).toLatin1() + ",A," + angle(lat, 2) + (lat >= 0 ? ",N," : ",S,") +
                          angle(lon, 3) + (lon >= 0 ? ",E," : ",W,") + QByteArray::number(knots, 'f', 1) + ",300.0," +
                          t.toString(QStringLiteral("ddMMyy")).toLatin1() + ",,,A";
        char sum = 0;
        for (char c : body) {
            sum ^= c;
        }
        return "$" + body + "*" + QByteArray::number(uchar(sum), 16).toUpper().rightJustified(2, '0') + "\r\n";
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = std::min<qint64>(maxSize, m_pending.size());
        memcpy(data, m_pending.constData(), size_t(n));
        m_pending.remove(0, n);
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_pending;
};

} // namespace qm::test
