#include "presentation/airport/airport_search_header.h"

#include "presentation/airport/airport_selected_bar.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/layout_items.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {

AirportSearchHeader::AirportSearchHeader(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("plates_search_header"));
    auto* headerColumn = new QVBoxLayout(this);
    headerColumn->setContentsMargins(12, 12, 12, 12);
    headerColumn->setSpacing(12);
    auto* field = new QWidget;
    field->setObjectName(QStringLiteral("plates_search_box"));
    field->setAttribute(Qt::WA_StyledBackground);
    field->setStyleSheet(QStringLiteral("#plates_search_box { background: #1E293B; border-radius: 12px; }"));
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(10, 2, 6, 2);
    fieldRow->setSpacing(6);
    auto* glyph = new QLabel(MaterialIcons::glyph(QStringLiteral("search")));
    glyph->setFont(MaterialIcons::font(20));
    glyph->setStyleSheet(QStringLiteral("color: #94A3B8; background: transparent;"));
    fieldRow->addWidget(glyph);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("plates_search_field"));
    m_search->setPlaceholderText(QStringLiteral("Search airports (KSEA, Seattle, etc.)"));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: #F1F5F9; font-family: monospace; "
                                           "font-size: 13px; padding: 9px 2px; }"));
    connect(m_search, &QLineEdit::textEdited, this, &AirportSearchHeader::edited);
    connect(m_search, &QLineEdit::returnPressed, this, &AirportSearchHeader::submitted);
    fieldRow->addWidget(m_search, 1);
    m_trailing = new QStackedWidget;
    m_trailing->setFixedSize(30, 30);
    m_trailing->addWidget(new QWidget);
    auto* ring = new CircularProgressIndicator(QColor::fromRgba(0xFF60A5FA));
    ring->setObjectName(QStringLiteral("plates_search_progress"));
    ring->setFixedSize(18, 18);
    auto* ringHost = new QWidget;
    auto* ringLayout = new QHBoxLayout(ringHost);
    ringLayout->setContentsMargins(6, 6, 6, 6);
    ringLayout->addWidget(ring);
    m_trailing->addWidget(ringHost);
    auto* clear = new QToolButton;
    clear->setObjectName(QStringLiteral("plates_search_clear"));
    clear->setToolTip(QStringLiteral("Clear search"));
    clear->setIcon(MaterialIcons::icon(QStringLiteral("close")));
    clear->setAutoRaise(true);
    clear->setCursor(Qt::PointingHandCursor);
    connect(clear, &QToolButton::clicked, this, &AirportSearchHeader::clearRequested);
    m_trailing->addWidget(clear);
    fieldRow->addWidget(m_trailing);
    headerColumn->addWidget(field);
    m_barHost = new QWidget;
    m_barHost->setObjectName(QStringLiteral("plates_selected_bar_host"));
    auto* barLayout = new QVBoxLayout(m_barHost);
    barLayout->setContentsMargins(0, 0, 0, 0);
    headerColumn->addWidget(m_barHost);
}

void AirportSearchHeader::showSearching(bool searching)
{
    if (searching) {
        m_trailing->setCurrentIndex(1);
    } else {
        m_trailing->setCurrentIndex(m_search->text().isEmpty() ? 0 : 2);
    }
}

void AirportSearchHeader::showAirport(const std::optional<Airport>& airport, const QString& displayId)
{
    QLayout* layout = m_barHost->layout();
    // The bar's own back button may be the one whose click got us here.
    LayoutItems::clear(layout);
    m_barHost->setVisible(airport.has_value());
    if (airport) {
        layout->addWidget(new AirportSelectedBar(*airport, displayId, [this] { Q_EMIT backRequested(); }));
    }
}

} // namespace qm
