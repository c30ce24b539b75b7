/*
 * Asks for a route name and returns the answer as a coroutine result. show() opens the form inside
 * an AdaptiveSheet and awaits it. The Save button and Enter both lead to save(), which runs
 * validate() and then either shows its message or emits saved with the trimmed text. The builder
 * in show() turns that signal into sheet.pop(), while Cancel dismisses the sheet without a name.
 */
#include "presentation/route/save_route_dialog.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/route/route_panel_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qm {

// The dialog keeps its own route, which save() needs again for the waypoint count. With a null
// sheet the form still works and emits saved, but Cancel does nothing.
SaveRouteDialog::SaveRouteDialog(EditingFlightPlan route, AdaptiveSheet* sheet, QWidget* parent)
    : QWidget(parent), m_route(std::move(route)), m_sheet(sheet)
{
    setObjectName(QStringLiteral("save_route_dialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(10);
    column->addWidget(RoutePanelKit::label(QStringLiteral("Save Route"), 0xFFFFFFFF, 18, QFont::Bold, this));
    QStringList ids;
    for (const Waypoint& w : m_route.waypoints) {
        ids << w.identifier;
    }
    auto* line = RoutePanelKit::label(QStringLiteral("Route: ") + ids.join(QStringLiteral(" → ")), 0xFFCBD5E1, 13, QFont::Normal, this);
    line->setObjectName(QStringLiteral("save_route_line"));
    line->setWordWrap(true);
    column->addWidget(line);
    column->addWidget(RoutePanelKit::label(QStringLiteral("Route Name"), 0xFF94A3B8, 12, QFont::DemiBold, this));
    m_name = new QLineEdit(generateDefaultName(m_route), this);
    m_name->setObjectName(QStringLiteral("save_route_name"));
    m_name->setMinimumHeight(34);
    // With the default name selected, the first key typed replaces it.
    m_name->selectAll();
    column->addWidget(m_name);
    m_error = RoutePanelKit::label(QString(), 0xFFF87171, 12, QFont::Normal, this);
    m_error->setObjectName(QStringLiteral("save_route_error"));
    m_error->setVisible(false);
    column->addWidget(m_error);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("save_route_cancel"));
    auto* save = new QPushButton(QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("save_route_save"));
    save->setDefault(true);
    save->setStyleSheet(QStringLiteral("QPushButton { background: #2563EB; color: white; border: none; border-radius: 8px; padding: 6px 18px;"
                                       " font-weight: 700; } QPushButton:hover { background: #1D4ED8; }"));
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_sheet) {
            m_sheet->dismiss();
        }
    });
    connect(save, &QPushButton::clicked, this, &SaveRouteDialog::save);
    connect(m_name, &QLineEdit::returnPressed, this, &SaveRouteDialog::save);
    // The message belongs to the text that was refused, so any edit hides it until the next save.
    connect(m_name, &QLineEdit::textChanged, this, [this] { m_error->setVisible(false); });
    // The zero timer waits for the event loop, when the builder has returned and the form can be
    // in its sheet. With m_name as context the call is dropped if the field is gone by then.
    QTimer::singleShot(0, m_name, [name = m_name] { name->setFocus(); });
}

QCoro::Task<std::optional<QString>> SaveRouteDialog::show(QWidget* context, EditingFlightPlan route)
{
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 440;
    options.dialogMaxHeight = 320;
    options.initialChildSize = 0.45;
    AdaptiveSheet::Builder builder = [route = std::move(route)](AdaptiveSheet& sheet) -> QWidget* {
        auto* dialog = new SaveRouteDialog(route, &sheet);
        // The sheet is the connection's context, so the captured reference is not used once the
        // sheet is destroyed.
        QObject::connect(dialog, &SaveRouteDialog::saved, &sheet, [&sheet](const QString& name) { sheet.pop(name); });
        return dialog;
    };
    auto asking = AdaptiveSheet::show<QString>(context, std::move(builder), options);
    std::optional<QString> name = co_await std::move(asking);
    co_return name;
}

QString SaveRouteDialog::generateDefaultName(const EditingFlightPlan& route)
{
    // This test must come first, because front() and back() are undefined on an empty list.
    if (route.waypoints.empty()) {
        return QStringLiteral("New Route");
    }
    const QString first = route.waypoints.front().identifier;
    const QString last = route.waypoints.back().identifier;
    // A route KAPA, KDEN, KAPA is named "KAPA", not "KAPA to KAPA".
    if (route.waypoints.size() == 1 || first == last) {
        return first;
    }
    return first + QStringLiteral(" to ") + last;
}

std::optional<QString> SaveRouteDialog::validate(const QString& text, const EditingFlightPlan& route)
{
    // The name is checked before the route, so a blank name on a one-point route reports the name.
    if (text.trimmed().isEmpty()) {
        return QStringLiteral("Please enter a route name");
    }
    if (route.waypoints.size() < 2) {
        return QStringLiteral("Route must have at least 2 waypoints");
    }
    return std::nullopt;
}

void SaveRouteDialog::save()
{
    if (const std::optional<QString> error = validate(m_name->text(), m_route)) {
        m_error->setText(*error);
        m_error->setVisible(true);
        return;
    }
    Q_EMIT saved(m_name->text().trimmed());
}

QString SaveRouteDialog::errorText() const
{
    // isHidden() looks at the label's own flag, so the message is reported even while the dialog
    // itself is not on screen.
    return m_error->isHidden() ? QString() : m_error->text();
}

} // namespace qm
