#include "presentation/filing/fss_two_pane_body.h"

#include "presentation/filing/fss_briefing_parts.h"
#include "presentation/filing/fss_item_delegate.h"
#include "presentation/filing/fss_item_list_model.h"
#include "presentation/filing/graphics_pdf_tile.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {

namespace {

// One rail row; a click chooses its section.
class FssRailRow : public QFrame {
public:
    FssRailRow(const FssSection& section, bool selected, std::function<void()> onTap) : m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("key_fss_rail_") + section.key);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(selected ? QStringLiteral("background: rgba(34,211,238,0.12); border-radius: 6px;")
                               : QStringLiteral("background: transparent;"));
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(10, 6, 8, 6);
        h->setSpacing(8);
        auto* dot = new QLabel;
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(section.hasReview() ? QStringLiteral("background: #F87171; border-radius: 4px;") : QStringLiteral("background: transparent;"));
        h->addWidget(dot);
        auto* title = new QLabel;
        title->setText(title->fontMetrics().elidedText(section.title, Qt::ElideRight, 220));
        title->setToolTip(section.title);
        title->setMinimumWidth(20);
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        title->setStyleSheet(selected ? QStringLiteral("color: #FFFFFF; font-weight: 700; font-size: 13px; background: transparent;")
                                      : QStringLiteral("color: #CBD5E1; font-size: 13px; background: transparent;"));
        h->addWidget(title, 1);
        h->addWidget(FssBriefingParts::countPill(static_cast<int>(section.items.size()),
                                                 section.alwaysShow ? FssBriefingParts::red : FssBriefingParts::grey));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && m_onTap) {
            m_onTap();
        }
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

FssTwoPaneBody::FssTwoPaneBody(IcaoFlightPlan plan, FilingServices services, QWidget* parent)
    : QWidget(parent), m_plan(std::move(plan)), m_services(std::move(services))
{
    setObjectName(QStringLiteral("key_fss_two_pane"));
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(0, 0, 0, 0);
    m_outer->setSpacing(0);
}

const FssSection* FssTwoPaneBody::selected(const FssBriefing& briefing, const std::optional<QString>& chosenKey)
{
    const FssSection* firstAdverse = nullptr;
    const FssSection* first = nullptr;
    for (const FssSection& s : briefing.sections) {
        if (s.items.empty()) {
            continue;
        }
        if (chosenKey && s.key == *chosenKey) {
            return &s;
        }
        if (!first) {
            first = &s;
        }
        if (!firstAdverse && s.alwaysShow) {
            firstAdverse = &s;
        }
    }
    return firstAdverse ? firstAdverse : first;
}

void FssTwoPaneBody::setState(const FssBriefingState& state, int railWidth)
{
    m_state = state;
    m_railWidth = railWidth;
    rebuild();
}

void FssTwoPaneBody::select(const QString& key)
{
    m_selectedKey = key;
    rebuild();
}

void FssTwoPaneBody::rebuild()
{
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    if (!m_state.briefing) {
        return;
    }
    const FssBriefing& briefing = *m_state.briefing;
    m_content = new QWidget;
    auto* v = new QVBoxLayout(m_content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    if (m_state.fromCache && m_state.refreshError) {
        QLabel* banner = FssBriefingParts::savedBanner(QStringLiteral("SAVED BRIEFING — retrieved ") + FssBriefingParts::stamp(briefing.now) +
                                                           QStringLiteral(". Refresh failed: ") + *m_state.refreshError,
                                                       3);
        banner->setStyleSheet(banner->styleSheet() + QStringLiteral(" border-radius: 0px;"));
        v->addWidget(banner);
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    v->addLayout(row, 1);

    // Rail.
    auto* rail = new QWidget;
    auto* rv = new QVBoxLayout(rail);
    rv->setContentsMargins(0, 0, 0, 24);
    rv->setSpacing(2);
    rv->addWidget(FssBriefingParts::digestHeader(briefing.digest()));
    auto* tileBox = new QWidget;
    auto* tv = new QVBoxLayout(tileBox);
    tv->setContentsMargins(10, 8, 10, 4);
    tv->addWidget(new GraphicsPdfTile(m_plan, m_services));
    rv->addWidget(tileBox);
    const FssSection* chosen = selected(briefing, m_selectedKey);
    for (FssGroup group : enumValues<FssGroup>()) {
        const std::vector<const FssSection*> sections = briefing.group(group);
        std::vector<const FssSection*> filled;
        for (const FssSection* s : sections) {
            if (!s->items.empty()) {
                filled.push_back(s);
            }
        }
        const bool showHeader = group == FssGroup::adverse ? !sections.empty() : !filled.empty();
        if (!showHeader) {
            continue;
        }
        rv->addWidget(FssBriefingParts::groupHeader(group));
        for (const FssSection* s : filled) {
            const QString key = s->key;
            rv->addWidget(new FssRailRow(*s, s == chosen, [this, key] { select(key); }));
        }
    }
    rv->addStretch();
    auto* railScroll = new QScrollArea;
    railScroll->setObjectName(QStringLiteral("key_fss_rail"));
    railScroll->setWidget(rail);
    railScroll->setWidgetResizable(true);
    railScroll->setFrameShape(QFrame::NoFrame);
    railScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    railScroll->setFixedWidth(m_railWidth);
    row->addWidget(railScroll);
    auto* divider = new QFrame;
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background: #1E293B;"));
    row->addWidget(divider);

    // Detail.
    if (!chosen) {
        auto* empty = new QLabel(QStringLiteral("No briefing content."));
        empty->setObjectName(QStringLiteral("key_fss_detail_empty"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 14px;"));
        row->addWidget(empty, 1);
    } else {
        auto* detail = new QWidget;
        auto* dv = new QVBoxLayout(detail);
        dv->setContentsMargins(20, 16, 20, 0);
        dv->setSpacing(10);
        auto* header = new QHBoxLayout;
        auto* title = new QLabel(chosen->title);
        title->setObjectName(QStringLiteral("key_fss_detail_title"));
        title->setStyleSheet(QStringLiteral("color: #F1F5F9; font-size: 18px; font-weight: 700;"));
        header->addWidget(title);
        header->addWidget(FssBriefingParts::countPill(static_cast<int>(chosen->items.size()),
                                                      chosen->alwaysShow ? FssBriefingParts::red : FssBriefingParts::grey));
        header->addStretch();
        dv->addLayout(header);
        // Every item, however many: a list view paints only what is on screen.
        auto* list = new QListView;
        list->setObjectName(QStringLiteral("key_fss_detail_") + chosen->key);
        auto* model = new FssItemListModel(chosen->items, list);
        list->setModel(model);
        list->setItemDelegate(new FssItemDelegate(*model, list->viewport(), list));
        list->setResizeMode(QListView::Adjust);
        // The first screenful shows at once; the rest is laid out in batches after it.
        list->setLayoutMode(QListView::Batched);
        list->setBatchSize(60);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list->setSelectionMode(QAbstractItemView::NoSelection);
        list->setFocusPolicy(Qt::NoFocus);
        list->setFrameShape(QFrame::NoFrame);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
        list->setMaximumWidth(720);
        list->verticalScrollBar()->setSingleStep(24);
        auto* aligned = new QHBoxLayout;
        aligned->setContentsMargins(0, 0, 0, 0);
        aligned->addWidget(list, 1);
        aligned->addStretch(0);
        dv->addLayout(aligned, 1);
        row->addWidget(detail, 1);
    }
    m_outer->addWidget(m_content);
}

} // namespace qm
