#include "presentation/filing/fss_briefing_parts.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/briefing_labels.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/flow_layout.h"
#include "presentation/filing/fss_briefing_cubit.h"
#include "presentation/common/material_icons.h"
#include "presentation/weather/flight_category_badge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {

QString FssBriefingParts::stamp(const QDateTime& time)
{
    const QDateTime utc = time.toUTC();
    return QStringLiteral("%1/%2 %3:%4Z")
        .arg(utc.date().month())
        .arg(utc.date().day())
        .arg(utc.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(utc.time().minute(), 2, 10, QLatin1Char('0'));
}

QString FssBriefingParts::retrievedLabel(const QDateTime& time) { return QStringLiteral("Retrieved ") + stamp(time); }

QLabel* FssBriefingParts::serviceBadge()
{
    auto* badge = new QLabel(QStringLiteral("FLIGHT SERVICE"));
    badge->setObjectName(QStringLiteral("key_fss_service_badge"));
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %1; border-radius: 4px; padding: 2px 6px; "
                                        "font-size: 10px; font-weight: 700;")
                             .arg(AppTheme::rgba(cyan), AppTheme::rgba(cyan, 0.12)));
    return badge;
}

QWidget* FssBriefingParts::titleRow(const QString& title)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    h->addWidget(BriefingLabels::icon(QStringLiteral("verified"), cyan, 20));
    // Wraps rather than elides: the route is the part of the title that matters and sits at its end.
    QLabel* text = BriefingLabels::text(title, AppTheme::title, 16, true);
    text->setObjectName(QStringLiteral("key_fss_title"));
    h->addWidget(text, 1);
    h->addWidget(serviceBadge(), 0, Qt::AlignVCenter);
    return row;
}

QLabel* FssBriefingParts::countPill(int count, QRgb color)
{
    auto* pill = new QLabel(QString::number(count));
    pill->setAlignment(Qt::AlignCenter);
    pill->setStyleSheet(QStringLiteral("color: %1; background: #0B1222; border-radius: 9px; padding: 1px 8px; font-size: 12px; font-weight: 700;")
                            .arg(AppTheme::rgba(color)));
    return pill;
}

QLabel* FssBriefingParts::nonePill()
{
    auto* pill = new QLabel(QStringLiteral("none"));
    pill->setObjectName(QStringLiteral("key_fss_none_pill"));
    pill->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 9px; padding: 1px 8px; font-size: 12px; font-weight: 600;")
                            .arg(AppTheme::rgba(green), AppTheme::rgba(green, 0.12)));
    return pill;
}

QLabel* FssBriefingParts::reviewChip()
{
    auto* chip = new QLabel(QStringLiteral("REVIEW"));
    chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %1; border-radius: 4px; padding: 0px 5px; "
                                       "font-size: 10px; font-weight: 800;")
                            .arg(AppTheme::rgba(red), AppTheme::rgba(red, 0.12)));
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

QWidget* FssBriefingParts::digestHeader(const FssBriefingDigest& digest)
{
    auto* header = new QFrame;
    header->setObjectName(QStringLiteral("key_fss_digest"));
    header->setStyleSheet(QStringLiteral("#key_fss_digest { background: #0F172A; border-bottom: 1px solid #1E293B; }"));
    auto* v = new QVBoxLayout(header);
    v->setContentsMargins(14, 10, 14, 10);
    v->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    const auto tile = [](const QString& caption, const QString& value, QRgb color, const QString& name) {
        auto* w = new QWidget;
        w->setObjectName(name);
        auto* col = new QVBoxLayout(w);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        QLabel* valueLabel = BriefingLabels::text(value, color, 22, true, true);
        valueLabel->setObjectName(name + QStringLiteral("_value"));
        col->addWidget(valueLabel);
        col->addWidget(BriefingLabels::text(caption, grey, 10, true));
        return w;
    };
    row->addWidget(tile(QStringLiteral("ADVERSE"), digest.adverseCount > 0 ? QString::number(digest.adverseCount) : QStringLiteral("NONE"),
                        digest.adverseCount > 0 ? red : green, QStringLiteral("key_fss_digest_adverse")));
    row->addStretch(1);
    row->addWidget(tile(QStringLiteral("NOTAMS"), QString::number(digest.notamCount), AppTheme::body, QStringLiteral("key_fss_digest_notams")));
    v->addLayout(row);
    // The categories take the header's whole width under the counts and wrap, an airport and its
    // badge together, so a narrow sheet or rail still shows every badge whole.
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("key_fss_digest_categories"));
    auto* flow = new FlowLayout(12, 4, strip);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const auto& [heading, category] : digest.categories) {
        auto* pair = new QWidget;
        auto* ph = new QHBoxLayout(pair);
        ph->setContentsMargins(0, 0, 0, 0);
        ph->setSpacing(6);
        QLabel* caption = BriefingLabels::text(heading.toUpper(), AppTheme::body, 11, true);
        caption->setWordWrap(false);
        ph->addWidget(caption);
        ph->addWidget(new FlightCategoryBadge(category, FlightCategoryBadgeSize::small));
        flow->addWidget(pair);
    }
    v->addWidget(strip);
    if (digest.headline) {
        QLabel* headline = BriefingLabels::elided(*digest.headline, AppTheme::bodyStrong, 12);
        headline->setObjectName(QStringLiteral("key_fss_digest_headline"));
        v->addWidget(headline);
    }
    return header;
}

