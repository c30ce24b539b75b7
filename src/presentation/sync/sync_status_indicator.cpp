/*
 * Draws a small badge for the current sync state and opens a sheet with the details on a click or
 * key press. The indicator copies each state from the bloc into m_state, and render() updates
 * visibility, tooltip and spinner before asking for a repaint. Icon, colour and wording come from
 * SyncStatusPresentation, so badge and sheet agree for the same state. The sheet receives its own
 * copy of the state and reaches the bloc only to request a sync.
 */
#include "presentation/sync/sync_status_indicator.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"
#include "presentation/sync/sync_bloc.h"
#include "presentation/sync/sync_status_presentation.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace qm {
namespace {

// A Material icon drawn in one colour, centred in its box, on an optional tinted rounded fill.
class SyncIconBox : public QWidget {
public:
    // iconSize sets the glyph's font size and boxSize the fixed widget size; the difference is the
    // margin around the icon.
    SyncIconBox(QString icon, QColor color, int iconSize, int boxSize, bool tinted, QWidget* parent = nullptr)
        : QWidget(parent), m_icon(std::move(icon)), m_color(color), m_iconSize(iconSize), m_tinted(tinted)
    {
        setFixedSize(boxSize, boxSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_tinted) {
            QColor tint = m_color;
            // The fill is the icon's own colour at 20 % opacity, so it follows the status colour
            // without a second palette entry.
            tint.setAlphaF(0.2);
            QPainterPath box;
            box.addRoundedRect(QRectF(rect()), 12, 12);
            painter.fillPath(box, tint);
        }
        painter.setFont(MaterialIcons::font(m_iconSize));
        painter.setPen(m_color);
        // The glyph is a character of the icon font, so it is drawn and centred as text.
        painter.drawText(rect(), Qt::AlignCenter, MaterialIcons::glyph(m_icon));
    }

private:
    QString m_icon;
    QColor m_color;
    int m_iconSize;
    bool m_tinted;
};

// The sync details: what the state means, the queue, the connection, and "Sync Now" when it can
// help. Shows the state it was opened with.
class SyncDetailsSheet : public QWidget {
public:
    // Everything shown is read from state here and nothing is connected to the bloc. The bloc
    // pointer is weak because the sheet can still be open when the bloc is gone.
    SyncDetailsSheet(QPointer<SyncBloc> bloc, const SyncState& state, std::function<void()> close, QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("sync_details_sheet"));
        const auto look = SyncStatusPresentation::of(state);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 8, 24, 24);
        column->setSpacing(16);

        auto* header = new QHBoxLayout;
        header->setSpacing(16);
        auto* icon = new SyncIconBox(look.icon, look.color, 28, 52, true);
        icon->setObjectName(QStringLiteral("sync_details_icon"));
        header->addWidget(icon, 0, Qt::AlignTop);
        auto* words = new QVBoxLayout;
        words->setSpacing(4);
        auto* title = new QLabel(look.title);
        title->setObjectName(QStringLiteral("sync_details_title"));
        title->setFont(AppTheme::font(AppTheme::TextStyle::titleLarge));
        title->setWordWrap(true);
        title->setStyleSheet(colorRule(AppTheme::title));
        auto* subtitle = new QLabel(look.subtitle);
        subtitle->setObjectName(QStringLiteral("sync_details_subtitle"));
        subtitle->setWordWrap(true);
        subtitle->setFont(AppTheme::font(AppTheme::TextStyle::bodyMedium));
        subtitle->setStyleSheet(colorRule(AppTheme::bodyWeak));
        words->addWidget(title);
        words->addWidget(subtitle);
        header->addLayout(words, 1);
        column->addLayout(header);

        // An empty queue gets no row, while the connection row below appears in both cases.
        if (state.pendingCount > 0) {
            column->addWidget(detailRow(QStringLiteral("cloud_upload"), QStringLiteral("Pending changes"),
                                        SyncStatusPresentation::pendingText(state.pendingCount), QStringLiteral("sync_details_pending")));
        }
        column->addWidget(detailRow(state.isOnline ? QStringLiteral("wifi") : QStringLiteral("wifi_off"), QStringLiteral("Connection"),
                                    state.isOnline ? QStringLiteral("Online") : QStringLiteral("Offline"),
                                    QStringLiteral("sync_details_connection")));

