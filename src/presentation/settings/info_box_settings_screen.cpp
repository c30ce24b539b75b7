/*
 * Lets the user choose and order the info boxes, with m_config as the one state that both the
 * preview and the list are drawn from. A click or a drop ends in toggleBox() or moveRow(), which
 * replace m_config, rebuild the whole list through render() and then save. Nothing is read back
 * from the list widget, so a drop that is not accepted is undone by drawing again. Because
 * render() destroys the rows, the handlers for switches and drops are queued until the signal that
 * started them is over.
 */
#include "presentation/settings/info_box_settings_screen.h"

#include "data/preferences/info_box_settings_service.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/confirm_dialog.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/screen_app_bar.h"
#include "presentation/common/toggle_switch.h"
#include "presentation/navigation/navigation_info_bar.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr QRgb kInfoBoxGpsGreen = 0xFF4ADE80;
constexpr QRgb kInfoBoxNavMagenta = 0xFFE879F9;

// The texts of one box type. The lookups below use the enum's value as the index without a range
// check, so a type added to InfoBoxType needs its entry at the same position; index 2, for
// example, gives "Altitude", "ALT" and "5,500'".
struct InfoBoxText {
    const char* row;
    const char* label;
    const char* value;
};

// Row label, preview label, preview value; in declaration order of InfoBoxType.
constexpr InfoBoxText kInfoBoxTexts[] = {
    {"Heading", "HDG", "270"},
    {"Ground Speed", "GS", "125 KTS"},
    {"Altitude", "ALT", "5,500'"},
    {"Distance to Next", "DIST", "12.5nm"},
    {"Bearing to Next", "BRG", "315"},
    {"ETE to Next", "ETE", "0:08"},
    {"Distance Remaining", "REM", "45.2nm"},
    {"ETE Remaining", "TETE", "0:32"},
    {"Cross-Track Error", "XTK", "0.2R"},
    {"Next Waypoint", "NEXT", "SUNOL"},
};

QLabel* infoBoxText(const QString& text, int pixelSize, QRgb color, bool bold = false)
{
    return AppTheme::label(text, pixelSize, color, bold);
}

} // namespace

QString InfoBoxSettingsScreen::rowLabel(InfoBoxType type) { return QString::fromUtf8(kInfoBoxTexts[static_cast<int>(type)].row); }
QString InfoBoxSettingsScreen::previewLabel(InfoBoxType type) { return QString::fromUtf8(kInfoBoxTexts[static_cast<int>(type)].label); }
QString InfoBoxSettingsScreen::previewValue(InfoBoxType type) { return QString::fromUtf8(kInfoBoxTexts[static_cast<int>(type)].value); }

