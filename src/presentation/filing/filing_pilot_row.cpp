#include "presentation/filing/filing_pilot_row.h"

#include "presentation/common/app_theme.h"
#include "presentation/filing/filing_ui.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace qm {

FilingPilotRow::FilingPilotRow(std::function<void(const PilotProfile&)> onChoose, std::function<void()> onManage, QWidget* parent)
    : QWidget(parent), m_onChoose(std::move(onChoose)), m_onManage(std::move(onManage))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
}

void FilingPilotRow::setPilots(const QList<PilotProfile>& pilots, const std::optional<QString>& selectedId)
{
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (item->widget()) {
            item->widget()->deleteLater();
        }
        delete item;
    }
    if (pilots.isEmpty()) {
        auto* create = FilingUi::button(QStringLiteral("No pilot profiles — create one"), QStringLiteral("person_add"), AppTheme::accent,
                                        QStringLiteral("key_filing_create_pilot"));
        connect(create, &QPushButton::clicked, this, [this] { m_onManage(); });
        layout->addWidget(create);
        layout->addStretch();
        return;
    }
    for (const PilotProfile& pilot : pilots) {
        const bool selected = selectedId && *selectedId == pilot.id;
        auto* chip = new QPushButton(pilot.name.trimmed().isEmpty() ? QStringLiteral("(unnamed)") : pilot.name.trimmed());
        chip->setObjectName(QStringLiteral("key_filing_pilot_") + pilot.id);
        chip->setCheckable(true);
        chip->setChecked(selected);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(selected ? QStringLiteral("QPushButton { background: rgba(37,99,235,0.35); color: #F1F5F9; border: 1px solid #3B82F6; "
                                                      "border-radius: 8px; padding: 6px 12px; }")
                                     : QStringLiteral("QPushButton { background: #1E293B; color: #CBD5E1; border: 1px solid #334155; "
                                                      "border-radius: 8px; padding: 6px 12px; }"));
        const PilotProfile chosen = pilot;
        connect(chip, &QPushButton::clicked, this, [this, chosen] { m_onChoose(chosen); });
        layout->addWidget(chip);
    }
    auto* manage = new QPushButton(QStringLiteral("Manage"));
    manage->setObjectName(QStringLiteral("key_filing_manage_pilots"));
    manage->setFlat(true);
    manage->setCursor(Qt::PointingHandCursor);
    manage->setStyleSheet(QStringLiteral("QPushButton { color: #60A5FA; border: none; padding: 6px 8px; font-weight: 600; }"));
    connect(manage, &QPushButton::clicked, this, [this] { m_onManage(); });
    layout->addWidget(manage);
    layout->addStretch();
}

} // namespace qm
