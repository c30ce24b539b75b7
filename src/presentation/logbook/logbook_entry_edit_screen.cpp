/*
 * Builds the form for logging or editing a flight and sends the result to the logbook bloc as an
 * event. The field builders register inputs in m_fields and error labels in m_errors under the
 * same text keys, and fillFrom, readFields and save reach the widgets through those keys. Saving
 * and deleting do not wait for an answer: they store the bloc's current saveSerial in
 * m_pendingSerial, and onState recognises the outcome when the counter has passed it. On success
 * the page closes, on failure it stays open with its input.
 */
#include "presentation/logbook/logbook_entry_edit_screen.h"

#include "core/utils/clock.h"
#include "domain/common/decimal_format.h"
#include "domain/logbook/flight_date.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/confirm_dialog.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/common/pop_or_go.h"
#include "presentation/flight_detection/flight_detector_bloc.h"
#include "presentation/logbook/logbook_aircraft_source.h"
#include "presentation/logbook/logbook_bloc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

// Each key serves as the input's object name, as its index in m_fields and m_errors, and with
// "_error" appended as the error label's object name. Keys used in only one or two places are
// written out there.
const QString kEditTail = QStringLiteral("key_logbook_tail");
const QString kEditType = QStringLiteral("key_logbook_type");
const QString kEditDeparture = QStringLiteral("key_logbook_departure");
const QString kEditDestination = QStringLiteral("key_logbook_destination");
const QString kEditRoute = QStringLiteral("key_logbook_route");
const QString kEditTotal = QStringLiteral("key_logbook_total");

// QColor::name() gives the #rrggbb form, so the alpha part of the colour is dropped.
QString editCss(QRgb rgb) { return QColor::fromRgba(rgb).name(); }

QLabel* editSection(const QString& title)
{
    auto* label = new QLabel(title);
    label->setFont(AppTheme::font(AppTheme::TextStyle::titleMedium));
    label->setStyleSheet(QStringLiteral("color: %1; padding-top: 8px;").arg(editCss(AppTheme::accent)));
    return label;
}

// Keeps "not entered" apart from zero: an empty text gives nullopt, while "0" gives 0.0. Text that
// does not parse also counts as not entered.
std::optional<double> editOptionalHours(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && !text.trimmed().isEmpty() ? std::optional<double>(value) : std::nullopt;
}

