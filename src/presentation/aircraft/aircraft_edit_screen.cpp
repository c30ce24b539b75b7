/*
 * Builds a scrolling form for one aircraft, fills it from the record being edited and turns the
 * typed text back into a draft for the holder. Text fields sit in a map keyed by Field, while
 * profiles, equipment flags and suffix live in members that the controls change directly and Save
 * reads. Saving is asynchronous: saveAircraft raises a flag and sends an event, and onStateChanged
 * closes the screen on the later loaded state or shows the error. Home-base fields take a separate
 * path through the filing store, in coroutines that may outlast the widget.
 */
#include "presentation/aircraft/aircraft_edit_screen.h"

#include "core/log/app_logger.h"
#include "domain/aircraft/equipment_suffix.h"
#include "domain/navigation/unit_formatter.h"
#include "presentation/aircraft/aircraft_bloc.h"
#include "presentation/aircraft/aircraft_form_kit.h"
#include "presentation/aircraft/collapsible_section.h"
#include "presentation/aircraft/form_field.h"
#include "presentation/aircraft/leading_number_filter.h"
#include "presentation/aircraft/performance_profile_dialog.h"
#include "presentation/aircraft/upper_case_text_formatter.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/common/pop_or_go.h"
#include "presentation/preferences/preferences_bloc.h"
#include "presentation/common/layout_items.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qm {
namespace {

using Kit = AircraftFormKit;

// Shared parser behind the checks on Save, the draft and the figures card, so the three agree on
// what counts as a number. Blank text and unreadable text both give an empty result; a caller that
// must tell them apart has to test for blank first, as saveAircraft does.
std::optional<double> editScreenNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = t.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// A missing figure becomes blank text, not "0". On Save blank text reads back as a missing figure,
// so an unset value survives opening and saving the form.
QString editScreenOptional(const std::optional<double>& value, int decimals)
{
    return value ? Kit::fixed(*value, decimals) : QString();
}

// Returns a layout without a parent; the caller has to add it to another layout, which then takes
// it and its widgets over.
QHBoxLayout* editScreenRow(std::initializer_list<QWidget*> widgets)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    for (QWidget* w : widgets) {
        // Equal stretch shares the width evenly. The alignment is vertical only, so each field
        // still fills its share of the width, while a neighbour that grows taller leaves it at the
        // top of the row.
        row->addWidget(w, 1, Qt::AlignTop);
    }
    return row;
}

} // namespace

