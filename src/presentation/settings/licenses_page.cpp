/*
 * Builds a static, scrollable page from a fixed table of licence entries. The constructor walks
 * entries() once and lays out three labels per entry, under a title and version line and above a
 * closing note. Nothing changes after construction, so a new library needs just a new entry in the
 * table.
 */
#include "presentation/settings/licenses_page.h"

#include "presentation/common/app_theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {
namespace {

// Wraps the themed label so that its text can be selected with the mouse and copied.
QLabel* licenseLabel(const QString& text, int pixelSize, QRgb color, bool bold = false)
{
    QLabel* label = AppTheme::label(text, pixelSize, color, bold);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

const std::vector<LicensesPage::Entry>& LicensesPage::entries()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers. The order here is the order on the page.
    static const std::vector<Entry> list = {
        {QStringLiteral("Qt 6"), QStringLiteral("Widgets, painting, networking, SQL-free core, PDF, positioning"),
         QStringLiteral("GNU Lesser General Public License v3 (LGPL-3.0-only)")},
        {QStringLiteral("QCoro"), QStringLiteral("Coroutines over Qt"), QStringLiteral("MIT License")},
        {QStringLiteral("SQLite"), QStringLiteral("Every database file"), QStringLiteral("Public domain")},
        {QStringLiteral("SQLiteC++"), QStringLiteral("SQLite from C++"), QStringLiteral("MIT License")},
        {QStringLiteral("QuaZip"), QStringLiteral("ZIP and gzip archives"),
         QStringLiteral("GNU Lesser General Public License v2.1 with a static-linking exception")},
        {QStringLiteral("zlib"), QStringLiteral("Compression"), QStringLiteral("zlib License")},
        {QStringLiteral("GeographicLib"), QStringLiteral("Ellipsoidal distances"), QStringLiteral("MIT License")},
        {QStringLiteral("Material Icons"), QStringLiteral("Icons"), QStringLiteral("Apache License 2.0")},
        {QStringLiteral("US state outlines"),
         QStringLiteral("The state picker's coarse outlines (assets/geo/us_states_albers.json), drawn for this application"),
         QStringLiteral("Part of Quillmarsh; no third-party data")},
    };
    return list;
}

LicensesPage::LicensesPage(const AppInfo& info, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("licenses_page"));
    // The list is taller than a small sheet: it scrolls rather than squeezing its lines.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("licenses_scroll"));
    // The content follows the viewport's width. That matters because the horizontal scroll bar is
    // switched off below, and wider content could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the content paints a background, so what lies behind the page shows
    // through.
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(4);
    column->addWidget(licenseLabel(QStringLiteral("Open-source licenses"), 20, AppTheme::title, true));
    // An empty version shows "..." in place of the full version text.
    column->addWidget(licenseLabel(QStringLiteral("Quillmarsh ") + (info.version.isEmpty() ? QStringLiteral("...") : info.fullVersion()),
                                   13, AppTheme::muted));
    column->addSpacing(8);
    for (const Entry& entry : entries()) {
        auto* name = licenseLabel(entry.name, 15, AppTheme::title, true);
        // Gives each name label an object name of its own to be found by, such as "license_zlib".
        name->setObjectName(QStringLiteral("license_") + entry.name);
        // Extra space before the name sets each entry's three lines apart from the previous entry.
        column->addSpacing(8);
        column->addWidget(name);
        column->addWidget(licenseLabel(entry.use, 12, AppTheme::bodyWeak));
        column->addWidget(licenseLabel(entry.license, 13, AppTheme::accent));
    }
    column->addSpacing(12);
    column->addWidget(licenseLabel(QStringLiteral("The licence texts are installed with each library (on Debian under /usr/share/doc)."),
                                   12, AppTheme::muted));
    // Takes up spare height on a tall page, so the lines stay together at the top.
    column->addStretch();
}

} // namespace qm