// An empty field counts as 0, and so does a digit string too large for an int, since toInt then
// reports failure.
int editCount(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Text of spaces alone becomes nullopt, so optional columns never receive an empty string from
// here.
std::optional<QString> editOptionalText(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

QString editHours(const std::optional<double>& value) { return value ? DecimalFormat::oneDecimal(*value) : QString(); }

} // namespace

// Returns the longest start of the text that reads as an unsigned decimal: "1.25.3" gives "1.25",
// "12h" gives "12", and ".5" gives an empty string because a digit must come first. "1." is kept
// whole, otherwise the point could not be typed before the digits after it.
QString LogbookEntryEditScreen::decimalPrefix(const QString& text)
{
    static const QRegularExpression leading(QStringLiteral("^\\d+\\.?\\d*"));
    const QRegularExpressionMatch match = leading.match(text);
    return match.hasMatch() ? match.captured(0) : QString();
}

// Creates all the widgets first, then loads the entry, then attaches the aircraft source and the
// bloc. The order matters because fillFrom, refreshAircraft and onState use widgets made earlier
// here.
LogbookEntryEditScreen::LogbookEntryEditScreen(LogbookBloc& bloc, LogbookAircraftSource* aircraft, Clock& clock,
                                               std::optional<LogbookEntry> entry, QWidget* parent)
    : QWidget(parent), m_bloc(&bloc), m_aircraftSource(aircraft), m_clock(clock), m_entry(std::move(entry))
{
    setObjectName(QStringLiteral("logbook_entry_edit_screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // App bar: close, title, save.
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("logbook_edit_app_bar"));
    // The selector names the bar by its object name so that the background is not inherited by the
    // buttons and the title inside it.
    bar->setStyleSheet(QStringLiteral("QWidget#logbook_edit_app_bar { background: %1; }").arg(editCss(AppTheme::surface)));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 6, 12, 6);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("key_logbook_edit_close"));
    close->setIcon(MaterialIcons::icon(QStringLiteral("close"), QColor::fromRgba(AppTheme::title)));
    close->setIconSize(QSize(24, 24));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, [this] { popOrGo(this, QStringLiteral("/logbook")); });
    auto* title = new QLabel(isEditing() ? QStringLiteral("Edit Flight") : QStringLiteral("Log Flight"));
    title->setObjectName(QStringLiteral("key_logbook_edit_title"));
    title->setFont(AppTheme::font(AppTheme::TextStyle::titleLarge));
    m_saving = new CircularProgressIndicator(QColor::fromRgba(AppTheme::accent));
    m_saving->setFixedSize(20, 20);
    m_saving->hide();
    m_save = new QPushButton(QStringLiteral("Save"));
    m_save->setObjectName(QStringLiteral("key_logbook_save"));
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    barRow->addWidget(close);
    barRow->addWidget(title, 1);
    barRow->addWidget(m_saving);
    barRow->addWidget(m_save);
    outer->addWidget(bar);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll, 1);
    auto* content = new QWidget;
    // The holder fills the width of the scroll area while the form inside it stops growing at 800
    // pixels.
    content->setMaximumWidth(800);
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->addWidget(content);
    scroll->setWidget(holder);
    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(16, 8, 16, 24);
    form->setSpacing(8);
    // Puts the given widgets on one line with equal stretch, so they share the width evenly.
    const auto row = [form](std::initializer_list<QWidget*> widgets) {
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        for (QWidget* w : widgets) {
            line->addWidget(w, 1);
        }
        form->addLayout(line);
    };

    form->addWidget(editSection(QStringLiteral("Flight Info")));
    m_date = new QDateEdit;
    m_date->setObjectName(QStringLiteral("key_logbook_date"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("M/d/yyyy"));
    m_date->setMinimumHeight(44);
    // Today comes from the injected clock, so the default date and the upper limit follow it and
    // not the system time.
    const QDate today = FlightDate::today(m_clock);
    const QDate initial = m_entry ? m_entry->date : today;
    // The range holds the entry's own date, also an imported flight before 2000 or a future one.
    m_date->setDateRange(std::min(QDate(2000, 1, 1), initial), std::max(today, initial));
    // For an entry dated 1998-05-02 the range starts on that day instead of 2000-01-01. Without
    // this QDateEdit would not keep the date, and saving would change it unnoticed.
    m_date->setDate(initial);
    form->addWidget(labelled(QStringLiteral("Date"), m_date, QStringLiteral("key_logbook_date")));
    row({labelled(QStringLiteral("Departure"), upperCaseField(kEditDeparture, QStringLiteral("KSFO")), kEditDeparture),
         labelled(QStringLiteral("Destination"), upperCaseField(kEditDestination, QStringLiteral("KLAX")), kEditDestination)});
    form->addWidget(labelled(QStringLiteral("Route (optional)"), textField(kEditRoute, QStringLiteral("V25 SBA")), kEditRoute));

    m_aircraftRow = new QWidget;
    auto* aircraftLine = new QHBoxLayout(m_aircraftRow);
    aircraftLine->setContentsMargins(0, 0, 0, 0);
    auto* plane = new QLabel(MaterialIcons::glyph(QStringLiteral("flight")));
    plane->setFont(MaterialIcons::font(22));
    plane->setStyleSheet(QStringLiteral("color: %1;").arg(editCss(AppTheme::icon)));
    m_aircraft = new QComboBox;
    m_aircraft->setObjectName(QStringLiteral("key_logbook_aircraft"));
    m_aircraft->setPlaceholderText(QStringLiteral("Select aircraft..."));
    aircraftLine->addWidget(plane);
    aircraftLine->addWidget(labelled(QStringLiteral("Aircraft Profile"), m_aircraft, QStringLiteral("key_logbook_aircraft")), 1);
    form->addWidget(m_aircraftRow);
    // QComboBox emits activated only when the user picks an item, so the setCurrentIndex call in
    // refreshAircraft never gets here and cannot overwrite the tail or type.
    connect(m_aircraft, &QComboBox::activated, this, [this](int index) {
        if (!m_aircraftSource) {
            return;
        }
        const auto list = m_aircraftSource->aircraft();
        // The list is fetched anew on each pick and may differ from the one the combo box was
        // filled with, so the index is checked against it.
        if (index < 0 || index >= static_cast<int>(list.size())) {
            return;
        }
        // Must be set before the tail: changing the tail text runs refreshAircraft, which rebuilds
        // the combo box and selects by this id first.
        m_aircraftId = list[static_cast<std::size_t>(index)].id;
        m_fields[kEditTail]->setText(list[static_cast<std::size_t>(index)].tailNumber.toUpper());
        m_fields[kEditType]->setText(list[static_cast<std::size_t>(index)].type);
    });
    row({labelled(QStringLiteral("Tail Number"), upperCaseField(kEditTail, QStringLiteral("N12345")), kEditTail),
         labelled(QStringLiteral("Aircraft Type"), textField(kEditType, QStringLiteral("C172")), kEditType)});
    // Lets the combo box follow a tail typed by hand. The lookup reads the field's current text,
    // so it does not matter that the upper-case handler may replace the text during the same
    // change.
    connect(m_fields[kEditTail], &QLineEdit::textChanged, this, &LogbookEntryEditScreen::refreshAircraft);

    m_rules = new QComboBox;
    m_rules->setObjectName(QStringLiteral("key_logbook_rules"));
    for (const auto rules : enumValues<LogbookEntry::FlightRules>()) {
        // The enum value travels as item data, so fillFrom and readFields do not depend on the
        // order or the wording of the items.
        m_rules->addItem(storedText(rules).toUpper(), static_cast<int>(rules));
    }
    m_xc = new QCheckBox(QStringLiteral("XC"));
    m_xc->setObjectName(QStringLiteral("key_logbook_xc"));
    row({labelled(QStringLiteral("Flight Rules"), m_rules, QStringLiteral("key_logbook_rules")), m_xc});

    form->addWidget(editSection(QStringLiteral("Times (decimal hours)")));
    row({labelled(QStringLiteral("Total"), decimalField(kEditTotal), kEditTotal),
         labelled(QStringLiteral("PIC"), decimalField(QStringLiteral("key_logbook_pic")), QStringLiteral("key_logbook_pic")),
         labelled(QStringLiteral("SIC"), decimalField(QStringLiteral("key_logbook_sic")), QStringLiteral("key_logbook_sic"))});
    row({labelled(QStringLiteral("Dual"), decimalField(QStringLiteral("key_logbook_dual")), QStringLiteral("key_logbook_dual")),
         labelled(QStringLiteral("Solo"), decimalField(QStringLiteral("key_logbook_solo")), QStringLiteral("key_logbook_solo")),
         labelled(QStringLiteral("XC"), decimalField(QStringLiteral("key_logbook_xc_time")), QStringLiteral("key_logbook_xc_time"))});
    row({labelled(QStringLiteral("Night"), decimalField(QStringLiteral("key_logbook_night")), QStringLiteral("key_logbook_night")),
         labelled(QStringLiteral("Act IMC"), decimalField(QStringLiteral("key_logbook_actual_imc")), QStringLiteral("key_logbook_actual_imc")),
         labelled(QStringLiteral("Sim IMC"), decimalField(QStringLiteral("key_logbook_sim_imc")), QStringLiteral("key_logbook_sim_imc"))});

    form->addWidget(editSection(QStringLiteral("Landings")));
    // The initial counts describe a plain new flight: one landing by day, to a full stop. For an
    // existing entry fillFrom replaces them.
    row({labelled(QStringLiteral("Day"), countField(QStringLiteral("key_logbook_landings_day"), 1), QStringLiteral("key_logbook_landings_day")),
         labelled(QStringLiteral("Night"), countField(QStringLiteral("key_logbook_landings_night"), 0), QStringLiteral("key_logbook_landings_night"))});
    row({labelled(QStringLiteral("Full Stop"), countField(QStringLiteral("key_logbook_full_stop"), 1), QStringLiteral("key_logbook_full_stop")),
         labelled(QStringLiteral("Night Full Stop"), countField(QStringLiteral("key_logbook_night_full_stop"), 0), QStringLiteral("key_logbook_night_full_stop"))});
    auto* landingNote = new QLabel(QStringLiteral("Night full stops count toward 61.57(b) night passenger currency."));
    landingNote->setWordWrap(true);
    landingNote->setFont(AppTheme::font(AppTheme::TextStyle::bodySmall));
    landingNote->setStyleSheet(QStringLiteral("color: %1;").arg(editCss(AppTheme::muted)));
    form->addWidget(landingNote);

    form->addWidget(editSection(QStringLiteral("IFR")));
    row({labelled(QStringLiteral("Approaches"), countField(QStringLiteral("key_logbook_approaches"), 0), QStringLiteral("key_logbook_approaches")),
         labelled(QStringLiteral("Holds"), countField(QStringLiteral("key_logbook_holds"), 0), QStringLiteral("key_logbook_holds"))});

    form->addWidget(editSection(QStringLiteral("Remarks")));
    m_remarks = new QPlainTextEdit;
    m_remarks->setObjectName(QStringLiteral("key_logbook_remarks"));
    m_remarks->setPlaceholderText(QStringLiteral("Flight notes..."));
    m_remarks->setFixedHeight(QFontMetrics(m_remarks->font()).lineSpacing() * 3 + 24);
    // Tab leaves the remarks for the next control, as in the single-line fields, instead of
    // inserting a tab character.
    m_remarks->setTabChangesFocus(true);
    form->addWidget(m_remarks);

    if (isEditing()) {
        auto* remove = new QPushButton(MaterialIcons::icon(QStringLiteral("delete"), QColor::fromRgba(AppTheme::error)), QStringLiteral("Delete Entry"));
        remove->setObjectName(QStringLiteral("key_logbook_delete"));
        remove->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; background: transparent; }").arg(editCss(AppTheme::error)));
        connect(remove, &QPushButton::clicked, this, [this] {
            // The coroutine runs until the dialog is shown and then suspends. Dropping the task
            // object here does not cancel it; QCoro lets it continue on its own.
            QCoro::Task<void> task = confirmDelete();
            Q_UNUSED(task);
        });
        form->addSpacing(16);
        form->addWidget(remove);
    }
    form->addStretch();

    if (m_entry) {
        fillFrom(*m_entry);
    }
    // Runs after fillFrom because the aircraft id must be known. fillFrom sets the tail before the
    // id, so the refresh triggered by that text change could match by tail only; this one selects
    // by id.
    setAircraftSource(aircraft);
    connect(m_bloc, &BlocBase::stateChanged, this, &LogbookEntryEditScreen::onState);
    // The signal reports only later changes, so the current state is applied once by hand. A bloc
    // that is already saving then shows the spinner from the start.
    onState();
}

