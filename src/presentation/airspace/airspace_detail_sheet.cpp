#include "presentation/airspace/airspace_detail_sheet.h"

#include "presentation/common/app_theme.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/weather/hazard_sheet_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {
namespace {

QWidget* airspaceAltitudeBox(const QString& key, const QString& word, const QString& value, const QString& iconName)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("airspace_") + key);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#airspace_%1 { background: #1E293B; border-radius: 10px; }").arg(key));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(2);
    auto* head = new QHBoxLayout;
    head->setSpacing(4);
    head->addWidget(HazardSheetParts::icon(iconName, 14, QColor::fromRgba(0xFF94A3B8)));
    auto* caption = new QLabel(word);
    caption->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 11px;"));
    head->addWidget(caption, 1);
    column->addLayout(head);
    auto* figure = new QLabel(value);
    figure->setObjectName(QStringLiteral("airspace_") + key + QStringLiteral("_value"));
    figure->setStyleSheet(QStringLiteral("color: #F8FAFC; font-size: 18px; font-weight: 700;"));
    // "12,500 MSL" side by side with the other limit in a narrow window: wraps, never clips.
    figure->setWordWrap(true);
    column->addWidget(figure);
    return box;
}

// A scroll area as tall as its content wants, so the dialog opens showing the whole sheet when
// the window has room for it.
class AirspaceSheetScroll : public QScrollArea {
public:
    QSize sizeHint() const override
    {
        QWidget* content = widget();
        if (!content) {
            return QScrollArea::sizeHint();
        }
        const int width = std::max(content->minimumSizeHint().width(), 300);
        const int height = content->hasHeightForWidth() ? content->heightForWidth(460) : content->sizeHint().height();
        return {width, height + 2};
    }
};

QString airspaceRgb(const QColor& color, double alpha)
{
    return AppTheme::rgba(color, alpha);
}

} // namespace

QColor AirspaceDetailSheet::classColor(AirspaceClass c)
{
    switch (c) {
    case AirspaceClass::classB:
    case AirspaceClass::classD:
        return QColor(0x00, 0x66, 0xCC);
    case AirspaceClass::classC:
    case AirspaceClass::classE:
        return QColor(0x99, 0x33, 0xCC);
    case AirspaceClass::moa:
        return QColor(0xFF, 0x8C, 0x00);
    case AirspaceClass::restricted:
        return QColor(0xCC, 0x33, 0x33);
    case AirspaceClass::prohibited:
        return QColor(0xCC, 0x00, 0x00);
    case AirspaceClass::artcc:
    case AirspaceClass::other:
        break;
    }
    return QColor(0x80, 0x80, 0x80);
}

QString AirspaceDetailSheet::classIcon(AirspaceClass c)
{
    switch (c) {
    case AirspaceClass::classB:
        return QStringLiteral("flight_takeoff");
    case AirspaceClass::classC:
        return QStringLiteral("airplanemode_active");
    case AirspaceClass::classD:
        return QStringLiteral("local_airport");
    case AirspaceClass::classE:
        return QStringLiteral("flight");
    case AirspaceClass::artcc:
        return QStringLiteral("cell_tower");
    case AirspaceClass::moa:
        return QStringLiteral("military_tech");
    case AirspaceClass::restricted:
        return QStringLiteral("do_not_disturb_on");
    case AirspaceClass::prohibited:
        return QStringLiteral("dangerous");
    case AirspaceClass::other:
        break;
    }
    return QStringLiteral("layers");
}