QString FssBriefingParts::groupIcon(FssGroup group)
{
    switch (group) {
    case FssGroup::adverse:
        return QStringLiteral("warning");
    case FssGroup::synopsis:
        return QStringLiteral("public");
    case FssGroup::current:
        return QStringLiteral("schedule");
    case FssGroup::forecast:
        return QStringLiteral("update");
    case FssGroup::winds:
        return QStringLiteral("air");
    case FssGroup::notams:
        return QStringLiteral("report");
    case FssGroup::atcDelays:
        return QStringLiteral("hourglass_empty");
    }
    return QStringLiteral("info");
}

QWidget* FssBriefingParts::groupHeader(FssGroup group, QWidget* trailing)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("key_fss_group_") + enumToString(group));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(4, 14, 4, 4);
    h->setSpacing(8);
    h->addWidget(BriefingLabels::icon(groupIcon(group), group == FssGroup::adverse ? red : grey));
    h->addWidget(BriefingLabels::elided(enumLabel(group), AppTheme::title, 14, true), 1);
    if (trailing) {
        h->addWidget(trailing);
    }
    return row;
}

QWidget* FssBriefingParts::itemCard(const FssItem& item)
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("fss_item_card"));
    card->setStyleSheet(QStringLiteral("#fss_item_card { background: #111A2E; border: 1px solid #1E293B; border-radius: 8px; }"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(10, 8, 10, 8);
    v->setSpacing(4);
    const bool hasHeader = item.condition || item.isReview() || item.location || item.label || item.notamNumber;
    if (hasHeader) {
        auto* h = new QHBoxLayout;
        h->setSpacing(6);
        if (item.condition) {
            h->addWidget(new FlightCategoryBadge(*item.condition, FlightCategoryBadgeSize::small));
        }
        if (item.isReview()) {
            h->addWidget(reviewChip());
        }
        QStringList place;
        if (item.location) {
            place << *item.location;
        }
        if (item.label && (!item.location || *item.label != *item.location)) {
            place << *item.label;
        }
        h->addWidget(BriefingLabels::elided(place.join(QStringLiteral(" · ")), AppTheme::bodyStrong, 12, true, true), 1);
        if (item.notamNumber) {
            h->addWidget(BriefingLabels::text(*item.notamNumber, grey, 11, false, true));
        }
        v->addLayout(h);
    }
    QLabel* text = BriefingLabels::text(item.text.value_or(QString()), AppTheme::body, 13);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(text);
    if (item.fullText && item.fullText != item.text) {
        auto* link = new QPushButton(QStringLiteral("Full text"));
        link->setObjectName(QStringLiteral("key_fss_full_text"));
        link->setCursor(Qt::PointingHandCursor);
        link->setFlat(true);
        link->setStyleSheet(QStringLiteral("QPushButton { color: #60A5FA; text-decoration: underline; border: none; padding: 0; "
                                           "text-align: left; font-size: 12px; }"));
        link->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        QLabel* full = BriefingLabels::text(*item.fullText, AppTheme::body, 12, false, true);
        full->setTextInteractionFlags(Qt::TextSelectableByMouse);
        full->setStyleSheet(full->styleSheet() + QStringLiteral(" background: #020617; border-radius: 6px; padding: 8px;"));
        full->setVisible(false);
        QObject::connect(link, &QPushButton::clicked, card, [link, full] {
            full->setVisible(!full->isVisible());
            link->setText(full->isVisible() ? QStringLiteral("Hide full text") : QStringLiteral("Full text"));
        });
        v->addWidget(link);
        v->addWidget(full);
    }
    return card;
}

QWidget* FssBriefingParts::cappedItems(const FssSection& section)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("key_fss_items_") + section.key);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 4);
    v->setSpacing(6);
    const int total = static_cast<int>(section.items.size());
    for (int i = 0; i < std::min(total, kCap); ++i) {
        v->addWidget(itemCard(section.items[static_cast<std::size_t>(i)]));
    }
    if (total > kCap) {
        auto* more = new QPushButton(QStringLiteral("Show all %1").arg(total));
        more->setObjectName(QStringLiteral("key_fss_show_all_") + section.key);
        more->setCursor(Qt::PointingHandCursor);
        more->setStyleSheet(QStringLiteral("QPushButton { color: #60A5FA; border: none; padding: 6px; font-weight: 600; }"));
        v->addWidget(more, 0, Qt::AlignLeft);
        const FssSection copy = section;
        QObject::connect(more, &QPushButton::clicked, box, [v, more, copy] {
            more->hide();
            const int index = v->indexOf(more);
            for (std::size_t i = kCap; i < copy.items.size(); ++i) {
                v->insertWidget(index + static_cast<int>(i - kCap), itemCard(copy.items[i]));
            }
            more->deleteLater();
        });
    }
    return box;
}

