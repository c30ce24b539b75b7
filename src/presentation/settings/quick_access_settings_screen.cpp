/*
 * Lists the tools with a switch each and pins or unpins them through the settings service.
 * m_pinned mirrors the stored pins; a click goes to toggled(), which asks the service to change
 * them and then has render() rebuild all rows from m_pinned. The rows are never patched in place,
 * so the limit, the disabled switches and the extra rows for unknown pins follow from that one
 * list.
 */
#include "presentation/settings/quick_access_settings_screen.h"

#include "data/preferences/quick_access_settings_service.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/quick_access_tool.h"
#include "presentation/common/screen_app_bar.h"
#include "presentation/common/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {
namespace {

QLabel* quickAccessText(const QString& text, int pixelSize, QRgb color)
{
    auto* label = new QLabel(text);
    QFont font = AppTheme::font(AppTheme::TextStyle::bodyMedium);
    font.setPixelSize(pixelSize);
    label->setFont(font);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(color).name()));
    return label;
}

} // namespace

QuickAccessSettingsScreen::QuickAccessSettingsScreen(PreferencesStore& prefs, QWidget* parent)
    : QWidget(parent), m_service(std::make_unique<QuickAccessSettingsService>(prefs))
{
    setObjectName(QStringLiteral("quick_access_settings_screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new ScreenAppBar(QStringLiteral("Quick Access"), QStringLiteral("/settings")));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addWidget(quickAccessText(QStringLiteral("Pinned tools appear in the navigation bar on every screen for one-tap access in "
                                                     "flight. Up to 2 tools can be pinned."),
                                      13, AppTheme::bodyWeak));
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    m_limit = quickAccessText(QStringLiteral("Pin limit reached — unpin a tool to pin another."), 12, AppTheme::muted);
    m_limit->setObjectName(QStringLiteral("quick_access_limit"));
    column->addWidget(m_limit);
    column->addStretch();
    scroll->setWidget(new ConstrainedContent(body));
    outer->addWidget(scroll, 1);

    // The preferences store is open before any screen exists.
    m_pinned = m_service->load();
    render();
}

QuickAccessSettingsScreen::~QuickAccessSettingsScreen() = default;

// Looks the switch up by the object name render() gives it; null when no row has that id.
ToggleSwitch* QuickAccessSettingsScreen::toggle(const QString& id) const
{
    return findChild<ToggleSwitch*>(QStringLiteral("quick-access-toggle-") + id);
}

void QuickAccessSettingsScreen::render()
{
    for (QWidget* row : m_rowWidgets) {
        // The switch being clicked may be among them: hide now, delete after its signal.
        row->hide();
        // deleteLater() leaves the old rows as children until control returns to the event loop.
        // Without clearing the names, toggle() could find an old switch instead of its
        // replacement.
        for (QWidget* child : row->findChildren<QWidget*>()) {
            child->setObjectName(QString());
        }
        row->deleteLater();
    }
    m_rowWidgets.clear();
    const bool limitReached = m_pinned.size() >= QuickAccessSettingsService::maxPins;
    // A local copy, so the rows added below for unknown pins do not reach the shared tool list.
    std::vector<QuickAccessTool> tools = QuickAccessTool::all();
    for (const QString& id : m_pinned) {
        const bool known = std::any_of(tools.begin(), tools.end(), [&](const QuickAccessTool& tool) { return tool.id == id; });
        if (!known) {
            // A stored pin that names no tool gets a row of its own, so it can be unpinned.
            tools.push_back({id, QStringLiteral("Unavailable tool (") + id + u')', QStringLiteral("help_outline"), QString()});
        }
    }
    for (const QuickAccessTool& tool : tools) {
        auto* row = new QWidget;
        row->setMinimumHeight(56);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 8, 4);
        line->setSpacing(16);
        auto* icon = new QLabel;
        icon->setPixmap(MaterialIcons::icon(tool.icon, QColor::fromRgba(AppTheme::icon)).pixmap(24, 24));
        line->addWidget(icon);
        auto* label = quickAccessText(tool.label, 16, AppTheme::title);
        line->addWidget(label, 1);
        auto* toggle = new ToggleSwitch;
        toggle->setObjectName(QStringLiteral("quick-access-toggle-") + tool.id);
        toggle->setAccessibleName(tool.label);
        const bool on = m_pinned.contains(tool.id);
        toggle->setChecked(on);
        // At the limit a pinned tool's switch stays enabled, as unpinning is the way to free a
        // slot. With two tools pinned, those two can be switched and the others cannot.
        toggle->setEnabled(on || !limitReached);
        // Copied into the handler, because tools is gone by the time the switch is clicked.
        const QString id = tool.id;
        connect(toggle, &ToggleSwitch::clicked, this, [this, id] { toggled(id); });
        line->addWidget(toggle);
        m_rows->addWidget(row);
        // Remembered so that the next render() can remove exactly these rows.
        m_rowWidgets.push_back(row);
    }
    m_limit->setVisible(limitReached);
}

// Replaces m_pinned with the list the service returns on success and keeps the old one on failure.
// It renders in both cases, since the clicked switch may already show the new position and has to
// match m_pinned again.
void QuickAccessSettingsScreen::toggled(const QString& id)
{
    const Result<QStringList> result = m_service->toggle(id);
    if (result.isSuccess()) {
        m_pinned = result.value();
    }
    // A refused write leaves the switches as stored.
    render();
}

} // namespace qm