QString AirspaceDetailSheet::classDescription(AirspaceClass c)
{
    switch (c) {
    case AirspaceClass::classB:
        return QStringLiteral("Class B airspace surrounds the nation's busiest airports. ATC clearance required for all aircraft. "
                              "Two-way radio, transponder with Mode C required.");
    case AirspaceClass::classC:
        return QStringLiteral("Class C airspace surrounds airports with operational control towers and radar approach control. "
                              "Two-way radio communication required. Transponder with Mode C required within and above.");
    case AirspaceClass::classD:
        return QStringLiteral("Class D airspace surrounds airports with operational control towers. Two-way radio communication "
                              "required. Establish communication before entering.");
    case AirspaceClass::classE:
        return QStringLiteral("Class E airspace is controlled airspace not classified as A, B, C, or D. IFR flights require ATC "
                              "clearance. VFR flights require 3SM visibility and cloud clearance.");
    case AirspaceClass::artcc:
        return QStringLiteral("Air Route Traffic Control Center (ARTCC) boundary. Contact the appropriate center frequency for IFR "
                              "services.");
    case AirspaceClass::moa:
        return QStringLiteral("Military Operations Area. VFR flight is permitted but exercise extreme caution. Military activity "
                              "includes high-speed aircraft, aerobatics, and formation flights.");
    case AirspaceClass::restricted:
        return QStringLiteral("Restricted Area. Flight is prohibited without permission from the controlling agency. Contains "
                              "hazardous activities such as artillery firing, aerial gunnery, or guided missiles.");
    case AirspaceClass::prohibited:
        return QStringLiteral("Prohibited Area. Flight is prohibited at all times. Established for security or national welfare "
                              "reasons.");
    case AirspaceClass::other:
        break;
    }
    return QStringLiteral("Check aeronautical charts for specific airspace requirements.");
}

std::vector<AirspaceDetailSheet::Requirement> AirspaceDetailSheet::requirements(AirspaceClass c)
{
    const auto r = [](const char* text) { return Requirement{QString::fromUtf8(text), true}; };
    const auto a = [](const char* text) { return Requirement{QString::fromUtf8(text), false}; };
    switch (c) {
    case AirspaceClass::classB:
        return {r("ATC clearance required before entry"), r("Two-way radio communication"), r("Mode C transponder (4096 code capability)"),
                r("Private pilot certificate or higher")};
    case AirspaceClass::classC:
        return {r("Two-way radio communication required"), r("Mode C transponder within and above"), r("Establish contact before entry"),
                a("Student pilots allowed (solo endorsement)")};
    case AirspaceClass::classD:
        return {r("Two-way radio communication required"), r("Establish communication before entry"),
                a("Transponder recommended but not required"), a("Student pilots allowed")};
    case AirspaceClass::classE:
        return {a("No ATC clearance for VFR"), r("ATC clearance required for IFR"), r("3 SM visibility, cloud clearance required (VFR)"),
                a("Transponder required above 10,000 MSL")};
    case AirspaceClass::artcc:
        return {r("Contact center frequency for IFR services")};
    case AirspaceClass::moa:
        return {r("VFR flight permitted — exercise extreme caution"), r("Contact controlling agency for activity status"),
                a("No ATC clearance required for VFR"), r("Check NOTAMs for activation schedule")};
    case AirspaceClass::restricted:
        return {r("Permission from controlling agency required"), r("Entry prohibited when active without authorization"),
                r("Check NOTAMs for activation times"), r("Contact ATC for current status")};
    case AirspaceClass::prohibited:
        return {r("Flight prohibited at all times"), r("No waivers or permissions available"), r("Established for national security")};
    case AirspaceClass::other:
        break;
    }
    return {r("Check aeronautical charts for requirements")};
}

