#include "presentation/logbook/logbook_totals_tab.h"

#include "domain/common/decimal_format.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/layout_items.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace qm {
namespace {

QString totalsHours(double hours) { return DecimalFormat::oneDecimal(hours) + QLatin1Char('h'); }

QString totalsKey(const QString& section, const QString& label)
{
    QString key = section.toLower() + QLatin1Char('_') + label.toLower();
    key.replace(QLatin1Char(' '), QLatin1Char('_'));
    key.replace(QLatin1Char('-'), QLatin1Char('_'));
    return QStringLiteral("key_total_") + key;
}

QFrame* totalsSection(const QString& title, const std::vector<std::pair<QString, QString>>& rows)
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("logbook_totals_card"));
    card->setStyleSheet(QStringLiteral("QFrame#logbook_totals_card { background: %1; border: 1px solid %2; border-radius: %3px; }")
                            .arg(QColor::fromRgba(AppTheme::surface).name(), QColor::fromRgba(AppTheme::raised).name())
                            .arg(AppTheme::cardRadius));
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setVerticalSpacing(6);
    auto* heading = new QLabel(title);
    heading->setFont(AppTheme::font(AppTheme::TextStyle::titleMedium));
    grid->addWidget(heading, 0, 0, 1, 2);
    int r = 1;
    for (const auto& [label, value] : rows) {
        auto* name = new QLabel(label);
        name->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::bodyWeak).name()));
        auto* figure = new QLabel(value);
        figure->setObjectName(totalsKey(title, label));
        figure->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        figure->setFont(AppTheme::font(AppTheme::TextStyle::bodyLarge));
        grid->addWidget(name, r, 0);
        grid->addWidget(figure, r, 1);
        ++r;
    }
    return card;
}

} // namespace

LogbookTotalsTab::LogbookTotalsTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("key_logbook_totals_tab"));
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(12, 12, 12, 16);
    m_column->setSpacing(10);
    scroll->setWidget(content);
    setTotals({});
}

void LogbookTotalsTab::setTotals(const LogbookTotals& t)
{
    if (m_built && t == m_totals) {
        return;
    }
    m_built = true;
    m_totals = t;
    LayoutItems::clear(m_column);
    const auto n = [](qint64 v) { return QString::number(v); };
    m_column->addWidget(totalsSection(QStringLiteral("Flight Time"), {{QStringLiteral("Total Time"), totalsHours(t.totalTime)},
                                                                      {QStringLiteral("PIC"), totalsHours(t.picTime)},
                                                                      {QStringLiteral("SIC"), totalsHours(t.sicTime)},
                                                                      {QStringLiteral("Dual Received"), totalsHours(t.dualReceivedTime)},
                                                                      {QStringLiteral("Solo"), totalsHours(t.soloTime)},
                                                                      {QStringLiteral("Cross-Country"), totalsHours(t.crossCountryTime)},
                                                                      {QStringLiteral("Night"), totalsHours(t.nightTime)}}));
    m_column->addWidget(totalsSection(QStringLiteral("Instrument"), {{QStringLiteral("Actual IMC"), totalsHours(t.actualInstrumentTime)},
                                                                     {QStringLiteral("Simulated IMC"), totalsHours(t.simulatedInstrumentTime)},
                                                                     {QStringLiteral("Approaches"), n(t.approaches)},
                                                                     {QStringLiteral("Holds"), n(t.holds)}}));
    m_column->addWidget(totalsSection(QStringLiteral("Landings"), {{QStringLiteral("Total Landings"), n(t.totalLandings)},
                                                                   {QStringLiteral("Day"), n(t.dayLandings)},
                                                                   {QStringLiteral("Night"), n(t.nightLandings)},
                                                                   {QStringLiteral("Full Stop"), n(t.fullStopLandings)}}));
    m_column->addWidget(totalsSection(QStringLiteral("Summary"), {{QStringLiteral("Total Flights"), n(t.totalFlights)}}));
    m_column->addStretch();
}

} // namespace qm