LogbookEntryEditScreen::~LogbookEntryEditScreen() = default;

// Can be called again with another source or with null. The old source is disconnected first so
// that its changes no longer refresh this page, and a null source leads to an empty list, which
// hides the aircraft row.
void LogbookEntryEditScreen::setAircraftSource(LogbookAircraftSource* source)
{
    if (m_aircraftSource) {
        disconnect(m_aircraftSource.data(), nullptr, this, nullptr);
    }
    m_aircraftSource = source;
    if (m_aircraftSource) {
        connect(m_aircraftSource, &LogbookAircraftSource::changed, this, &LogbookEntryEditScreen::refreshAircraft);
    }
    refreshAircraft();
}

// Wraps a field with its caption above and a hidden error label below. The key has to be the one
// save passes to setError, otherwise the message finds no label. The layouts give the box
// ownership of the field.
QWidget* LogbookEntryEditScreen::labelled(const QString& label, QWidget* field, const QString& key)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* name = new QLabel(label);
    name->setFont(AppTheme::font(AppTheme::TextStyle::bodySmall));
    name->setStyleSheet(QStringLiteral("color: %1;").arg(editCss(AppTheme::bodyWeak)));
    auto* error = new QLabel;
    error->setObjectName(key + QStringLiteral("_error"));
    error->setFont(AppTheme::font(AppTheme::TextStyle::bodySmall));
    error->setStyleSheet(QStringLiteral("color: %1;").arg(editCss(AppTheme::error)));
    error->hide();
    m_errors[key] = error;
    column->addWidget(name);
    column->addWidget(field);
    column->addWidget(error);
    return box;
}