// The order matters here. Fields are registered by addField before anything looks them up, stored
// values are filled in before the typing signals are connected, and the holder's state is followed
// only once the widgets used by onStateChanged exist.
AircraftEditScreen::AircraftEditScreen(AircraftBloc& bloc, FilingProfileStore filingStore, std::optional<Aircraft> aircraft, QWidget* parent)
    : QWidget(parent), m_bloc(&bloc), m_filingStore(filingStore), m_aircraft(std::move(aircraft))
{
    setObjectName(QStringLiteral("aircraft_edit_screen"));
    // Null when adding an aircraft, which is what the later tests of it decide. It points into the
    // member and not at the constructor argument, which has already been moved from.
    const Aircraft* a = m_aircraft ? &*m_aircraft : nullptr;
    if (a) {
        // Working copies: the controls change these members, and m_aircraft keeps the record as it
        // was opened. For a new aircraft the defaults in the class apply: GPS and ADS-B on,
        // autopilot off, suffix "/G".
        m_profiles = a->performanceProfiles;
        m_hasGps = a->hasGps;
        m_hasAutopilot = a->hasAutopilot;
        m_hasAdsb = a->hasAdsb;
        m_equipmentSuffix = a->equipmentSuffix;
    }

    auto* close = Kit::iconButton(QStringLiteral("close"), QStringLiteral("Close"), QStringLiteral("aircraft_edit_close"));
    connect(close, &QToolButton::clicked, this, [this] { popOrGo(this, QStringLiteral("/settings/aircraft")); });
    m_save = new QPushButton(QStringLiteral("Save"));
    m_save->setObjectName(QStringLiteral("aircraft_edit_save"));
    m_save->setFlat(true);
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; font-size: 15px; padding: 6px 14px; border: none; }")
                              .arg(QColor::fromRgb(Kit::accent).name()));
    connect(m_save, &QPushButton::clicked, this, [this] { saveAircraft(); });
    m_saving = new CircularProgressIndicator(QColor::fromRgb(Kit::accent));
    m_saving->setObjectName(QStringLiteral("aircraft_edit_saving"));
    m_saving->setFixedSize(20, 20);
    m_saving->setStrokeWidth(2);
    m_saving->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Kit::topBar(close, a ? QStringLiteral("Edit Aircraft") : QStringLiteral("Add Aircraft"), {m_saving, m_save}));

    auto* form = new QWidget;
    auto* body = new QVBoxLayout(form);
    body->setContentsMargins(16, 16, 16, 32);
    body->setSpacing(12);

    // Aircraft information.
    body->addWidget(Kit::sectionHeader(QStringLiteral("Aircraft Information")));
    FormField* tail = addField(Field::tail, QStringLiteral("tail"), QStringLiteral("Tail Number"), QStringLiteral("N12345"), QString());
    // A line edit does not take ownership of its validator, so the field is made its parent and
    // deletes it. The same holds for the other validators set in this constructor.
    tail->lineEdit()->setValidator(new UpperCaseTextFormatter(tail));
    body->addWidget(tail);
    body->addWidget(addField(Field::type, QStringLiteral("type"), QStringLiteral("Aircraft Type"), QStringLiteral("Cessna 172"), QString()));
    FormField* year = addField(Field::year, QStringLiteral("year"), QStringLiteral("Year (Optional)"), QStringLiteral("1980"), QString());
    year->lineEdit()->setValidator(new LeadingNumberFilter(false, year));
    body->addWidget(year);

    // Performance and weight: checked on Save. Cruise speed is typed in knots, as stored:
    // converting to the pilot's unit and back would drift the stored value at every save.
    body->addWidget(Kit::sectionHeader(QStringLiteral("Performance")));
    body->addLayout(editScreenRow({addField(Field::cruise, QStringLiteral("cruise"), QStringLiteral("Cruise Speed"), QStringLiteral("120"), QStringLiteral("kts")),
                                   addField(Field::burn, QStringLiteral("fuel_burn"), QStringLiteral("Fuel Burn"), QStringLiteral("8.5"), QStringLiteral("gph"))}));
    body->addWidget(addField(Field::usable, QStringLiteral("usable_fuel"), QStringLiteral("Usable Fuel"), QStringLiteral("50"), QStringLiteral("gal")));
    body->addWidget(Kit::sectionHeader(QStringLiteral("Weight")));
    body->addLayout(editScreenRow({addField(Field::empty, QStringLiteral("empty_weight"), QStringLiteral("Empty Weight"), QStringLiteral("1650"), QStringLiteral("lbs")),
                                   addField(Field::gross, QStringLiteral("max_gross"), QStringLiteral("Max Gross"), QStringLiteral("2550"), QStringLiteral("lbs"))}));
    // These run after the rows above because field() uses map::at, which throws for a field that
    // addField has not registered yet.
    for (Field f : {Field::cruise, Field::burn, Field::usable, Field::empty, Field::gross}) {
        field(f)->lineEdit()->setValidator(new LeadingNumberFilter(true, field(f)));
    }

    // Optional figures.
    const bool climbOpen = a && (a->climbRateFpm || a->climbSpeedKias || a->descentRateFpm || a->taxiFuelGal || a->bestGlideSpeedKias);
    m_climbSection = new CollapsibleSection(QStringLiteral("Climb & Descent"), climbOpen);
    m_climbSection->setObjectName(QStringLiteral("aircraft_section_climb"));
    auto* climb = m_climbSection->contentLayout();
    climb->addLayout(editScreenRow({addField(Field::climbRate, QStringLiteral("climb_rate"), QStringLiteral("Climb Rate"), QStringLiteral("700"), QStringLiteral("fpm")),
                                    addField(Field::climbSpeed, QStringLiteral("climb_speed"), QStringLiteral("Climb Speed"), QStringLiteral("79"), QStringLiteral("KIAS"))}));
    climb->addLayout(editScreenRow({addField(Field::climbBurn, QStringLiteral("climb_burn"), QStringLiteral("Climb Burn"), QStringLiteral("12.0"), QStringLiteral("GPH")),
                                    addField(Field::taxiFuel, QStringLiteral("taxi_fuel"), QStringLiteral("Taxi Fuel"), QStringLiteral("1.0"), QStringLiteral("gal"))}));
    climb->addLayout(editScreenRow({addField(Field::descentRate, QStringLiteral("descent_rate"), QStringLiteral("Descent Rate"), QStringLiteral("500"), QStringLiteral("fpm")),
                                    addField(Field::descentSpeed, QStringLiteral("descent_speed"), QStringLiteral("Descent Speed"), QStringLiteral("110"), QStringLiteral("KIAS"))}));
    climb->addLayout(editScreenRow({addField(Field::descentBurn, QStringLiteral("descent_burn"), QStringLiteral("Descent Burn"), QStringLiteral("6.0"), QStringLiteral("GPH")),
                                    addField(Field::bestGlide, QStringLiteral("best_glide"), QStringLiteral("Best Glide"), QStringLiteral("68"), QStringLiteral("KIAS"))}));
    body->addWidget(m_climbSection);

    // A single stored V-speed is enough to open the section, so figures already on record are in
    // view. A new aircraft starts with it closed.
    const bool vOpen = a && (a->vr || a->vx || a->vy || a->va || a->vfe || a->vno || a->vne);
    m_vSpeedSection = new CollapsibleSection(QStringLiteral("V-Speeds"), vOpen);
    m_vSpeedSection->setObjectName(QStringLiteral("aircraft_section_vspeeds"));
    auto* vs = m_vSpeedSection->contentLayout();
    vs->addLayout(editScreenRow({addField(Field::vr, QStringLiteral("vr"), QStringLiteral("Vr"), QStringLiteral("55"), QStringLiteral("KIAS")),
                                 addField(Field::vx, QStringLiteral("vx"), QStringLiteral("Vx"), QStringLiteral("62"), QStringLiteral("KIAS")),
                                 addField(Field::vy, QStringLiteral("vy"), QStringLiteral("Vy"), QStringLiteral("74"), QStringLiteral("KIAS"))}));
    vs->addLayout(editScreenRow({addField(Field::va, QStringLiteral("va"), QStringLiteral("Va"), QStringLiteral("99"), QStringLiteral("KIAS")),
                                 addField(Field::vfe, QStringLiteral("vfe"), QStringLiteral("Vfe"), QStringLiteral("85"), QStringLiteral("KIAS"))}));
    vs->addLayout(editScreenRow({addField(Field::vno, QStringLiteral("vno"), QStringLiteral("Vno"), QStringLiteral("129"), QStringLiteral("KIAS")),
                                 addField(Field::vne, QStringLiteral("vne"), QStringLiteral("Vne"), QStringLiteral("163"), QStringLiteral("KIAS"))}));
    body->addWidget(m_vSpeedSection);
    // These figures are written back into the form without decimals, so they get the filter with
    // its flag off. The group below is filled with one decimal and gets it switched on.
    for (Field f : {Field::climbRate, Field::climbSpeed, Field::descentRate, Field::descentSpeed, Field::bestGlide, Field::vr, Field::vx,
                    Field::vy, Field::va, Field::vfe, Field::vno, Field::vne}) {
        field(f)->lineEdit()->setValidator(new LeadingNumberFilter(false, field(f)));
    }
    for (Field f : {Field::climbBurn, Field::taxiFuel, Field::descentBurn}) {
        field(f)->lineEdit()->setValidator(new LeadingNumberFilter(true, field(f)));
    }

    // Performance profiles.
    m_profileSection = new CollapsibleSection(QStringLiteral("Performance Profiles"), !m_profiles.empty());
    m_profileSection->setObjectName(QStringLiteral("aircraft_section_profiles"));
    // The rows have a layout of their own so that rebuildProfiles can empty it completely without
    // touching the Add Profile button, which sits beside it in the section.
    m_profileRows = new QVBoxLayout;
    m_profileRows->setSpacing(6);
    m_profileSection->contentLayout()->addLayout(m_profileRows);
    auto* addProfile = new QPushButton(MaterialIcons::icon(QStringLiteral("add"), QColor::fromRgb(Kit::accent)), QStringLiteral("Add Profile"));
    addProfile->setObjectName(QStringLiteral("aircraft_add_profile"));
    addProfile->setCursor(Qt::PointingHandCursor);
    addProfile->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 8px; padding: 8px 14px; background: transparent; }")
                                  .arg(QColor::fromRgb(Kit::accent).name()));
    // No index means a new profile. The returned task is dropped on purpose; a QCoro task starts
    // at once and runs on without being awaited.
    connect(addProfile, &QPushButton::clicked, this, [this] { editProfile(std::nullopt); });
    m_profileSection->contentLayout()->addWidget(addProfile, 0, Qt::AlignLeft);
    body->addWidget(m_profileSection);

    // Equipment.
    body->addWidget(Kit::sectionHeader(QStringLiteral("Equipment")));
    body->addWidget(buildEquipmentRow());
    auto* suffixLabel = Kit::label(QStringLiteral("Equipment Suffix"), AppTheme::bodyWeak, 12);
    body->addWidget(suffixLabel);
    m_suffixBox = new QComboBox;
    m_suffixBox->setObjectName(QStringLiteral("aircraft_equipment_suffix"));
    for (const EquipmentSuffix::Entry& entry : EquipmentSuffix::entries()) {
        // The visible text joins code and description, while the bare code is kept as item data.
        // Lookups and the stored value go by the data, so the wording of a description can change
        // without affecting saved aircraft.
        m_suffixBox->addItem(entry.code + QStringLiteral(" - ") + entry.description, entry.code);
    }
    // A stored code outside the table stays selectable as itself, so saving keeps it.
    if (m_suffixBox->findData(m_equipmentSuffix) < 0) {
        m_suffixBox->addItem(m_equipmentSuffix, m_equipmentSuffix);
    }
    // The lookup cannot fail at this point, because a code missing from the table has just been
    // added. The handler is connected afterwards, so it reacts to later changes of the selection
    // and not to this first one.
    m_suffixBox->setCurrentIndex(m_suffixBox->findData(m_equipmentSuffix));
    connect(m_suffixBox, &QComboBox::currentIndexChanged, this, [this](int index) { m_equipmentSuffix = m_suffixBox->itemData(index).toString(); });
    body->addWidget(m_suffixBox);

    // Flight-service filing.
    body->addWidget(Kit::sectionHeader(QStringLiteral("Flight Service Filing")));
    FormField* homeBase = addField(Field::homeBase, QStringLiteral("home_base"), QStringLiteral("Home base (e.g. KFTW)"), QString(), QString());
    homeBase->lineEdit()->setValidator(new UpperCaseTextFormatter(homeBase));
    FormField* phone = addField(Field::homeBasePhone, QStringLiteral("home_base_phone"), QStringLiteral("Home base phone"), QString(), QString());
    phone->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    homeBase->setHelperText(QStringLiteral("Leidos aircraft profile field"));
    phone->setHelperText(QStringLiteral("Leidos aircraft profile field"));
    body->addLayout(editScreenRow({homeBase, phone}));

    // Options.
    body->addWidget(Kit::sectionHeader(QStringLiteral("Options")));
    m_default = new QCheckBox(QStringLiteral("Set as Default Aircraft"));
    m_default->setObjectName(QStringLiteral("aircraft_default"));
    m_default->setChecked(a && a->isDefault);
    body->addWidget(m_default);
    body->addWidget(Kit::label(QStringLiteral("Use this aircraft for flight planning"), AppTheme::bodyWeak, 12));

    // The figures card follows the typing.
    m_cardHost = new QVBoxLayout;
    // An empty slot that fixes the card's place in the form. rebuildCalculatedCard clears it and
    // puts a card in only when there is something to calculate.
    body->addLayout(m_cardHost);
    body->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("aircraft_edit_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(new ConstrainedContent(form));
    column->addWidget(scroll, 1);

    if (a) {
        field(Field::tail)->setText(a->tailNumber);
        field(Field::type)->setText(a->type);
        field(Field::year)->setText(a->year ? QString::number(*a->year) : QString());
        field(Field::cruise)->setText(Kit::fixed(a->cruiseSpeedKts, 0));
        field(Field::burn)->setText(Kit::fixed(a->fuelBurnGph, 1));
        field(Field::usable)->setText(Kit::fixed(a->usableFuelGal, 1));
        field(Field::empty)->setText(Kit::fixed(a->emptyWeightLbs, 0));
        field(Field::gross)->setText(Kit::fixed(a->maxGrossWeightLbs, 0));
        field(Field::climbRate)->setText(editScreenOptional(a->climbRateFpm, 0));
        field(Field::climbSpeed)->setText(editScreenOptional(a->climbSpeedKias, 0));
        field(Field::climbBurn)->setText(editScreenOptional(a->climbFuelBurnGph, 1));
        field(Field::descentRate)->setText(editScreenOptional(a->descentRateFpm, 0));
        field(Field::descentSpeed)->setText(editScreenOptional(a->descentSpeedKias, 0));
        field(Field::descentBurn)->setText(editScreenOptional(a->descentFuelBurnGph, 1));
        field(Field::taxiFuel)->setText(editScreenOptional(a->taxiFuelGal, 1));
        field(Field::bestGlide)->setText(editScreenOptional(a->bestGlideSpeedKias, 0));
        field(Field::vr)->setText(editScreenOptional(a->vr, 0));
        field(Field::vx)->setText(editScreenOptional(a->vx, 0));
        field(Field::vy)->setText(editScreenOptional(a->vy, 0));
        field(Field::va)->setText(editScreenOptional(a->va, 0));
        field(Field::vfe)->setText(editScreenOptional(a->vfe, 0));
        field(Field::vno)->setText(editScreenOptional(a->vno, 0));
        field(Field::vne)->setText(editScreenOptional(a->vne, 0));
    }
    // Connected after the stored values are in place; otherwise opening an aircraft would rebuild
    // the card for each of these five fields in turn. The explicit call further down draws it once
    // instead.
    for (Field f : {Field::cruise, Field::burn, Field::usable, Field::empty, Field::gross}) {
        connect(field(f)->lineEdit(), &QLineEdit::textChanged, this, [this] { rebuildCalculatedCard(); });
    }
    rebuildProfiles();
    rebuildCalculatedCard();
    connect(&bloc, &BlocBase::stateChanged, this, &AircraftEditScreen::onStateChanged);
    // Filing profiles are looked up by tail number, so a new aircraft has nothing to fetch. The
    // lookup is not awaited: the form is usable at once and the two home-base fields fill in when
    // the answer arrives.
    if (a && !a->tailNumber.isEmpty()) {
        loadFilingFields(a->tailNumber);
    }
}

