#pragma once

#include "domain/procedures/procedure.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>
#include <vector>

class QWidget;

namespace qm {

// The two questions a procedure choice may ask before its legs are loaded: which runway's legs a
// SID or STAR takes, and whether an approach is added (with or without its procedure turn and
// missed approach) or briefed first. Nullopt when the pilot closes the question.
class ProcedureQuestions {
public:
    struct RunwayPick {
        std::optional<QString> transitionId;
    };
    struct ApproachChoice {
        bool brief = false;
        bool includeProcedureTurn = false;
        bool includeMissed = false;
    };

    static QCoro::Task<std::optional<RunwayPick>> askRunway(QWidget* context, bool sid, std::vector<Procedure> variants);
    static QCoro::Task<std::optional<ApproachChoice>> askApproach(QWidget* context, QString title);
};

} // namespace qm
