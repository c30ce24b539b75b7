#include "presentation/airport/airport_notams_tab.h"

#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"
#include "presentation/notam/notam_feature_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {
namespace {

QWidget* notamBox(const Notam& notam)
{
    const bool fdc = notam.classification == NotamClassification::fdc;
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("airport_notam"));
    box->setProperty("notamNumber", notam.notamNumber);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(fdc ? QStringLiteral("#airport_notam { background: rgba(245,158,11,0.10); border: 1px solid rgba(245,158,11,0.35); "
                                            "border-radius: 8px; }")
                           : QStringLiteral("#airport_notam { background: rgba(30,41,59,0.5); border: none; border-radius: 8px; }"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(4);
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    if (fdc) {
        auto* badge = new QLabel(QStringLiteral("FDC"));
        badge->setStyleSheet(QStringLiteral("color: #FBBF24; background: rgba(245,158,11,0.2); border-radius: 4px; font-size: 10px; "
                                            "font-weight: 700; padding: 1px 4px;"));
        first->addWidget(badge);
    }
    auto* number = new QLabel(notam.notamNumber);
    number->setStyleSheet(QStringLiteral("color: #E2E8F0; font-family: monospace; font-weight: 600; font-size: 12px; border: none;"));
    first->addWidget(number);
    first->addStretch(1);
    auto* range = new QLabel(notam.effectiveDateRange());
    range->setStyleSheet(QStringLiteral("color: #64748B; font-family: monospace; font-size: 10px; border: none;"));
    first->addWidget(range);
    column->addLayout(first);
    auto* summary = new QLabel;
    summary->setWordWrap(true);
    summary->setStyleSheet(QStringLiteral("color: #CBD5E1; font-size: 12px; border: none;"));
    // At most three lines: the text is cut at a length that fills about three lines of the box.
    const QString text = notam.summary();
    summary->setText(text.size() > 240 ? text.left(237) + QStringLiteral("...") : text);
    summary->setMaximumHeight(summary->fontMetrics().lineSpacing() * 3 + 2);
    column->addWidget(summary);
    return box;
}

int featureRank(NotamFeature feature)
{
    static const NotamFeature order[] = {NotamFeature::rwy, NotamFeature::twy, NotamFeature::ad,       NotamFeature::obst,  NotamFeature::nav,
                                         NotamFeature::com, NotamFeature::svc, NotamFeature::airspace, NotamFeature::apron, NotamFeature::unknown};
    return static_cast<int>(std::find(std::begin(order), std::end(order), feature) - std::begin(order));
}

} // namespace

std::vector<std::pair<NotamFeature, std::vector<Notam>>> AirportNotamsTab::orderedGroups(const NotamState& state)
{
    auto groups = state.notamsByFeature();
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return featureRank(a.first) < featureRank(b.first); });
    return groups;
}