// Creates the field and registers it for field(), so it has to be called once for each Field; a
// second call would replace the earlier pointer. The key ends both object names: "tail" gives
// aircraft_field_tail for the whole field and aircraft_input_tail for its line edit. The caller
// must place the returned widget in a layout, which gives it a parent.
FormField* AircraftEditScreen::addField(Field f, const QString& key, const QString& label, const QString& hint, const QString& suffix)
{
    auto* formField = new FormField(label, hint, suffix);
    formField->setObjectName(QStringLiteral("aircraft_field_") + key);
    formField->lineEdit()->setObjectName(QStringLiteral("aircraft_input_") + key);
    m_fields[f] = formField;
    return formField;
}

std::optional<double> AircraftEditScreen::optionalNumber(Field f) const { return editScreenNumber(field(f)->text()); }

// Each tile carries a pointer to one of the screen's flags. Toggling the button writes straight
// through it, so saveAircraft reads the flags without looking at the buttons.
QWidget* AircraftEditScreen::buildEquipmentRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    struct Tile {
        QString label;
        QString key;
        bool* value;
    };
    for (const Tile& tile : {Tile{QStringLiteral("GPS"), QStringLiteral("gps"), &m_hasGps}, Tile{QStringLiteral("Autopilot"), QStringLiteral("autopilot"), &m_hasAutopilot},
                             Tile{QStringLiteral("ADS-B"), QStringLiteral("adsb"), &m_hasAdsb}}) {
        auto* button = new QPushButton(tile.label);
        button->setObjectName(QStringLiteral("aircraft_equipment_") + tile.key);
        button->setCheckable(true);
        button->setChecked(*tile.value);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(48);
        // Captures the button pointer by value, because a copy of this lambda is kept in the
        // connection and runs long after the loop has ended.
        const auto paint = [button](bool on) {
            const QRgb color = on ? Kit::accent : Kit::grey;
            button->setIcon(MaterialIcons::icon(on ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"), QColor::fromRgb(color)));
            button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 8px; font-weight: %4; padding: 8px; }")
                                      .arg(QColor::fromRgb(color).name(), AppTheme::rgba(color, on ? 0.15 : 0.10),
                                           on ? QColor::fromRgb(Kit::accent).name() : QStringLiteral("#616161"), on ? QStringLiteral("600") : QStringLiteral("400")));
        };
        // The checked state was set before the signal was connected, so the first look has to be
        // painted by hand.
        paint(*tile.value);
        // The pointer is copied out of the tile because the tiles are temporaries that end with
        // the loop. What it points to is a member of the screen, which is also the connection's
        // context, so the handler does not run after the flag is gone.
        bool* value = tile.value;
        connect(button, &QPushButton::toggled, this, [value, paint](bool on) {
            *value = on;
            paint(on);
        });
        layout->addWidget(button, 1);
    }
    return row;
}