AirspaceDetailSheet::AirspaceDetailSheet(Airspace airspace, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("airspace_detail_sheet"));
    setStyleSheet(QStringLiteral("#airspace_detail_sheet { background: #0F172A; }"));
    const AirspaceClass kind = airspace.airspaceClass;
    const QColor color = classColor(kind);
    const QString classLabel = enumLabel(kind);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(12);

    // Header card tinted with the class colour.
    QWidget* header = HazardSheetParts::tintedBox(QStringLiteral("airspace_header"), color, 0.18, 0.5);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(14, 12, 14, 12);
    headerColumn->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(HazardSheetParts::icon(classIcon(kind), 22, color.lighter(150)));
    auto* caption = HazardSheetParts::caption(airspace.isSua() ? QStringLiteral("SPECIAL USE AIRSPACE") : QStringLiteral("CONTROLLED AIRSPACE"));
    caption->setObjectName(QStringLiteral("airspace_caption"));
    top->addWidget(caption, 1);
    top->addWidget(HazardSheetParts::badge(QStringLiteral("airspace_class_badge"), classLabel.toUpper(), color.lighter(150), 0.3));
    headerColumn->addLayout(top);
    auto* title = new QLabel(airspace.name.isEmpty() ? classLabel : airspace.name);
    title->setObjectName(QStringLiteral("airspace_title"));
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("color: #F8FAFC; font-size: 18px; font-weight: 700; background: transparent;"));
    headerColumn->addWidget(title);
    auto* description = new QLabel(classDescription(kind));
    description->setObjectName(QStringLiteral("airspace_description"));
    description->setWordWrap(true);
    description->setStyleSheet(QStringLiteral("color: #CBD5E1; font-size: 13px; background: transparent;"));
    headerColumn->addWidget(description);
    column->addWidget(header);

    // Floor and ceiling side by side.
    column->addWidget(HazardSheetParts::caption(QStringLiteral("ALTITUDE LIMITS")));
    auto* limits = new QHBoxLayout;
    limits->setSpacing(10);
    limits->addWidget(airspaceAltitudeBox(QStringLiteral("floor"), QStringLiteral("Floor"), airspace.lowerAltitudeString(),
                                          QStringLiteral("vertical_align_bottom")),
                      1);
    limits->addWidget(airspaceAltitudeBox(QStringLiteral("ceiling"), QStringLiteral("Ceiling"), airspace.upperAltitudeString(),
                                          QStringLiteral("vertical_align_top")),
                      1);
    column->addLayout(limits);

    const auto present = [](const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); };
    if (present(airspace.controllingAgency)) {
        column->addWidget(HazardSheetParts::detailRow(QStringLiteral("airspace_agency"), QStringLiteral("business"),
                                                      QStringLiteral("Controlling Agency"), *airspace.controllingAgency));
    }
    if (present(airspace.localType)) {
        column->addWidget(HazardSheetParts::detailRow(QStringLiteral("airspace_type"), QStringLiteral("category"), QStringLiteral("Type"),
                                                      *airspace.localType));
    }
    if (present(airspace.timesOfUse)) {
        column->addWidget(HazardSheetParts::detailRow(QStringLiteral("airspace_times"), QStringLiteral("schedule"),
                                                      QStringLiteral("Times of Use"), *airspace.timesOfUse));
    }
    column->addWidget(HazardSheetParts::detailRow(QStringLiteral("airspace_id"), QStringLiteral("badge"), QStringLiteral("ID"), airspace.id));

    // Entry requirements.
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("airspace_requirements"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#airspace_requirements { background: #1E293B; border-radius: 10px; }"));
    auto* list = new QVBoxLayout(box);
    list->setContentsMargins(14, 12, 14, 12);
    list->setSpacing(6);
    list->addWidget(HazardSheetParts::caption(QStringLiteral("REQUIREMENTS")));
    int index = 0;
    for (const Requirement& requirement : requirements(kind)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(HazardSheetParts::icon(requirement.required ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                                              16, requirement.required ? QColor::fromRgba(0xFF22C55E) : QColor::fromRgba(0xFF64748B)));
        auto* text = new QLabel(requirement.text);
        text->setObjectName(QStringLiteral("airspace_requirement_%1").arg(index++));
        text->setWordWrap(true);
        text->setStyleSheet(requirement.required ? QStringLiteral("color: #FFFFFF; font-size: 13px;")
                                                 : QStringLiteral("color: #94A3B8; font-size: 13px;"));
        row->addWidget(text, 1);
        list->addLayout(row);
    }
    column->addWidget(box);

    auto* note = new QLabel(QStringLiteral("Always verify airspace boundaries and requirements with current aeronautical charts."));
    note->setObjectName(QStringLiteral("airspace_note"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: #93C5FD; font-size: 12px; background: %1; border-radius: 8px; padding: 8px;")
                            .arg(airspaceRgb(QColor(0x3B, 0x82, 0xF6), 0.12)));
    column->addWidget(note);
    column->addStretch(1);
}

AdaptiveSheet* AirspaceDetailSheet::open(QWidget* context, const Airspace& airspace)
{
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 500;
    options.dialogMaxHeight = 600;
    options.initialChildSize = 0.65;
    options.maxChildSize = 0.65;
    return AdaptiveSheet::open(
        context,
        [airspace](AdaptiveSheet& sheet) -> QWidget* {
            auto* content = new AirspaceDetailSheet(airspace);
            if (sheet.form() == AdaptiveSheet::Form::bottomSheet) {
                return HazardSheetParts::fitToSheet(sheet, content);
            }
            auto* scroll = new AirspaceSheetScroll;
            scroll->setObjectName(QStringLiteral("airspace_detail_sheet_scroll"));
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setWidget(content);
            scroll->viewport()->setAutoFillBackground(false);
            return scroll;
        },
        options);
}

} // namespace qm