        // A sync needs both a connection and something to send. With 3 changes pending while
        // offline, the row shows them but the button is absent.
        if (state.isOnline && state.pendingCount > 0) {
            auto* syncNow = new QPushButton(QStringLiteral("Sync Now"));
            syncNow->setObjectName(QStringLiteral("sync_details_sync_now"));
            syncNow->setCursor(Qt::PointingHandCursor);
            syncNow->setMinimumHeight(44);
            syncNow->setIcon(MaterialIcons::icon(QStringLiteral("sync"), Qt::white));
            syncNow->setIconSize(QSize(20, 20));
            syncNow->setFont(AppTheme::font(AppTheme::TextStyle::titleMedium));
            syncNow->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: %2px;"
                                                  " padding: 10px 16px; } QPushButton:hover { background: %3; }")
                                       .arg(QColor(AppTheme::selection).name())
                                       .arg(AppTheme::inputRadius)
                                       .arg(QColor(AppTheme::focusBorder).name()));
            // The sheet closes even when the bloc no longer exists. close() comes last because it
            // dismisses the sheet this button sits in.
            connect(syncNow, &QPushButton::clicked, this, [bloc, close] {
                if (bloc) {
                    bloc->add(SyncNow{});
                }
                close();
            });
            column->addWidget(syncNow);
        }
        column->addStretch(1);
    }

private:
    static QString colorRule(QRgb color) { return QStringLiteral("color: %1; background: transparent;").arg(QColor(color).name()); }

    // The icon, then the label over its value, on the raised fill. Stacked, so that a narrow
    // sheet wraps the value instead of cutting it.
    static QWidget* detailRow(const QString& icon, const QString& label, const QString& value, const QString& name)
    {
        // Has no parent yet; adding the row to the sheet's column hands over ownership.
        auto* row = new QWidget;
        // One name yields three object names: "sync_details_pending" names the value label, with
        // "_row" added the row and with "_icon" the icon.
        row->setObjectName(name + QStringLiteral("_row"));
        row->setAttribute(Qt::WA_StyledBackground);
        // Selecting by object name limits the fill and the rounded corners to the row, leaving its
        // labels alone.
        row->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: %3px; }")
                               .arg(row->objectName(), QColor(AppTheme::raised).name())
                               .arg(AppTheme::cardRadius));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(14, 10, 16, 10);
        line->setSpacing(14);
        auto* iconBox = new SyncIconBox(icon, QColor(AppTheme::icon), 22, 24, false);
        iconBox->setObjectName(name + QStringLiteral("_icon"));
        line->addWidget(iconBox, 0, Qt::AlignVCenter);
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        auto* labelText = new QLabel(label);
        labelText->setFont(AppTheme::font(AppTheme::TextStyle::bodySmall));
        labelText->setStyleSheet(colorRule(AppTheme::bodyWeak));
        words->addWidget(labelText);
        auto* valueText = new QLabel(value);
        valueText->setObjectName(name);
        valueText->setWordWrap(true);
        QFont valueFont = AppTheme::font(AppTheme::TextStyle::bodyLarge);
        valueFont.setWeight(QFont::DemiBold);
        valueText->setFont(valueFont);
        valueText->setStyleSheet(colorRule(AppTheme::title));
        words->addWidget(valueText);
        line->addLayout(words, 1);
        return row;
    }
};

} // namespace

