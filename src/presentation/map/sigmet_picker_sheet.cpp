/*
 * Builds a fixed list of advisory rows in the constructor and turns a click on a row into the
 * picked signal. Each row holds its index and a callback to the sheet, so the rows need no signal
 * of their own. Names and icons come from the caller's functions or from the keyword tables here.
 * The advisories are not kept, so the emitted index refers to the order of the vector the caller
 * passed in.
 */
#include "presentation/map/sigmet_picker_sheet.h"

#include "presentation/common/material_icons.h"
#include "presentation/weather/sigmet_colors.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace qm {
namespace {

// One advisory row; a click anywhere picks it.
class SigmetPickerRow : public QWidget {
public:
    // The callback is stored and runs on each accepted click, so whatever it captures has to live
    // as long as the row; the sheet is the row's parent and meets this.
    SigmetPickerRow(int index, std::function<void(int)> pick, QWidget* parent)
        : QWidget(parent), m_index(index), m_pick(std::move(pick))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The position is relative to the row, so pressing here, dragging off and letting go picks
        // nothing. The labels inside leave mouse events to their parent, which is why a click on
        // the text or icon arrives here too.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_pick(m_index);
        }
    }

private:
    int m_index;
    std::function<void(int)> m_pick;
};

} // namespace

// Matches keywords anywhere in the upper-cased code, and the first match wins, so the order of the
// tests matters when a code holds several. For example, "turb-hi" becomes "TURB-HI", contains
// "TURB" and gives "Turbulence".
QString SigmetPickerSheet::defaultHazardName(const QString& hazard)
{
    const QString upper = hazard.toUpper();
    if (upper.contains(QLatin1String("TURB"))) {
        return QStringLiteral("Turbulence");
    }
    // Both spellings are needed, because "ICING" does not contain "ICE".
    if (upper.contains(QLatin1String("ICE")) || upper.contains(QLatin1String("ICING"))) {
        return QStringLiteral("Icing");
    }
    if (upper.contains(QLatin1String("IFR"))) {
        return QStringLiteral("IFR Conditions");
    }
    if (upper.contains(QLatin1String("MTN")) || upper.contains(QLatin1String("MT_OBSC"))) {
        return QStringLiteral("Mountain Obscuration");
    }
    if (upper.contains(QLatin1String("CONVECTIVE")) || upper.contains(QLatin1String("TS"))) {
        return QStringLiteral("Convective");
    }
    if (upper.contains(QLatin1String("SFC_WND"))) {
        return QStringLiteral("Surface Winds");
    }
    if (upper.contains(QLatin1String("LLWS"))) {
        return QStringLiteral("Low-Level Wind Shear");
    }
    if (upper.contains(QLatin1String("FZLVL")) || upper.contains(QLatin1String("FRZ"))) {
        return QStringLiteral("Freezing Level");
    }
    if (upper.contains(QLatin1String("VA")) || upper.contains(QLatin1String("VOLCAN"))) {
        return QStringLiteral("Volcanic Ash");
    }
    // An unknown code is shown as it came, in its original case; an empty one stays empty.
    return hazard;
}

// Works like the name table but has fewer groups: codes with no symbol of their own, such as
// "LLWS", end at the general warning icon. The results are icon names for MaterialIcons.
QString SigmetPickerSheet::defaultHazardIcon(const QString& hazard)
{
    const QString upper = hazard.toUpper();
    if (upper.contains(QLatin1String("TURB"))) {
        return QStringLiteral("air");
    }
    if (upper.contains(QLatin1String("ICE"))) {
        return QStringLiteral("ac_unit");
    }
    if (upper.contains(QLatin1String("IFR")) || upper.contains(QLatin1String("VIS"))) {
        return QStringLiteral("visibility_off");
    }
    if (upper.contains(QLatin1String("TS")) || upper.contains(QLatin1String("CONVECTIVE"))) {
        return QStringLiteral("thunderstorm");
    }
    if (upper.contains(QLatin1String("MTN")) || upper.contains(QLatin1String("MT_OBSC"))) {
        return QStringLiteral("terrain");
    }
    return QStringLiteral("warning");
}