InfoBoxSettingsScreen::InfoBoxSettingsScreen(PreferencesStore& prefs, QWidget* parent)
    : QWidget(parent), m_service(std::make_unique<InfoBoxSettingsService>(prefs))
{
    setObjectName(QStringLiteral("info_box_settings_screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new ScreenAppBar(QStringLiteral("Info Boxes"), QStringLiteral("/settings"));
    QToolButton* reset = bar->addAction(QStringLiteral("restore"), QStringLiteral("Reset to defaults"), QStringLiteral("info_box_reset"));
    connect(reset, &QToolButton::clicked, this, &InfoBoxSettingsScreen::resetToDefaults);
    outer->addWidget(bar);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 8);
    column->setSpacing(8);
    column->addWidget(infoBoxText(QStringLiteral("Preview"), 12, AppTheme::bodyWeak, true));
    m_preview = new NavigationInfoBar;
    m_preview->setObjectName(QStringLiteral("info_box_preview"));
    // As on the map, the figures wrap onto more rows when the window is too narrow for them. A
    // fixed vertical policy would hold the bar to the one-row height of its size hint, so the
    // layout gives it its height for the width instead (the list below takes the rest).
    QSizePolicy previewPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    previewPolicy.setHeightForWidth(true);
    m_preview->setSizePolicy(previewPolicy);
    column->addWidget(m_preview);
    auto* help = infoBoxText(QStringLiteral("Toggle boxes on/off and drag to reorder. Navigation boxes only appear when a route is active."),
                             13, AppTheme::bodyWeak);
    help->setObjectName(QStringLiteral("info_box_help"));
    column->addWidget(help);
    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("info_box_list"));
    // The view moves the dragged row itself and its model then emits rowsMoved, which is handled
    // below.
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setDefaultDropAction(Qt::MoveAction);
    // One selected row means one dragged row, which moveRow() relies on: it takes a single old
    // index and no range.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; } QListWidget::item:selected { background: %1; }")
                              .arg(QColor::fromRgba(AppTheme::raised).name()));
    column->addWidget(m_list, 1);
    outer->addWidget(new ConstrainedContent(body), 1);

    // The list model reports a drop as a move of one row; the screen decides and redraws.
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                // Moves signalled while render() rebuilds the list are not the user's. A real one
                // is queued because moveRow() clears the list, which must not happen while the
                // model is still inside its own move. The row passed on is the destination counted
                // before the move.
                if (!m_rendering) {
                    QMetaObject::invokeMethod(this, [this, start, row] { moveRow(start, row); }, Qt::QueuedConnection);
                }
            });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The headers carry no type in UserRole, so a click on them does nothing.
        const QVariant type = item->data(Qt::UserRole);
        if (type.isValid()) {
            toggleBox(static_cast<InfoBoxType>(type.toInt()));
        }
    });

    // Comes last because render() needs both m_preview and m_list to exist.
    m_config = m_service->load();
    render();
}

InfoBoxSettingsScreen::~InfoBoxSettingsScreen() = default;

// Rebuilds the preview and all rows from m_config. The row order is a contract with moveRow(): row
// 0 is the enabled header, rows 1 to n are the n enabled boxes, and the disabled part follows.
void InfoBoxSettingsScreen::render()
{
    m_rendering = true;
    m_list->clear();
    InfoBarContent preview;
    for (InfoBoxType type : m_config.enabledBoxes()) {
        preview.metrics.push_back({previewLabel(type), previewValue(type), true});
    }
    // Set whether or not a route is active, since the figures are samples and the preview shows
    // the bar as in navigation.
    preview.isNavigating = true;
    preview.isArrived = false;
    m_preview->setContent(preview);

    const auto addHeader = [this](const QString& key, const QString& text) {
        auto* item = new QListWidgetItem(m_list);
        // Neither selectable nor draggable, so a header cannot be picked up. No row here gets the
        // drop flag, so drops land between rows and not on them.
        item->setFlags(Qt::ItemIsEnabled);
        auto* label = infoBoxText(text, 13, kInfoBoxNavMagenta, true);
        label->setObjectName(key);
        label->setContentsMargins(8, 16, 8, 4);
        // An item does not take its size from the widget placed on it, so the hint is set by hand,
        // after the margins that count towards it.
        item->setSizeHint(label->sizeHint());
        m_list->setItemWidget(item, label);
    };
    // Adds one box row. The item holds the type and the drag flag, while what the user sees is the
    // widget laid over it; the list owns that widget, and it goes when the list is next cleared.
    const auto addBox = [this](InfoBoxType type, bool enabled) {
        auto* item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, static_cast<int>(type));
        // Disabled boxes cannot be dragged, as their order comes from the enum; they are turned on
        // by a click or the switch.
        item->setFlags(enabled ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        auto* row = new QWidget;
        row->setObjectName((enabled ? QStringLiteral("enabled_") : QStringLiteral("disabled_")) + storedText(type));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 6, 8, 6);
        line->setSpacing(16);
        auto* lead = new QLabel;
        // An enabled row shows the drag handle; a disabled one shows where its figure comes from,
        // navigation or GPS.
        const QString icon = enabled ? QStringLiteral("drag_handle") : (requiresNavigation(type) ? QStringLiteral("navigation") : QStringLiteral("gps_fixed"));
        lead->setPixmap(MaterialIcons::icon(icon, QColor::fromRgba(AppTheme::icon)).pixmap(24, 24));
        lead->setToolTip(enabled ? QStringLiteral("Drag to reorder") : QString());
        line->addWidget(lead);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(infoBoxText(rowLabel(type), 15, AppTheme::title));
        const bool nav = requiresNavigation(type);
        texts->addWidget(infoBoxText(nav ? QStringLiteral("Navigation") : QStringLiteral("GPS"), 12, nav ? kInfoBoxNavMagenta : kInfoBoxGpsGreen));
        line->addLayout(texts, 1);
        auto* toggle = new ToggleSwitch;
        toggle->setObjectName(QStringLiteral("info_box_switch_") + storedText(type));
        toggle->setAccessibleName(rowLabel(type));
        toggle->setChecked(enabled);
        connect(toggle, &ToggleSwitch::clicked, this, [this, type] {
            // Queued because toggleBox() rebuilds the list and so removes this very switch, which
            // is still emitting its signal.
            QMetaObject::invokeMethod(this, [this, type] { toggleBox(type); }, Qt::QueuedConnection);
        });
        line->addWidget(toggle);
        // At least 56 high: a row asking for 44 gets 56, one asking for 70 keeps 70.
        item->setSizeHint(QSize(row->sizeHint().width(), std::max(56, row->sizeHint().height())));
        m_list->setItemWidget(item, row);
    };

    addHeader(QStringLiteral("enabled_header"), QStringLiteral("Enabled (drag to reorder)"));
    for (InfoBoxType type : m_config.enabledBoxes()) {
        addBox(type, true);
    }
    // The second header is added with the first disabled box, so it is absent when all boxes are
    // on.
    bool headerAdded = false;
    for (InfoBoxType type : enumValues<InfoBoxType>()) {
        if (m_config.isEnabled(type)) {
            continue;
        }
        if (!headerAdded) {
            addHeader(QStringLiteral("disabled_header"), QStringLiteral("Disabled"));
            headerAdded = true;
        }
        addBox(type, false);
    }
    m_rendering = false;
}