QWidget* FssBriefingParts::sectionTile(const FssSection& section)
{
    auto* tile = new QWidget;
    tile->setObjectName(QStringLiteral("key_fss_section_") + section.key);
    auto* v = new QVBoxLayout(tile);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto* header = new QToolButton;
    header->setObjectName(QStringLiteral("key_fss_section_header_") + section.key);
    header->setCursor(Qt::PointingHandCursor);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 6px 4px; }"
                                         "QToolButton:hover { background: #111A2E; border-radius: 6px; }"));
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(6, 4, 6, 4);
    h->setSpacing(8);
    QLabel* chevron = BriefingLabels::icon(section.alwaysShow ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), grey, 18);
    h->addWidget(BriefingLabels::elided(section.title, section.alwaysShow ? amber : AppTheme::bodyStrong, 13, true), 1);
    if (section.hasReview()) {
        h->addWidget(reviewChip());
    }
    h->addWidget(countPill(static_cast<int>(section.items.size()), section.alwaysShow ? red : grey));
    h->addWidget(chevron);
    header->setMinimumHeight(34);
    v->addWidget(header);
    QWidget* items = cappedItems(section);
    items->setVisible(section.alwaysShow);
    v->addWidget(items);
    QObject::connect(header, &QToolButton::clicked, tile, [items, chevron] {
        items->setVisible(!items->isVisible());
        chevron->setPixmap(MaterialIcons::icon(items->isVisible() ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                               QColor::fromRgba(grey))
                               .pixmap(18, 18));
    });
    return tile;
}

QWidget* FssBriefingParts::loadingView()
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("key_fss_loading"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(24, 48, 24, 48);
    v->setSpacing(14);
    auto* spinner = new CircularProgressIndicator(QColor::fromRgba(cyan));
    spinner->setFixedSize(36, 36);
    v->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* text = new QLabel(QStringLiteral("Requesting briefing from Flight Service…"));
    text->setStyleSheet(QStringLiteral("color: #CBD5E1; font-size: 14px;"));
    text->setAlignment(Qt::AlignCenter);
    v->addWidget(text);
    v->addStretch();
    return box;
}

QWidget* FssBriefingParts::errorView(const QString& message, FssBriefingCubit* cubit, const IcaoFlightPlan& plan)
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("key_fss_error"));
    auto* v = new QVBoxLayout(view);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(12);
    v->addStretch();
    v->addWidget(BriefingLabels::icon(QStringLiteral("cloud_off"), grey, 48), 0, Qt::AlignHCenter);
    QLabel* text = BriefingLabels::text(message.isEmpty() ? QStringLiteral("Flight Service briefing failed") : message, AppTheme::body, 14);
    text->setObjectName(QStringLiteral("key_fss_error_message"));
    text->setAlignment(Qt::AlignCenter);
    v->addWidget(text);
    auto* button = new QPushButton(QStringLiteral("Retry"));
    button->setObjectName(QStringLiteral("key_fss_retry"));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: #22D3EE; border: 1px solid #22D3EE; border-radius: 8px; padding: 8px 20px; }"));
    QObject::connect(button, &QPushButton::clicked, view, [holder = QPointer<FssBriefingCubit>(cubit), plan] {
        if (holder && !holder->isClosed()) {
            QCoro::Task<void> loading = holder->load(plan);
            Q_UNUSED(loading);
        }
    });
    v->addWidget(button, 0, Qt::AlignHCenter);
    v->addStretch();
    return view;
}

QLabel* FssBriefingParts::savedBanner(const QString& text, int maxLines)
{
    auto* banner = new QLabel(text);
    banner->setObjectName(QStringLiteral("key_fss_saved_banner"));
    banner->setWordWrap(true);
    banner->setTextFormat(Qt::PlainText);
    banner->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 8px; padding: 8px 10px; "
                                         "font-size: 12px; font-weight: 600;")
                              .arg(AppTheme::rgba(amber), AppTheme::rgba(amber, 0.12), AppTheme::rgba(amber, 0.5)));
    banner->setMaximumHeight(banner->fontMetrics().lineSpacing() * maxLines + 22);
    return banner;
}

} // namespace qm