// Registration in m_fields is what makes the input reachable for fillFrom and readFields. The
// latter uses at(), which throws for a key that was never registered.
QLineEdit* LogbookEntryEditScreen::textField(const QString& key, const QString& hint)
{
    auto* field = new QLineEdit;
    field->setObjectName(key);
    field->setPlaceholderText(hint);
    m_fields[key] = field;
    return field;
}

QLineEdit* LogbookEntryEditScreen::upperCaseField(const QString& key, const QString& hint)
{
    QLineEdit* field = textField(key, hint);
    // setText emits textChanged again, but by then the text equals its upper-case form, so the
    // nested call does nothing and the recursion ends.
    connect(field, &QLineEdit::textChanged, field, [field](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText moves the cursor to the end. Putting it back lets the user type in the
            // middle: an "f" typed into "KSO" after the S gives "KSFO" with the cursor still after
            // the F.
            const int cursor = field->cursorPosition();
            field->setText(upper);
            field->setCursorPosition(cursor);
        }
    });
    return field;
}

// Filters in a textChanged handler instead of a validator, so text set by the program passes
// through the same rule as typed text.
QLineEdit* LogbookEntryEditScreen::decimalField(const QString& key)
{
    QLineEdit* field = textField(key, QString());
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(field, &QLineEdit::textChanged, field, [field](const QString& text) {
        const QString kept = decimalPrefix(text);
        if (kept != text) {
            // The kept text can be shorter than the cursor position. An "x" typed into "1.5" after
            // the point gives "1.x5" with the cursor at 3; only "1." is kept, so the cursor goes
            // to 2.
            const int cursor = std::min(field->cursorPosition(), static_cast<int>(kept.size()));
            field->setText(kept);
            field->setCursorPosition(cursor);
        }
    });
    return field;
}

