/*
 * Fills the airport search column while there is nothing to list. The airport count and whether an
 * airport is already open choose between a full prompt and a short caption, and the count alone
 * decides on the quick picks and the footer's wording. Everything is laid out once in the
 * constructor, so a changed count needs a new widget. Clicks leave through the callback for a
 * quick pick or through the router for the data downloads.
 */
#include "presentation/airport/airport_search_empty_state.h"

#include "presentation/common/app_router.h"
#include "presentation/common/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

AirportSearchEmptyState::AirportSearchEmptyState(int count, std::function<void(const QString&)> onQuickPick, bool besideOpenAirport,
                                                 QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("plates_empty_state"));
    setAutoFillBackground(false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, besideOpenAirport ? 16 : 32, 24, 24);
    column->setSpacing(10);
    // Both conditions are needed: with no airports loaded, the full prompt stays even beside an
    // open airport, because it holds the button to the downloads.
    const bool brief = besideOpenAirport && count > 0;
    if (brief) {
        auto* caption = new QLabel(QStringLiteral("OTHER AIRPORTS"));
        caption->setObjectName(QStringLiteral("plates_empty_caption"));
        caption->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 11px; font-weight: 600; letter-spacing: 1px;"));
        column->addWidget(caption, 0, Qt::AlignHCenter);
    } else {
        column->addStretch(1);
        addPrompt(column, count);
    }
    if (count > 0) {
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        // With its twin after the loop, this centres the chips as a group.
        chips->addStretch(1);
        // A fixed set, shown for any count above zero; the ids are not looked up first.
        for (const QString& id : {QStringLiteral("KSEA"), QStringLiteral("KLAX"), QStringLiteral("KJFK"), QStringLiteral("KORD")}) {
            auto* chip = new QPushButton(id);
            chip->setObjectName(QStringLiteral("plates_quick_") + id);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setStyleSheet(QStringLiteral("QPushButton { color: #60A5FA; background: #1E293B; border: 1px solid #334155; border-radius: 8px; "
                                               "font-family: monospace; font-size: 13px; padding: 6px 12px; }"
                                               "QPushButton:hover { background: #334155; }"));
            // The callback and the id are captured by copy, since the click comes long after the
            // constructor has returned. onQuickPick is called without a test, so it must hold a
            // function whenever count is above zero.
            connect(chip, &QPushButton::clicked, this, [onQuickPick, id] { onQuickPick(id); });
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        column->addLayout(chips);
    }
    // The locale is fixed, so the grouping does not follow the system's settings: 19500 reads
    // "19,500 airports available".
    auto* footer = new QLabel(count == 0 ? QStringLiteral("Data source: FAA NASR database")
                                         : QLocale(QLocale::English, QLocale::UnitedStates).toString(count) + QStringLiteral(" airports available"));
    footer->setObjectName(QStringLiteral("plates_empty_footer"));
    footer->setStyleSheet(QStringLiteral("color: #64748B; font-size: 11px;"));
    column->addSpacing(8);
    column->addWidget(footer, 0, Qt::AlignHCenter);
    // Against the stretch of 1 above the prompt, 2 here leaves a third of the spare height above
    // and two thirds below. The brief form has no stretch above, so it sits at the top.
    column->addStretch(brief ? 1 : 2);
}

// Adds to the end of the column, so it must run before the chips and the footer are added. A count
// of zero switches the icon, title and text together to the download wording and adds the button.
void AirportSearchEmptyState::addPrompt(QVBoxLayout* column, int count)
{
    auto* glyph = new QLabel(MaterialIcons::glyph(count == 0 ? QStringLiteral("cloud_download") : QStringLiteral("local_airport")));
    glyph->setFont(MaterialIcons::font(48));
    glyph->setStyleSheet(QStringLiteral("color: #334155; background: transparent;"));
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    auto* title = new QLabel(count == 0 ? QStringLiteral("No Airport Data Loaded") : QStringLiteral("Search for an Airport"));
    title->setObjectName(QStringLiteral("plates_empty_title"));
    title->setStyleSheet(QStringLiteral("color: #F1F5F9; font-size: 18px; font-weight: 600;"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* text = new QLabel(count == 0 ? QStringLiteral("Download the NASR database from Settings\nto search airports")
                                       : QStringLiteral("Enter an airport identifier (e.g., KSEA, KLAX)\nto view info, weather, frequencies, and plates"));
    text->setObjectName(QStringLiteral("plates_empty_text"));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 13px;"));
    column->addWidget(text, 0, Qt::AlignHCenter);
    if (count == 0) {
        // The way there, rather than only its name.
        auto* download = new QPushButton(QStringLiteral("Open Data Management"));
        download->setObjectName(QStringLiteral("plates_empty_download"));
        download->setProperty("qmPrimary", true);
        download->setCursor(Qt::PointingHandCursor);
        // The router is looked up at the click, not while building, when this widget may not have
        // been placed in the window yet. If none is found, the click does nothing. Passing this as
        // context ends the connection with the widget.
        connect(download, &QPushButton::clicked, this, [this] {
            if (AppRouter* router = AppRouter::of(this)) {
                router->push(QStringLiteral("/settings/data"));
            }
        });
        column->addSpacing(4);
        column->addWidget(download, 0, Qt::AlignHCenter);
    }
}

} // namespace qm
