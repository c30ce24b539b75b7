/*
 * Lists the pilots that flight plans can be filed for and lets the user add, edit, delete and
 * select them. PilotProfileManager keeps a copy of the stored list and of the selected id, and
 * render() rebuilds the rows from that copy. Changes to the list are written to the store first
 * and then read back with load(), so the rows show what was really stored, even after a failed
 * write. Adding and editing go through PilotEditForm in a sheet, whose result comes back to edit()
 * and on to applyEdit(). PilotProfileScreen only puts an app bar and a scroll area around the
 * manager.
 */
#include "presentation/filing/pilot_profile_screen.h"

#include "core/log/app_logger.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/screen_app_bar.h"
#include "presentation/common/toggle_switch.h"
#include "presentation/filing/filing_ui.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

const QString kPilotProfilesLog = QStringLiteral("PilotProfileScreen");

// A row that selects its pilot when clicked anywhere outside its buttons.
class FilingPilotRow : public QFrame {
public:
    // May be left empty; the row then ignores clicks.
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The tool buttons take their own mouse events, so a click on Edit or Delete does not also
        // select the row.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) {
            // The callback can lead to render(), which drops this very row. The row goes through
            // deleteLater(), so the object still exists for the base class call below.
            onClick();
        }
        QFrame::mouseReleaseEvent(event);
    }
};

} // namespace

// Pairs of the key kept in a profile and the label shown for it, such as AIRLINE_TRANSPORT_CERT
// and "ATP". The order is that of the combo box in PilotEditForm, and a changed key would no
// longer match profiles already stored with the old one.
const QList<QPair<QString, QString>>& PilotProfileManager::certificateClasses()
{
    static const QList<QPair<QString, QString>> classes = {
        {QStringLiteral("STUDENT_CERT"), QStringLiteral("Student")},
        {QStringLiteral("SPORT_CERT"), QStringLiteral("Sport")},
        {QStringLiteral("RECREATIONAL_CERT"), QStringLiteral("Recreational")},
        {QStringLiteral("PRIVATE_CERT"), QStringLiteral("Private")},
        {QStringLiteral("COMMERCIAL_CERT"), QStringLiteral("Commercial")},
        {QStringLiteral("AIRLINE_TRANSPORT_CERT"), QStringLiteral("ATP")},
        {QStringLiteral("FLIGHT_INSTRUCTOR_CERT"), QStringLiteral("Flight Instructor")},
        {QStringLiteral("GROUND_INSTRUCTOR_CERT"), QStringLiteral("Ground Instructor")},
    };
    return classes;
}