// Draws the whole list again after each change instead of patching single rows. Every row has its
// position built into its object names and its button handlers, so removing row 0 of three would
// leave the other two pointing one place too far.
void AircraftEditScreen::rebuildProfiles()
{
    LayoutItems::clear(m_profileRows);
    for (int i = 0; i < static_cast<int>(m_profiles.size()); ++i) {
        const PerformanceProfile& p = m_profiles[static_cast<std::size_t>(i)];
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("aircraft_profile_%1").arg(i));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* star = new QLabel;
        star->setObjectName(QStringLiteral("aircraft_profile_star"));
        star->setProperty("filled", p.isDefault);
        star->setPixmap(MaterialIcons::icon(p.isDefault ? QStringLiteral("star") : QStringLiteral("star_border"),
                                            QColor::fromRgb(p.isDefault ? Kit::accent : Kit::grey))
                            .pixmap(20, 20));
        layout->addWidget(star);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(Kit::label(p.name, AppTheme::title, 14, 600));
        texts->addWidget(Kit::label(Kit::fixed(p.cruiseSpeedKts, 0) + QStringLiteral(" kts  ·  ") + Kit::fixed(p.fuelBurnGph, 1) + QStringLiteral(" gph"),
                                    Kit::grey, 12));
        layout->addLayout(texts, 1);
        auto* edit = Kit::iconButton(QStringLiteral("edit"), QStringLiteral("Edit profile"), QStringLiteral("aircraft_profile_edit_%1").arg(i));
        connect(edit, &QToolButton::clicked, this, [this, i] { editProfile(i); });
        auto* remove = Kit::iconButton(QStringLiteral("delete"), QStringLiteral("Remove profile"), QStringLiteral("aircraft_profile_delete_%1").arg(i),
                                       QColor::fromRgba(0xFFEF5350));
        connect(remove, &QToolButton::clicked, this, [this, i] {
            // Deferred: the button that was clicked is deleted by the rebuild.
            QMetaObject::invokeMethod(this, [this, i] {
                // The list may have shrunk between the click and this deferred call. With a single
                // profile and two queued removals of index 0, the second finds 0 < 0 false and
                // does nothing instead of erasing past the end.
                if (i < static_cast<int>(m_profiles.size())) {
                    m_profiles.erase(m_profiles.begin() + i);
                    rebuildProfiles();
                }
            }, Qt::QueuedConnection);
        });
        layout->addWidget(edit);
        layout->addWidget(remove);
        m_profileRows->addWidget(row);
    }
}

