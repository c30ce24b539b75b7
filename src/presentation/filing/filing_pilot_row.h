#pragma once

#include "domain/filing/pilot_profile.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace qm {

// The filing sheet's pilot choice: a chip for each stored pilot (the selected one lit) and
// "Manage", or the way to create the first profile when there is none.
class FilingPilotRow : public QWidget {
public:
    FilingPilotRow(std::function<void(const PilotProfile&)> onChoose, std::function<void()> onManage, QWidget* parent = nullptr);

    void setPilots(const QList<PilotProfile>& pilots, const std::optional<QString>& selectedId);

private:
    std::function<void(const PilotProfile&)> m_onChoose;
    std::function<void()> m_onManage;
};

} // namespace qm
