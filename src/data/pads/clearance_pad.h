#pragma once

#include "data/pads/scratchpad_pads_repository.h"
#include "domain/flight_plan/filed_plan.h"
#include "domain/pads/scratchpad_pad.h"

#include <QMap>

#include <optional>
#include <vector>

namespace qm {

class AirportLocalDataSource;

// The one "ATC Clearance" pad kept for filed plans: found or created, and prefilled once per plan
// with what the plan already answers (C, R, A and F rows; the squawk is written by hand). The
// filed-plan card calls ensure and opens the pad it returns on "/scratchpad/pad".
class ClearancePad {
public:
    static inline const QString kPadName = QStringLiteral("ATC Clearance");

    ClearancePad(ScratchpadPadsRepository repository, AirportLocalDataSource& airports);

    // The clearance pad with its current content; none when it could not be created or read.
    QCoro::Task<std::optional<ScratchpadPad>> ensure(FiledPlan plan);
    // The departure (else approach) frequency when the airport has exactly one; none otherwise.
    QCoro::Task<std::optional<QString>> likelyDepartureFrequency(QString departure);

    // Three decimals, trailing zeros dropped, one kept after the point: 121.0, 119.125.
    static QString trimFrequency(double mhz);
    static std::vector<PadFill> craftFillsForPlan(const FiledPlan& plan, const std::optional<QString>& frequency);
    static std::optional<QString> altitudeLabel(const std::optional<QMap<QString, QString>>& filedFields);

private:
    ScratchpadPadsRepository m_repository;
    AirportLocalDataSource* m_airports;
};

} // namespace qm