// Draws the "Loading…" row first and then starts load(), which replaces it. If the store answers
// without suspending, loaded() is emitted inside this constructor, before a caller can connect, so
// isLoaded() should be checked as well. The clock is kept as a pointer and must outlive the
// widget.
PilotProfileManager::PilotProfileManager(FilingProfileStore store, Clock& clock, QWidget* parent)
    : QWidget(parent), m_store(store), m_clock(&clock)
{
    setObjectName(QStringLiteral("key_pilot_manager"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    auto* top = new QHBoxLayout;
    top->addWidget(FilingUi::text(QStringLiteral("The pilot in command filed with every flight plan."), AppTheme::body, 13), 1);
    auto* add = new QPushButton(MaterialIcons::icon(QStringLiteral("add"), QColor::fromRgba(AppTheme::accent)), QStringLiteral("Add pilot"));
    add->setObjectName(QStringLiteral("key_pilot_add"));
    add->setFlat(true);
    add->setCursor(Qt::PointingHandCursor);
    add->setStyleSheet(QStringLiteral("QPushButton { color: #60A5FA; border: none; font-weight: 600; padding: 6px 8px; }"));
    connect(add, &QPushButton::clicked, this, [this] {
        QCoro::Task<void> t = edit(std::nullopt);
        Q_UNUSED(t);
    });
    top->addWidget(add);
    column->addLayout(top);
    auto* rows = new QWidget;
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(6);
    column->addWidget(rows);
    m_stateLine = FilingUi::text(QString(), FilingUi::amber, 13);
    m_stateLine->setObjectName(QStringLiteral("key_pilot_state_line"));
    column->addWidget(m_stateLine);
    column->addStretch();
    render();
    QCoro::Task<void> t = load();
    Q_UNUSED(t);
}

// Reads the list and the selection into locals and moves both into the members only after the last
// co_await, so render() does not meet a new list with an old selection.
QCoro::Task<void> PilotProfileManager::load()
{
    QPointer<PilotProfileManager> self(this);
    // A copy in the coroutine's own frame, since m_store would be gone if the widget were
    // destroyed while the store is still working.
    FilingProfileStore store = m_store;
    auto listing = store.loadPilotProfiles();
    const QList<PilotProfile> pilots = co_await std::move(listing);
    auto selecting = store.selectedPilot();
    const std::optional<PilotProfile> selected = co_await std::move(selecting);
    if (!self) {
        co_return;
    }
    m_pilots = pilots;
    m_selectedId = selected ? std::optional<QString>(selected->id) : std::nullopt;
    m_loaded = true;
    render();
    Q_EMIT loaded();
}

// The mark moves only after the write has succeeded; a failed write is logged and leaves the
// earlier selection on screen.
QCoro::Task<void> PilotProfileManager::select(PilotProfile profile)
{
    QPointer<PilotProfileManager> self(this);
    FilingProfileStore store = m_store;
    try {
        auto writing = store.selectPilot(profile.id);
        co_await std::move(writing);
    } catch (const std::exception& error) {
        AppLogger::warning(kPilotProfilesLog, QString::fromStdString(error.what()));
        co_return;
    }
    if (self) {
        m_selectedId = profile.id;
        render();
    }
}

// Writes the list without this id and reloads in either case, so a pilot whose removal failed
// appears again. The selection is not changed here: load() takes whatever selectedPilot() gives
// once the list is shorter.
QCoro::Task<void> PilotProfileManager::remove(PilotProfile profile)
{
    QPointer<PilotProfileManager> self(this);
    FilingProfileStore store = m_store;
    QList<PilotProfile> kept = m_pilots;
    kept.removeIf([&profile](const PilotProfile& p) { return p.id == profile.id; });
    try {
        auto writing = store.savePilotProfiles(kept);
        co_await std::move(writing);
    } catch (const std::exception& error) {
        AppLogger::warning(kPilotProfilesLog, QString::fromStdString(error.what()));
    }
    if (self) {
        auto reloading = load();
        co_await std::move(reloading);
    }
}

// Stores the changed list before the selection, so the store already knows a new pilot when that
// pilot is selected. The first pilot ever added becomes the selected one. With A listed and
// selected, adding B takes the second branch: B is not the first and A's id differs from B's, so A
// is written down as the selection again.
QCoro::Task<void> PilotProfileManager::applyEdit(PilotProfile result, bool isNew)
{
    QPointer<PilotProfileManager> self(this);
    FilingProfileStore store = m_store;
    QList<PilotProfile> list = m_pilots;
    // Taken before the append below, after which the list is no longer empty.
    const bool wasEmpty = list.isEmpty();
    if (isNew) {
        list.append(result);
    } else {
        // An id that is not in the list changes nothing; an edit does not turn into an added
        // pilot.
        for (PilotProfile& p : list) {
            if (p.id == result.id) {
                p = result;
            }
        }
    }
    try {
        auto writing = store.savePilotProfiles(list);
        co_await std::move(writing);
        if ((isNew && wasEmpty) || (m_selectedId && *m_selectedId == result.id)) {
            auto selecting = store.selectPilot(result.id);
            co_await std::move(selecting);
        } else if (m_selectedId) {
            // The pilot shown as selected may be so only as the one pilot listed; a second one
            // must not take that selection away, so it is written down.
            auto keeping = store.selectPilot(*m_selectedId);
            co_await std::move(keeping);
        }
    } catch (const std::exception& error) {
        AppLogger::warning(kPilotProfilesLog, QString::fromStdString(error.what()));
    }
    // Runs after a failure too, which brings the rows back in line with the store.
    if (self) {
        auto reloading = load();
        co_await std::move(reloading);
    }
}

// Suspends until the sheet closes. A cancelled form gives no result and nothing is written.
// Whether a profile was passed in decides if the result is appended or replaces the entry with its
// id.
QCoro::Task<void> PilotProfileManager::edit(std::optional<PilotProfile> profile)
{
    QPointer<PilotProfileManager> self(this);
    Clock* clock = m_clock;
    AdaptiveSheet::Options options;
    options.dialogMaxWidth = 420;
    options.dialogMaxHeight = 440;
    options.initialChildSize = 0.6;
    // The builder holds copies of the profile and the clock pointer instead of the manager, so it
    // does not depend on the manager's lifetime.
    AdaptiveSheet::Builder builder = [profile, clock](AdaptiveSheet& sheet) -> QWidget* {
        auto* form = new PilotEditForm(profile, *clock);
        // The sheet is the context object, so both connections end with it and neither lambda can
        // run on a destroyed sheet.
        QObject::connect(form, &PilotEditForm::saved, &sheet, [&sheet](const PilotProfile& p) { sheet.pop(p); });
        QObject::connect(form, &PilotEditForm::cancelled, &sheet, [&sheet] { sheet.dismiss(); });
        return form;
    };
    auto showing = AdaptiveSheet::show<PilotProfile>(this, std::move(builder), options);
    const std::optional<PilotProfile> result = co_await std::move(showing);
    if (!self || !result) {
        co_return;
    }
    auto applying = applyEdit(*result, !profile.has_value());
    co_await std::move(applying);
}

// Rebuilds all rows from m_pilots and m_selectedId and then sets the line below them. It needs no
// earlier state, so it can be called after any change to the members.
void PilotProfileManager::render()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (item->widget()) {
            // takeAt() only releases the layout item. The widget is hidden at once because
            // deleteLater() waits for the event loop, and until then the old row would show next
            // to the new ones. Deleting it directly could destroy the row or button whose click is
            // still being handled.
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    if (!m_loaded) {
        m_rows->addWidget(FilingUi::text(QStringLiteral("Loading…"), AppTheme::bodyWeak, 13));
        m_stateLine->hide();
        return;
    }
    if (m_pilots.isEmpty()) {
        auto* empty = FilingUi::text(
            QStringLiteral("No pilot profiles yet. Add the pilot in command — name and phone are filed with every flight plan."), AppTheme::bodyWeak, 13);
        empty->setObjectName(QStringLiteral("key_pilot_empty"));
        m_rows->addWidget(empty);
    }
    // Stays empty if the selected id is not in the list, and the line below then asks for a
    // selection.
    std::optional<PilotProfile> selected;
    for (const PilotProfile& pilot : m_pilots) {
        const bool isSelected = m_selectedId && *m_selectedId == pilot.id;
        if (isSelected) {
            selected = pilot;
        }
        auto* row = new FilingPilotRow;
        row->setObjectName(QStringLiteral("key_pilot_row_") + pilot.id);
        row->setCursor(Qt::PointingHandCursor);
        // The id becomes part of a style sheet selector, so it may hold only characters that are
        // valid in one, such as letters, digits and hyphens.
        row->setStyleSheet(QStringLiteral("QFrame#key_pilot_row_%1 { background: #1E293B; border-radius: 10px; }").arg(pilot.id));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(12, 8, 8, 8);
        auto* mark = new QLabel;
        mark->setPixmap(MaterialIcons::icon(isSelected ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
                                            QColor::fromRgba(isSelected ? AppTheme::accent : AppTheme::muted))
                            .pixmap(20, 20));
        mark->setObjectName(QStringLiteral("key_pilot_mark_") + pilot.id);
        mark->setProperty("selected", isSelected);
        layout->addWidget(mark);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(FilingUi::text(pilot.name.trimmed().isEmpty() ? QStringLiteral("(unnamed)") : pilot.name, AppTheme::title, 14, 600));
        const bool complete = pilot.isComplete();
        // A phone number of blanks alone counts as missing.
        auto* subtitle = FilingUi::text(pilot.phone.trimmed().isEmpty() ? QStringLiteral("Phone required for filing") : pilot.phone,
                                        complete ? AppTheme::bodyWeak : FilingUi::amber, 12);
        subtitle->setObjectName(QStringLiteral("key_pilot_subtitle_") + pilot.id);
        texts->addWidget(subtitle);
        layout->addLayout(texts, 1);
        auto* editButton = new QToolButton;
        editButton->setObjectName(QStringLiteral("key_pilot_edit_") + pilot.id);
        editButton->setIcon(MaterialIcons::icon(QStringLiteral("edit")));
        editButton->setToolTip(QStringLiteral("Edit pilot"));
        editButton->setAutoRaise(true);
        auto* deleteButton = new QToolButton;
        deleteButton->setObjectName(QStringLiteral("key_pilot_delete_") + pilot.id);
        deleteButton->setIcon(MaterialIcons::icon(QStringLiteral("delete_outline"), QColor::fromRgba(FilingUi::red)));
        deleteButton->setToolTip(QStringLiteral("Delete pilot"));
        deleteButton->setAutoRaise(true);
        layout->addWidget(editButton);
        layout->addWidget(deleteButton);
        // The handlers need their own copy, because the loop variable refers into m_pilots, which
        // load() replaces while the row can still be clicked.
        const PilotProfile p = pilot;
        connect(editButton, &QToolButton::clicked, this, [this, p] {
            QCoro::Task<void> t = edit(p);
            Q_UNUSED(t);
        });
        connect(deleteButton, &QToolButton::clicked, this, [this, p] {
            QCoro::Task<void> t = remove(p);
            Q_UNUSED(t);
        });
        row->onClick = [this, p] {
            QCoro::Task<void> t = select(p);
            Q_UNUSED(t);
        };
        m_rows->addWidget(row);
    }
    m_stateLine->show();
    if (!selected) {
        m_stateLine->setText(QStringLiteral("No pilot selected — filings need one."));
        m_stateLine->setStyleSheet(QStringLiteral("QLabel { color: #FBBF24; font-size: 13px; }"));
    } else if (selected->isComplete()) {
        m_stateLine->setText(QStringLiteral("Filing as ") + selected->name.trimmed());
        m_stateLine->setStyleSheet(QStringLiteral("QLabel { color: #94A3B8; font-size: 13px; }"));
    } else {
        m_stateLine->setText(QStringLiteral("Selected profile needs a phone number before filing."));
        m_stateLine->setStyleSheet(QStringLiteral("QLabel { color: #FBBF24; font-size: 13px; }"));
    }
}

// Builds the fields and fills them from the profile, if there is one. The object names given here
// are also the keys by which result() finds the inputs again, so a name must be changed in both
// places.
PilotEditForm::PilotEditForm(std::optional<PilotProfile> profile, Clock& clock, QWidget* parent)
    : QWidget(parent), m_profile(std::move(profile)), m_clock(&clock)
{
    setObjectName(QStringLiteral("key_pilot_edit_form"));
    auto* c = new QVBoxLayout(this);
    c->setContentsMargins(16, 8, 16, 12);
    c->setSpacing(10);
    c->addWidget(FilingUi::text(m_profile ? QStringLiteral("Edit pilot") : QStringLiteral("Add pilot"), AppTheme::title, 17, 700));
    QLineEdit* name = nullptr;
    QLineEdit* phone = nullptr;
    c->addWidget(FilingUi::field(QStringLiteral("Pilot name"), QStringLiteral("key_pilot_name_field"), {}, &name));
    c->addWidget(FilingUi::field(QStringLiteral("Phone (search and rescue contact)"), QStringLiteral("key_pilot_phone_field"), {}, &phone));
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    c->addWidget(FilingUi::text(QStringLiteral("Certificate (optional)"), AppTheme::bodyWeak, 12, 500));
    auto* cert = new QComboBox;
    cert->setObjectName(QStringLiteral("key_pilot_cert_class"));
    // The first entry stands for no certificate and is what a new pilot starts with.
    cert->addItem(QStringLiteral("—"), QString());
    for (const auto& [key, label] : PilotProfileManager::certificateClasses()) {
        cert->addItem(label, key);
    }
    c->addWidget(cert);
    auto* ratedRow = new QHBoxLayout;
    ratedRow->addWidget(FilingUi::text(QStringLiteral("Instrument rated"), AppTheme::body, 14), 1);
    auto* rated = new ToggleSwitch;
    rated->setObjectName(QStringLiteral("key_pilot_instrument_rated"));
    ratedRow->addWidget(rated);
    c->addLayout(ratedRow);
    if (m_profile) {
        name->setText(m_profile->name);
        phone->setText(m_profile->phone);
        // findData() gives -1 for a class that is not in the list, and max(0, -1) = 0 then selects
        // the dash; an index of -1 would leave the box blank.
        cert->setCurrentIndex(std::max(0, cert->findData(m_profile->certificateClass)));
        rated->setChecked(m_profile->instrumentRated);
    }
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("key_pilot_cancel"));
    cancel->setFlat(true);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: #94A3B8; border: none; padding: 8px 12px; }"));
    auto* save = FilingUi::button(QStringLiteral("Save"), QString(), AppTheme::accent, QStringLiteral("key_pilot_save"), true);
    save->setDefault(true);
    actions->addWidget(cancel);
    actions->addWidget(save);
    c->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, [this] { Q_EMIT cancelled(); });
    // The inputs are read at the moment of the click, so the signal carries what is in the fields
    // then.
    connect(save, &QPushButton::clicked, this, [this] { Q_EMIT saved(result()); });
    // Enter in either field goes through the Save button, so both ways of saving share one path.
    connect(name, &QLineEdit::returnPressed, save, &QPushButton::click);
    connect(phone, &QLineEdit::returnPressed, save, &QPushButton::click);
}