// Adds a profile when no index is given and otherwise edits the one at that position. The
// coroutine is suspended while the dialog is open, so it assumes afterwards neither that the
// screen still exists nor that the list is unchanged.
QCoro::Task<void> AircraftEditScreen::editProfile(std::optional<int> index)
{
    // Becomes null if the screen is destroyed during the wait. After the co_await, members are
    // reached only through it, once it has been tested.
    QPointer<AircraftEditScreen> self(this);
    std::optional<PerformanceProfile> editing;
    if (index && *index < static_cast<int>(m_profiles.size())) {
        // A copy, not a reference: the vector can change or reallocate while the dialog is open.
        editing = m_profiles[static_cast<std::size_t>(*index)];
    }
    const std::optional<PerformanceProfile> result = co_await PerformanceProfileDialog::show(this, editing);
    if (!self || !result) {
        co_return;
    }
    // One default at most: a new default takes the flag from the others.
    if (result->isDefault) {
        // The flags are cleared before the result is stored, so the new default keeps its own.
        // With A as default and B edited into the default, both are cleared first and then B is
        // replaced by the result that carries the flag.
        for (PerformanceProfile& p : self->m_profiles) {
            p = p.copyWith(false);
        }
    }
    // The position is tested again because the list may have become shorter in the meantime. If
    // index 2 was edited and only two profiles remain, 2 < 2 fails and the result is appended, so
    // the pilot's edit is not lost.
    if (editing && *index < static_cast<int>(self->m_profiles.size())) {
        self->m_profiles[static_cast<std::size_t>(*index)] = *result;
    } else {
        self->m_profiles.push_back(*result);
    }
    self->rebuildProfiles();
}