void InfoBoxSettingsScreen::save()
{
    if (m_service) {
        m_service->save(m_config);
    }
}

void InfoBoxSettingsScreen::toggleBox(InfoBoxType type)
{
    m_config = m_config.toggleBox(type);
    render();
    save();
}

// With three enabled boxes, dragging the first below the third gives indices 1 and 4, inside the
// limit of n + 1, and becomes reorder(0, 3) once the header row is subtracted. A new index of 0
// (above the header) or 5 (past the disabled header) is turned down.
void InfoBoxSettingsScreen::moveRow(int oldIndex, int newIndex)
{
    const int n = static_cast<int>(m_config.enabledBoxes().size());
    if (oldIndex >= 1 && oldIndex <= n && newIndex >= 1 && newIndex <= n + 1) {
        m_config = m_config.reorder(oldIndex - 1, newIndex - 1);
        render();
        save();
    } else {
        render(); // puts a row dropped outside the enabled block back
    }
}

// The returned task is dropped on purpose of the call: a QCoro task starts at once and runs on
// without its handle, so this returns while the question is still open.
void InfoBoxSettingsScreen::resetToDefaults() { confirmReset(); }

QCoro::Task<void> InfoBoxSettingsScreen::confirmReset()
{
    // The screen can be destroyed while the dialog is awaited. The guard is tested before any
    // member is touched after the await.
    QPointer<InfoBoxSettingsScreen> self(this);
    const bool yes = co_await ConfirmDialog::show(this, QStringLiteral("Reset to Defaults"),
                                                  QStringLiteral("This will reset all info box settings to their defaults."),
                                                  QStringLiteral("Reset"));
    if (!self || !yes) {
        co_return;
    }
    m_service->reset();
    // The defaults are shown but not written through save(); the next toggle or accepted move
    // stores a layout again.
    m_config = InfoBoxConfig::defaults();
    render();
}

} // namespace qm