// The pattern also accepts an empty text, so the user can clear the field before typing a new
// number; editCount reads it as 0 if it stays empty. The validator is a child of the field and is
// deleted with it.
QLineEdit* LogbookEntryEditScreen::countField(const QString& key, int initial)
{
    QLineEdit* field = textField(key, QString());
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), field));
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setText(QString::number(initial));
    return field;
}

// The counterpart of readFields. A new form field needs a line in both: missing here, an edit
// would start from the widget's default and save that; missing there, the user's change would not
// be sent.
void LogbookEntryEditScreen::fillFrom(const LogbookEntry& e)
{
    m_fields[kEditDeparture]->setText(e.departure);
    m_fields[kEditDestination]->setText(e.destination);
    // A missing optional value shows as an empty field, which readFields turns back into nullopt.
    m_fields[kEditRoute]->setText(e.route.value_or(QString()));
    m_fields[kEditTail]->setText(e.aircraftTailNumber);
    m_fields[kEditType]->setText(e.aircraftType);
    m_fields[kEditTotal]->setText(DecimalFormat::oneDecimal(e.totalTime));
    m_fields[QStringLiteral("key_logbook_pic")]->setText(editHours(e.picTime));
    m_fields[QStringLiteral("key_logbook_sic")]->setText(editHours(e.sicTime));
    m_fields[QStringLiteral("key_logbook_dual")]->setText(editHours(e.dualReceivedTime));
    m_fields[QStringLiteral("key_logbook_solo")]->setText(editHours(e.soloTime));
    m_fields[QStringLiteral("key_logbook_xc_time")]->setText(editHours(e.crossCountryTime));
    m_fields[QStringLiteral("key_logbook_night")]->setText(editHours(e.nightTime));
    m_fields[QStringLiteral("key_logbook_actual_imc")]->setText(editHours(e.actualInstrumentTime));
    m_fields[QStringLiteral("key_logbook_sim_imc")]->setText(editHours(e.simulatedInstrumentTime));
    m_fields[QStringLiteral("key_logbook_landings_day")]->setText(QString::number(e.landingsDay));
    m_fields[QStringLiteral("key_logbook_landings_night")]->setText(QString::number(e.landingsNight));
    m_fields[QStringLiteral("key_logbook_full_stop")]->setText(QString::number(e.landingsFullStop));
    m_fields[QStringLiteral("key_logbook_night_full_stop")]->setText(QString::number(e.landingsNightFullStop));
    m_fields[QStringLiteral("key_logbook_approaches")]->setText(QString::number(e.instrumentApproaches));
    m_fields[QStringLiteral("key_logbook_holds")]->setText(QString::number(e.holds));
    m_rules->setCurrentIndex(m_rules->findData(static_cast<int>(e.flightRules)));
    m_xc->setChecked(e.isCrossCountry);
    m_remarks->setPlainText(e.remarks.value_or(QString()));
    // These two have no input of their own. They are held in members so that readFields can send
    // them back with the edited values.
    m_aircraftId = e.aircraftId;
    m_trackJson = e.trackJson;
}