// Throws the old card away and computes a new one from the text in the fields, so it works on
// half-typed input too. It runs on each change to the five required numbers, at the end of the
// constructor and whenever the page is shown.
void AircraftEditScreen::rebuildCalculatedCard()
{
    LayoutItems::clear(m_cardHost);
    const double c = editScreenNumber(field(Field::cruise)->text()).value_or(0);
    const double b = editScreenNumber(field(Field::burn)->text()).value_or(0);
    const double u = editScreenNumber(field(Field::usable)->text()).value_or(0);
    const double e = editScreenNumber(field(Field::empty)->text()).value_or(0);
    const double g = editScreenNumber(field(Field::gross)->text()).value_or(0);
    // Blank or unreadable fields arrive here as 0. Burn is a divisor, and without speed or fuel
    // the figures mean nothing, so no card is shown until all three are positive. Missing weights
    // do not hide the card.
    if (!(c > 0) || !(b > 0) || !(u > 0)) {
        return;
    }
    // Nautical miles stand in while no preferences holder can be found above this widget, as
    // during construction before the page has been placed.
    DistanceUnits units = DistanceUnits::nm;
    if (PreferencesBloc* prefs = HolderScope::find<PreferencesBloc>(this)) {
        units = prefs->state().preferences.distanceUnits;
    }
    QVBoxLayout* column = nullptr;
    QFrame* card = Kit::card(&column);
    card->setObjectName(QStringLiteral("aircraft_calc_card"));
    column->addWidget(Kit::sectionHeader(QStringLiteral("Calculated Performance")));
    const auto statRow = [column](const QString& label, const QString& value, const QString& key) {
        auto* row = new QHBoxLayout;
        row->addWidget(Kit::label(label, Kit::grey, 14));
        row->addStretch(1);
        QLabel* v = Kit::label(value, AppTheme::title, 14, 500);
        v->setObjectName(key);
        row->addWidget(v);
        column->addLayout(row);
    };
    // With 50 gal usable, 8.5 gph and 120 kts, endurance is 50 / 8.5, about 5.9 hours, and the
    // range is that time multiplied by 120, about 706 nm. The speed is in knots, so the distance
    // handed to the formatter is in nautical miles.
    statRow(QStringLiteral("Endurance"), Kit::fixed(u / b, 1) + QStringLiteral(" hours"), QStringLiteral("aircraft_calc_endurance"));
    statRow(QStringLiteral("Max Range"), UnitFormatter::distance(units, u / b * c, 0), QStringLiteral("aircraft_calc_max_range"));
    // Sets aside the fuel for 0.75 hours at the entered burn before dividing. In the same example
    // 6.375 gal are held back, leaving 43.625 gal and about 616 nm, which is 90 nm less than the
    // full range.
    statRow(QStringLiteral("Range (45min reserve)"), UnitFormatter::distance(units, (u - 0.75 * b) / b * c, 0), QStringLiteral("aircraft_calc_reserve_range"));
    // With both weights blank the difference is 0 and these rows are left out. With 2550 lbs gross
    // and 1650 lbs empty the useful load is 900 lbs; 50 gal counted at 6 lbs each take 300 of
    // that, leaving a payload of 600 lbs.
    if (g - e > 0) {
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
        statRow(QStringLiteral("Useful Load"), Kit::fixed(g - e, 0) + QStringLiteral(" lbs"), QStringLiteral("aircraft_calc_useful_load"));
        statRow(QStringLiteral("Full Fuel Payload"), Kit::fixed((g - e) - u * 6.0, 0) + QStringLiteral(" lbs"), QStringLiteral("aircraft_calc_payload"));
    }
    m_cardHost->addWidget(card);
}