// The spinner starts with an invalid colour; the render() call at the end of the constructor gives
// it the real one before anything is painted. Being a child of the indicator, it is deleted with
// it.
SyncStatusIndicator::SyncStatusIndicator(SyncBloc& bloc, QWidget* parent)
    : QWidget(parent), m_bloc(&bloc), m_state(bloc.state()), m_spinner(new CircularProgressIndicator(QColor(), this))
{
    setObjectName(QStringLiteral("sync_status_indicator"));
    setCursor(Qt::PointingHandCursor);
    // The badge takes focus by Tab but not by a click, so clicking it leaves the focus where it
    // was.
    setFocusPolicy(Qt::TabFocus);
    // With a fixed policy sizeHint() is the exact size, and a layout neither stretches nor
    // squeezes the badge.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_spinner->setObjectName(QStringLiteral("sync_status_spinner"));
    m_spinner->setStrokeWidth(2);
    // Centres the 16 px spinner by leaving half of the remaining width on each side; a badge of 36
    // would give an inset of 10.
    const int inset = (kBadgeSize - 16) / 2;
    m_spinner->setGeometry(inset, inset, 16, 16);
    // The state is copied, so painting and the tooltip do not need the bloc to be alive. With this
    // as the context, the connection ends when the indicator is destroyed.
    connect(&bloc, &BlocBase::stateChanged, this, [this] {
        if (m_bloc) {
            m_state = m_bloc->state();
            render();
        }
    });
    // The signal reports only later changes, so the state present at construction has to be
    // rendered here.
    render();
}

QSize SyncStatusIndicator::sizeHint() const { return {kBadgeSize, kBadgeSize}; }

// Empty while syncing, because the spinner then takes the icon's place.
QString SyncStatusIndicator::iconName() const
{
    return m_state.status == SyncStatus::syncing ? QString() : SyncStatusPresentation::of(m_state).icon;
}

QColor SyncStatusIndicator::color() const { return SyncStatusPresentation::of(m_state).color; }

// Must run after each change of m_state: the child spinner and the tooltip hold their own copies
// of what they show.
void SyncStatusIndicator::render()
{
    // Hidden widgets take no room in a layout, which is what "shows nothing" asks for.
    setVisible(m_state.isInitialized);
    const auto look = SyncStatusPresentation::of(m_state);
    setToolTip(look.title);
    m_spinner->setColor(look.color);
    // Uses the same condition as paintEvent(), so either the spinner or the glyph appears, not
    // both.
    m_spinner->setVisible(m_state.status == SyncStatus::syncing);
    // The tint and the glyph are painted from m_state, so a new state needs a repaint even when
    // the visibility stays the same.
    update();
}

// The tinted badge is drawn in every status; the glyph follows only when no sync is running. The
// spinner, a child widget, appears on top of the tint.
void SyncStatusIndicator::paintEvent(QPaintEvent*)
{
    const auto look = SyncStatusPresentation::of(m_state);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = look.color;
    tint.setAlphaF(0.2);
    QPainterPath badge;
    badge.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(badge, tint);
    if (m_state.status == SyncStatus::syncing) {
        return; // the spinner draws itself
    }
    painter.setFont(MaterialIcons::font(kIconSize));
    painter.setPen(look.color);
    painter.drawText(rect(), Qt::AlignCenter, MaterialIcons::glyph(look.icon));
}

void SyncStatusIndicator::mouseReleaseEvent(QMouseEvent* event)
{
    // Acts on release, and only inside the badge: Qt sends the release to the widget that was
    // pressed, so dragging off before letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        openDetails();
    }
    QWidget::mouseReleaseEvent(event);
}

void SyncStatusIndicator::keyPressEvent(QKeyEvent* event)
{
    // Gives keyboard users what a click does. Returning without the base call keeps the event
    // accepted, so the parent does not handle the same key as well.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        openDetails();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SyncStatusIndicator::openDetails()
{
    // Without a bloc the details do not open, although the badge may still show its last state.
    if (!m_bloc) {
        return;
    }
    // The sheet shows the state of this moment; it does not follow later changes.
    const SyncState state = m_state;
    // The builder captures copies of the pointer and the state instead of this, so it does not
    // depend on the indicator's lifetime.
    QPointer<SyncBloc> bloc = m_bloc;
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = kDetailsMaxSize;
    options.dialogMaxHeight = kDetailsMaxSize;
    AdaptiveSheet::open(
        this,
        [bloc, state](AdaptiveSheet& sheet) {
            // The close callback is stored in the sheet's content and runs on a later click, so it
            // checks that the sheet still exists before dismissing it.
            QPointer<AdaptiveSheet> opened(&sheet);
            return new SyncDetailsSheet(bloc, state, [opened] {
                if (opened) {
                    opened->dismiss();
                }
            });
        },
        options);
}

} // namespace qm