AirportNotamsTab::AirportNotamsTab(const NotamState& state, std::function<void()> onSearch, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("airport_notams_tab"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);
    if (state.status == NotamStatus::initial) {
        column->addStretch(1);
        return;
    }
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* bell = new QLabel(MaterialIcons::glyph(QStringLiteral("notifications")));
    bell->setFont(MaterialIcons::font(18));
    bell->setStyleSheet(QStringLiteral("color: #FBBF24;"));
    head->addWidget(bell);
    auto* title = new QLabel(QStringLiteral("NOTAMS"));
    title->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 12px; font-weight: 700; letter-spacing: 1px;"));
    head->addWidget(title);
    if (state.status == NotamStatus::loaded) {
        auto* count = new QLabel(QString::number(state.count()));
        count->setObjectName(QStringLiteral("airport_notams_count"));
        count->setStyleSheet(QStringLiteral("color: #E2E8F0; background: #1E293B; border-radius: 8px; font-size: 11px; padding: 1px 7px;"));
        head->addWidget(count);
    }
    head->addStretch(1);
    auto* search = new QToolButton;
    search->setObjectName(QStringLiteral("airport_notams_search"));
    search->setToolTip(QStringLiteral("Search NOTAMs"));
    search->setIcon(MaterialIcons::icon(QStringLiteral("search")));
    search->setAutoRaise(true);
    search->setCursor(Qt::PointingHandCursor);
    connect(search, &QToolButton::clicked, this, [onSearch] {
        if (onSearch) {
            onSearch();
        }
    });
    head->addWidget(search);
    column->addLayout(head);
    column->addSpacing(6);

    if (state.status == NotamStatus::loading) {
        column->addWidget(new CircularProgressIndicator(QColor::fromRgba(0xFF60A5FA)), 0, Qt::AlignHCenter);
    } else if (state.status == NotamStatus::error) {
        auto* error = new QLabel(QStringLiteral("Failed to load NOTAMs"));
        error->setObjectName(QStringLiteral("airport_notams_error"));
        error->setStyleSheet(QStringLiteral("color: #E57373; font-size: 13px;"));
        column->addWidget(error);
    } else if (state.notams.empty()) {
        auto* none = new QLabel(QStringLiteral("No active NOTAMs"));
        none->setObjectName(QStringLiteral("airport_notams_none"));
        none->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 13px;"));
        column->addWidget(none);
    } else {
        bool first = true;
        std::vector<Notam> fdc;
        std::copy_if(state.notams.begin(), state.notams.end(), std::back_inserter(fdc),
                     [](const Notam& n) { return n.classification == NotamClassification::fdc; });
        if (!fdc.empty()) {
            auto* box = new QFrame;
            box->setObjectName(QStringLiteral("airport_notams_fdc"));
            box->setAttribute(Qt::WA_StyledBackground);
            box->setStyleSheet(QStringLiteral("#airport_notams_fdc { background: rgba(245,158,11,0.08); border: 1px solid rgba(245,158,11,0.5); "
                                              "border-radius: 10px; }"));
            auto* inner = new QVBoxLayout(box);
            inner->setContentsMargins(10, 10, 10, 10);
            inner->setSpacing(6);
            auto* line = new QHBoxLayout;
            auto* warning = new QLabel(MaterialIcons::glyph(QStringLiteral("warning")));
            warning->setFont(MaterialIcons::font(16));
            warning->setStyleSheet(QStringLiteral("color: #FBBF24; border: none;"));
            line->addWidget(warning);
            auto* heading = new QLabel(QStringLiteral("FDC NOTAMS (%1)").arg(fdc.size()));
            heading->setStyleSheet(QStringLiteral("color: #FBBF24; font-weight: 700; font-size: 12px; border: none;"));
            line->addWidget(heading, 1);
            inner->addLayout(line);
            auto* explain = new QLabel(QStringLiteral("Procedure amendments may affect approach/departure plates"));
            explain->setWordWrap(true);
            explain->setStyleSheet(QStringLiteral("color: #CBD5E1; font-size: 11px; border: none;"));
            inner->addWidget(explain);
            for (const Notam& notam : fdc) {
                inner->addWidget(notamBox(notam));
            }
            column->addWidget(box);
            first = false;
        }
        for (const auto& [feature, notams] : orderedGroups(state)) {
            if (!first) {
                column->addSpacing(12);
            }
            first = false;
            const QColor color = NotamFeatureStyle::color(feature);
            auto* header = new QHBoxLayout;
            header->setSpacing(6);
            // The feature's icon and label in its colour on that colour at 15 %.
            auto* chip = new QFrame;
            chip->setObjectName(QStringLiteral("airport_notam_group"));
            chip->setProperty("feature", enumLabel(feature));
            chip->setStyleSheet(QStringLiteral("#airport_notam_group { background: rgba(%1,%2,%3,0.15); border-radius: 6px; }")
                                    .arg(color.red())
                                    .arg(color.green())
                                    .arg(color.blue()));
            auto* chipRow = new QHBoxLayout(chip);
            chipRow->setContentsMargins(8, 2, 8, 2);
            chipRow->setSpacing(4);
            auto* chipIcon = new QLabel(MaterialIcons::glyph(NotamFeatureStyle::icon(feature)));
            chipIcon->setObjectName(QStringLiteral("airport_notam_group_icon"));
            chipIcon->setFont(MaterialIcons::font(12));
            chipIcon->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
            chipRow->addWidget(chipIcon);
            auto* chipText = new QLabel(enumLabel(feature).toUpper());
            chipText->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 700;").arg(color.name()));
            chipRow->addWidget(chipText);
            header->addWidget(chip);
            auto* size = new QLabel(QStringLiteral("(%1)").arg(notams.size()));
            size->setStyleSheet(QStringLiteral("color: #64748B; font-size: 11px;"));
            header->addWidget(size);
            header->addStretch(1);
            column->addLayout(header);
            column->addSpacing(8);
            for (const Notam& notam : notams) {
                column->addWidget(notamBox(notam));
            }
        }
    }
    column->addStretch(1);
}

} // namespace qm