SigmetPickerSheet::SigmetPickerSheet(std::vector<Sigmet> sigmets, HazardLook look, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sigmet_picker_sheet"));
    using Namer = std::function<QString(const QString&)>;
    // Each function falls back by itself, so a caller may supply only the names or only the icons.
    // After this both can be called without a test.
    const Namer name = look.displayName ? look.displayName : Namer(&SigmetPickerSheet::defaultHazardName);
    const Namer icon = look.iconName ? look.iconName : Namer(&SigmetPickerSheet::defaultHazardIcon);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(4, 4, 4, 10);
    header->setSpacing(10);
    auto* layersIcon = new QLabel;
    layersIcon->setPixmap(MaterialIcons::icon(QStringLiteral("layers"), QColor::fromRgba(0xFF60A5FA)).pixmap(20, 20));
    auto* title = new QLabel(QString::number(sigmets.size()) + QStringLiteral(" Overlapping Advisories"));
    title->setObjectName(QStringLiteral("sigmet_picker_title"));
    title->setStyleSheet(QStringLiteral("color: #F1F5F9; font-size: 16px; font-weight: 600;"));
    header->addWidget(layersIcon);
    header->addWidget(title, 1);
    column->addLayout(header);
    // The line has no parent when created; adding it to the column gives it to the sheet, which
    // then deletes it. The labels in the header and rows are owned the same way.
    const auto divider = [column](int height) {
        auto* line = new QFrame;
        line->setFixedHeight(height);
        line->setStyleSheet(QStringLiteral("background: #334155;"));
        column->addWidget(line);
    };
    divider(1);
    for (std::size_t i = 0; i < sigmets.size(); ++i) {
        const Sigmet& sigmet = sigmets[i];
        // The colour depends on the hazard and on whether this is a SIGMET, and is shared by the
        // icon, its tile and the name so that they match.
        const QColor color = SigmetColors::forHazard(sigmet.hazard, sigmet.isSigmet());
        // The row reports its own index, and the lambda passes it on through the signal of the
        // sheet. The loop variable is not captured, so its later values do not matter.
        auto* row = new SigmetPickerRow(static_cast<int>(i), [this](int index) { Q_EMIT picked(index); }, this);
        row->setObjectName(QStringLiteral("sigmet_picker_row_%1").arg(i));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(4, 10, 4, 10);
        layout->setSpacing(12);
        auto* tile = new QLabel;
        tile->setFixedSize(40, 40);
        tile->setAlignment(Qt::AlignCenter);
        tile->setPixmap(MaterialIcons::icon(icon(sigmet.hazard), color).pixmap(22, 22));
        // An alpha of 51 out of 255 is 20 percent, a faint tint of the colour behind the
        // full-strength icon.
        tile->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,51); border-radius: 8px;").arg(color.red()).arg(color.green()).arg(color.blue()));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* hazardName = new QLabel(name(sigmet.hazard));
        hazardName->setObjectName(QStringLiteral("sigmet_picker_name_%1").arg(i));
        hazardName->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 600;").arg(color.name()));
        auto* kind = new QLabel(sigmet.isSigmet() ? QStringLiteral("SIGMET") : QStringLiteral("AIRMET"));
        kind->setObjectName(QStringLiteral("sigmet_picker_kind_%1").arg(i));
        kind->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 12px;"));
        texts->addWidget(hazardName);
        texts->addWidget(kind);
        auto* chevron = new QLabel;
        chevron->setPixmap(MaterialIcons::icon(QStringLiteral("chevron_right"), QColor::fromRgba(0xFF64748B)).pixmap(20, 20));
        layout->addWidget(tile);
        layout->addLayout(texts, 1);
        layout->addWidget(chevron);
        column->addWidget(row);
        // Separators go between rows only: three advisories get two lines, and the last row has
        // none below it.
        if (i + 1 < sigmets.size()) {
            auto* thin = new QFrame;
            thin->setFixedHeight(1);
            // The indent of 56 is the row's left margin 4, the tile 40 and the spacing 12, so the
            // line starts under the text. Changing one of those means changing this as well.
            thin->setStyleSheet(QStringLiteral("background: rgba(51,65,85,128); margin-left: 56px;"));
            column->addWidget(thin);
        }
    }
    // Takes up spare height, so the rows stay together at the top of a tall sheet.
    column->addStretch(1);
}

} // namespace qm