// Rebuilds the combo box from the source and works out which item to show. The stored aircraft id
// has priority, and the typed tail is tried only when no profile has that id. Runs when the source
// changes and whenever the tail text changes.
void LogbookEntryEditScreen::refreshAircraft()
{
    const std::vector<LogbookAircraftChoice> list = m_aircraftSource ? m_aircraftSource->aircraft() : std::vector<LogbookAircraftChoice>{};
    m_aircraftRow->setVisible(!list.empty());
    // Clearing, filling and selecting would each emit change signals; they are held back until the
    // function returns.
    const QSignalBlocker quiet(m_aircraft);
    m_aircraft->clear();
    int selected = -1;
    const QString tail = m_fields[kEditTail]->text().trimmed().toUpper();
    for (std::size_t i = 0; i < list.size(); ++i) {
        m_aircraft->addItem(list[i].tailNumber + QStringLiteral(" — ") + list[i].type, list[i].id);
        if (m_aircraftId && list[i].id == *m_aircraftId) {
            selected = static_cast<int>(i);
        }
    }
    // A tail matching a profile only shows it; the saved aircraft id stays as it is.
    if (selected < 0 && !tail.isEmpty()) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Both sides are compared in upper case, so a profile stored as "n12345" matches the
            // typed "N12345". The first match wins.
            if (list[i].tailNumber.toUpper() == tail) {
                selected = static_cast<int>(i);
                break;
            }
        }
    }
    // With no match the index is -1, and the combo box shows its placeholder text.
    m_aircraft->setCurrentIndex(selected);
}

