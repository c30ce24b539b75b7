#pragma once

#include "core/utils/clock.h"
#include "data/adsb/fisb_metar.h"
#include "data/adsb/fisb_nexrad_frame.h"
#include "data/adsb/fisb_taf.h"

#include <QByteArrayView>
#include <QHash>
#include <QObject>

#include <deque>
#include <optional>

namespace qm {

// Takes every FIS-B uplink payload from the receiver and publishes what the system uses of it:
// NEXRAD frames, and METAR/SPECI and TAF texts, each distinct text at most once per 300 s.
class FisBService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kRepeatWindowMs = 300'000;
    // The repeat filter forgets its oldest keys beyond this many, so a flood of distinct texts
    // can't grow it without limit; real uplinks carry a few hundred reports in 300 s.
    static constexpr qsizetype kMaxRepeatKeys = 4096;

    explicit FisBService(const Clock& clock, QObject* parent = nullptr);

    // Decodes one uplink payload and publishes what it finds. Never throws.
    void processUplinkMessage(QByteArrayView payload);

    // Stops all publishing, also in the middle of a payload, and disconnects every listener.
    void dispose();
    bool isDisposed() const { return m_disposed; }
    // Texts the repeat filter currently remembers.
    qsizetype repeatFilterSize() const { return m_repeatKeys.size(); }

Q_SIGNALS:
    void metarStream(const qm::FisBMetar& metar);
    void tafStream(const qm::FisBTaf& taf);
    void nexradStream(const qm::FisbNexradFrame& frame);

private:
    void processText(QByteArrayView payload);
    void parseTextRecord(const QString& record, int productId);
    // The upper-case station of a report of at least 3 tokens with a four-character station that
    // was not published in the last 300 s, or nothing.
    std::optional<QString> stationOfNewReport(const QString& text, QLatin1String kind);
    void parseMetarText(const QString& text);
    void parseTafText(const QString& text);
    bool isDuplicate(const QString& key);
    void dropOldestKey();

    const Clock& m_clock;
    bool m_disposed = false;
    // Keys in the order they were first published, with the time of that publication.
    std::deque<std::pair<QString, qint64>> m_repeatOrder;
    QHash<QString, qint64> m_repeatKeys;
};

} // namespace qm
