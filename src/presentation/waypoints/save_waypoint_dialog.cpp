#include "presentation/waypoints/save_waypoint_dialog.h"

#include "core/utils/clock.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_theme.h"
#include "presentation/waypoints/waypoint_dialog_frame.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {
namespace {

QLabel* saveDialogText(const QString& text, int pixelSize, QRgb color, bool bold = false)
{
    return AppTheme::label(text, pixelSize, color, bold);
}

AdaptiveSheet::Options saveDialogOptions()
{
    return WaypointDialogFrame::options(420, 460, 0.7);
}

} // namespace

QString SaveWaypointDialog::positionText(double lat, double lng)
{
    return QString::number(lat, 'f', 4) + QStringLiteral(", ") + QString::number(lng, 'f', 4);
}

QString SaveWaypointDialog::filterName(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
            out.append(c);
        }
    }
    return out.left(kMaxNameLength);
}

SaveWaypointDialog* SaveWaypointDialog::open(QWidget* context, LatLng point, std::optional<UserWaypoint> existing,
                                             UserWaypointsRepository repository)
{
    return WaypointDialogFrame::open<SaveWaypointDialog>(
        context, [&](AdaptiveSheet& sheet) { return new SaveWaypointDialog(sheet, point, existing, repository); }, saveDialogOptions());
}

QCoro::Task<std::optional<UserWaypoint>> SaveWaypointDialog::show(QWidget* context, LatLng point, const std::optional<UserWaypoint>& existing,
                                                                  const UserWaypointsRepository& repository)
{
    // The builder is made here, not converted from a lambda in the call: GCC 12 destroys a
    // converted temporary argument of a coroutine twice.
    AdaptiveSheet::Builder builder = [point, existing, repository](AdaptiveSheet& sheet) -> QWidget* {
        return new SaveWaypointDialog(sheet, point, existing, repository);
    };
    std::optional<UserWaypoint> saved = co_await AdaptiveSheet::show<UserWaypoint>(context, std::move(builder), saveDialogOptions());
    co_return saved;
}

SaveWaypointDialog::SaveWaypointDialog(AdaptiveSheet& sheet, LatLng point, std::optional<UserWaypoint> existing,
                                       UserWaypointsRepository repository)
    : m_sheet(&sheet), m_point(point), m_existing(std::move(existing)), m_repository(std::move(repository))
{
    const bool editing = m_existing.has_value();
    QVBoxLayout* column = WaypointDialogFrame::begin(this, QStringLiteral("save_waypoint_dialog"),
                                                     editing ? QStringLiteral("Edit Waypoint") : QStringLiteral("Save Waypoint"));
    auto* position = saveDialogText(positionText(point.latitude, point.longitude), 13, AppTheme::bodyWeak);
    position->setObjectName(QStringLiteral("waypoint_dialog_position"));
    column->addWidget(position);

    column->addWidget(saveDialogText(QStringLiteral("Name"), 13, AppTheme::body, true));
    m_name = new QLineEdit(editing ? m_existing->name : QString());
    m_name->setObjectName(QStringLiteral("waypoint_name_field"));
    m_name->setPlaceholderText(QStringLiteral("CAMP1"));
    m_name->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    m_name->setMaxLength(64); // the filter keeps 8; a longer paste is cut after dropping characters
    column->addWidget(m_name);
    column->addWidget(saveDialogText(QStringLiteral("2-8 letters/digits — usable in routes"), 12, AppTheme::muted));
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString filtered = filterName(text);
        if (filtered != text) {
            const int cursor = std::min<int>(m_name->cursorPosition(), filtered.size());
            m_name->setText(filtered);
            m_name->setCursorPosition(cursor);
        }
    });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { save(); });

    column->addWidget(saveDialogText(QStringLiteral("Note (optional)"), 13, AppTheme::body, true));
    m_note = new QPlainTextEdit(editing ? m_existing->note.value_or(QString()) : QString());
    m_note->setObjectName(QStringLiteral("waypoint_note_field"));
    m_note->setPlaceholderText(QStringLiteral("Gravel bar, land to the west"));
    m_note->setTabChangesFocus(true);
    // Three lines inside the field's padding, so a short note needs no scroll bar.
    m_note->setFixedHeight(m_note->fontMetrics().lineSpacing() * 3 + 36);
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_note->toPlainText();
        if (text.size() > kMaxNoteLength) {
            m_note->setPlainText(text.left(kMaxNoteLength));
            m_note->moveCursor(QTextCursor::End);
        }
    });
    column->addWidget(m_note);

    m_error = WaypointDialogFrame::errorLine(QStringLiteral("waypoint_dialog_error"));
    column->addWidget(m_error);

    m_cancel = WaypointDialogFrame::button(QStringLiteral("Cancel"), QStringLiteral("waypoint_cancel_button"));
    m_save = WaypointDialogFrame::button(editing ? QStringLiteral("Save") : QStringLiteral("Save Waypoint"), QStringLiteral("waypoint_save_button"));
    m_save->setDefault(true);
    column->addLayout(WaypointDialogFrame::actions({m_cancel, m_save}));
    // Extra height of a tall sheet goes below the buttons, not between the fields.
    column->addStretch(1);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_sheet) {
            m_sheet->dismiss();
        }
    });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    if (!editing) {
        m_name->setFocus();
    }
}

void SaveWaypointDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_save->setEnabled(!saving);
    m_cancel->setEnabled(!saving);
}

QCoro::Task<void> SaveWaypointDialog::save()
{
    if (m_saving) {
        co_return;
    }
    QPointer<SaveWaypointDialog> self(this);
    if (!UserWaypoint::isValidName(m_name->text())) {
        m_error->setText(QStringLiteral("Name must be 2-8 letters or digits"));
        m_error->show();
        co_return;
    }
    setSaving(true);
    m_error->hide();
    const QString note = m_note->toPlainText().trimmed();
    if (!m_existing) {
        const QString name = m_name->text();
        const std::optional<QString> givenNote = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
        const Result<UserWaypoint> created = co_await m_repository.create(name, givenNote, m_point.latitude, m_point.longitude);
        if (!self) {
            co_return;
        }
        if (created.isFailure()) {
            setSaving(false);
            m_error->setText(created.failure().message());
            m_error->show();
        } else if (m_sheet) {
            m_sheet->pop(created.value());
        }
        co_return;
    }
    UserWaypoint edited = *m_existing;
    edited.name = UserWaypoint::normalizeName(m_name->text());
    edited.note = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
    edited.updatedAt = m_repository.clock().now();
    const Result<> updated = co_await m_repository.update(edited);
    if (!self) {
        co_return;
    }
    if (updated.isFailure()) {
        setSaving(false);
        m_error->setText(updated.failure().message());
        m_error->show();
    } else if (m_sheet) {
        m_sheet->pop(edited);
    }
}

} // namespace qm
