#include "presentation/waypoints/accept_waypoint_dialog.h"

#include "domain/waypoints/share_envelope.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"
#include "presentation/waypoints/save_waypoint_dialog.h"
#include "presentation/waypoints/waypoint_dialog_frame.h"
#include "presentation/common/layout_items.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {
namespace {

QLabel* acceptText(const QString& text, int pixelSize, QRgb color, bool bold = false)
{
    return AppTheme::label(text, pixelSize, color, bold);
}

AdaptiveSheet::Options acceptDialogOptions()
{
    return WaypointDialogFrame::options(480, 600, 0.8);
}

} // namespace

QString AcceptWaypointDialog::errorText(ShareDecodeError error)
{
    switch (error) {
    case ShareDecodeError::notFound: return QStringLiteral("No waypoint code found yet");
    case ShareDecodeError::corrupted: return QStringLiteral("That code is damaged or incomplete — paste the whole message");
    case ShareDecodeError::unsupportedType: return QStringLiteral("This share needs a newer version of Quillmarsh");
    case ShareDecodeError::invalidData: return QStringLiteral("That code does not contain a valid waypoint");
    }
    return {};
}

QString AcceptWaypointDialog::outcomeLine(const WaypointAcceptOutcome& o)
{
    switch (o.status) {
    case AcceptStatus::saved: return o.savedAs.value_or(o.waypoint.name) + QStringLiteral(" saved");
    case AcceptStatus::renamed:
        return o.waypoint.name + QStringLiteral(" saved as ") + o.savedAs.value_or(QString()) + QStringLiteral(" (name was taken)");
    case AcceptStatus::alreadyHave: return o.waypoint.name + QStringLiteral(" — already on your map");
    case AcceptStatus::failed: return o.waypoint.name + QStringLiteral(" could not be saved");
    }
    return {};
}

AcceptWaypointDialog* AcceptWaypointDialog::open(QWidget* context, UserWaypointsRepository repository, std::optional<QString> initialText)
{
    return WaypointDialogFrame::open<AcceptWaypointDialog>(
        context, [&](AdaptiveSheet& sheet) { return new AcceptWaypointDialog(sheet, repository, initialText); }, acceptDialogOptions());
}

QCoro::Task<std::optional<bool>> AcceptWaypointDialog::show(QWidget* context, const UserWaypointsRepository& repository,
                                                            const std::optional<QString>& initialText)
{
    // Made here, not converted in the call (see SaveWaypointDialog::show).
    AdaptiveSheet::Builder builder = [repository, initialText](AdaptiveSheet& sheet) -> QWidget* {
        return new AcceptWaypointDialog(sheet, repository, initialText);
    };
    std::optional<bool> answer = co_await AdaptiveSheet::show<bool>(context, std::move(builder), acceptDialogOptions());
    co_return answer;
}

AcceptWaypointDialog::AcceptWaypointDialog(AdaptiveSheet& sheet, UserWaypointsRepository repository, std::optional<QString> initialText)
    : m_sheet(&sheet), m_service(std::move(repository))
{
    QVBoxLayout* column = WaypointDialogFrame::begin(this, QStringLiteral("accept_waypoint_dialog"), QStringLiteral("Add Shared Waypoint"));

    m_paste = new QPlainTextEdit;
    m_paste->setObjectName(QStringLiteral("accept_paste_field"));
    m_paste->setPlaceholderText(QStringLiteral("Paste a Quillmarsh waypoint link or QM1 code here"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(13);
    m_paste->setFont(mono);
    m_paste->setTabChangesFocus(true);
    const int line = m_paste->fontMetrics().lineSpacing();
    m_paste->setMinimumHeight(line * 2 + 20);
    m_paste->setMaximumHeight(line * 3 + 20);
    column->addWidget(m_paste);

    m_error = WaypointDialogFrame::errorLine(QStringLiteral("accept_error_line"));
    column->addWidget(m_error);
    m_count = acceptText(QString(), 14, AppTheme::body, true);
    m_count->setObjectName(QStringLiteral("accept_count_line"));
    column->addWidget(m_count);
    m_rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(8);
    column->addWidget(m_rows);
    column->addStretch();

    m_cancel = WaypointDialogFrame::button(QStringLiteral("Cancel"), QStringLiteral("accept_cancel_button"));
    m_save = WaypointDialogFrame::button(QStringLiteral("Save"), QStringLiteral("accept_save_button"));
    m_save->setDefault(true);
    m_done = WaypointDialogFrame::button(QStringLiteral("Done"), QStringLiteral("accept_done_button"));
    column->addLayout(WaypointDialogFrame::actions({m_cancel, m_save, m_done}));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_sheet) {
            m_sheet->pop(false);
        }
    });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_done, &QPushButton::clicked, this, [this] {
        const bool anySaved = m_outcomes && std::any_of(m_outcomes->begin(), m_outcomes->end(), [](const WaypointAcceptOutcome& o) {
            return o.status == AcceptStatus::saved || o.status == AcceptStatus::renamed;
        });
        if (m_sheet) {
            m_sheet->pop(anySaved);
        }
    });
    connect(m_paste, &QPlainTextEdit::textChanged, this, &AcceptWaypointDialog::changed);

    if (initialText && !initialText->trimmed().isEmpty()) {
        m_paste->setPlainText(*initialText); // decodes through changed()
    }
    render();
    m_paste->setFocus();
}