QDate LogbookEntryEditScreen::date() const { return m_date->date(); }

void LogbookEntryEditScreen::setDate(QDate date) { m_date->setDate(date); }

// An empty message hides the label again. An unknown key is tolerated: operator[] adds a null
// entry for it, which is why clearErrors checks the pointers too.
void LogbookEntryEditScreen::setError(const QString& key, const QString& message)
{
    if (QLabel* label = m_errors[key]) {
        label->setText(message);
        label->setVisible(!message.isEmpty());
    }
}

void LogbookEntryEditScreen::clearErrors()
{
    for (auto& [key, label] : m_errors) {
        if (label) {
            label->clear();
            label->hide();
        }
    }
}

// Collects the form into the structure that both the create and the update event carry. It does no
// checking of its own; save validates the required fields before calling it.
LogbookEntryFields LogbookEntryEditScreen::readFields() const
{
    const auto text = [this](const QString& key) { return m_fields.at(key)->text(); };
    LogbookEntryFields f;
    f.date = m_date->date();
    f.aircraftId = m_aircraftId;
    f.aircraftTailNumber = text(kEditTail).trimmed();
    f.aircraftType = text(kEditType).trimmed();
    f.departure = text(kEditDeparture).trimmed();
    f.destination = text(kEditDestination).trimmed();
    f.route = editOptionalText(text(kEditRoute));
    // save has already refused a total that is empty or does not parse, so 0.0 is only a fallback.
    // The other times stay optional.
    f.totalTime = editOptionalHours(text(kEditTotal)).value_or(0.0);
    f.picTime = editOptionalHours(text(QStringLiteral("key_logbook_pic")));
    f.sicTime = editOptionalHours(text(QStringLiteral("key_logbook_sic")));
    f.dualReceivedTime = editOptionalHours(text(QStringLiteral("key_logbook_dual")));
    f.soloTime = editOptionalHours(text(QStringLiteral("key_logbook_solo")));
    f.crossCountryTime = editOptionalHours(text(QStringLiteral("key_logbook_xc_time")));
    f.nightTime = editOptionalHours(text(QStringLiteral("key_logbook_night")));
    f.actualInstrumentTime = editOptionalHours(text(QStringLiteral("key_logbook_actual_imc")));
    f.simulatedInstrumentTime = editOptionalHours(text(QStringLiteral("key_logbook_sim_imc")));
    f.landingsDay = editCount(text(QStringLiteral("key_logbook_landings_day")));
    f.landingsNight = editCount(text(QStringLiteral("key_logbook_landings_night")));
    f.landingsFullStop = editCount(text(QStringLiteral("key_logbook_full_stop")));
    f.landingsNightFullStop = editCount(text(QStringLiteral("key_logbook_night_full_stop")));
    f.instrumentApproaches = editCount(text(QStringLiteral("key_logbook_approaches")));
    f.holds = editCount(text(QStringLiteral("key_logbook_holds")));
    // Reverses the cast to int made when the items were added.
    f.flightRules = static_cast<LogbookEntry::FlightRules>(m_rules->currentData().toInt());
    f.isCrossCountry = m_xc->isChecked();
    f.remarks = editOptionalText(m_remarks->toPlainText());
    f.trackJson = m_trackJson;
    return f;
}