bool AircraftEditScreen::saveAircraft()
{
    bool ok = true;
    // Notes a failure without returning, so every field is checked and the pilot sees all the
    // errors at once. A field that passes is given an empty message, which replaces the one from
    // an earlier attempt.
    const auto require = [&ok](FormField* f, const QString& message) {
        const bool empty = f->text().trimmed().isEmpty();
        f->setError(empty ? message : QString());
        ok = ok && !empty;
    };
    require(field(Field::tail), QStringLiteral("Please enter a tail number"));
    require(field(Field::type), QStringLiteral("Please enter an aircraft type"));
    for (Field f : {Field::cruise, Field::burn, Field::usable, Field::empty, Field::gross}) {
        const QString text = field(f)->text().trimmed();
        // Blank is tested first because the parser gives the same empty result for blank and for
        // unreadable text. An empty field reports "Required", while a lone "-" reports "Invalid".
        const QString error = text.isEmpty() ? QStringLiteral("Required") : (!editScreenNumber(text) ? QStringLiteral("Invalid") : QString());
        field(f)->setError(error);
        ok = ok && error.isEmpty();
    }
    // The holder is watched through a QPointer, so a holder that has been destroyed also ends the
    // save here, before anything is written.
    if (!ok || !m_bloc) {
        return false;
    }
    const QString tail = field(Field::tail)->text().trimmed();
    // Started without waiting and independent of the aircraft event sent below: neither result
    // affects the other. The function is static and takes its arguments by value, so it can finish
    // after the screen has closed.
    saveFilingProfileFields(m_filingStore, tail, field(Field::type)->text().trimmed(), field(Field::homeBase)->text().trimmed().toUpper(),
                            field(Field::homeBasePhone)->text().trimmed());

    AircraftDraft draft;
    draft.tailNumber = tail;
    draft.type = field(Field::type)->text().trimmed();
    if (const auto year = editScreenNumber(field(Field::year)->text())) {
        draft.year = static_cast<int>(*year);
    }
    // Dereferencing these five is valid only because the loop above has just parsed the same
    // fields successfully. A required number added here must be added to that loop as well.
    draft.cruiseSpeedKts = *optionalNumber(Field::cruise);
    draft.fuelBurnGph = *optionalNumber(Field::burn);
    draft.usableFuelGal = *optionalNumber(Field::usable);
    draft.emptyWeightLbs = *optionalNumber(Field::empty);
    draft.maxGrossWeightLbs = *optionalNumber(Field::gross);
    // From here on a blank field goes into the draft as no value, not as zero, so an unknown
    // figure stays distinct from a real one.
    draft.climbRateFpm = optionalNumber(Field::climbRate);
    draft.climbSpeedKias = optionalNumber(Field::climbSpeed);
    draft.climbFuelBurnGph = optionalNumber(Field::climbBurn);
    draft.descentRateFpm = optionalNumber(Field::descentRate);
    draft.descentSpeedKias = optionalNumber(Field::descentSpeed);
    draft.descentFuelBurnGph = optionalNumber(Field::descentBurn);
    draft.taxiFuelGal = optionalNumber(Field::taxiFuel);
    draft.bestGlideSpeedKias = optionalNumber(Field::bestGlide);
    draft.vr = optionalNumber(Field::vr);
    draft.vx = optionalNumber(Field::vx);
    draft.vy = optionalNumber(Field::vy);
    draft.va = optionalNumber(Field::va);
    draft.vfe = optionalNumber(Field::vfe);
    draft.vno = optionalNumber(Field::vno);
    draft.vne = optionalNumber(Field::vne);
    if (!m_profiles.empty()) {
        draft.performanceProfiles = m_profiles;
    }
    draft.hasGps = m_hasGps;
    draft.hasAutopilot = m_hasAutopilot;
    draft.hasAdsb = m_hasAdsb;
    draft.equipmentSuffix = m_equipmentSuffix;
    draft.isDefault = m_default->isChecked();

    // Raised before the event is sent, so that a state change arriving as early as during add() is
    // already recognised as belonging to a save.
    m_saveRequested = true;
    if (m_aircraft) {
        m_bloc->add(UpdateAircraft{m_aircraft->id, std::move(draft)});
    } else {
        m_bloc->add(CreateAircraft{std::move(draft)});
    }
    return true;
}