void AcceptWaypointDialog::changed()
{
    if (m_outcomes) {
        return; // read-only while the outcomes show
    }
    const QString text = m_paste->toPlainText();
    m_decoded = text.trimmed().isEmpty() ? std::nullopt : std::optional<ShareDecodeResult>(ShareEnvelope::decode(text));
    render();
}

void AcceptWaypointDialog::render()
{
    LayoutItems::clear(m_rowsLayout);
    const auto addRow = [this](const QString& icon, QRgb color, const QString& first, const QString& second, const QString& key) {
        auto* row = new QWidget;
        row->setObjectName(key);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto* symbol = new QLabel;
        symbol->setPixmap(MaterialIcons::icon(icon, QColor::fromRgba(color)).pixmap(20, 20));
        line->addWidget(symbol, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(acceptText(first, 14, AppTheme::title, second.isEmpty() ? false : true));
        if (!second.isEmpty()) {
            auto* sub = acceptText(second, 12, AppTheme::bodyWeak);
            sub->setMaximumHeight(sub->fontMetrics().lineSpacing() * 2 + 2);
            texts->addWidget(sub);
        }
        line->addLayout(texts, 1);
        m_rowsLayout->addWidget(row);
    };

    const bool showingOutcomes = m_outcomes.has_value();
    m_paste->setReadOnly(showingOutcomes);
    m_error->setVisible(!showingOutcomes && m_decoded && m_decoded->error);
    if (m_decoded && m_decoded->error) {
        m_error->setText(errorText(*m_decoded->error));
    }
    const bool hasWaypoints = m_decoded && m_decoded->waypoints;
    m_count->setVisible(!showingOutcomes && hasWaypoints);
    if (showingOutcomes) {
        for (const WaypointAcceptOutcome& outcome : *m_outcomes) {
            const bool failed = outcome.status == AcceptStatus::failed;
            addRow(failed ? QStringLiteral("error") : QStringLiteral("check_circle"), failed ? 0xFFF87171 : 0xFF4ADE80, outcomeLine(outcome),
                   QString(), QStringLiteral("accept_outcome_") + outcome.waypoint.name);
        }
    } else if (hasWaypoints) {
        const auto& list = *m_decoded->waypoints;
        m_count->setText(list.size() == 1 ? QStringLiteral("1 waypoint") : QString::number(list.size()) + QStringLiteral(" waypoints"));
        for (const SharedWaypoint& w : list) {
            QString second = SaveWaypointDialog::positionText(w.lat, w.lng);
            if (w.note) {
                second += QStringLiteral(" — ") + *w.note;
            }
            addRow(QStringLiteral("flag"), AppTheme::secondary, w.name, second, QStringLiteral("accept_waypoint_") + w.name);
        }
    }
    m_cancel->setVisible(!showingOutcomes);
    m_cancel->setEnabled(!m_saving);
    m_save->setVisible(!showingOutcomes);
    m_save->setEnabled(hasWaypoints && !m_saving);
    m_done->setVisible(showingOutcomes);
}

QCoro::Task<void> AcceptWaypointDialog::save()
{
    if (!m_decoded || !m_decoded->waypoints || m_saving) {
        co_return;
    }
    QPointer<AcceptWaypointDialog> self(this);
    m_saving = true;
    render();
    std::vector<WaypointAcceptOutcome> outcomes = co_await m_service.acceptAll(*m_decoded->waypoints);
    if (!self) {
        co_return;
    }
    m_saving = false;
    m_outcomes = std::move(outcomes);
    render();
    m_done->setFocus();
}

} // namespace qm