// Returns true when the event was handed to the bloc, not when the entry is stored; the outcome
// arrives in onState. While an earlier save or delete is unanswered it does nothing and returns
// false, so a double click sends one event.
bool LogbookEntryEditScreen::save()
{
    if (!m_bloc || m_pendingSerial) {
        return false;
    }
    clearErrors();
    // The checks carry on after a failure so that all the missing fields are marked in one go.
    bool ok = true;
    for (const QString& key : {kEditDeparture, kEditDestination, kEditTail, kEditType}) {
        if (m_fields[key]->text().isEmpty()) {
            setError(key, QStringLiteral("Required"));
            ok = false;
        }
    }
    const QString total = m_fields[kEditTotal]->text();
    bool parsed = false;
    total.trimmed().toDouble(&parsed);
    if (total.isEmpty()) {
        setError(kEditTotal, QStringLiteral("Required"));
        ok = false;
    } else if (!parsed) {
        setError(kEditTotal, QStringLiteral("Invalid"));
        ok = false;
    }
    if (!ok) {
        return false;
    }
    // Recorded before the event is added, because the bloc's state may change while add() is still
    // running and onState must already find the number. If the counter is 4 now, the first state
    // with 5 or more answers this save.
    m_pendingSerial = m_bloc->state().saveSerial;
    if (isEditing()) {
        m_bloc->add(UpdateLogbookEntry{m_entry->id, readFields()});
    } else {
        m_bloc->add(CreateLogbookEntry{readFields()});
    }
    return true;
}

QCoro::Task<void> LogbookEntryEditScreen::confirmDelete()
{
    // The page can be destroyed while the dialog is open. The guarded pointer then becomes null,
    // which is the only way to notice it after the co_await.
    QPointer<LogbookEntryEditScreen> self(this);
    if (!isEditing()) {
        co_return;
    }
    const bool confirmed = co_await ConfirmDialog::show(this, QStringLiteral("Delete Entry"), QStringLiteral("Are you sure you want to delete this flight?"),
                                                        QStringLiteral("Delete"), true);
    // self must be tested first, since the other checks read members of the page. The bloc and the
    // pending number are looked at again because both may have changed while the dialog was open.
    if (!self || !confirmed || !m_bloc || m_pendingSerial) {
        co_return;
    }
    // Uses the same counter as save, so onState closes the page after a successful delete in the
    // same way.
    m_pendingSerial = m_bloc->state().saveSerial;
    m_bloc->add(DeleteLogbookEntry{m_entry->id});
}

// Ties the form to a detected flight. Nothing is sent to the detector here: onState accepts the
// flight only after a successful outcome, so a cancelled or failed save leaves it pending. Both
// the id and the detector are needed for that.
void LogbookEntryEditScreen::setPendingFlight(QString flightId, FlightDetectorBloc* detector)
{
    m_pendingFlightId = std::move(flightId);
    m_detector = detector;
}

// Runs for each state change of the bloc, including those caused by other pages. The button and
// the spinner follow the shared status, while closing the page depends on its own pending number.
void LogbookEntryEditScreen::onState()
{
    if (!m_bloc) {
        return;
    }
    const LogbookState& state = m_bloc->state();
    const bool saving = state.status == LogbookStatus::saving;
    m_save->setEnabled(!saving);
    m_save->setVisible(!saving);
    m_saving->setVisible(saving);
    const bool isError = state.status == LogbookStatus::error;
    // Reports only the step into the error status. Further states that are still in error do not
    // repeat the message, but an error after another status shows again.
    if (isError && !m_lastWasError && state.errorMessage) {
        if (MessageArea* messages = MessageArea::of(this)) {
            messages->showError(*state.errorMessage);
        }
    }
    m_lastWasError = isError;
    // Only the outcome of this screen's own save: its counter moved past the one it was sent at.
    if (m_pendingSerial && state.saveSerial > *m_pendingSerial) {
        // Cleared on failure as well, otherwise save and confirmDelete would refuse each later
        // attempt. With an error the page stays open and the user can try again.
        m_pendingSerial.reset();
        if (!isError) {
            if (m_pendingFlightId && m_detector) {
                m_detector->add(AcceptPendingFlight{*m_pendingFlightId});
            }
            // Later, not inside the holder's signal: popping destroys the page and its holder.
            QMetaObject::invokeMethod(this, [this] { popOrGo(this, QStringLiteral("/logbook")); }, Qt::QueuedConnection);
        }
    }
}

} // namespace qm