// Builds a profile from what the inputs hold now, with the texts as typed and not trimmed. An
// edited pilot keeps its id, which applyEdit() needs to find the entry. A new one is named after
// the clock: at 1700000000000 ms the id is "pilot-1700000000000".
PilotProfile PilotEditForm::result() const
{
    PilotProfile p;
    p.id = m_profile ? m_profile->id : QStringLiteral("pilot-%1").arg(m_clock->nowMs());
    p.name = findChild<QLineEdit*>(QStringLiteral("key_pilot_name_field"))->text();
    p.phone = findChild<QLineEdit*>(QStringLiteral("key_pilot_phone_field"))->text();
    p.certificateClass = findChild<QComboBox*>(QStringLiteral("key_pilot_cert_class"))->currentData().toString();
    p.instrumentRated = findChild<ToggleSwitch*>(QStringLiteral("key_pilot_instrument_rated"))->isChecked();
    return p;
}

// The manager is created without a parent, and the scroll area takes ownership of it in
// setWidget(). Its loading has already begun by the time the page around it is built.
PilotProfileScreen::PilotProfileScreen(PreferencesStore& preferences, Clock& clock, QWidget* parent)
    : QWidget(parent), m_manager(new PilotProfileManager(FilingProfileStore(preferences), clock))
{
    setObjectName(QStringLiteral("pilot_profile_screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ScreenAppBar(QStringLiteral("Pilot Profiles"), QStringLiteral("/settings")));
    auto* scroll = new QScrollArea;
    // Lets the manager follow the width of the page; otherwise it would stay at its own size
    // within the scroll area.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_manager);
    column->addWidget(scroll, 1);
}

} // namespace qm
