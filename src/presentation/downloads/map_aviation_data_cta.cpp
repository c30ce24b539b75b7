#include "presentation/downloads/map_aviation_data_cta.h"

#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"
#include "presentation/downloads/data_bloc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {

MapAviationDataCta::MapAviationDataCta(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("key_map_get_started"));
    // Narrower only where the window leaves less; the text wraps.
    setMaximumWidth(kWidth);
    setStyleSheet(QStringLiteral("#key_map_get_started { background: rgba(15,23,42,242); border: 1px solid rgba(59,130,246,0.6); "
                                 "border-radius: 12px; } QLabel, QToolButton { background: transparent; border: none; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 12, 16);
    column->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* icon = new QLabel;
    icon->setPixmap(MaterialIcons::icon(QStringLiteral("flight_takeoff"), QColor::fromRgba(0xFF60A5FA)).pixmap(20, 20));
    auto* title = new QLabel(QStringLiteral("Get started"));
    QFont titleFont = AppTheme::font(AppTheme::TextStyle::titleMedium);
    titleFont.setPixelSize(16);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: white; border: none; background: transparent;"));
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("key_map_get_started_dismiss"));
    close->setToolTip(QStringLiteral("Dismiss"));
    close->setAutoRaise(true);
    close->setIcon(MaterialIcons::icon(QStringLiteral("close"), QColor::fromRgba(0xFF94A3B8)));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, [this] {
        m_dismissed = true;
        onState();
    });
    head->addWidget(icon);
    head->addWidget(title, 1);
    head->addWidget(close);
    column->addLayout(head);
    auto* text = new QLabel(QStringLiteral("Download aviation data to see charts and airports on the map."));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: #CBD5E1; border: none; background: transparent;"));
    column->addWidget(text);
    auto* button = new QPushButton(QStringLiteral("Download Aviation Data"));
    button->setObjectName(QStringLiteral("key_map_get_started_button"));
    button->setIcon(MaterialIcons::icon(QStringLiteral("download"), Qt::white));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: #2563EB; color: white; border: none; border-radius: 8px; "
                                         "padding: 10px; font-weight: 600; } QPushButton:hover { background: #3B82F6; }"));
    connect(button, &QPushButton::clicked, this, [this] {
        if (AppRouter* router = AppRouter::of(this)) {
            router->push(QStringLiteral("/settings/data"));
        }
    });
    column->addWidget(button);
    hide();
}

void MapAviationDataCta::attach(DataBloc* bloc)
{
    if (m_bloc) {
        disconnect(m_bloc, nullptr, this, nullptr);
    }
    m_bloc = bloc;
    if (m_bloc) {
        connect(m_bloc, &DataBloc::stateChanged, this, &MapAviationDataCta::onState);
    }
    onState();
}

bool MapAviationDataCta::wanted() const
{
    if (!m_bloc) {
        return false;
    }
    const DataState& s = m_bloc->state();
    return s.status != DataStatus::initial && s.status != DataStatus::loading && !s.installedData.hasAviationData() &&
           s.currentDownload == DownloadType::none;
}

void MapAviationDataCta::onState()
{
    const bool show = !m_dismissed && wanted();
    // The card's own flag, not isVisible(): the state often changes while the map is covered by
    // the data screen, and a card left "shown" there would come back with the map.
    if (show == isHidden()) {
        setVisible(show);
        if (show) {
            adjustSize();
            raise();
        }
        Q_EMIT placementChanged();
    }
}

} // namespace qm