// Runs for every state of the holder, including those that have nothing to do with this form. The
// two flags tell them apart: m_saveRequested marks that a save is awaited, and m_closing that
// leaving has already been scheduled.
void AircraftEditScreen::onStateChanged()
{
    // Once the exit is queued, further states are ignored; otherwise a second loaded state before
    // the event loop runs would queue a second pop and leave one page too many.
    if (!m_bloc || m_closing) {
        return;
    }
    const AircraftState& state = m_bloc->state();
    const bool saving = state.status == AircraftStatus::saving;
    m_save->setVisible(!saving);
    m_save->setEnabled(!saving);
    m_saving->setVisible(saving);
    // The status alone is not enough, since an ordinary load also ends in loaded and must not
    // close a form the pilot is still filling in.
    if (state.status == AircraftStatus::loaded && m_saveRequested) {
        m_closing = true;
        // Left from the event loop: popping deletes the page and its holder, which is emitting.
        QMetaObject::invokeMethod(this, [this] { popOrGo(this, QStringLiteral("/settings/aircraft")); }, Qt::QueuedConnection);
        return;
    }
    if (state.status == AircraftStatus::error) {
        // Withdraws the request, so a later successful load does not close the form after a failed
        // save. The typed values stay, and the Save button is already visible again for another
        // try.
        m_saveRequested = false;
        if (state.errorMessage) {
            if (MessageArea* messages = MessageArea::of(this)) {
                messages->showError(*state.errorMessage);
            }
        }
    }
}

// Fills the two home-base fields from the filing store. The tail number is taken by value because
// the coroutine keeps it beyond the caller's statement. If no profile is stored, the fields are
// left as they are.
QCoro::Task<void> AircraftEditScreen::loadFilingFields(QString tailNumber)
{
    QPointer<AircraftEditScreen> self(this);
    const std::optional<IcaoFilingProfile> profile = co_await m_filingStore.loadAircraftProfile(std::move(tailNumber));
    if (!self || !profile) {
        co_return;
    }
    self->field(Field::homeBase)->setText(profile->homeBase);
    self->field(Field::homeBasePhone)->setText(profile->homeBasePhone);
}

// Updates the stored filing profile by reading it, changing it and writing it back. It uses only
// its own copies of the store and the texts, with no access to the screen, which may be deleted
// between the two waits.
QCoro::Task<void> AircraftEditScreen::saveFilingProfileFields(FilingProfileStore store, QString tailNumber, QString type, QString homeBase,
                                                              QString homeBasePhone)
{
    if (tailNumber.isEmpty()) {
        co_return;
    }
    try {
        // The stored profile is the starting point, so the details this form does not show are
        // carried over and only the home base and phone are replaced.
        std::optional<IcaoFilingProfile> stored = co_await store.loadAircraftProfile(tailNumber);
        IcaoFilingProfile profile;
        if (stored) {
            profile = *stored;
        } else {
            // The form's aircraft type is used only when a profile is first created. An existing
            // profile keeps its own designator, even if the type was changed in the form.
            profile.typeDesignator = type;
        }
        co_await store.saveAircraftProfile(tailNumber, profile.copyWith(homeBase, homeBasePhone));
    } catch (const std::exception& error) {
        // Independent of the aircraft save and not shown to the pilot.
        AppLogger::warning(QStringLiteral("AircraftEditScreen"), QStringLiteral("Could not store the home base: ") + QString::fromStdString(error.what()));
    }
}

// Runs each time the page is shown and not only the first, so a distance unit changed in the
// meantime appears on the card when the pilot comes back.
void AircraftEditScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The distance unit comes from the session's holder, reachable once the page is placed.
    rebuildCalculatedCard();
}

} // namespace qm
