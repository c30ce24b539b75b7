#include "presentation/filing/fss_briefing_view.h"

#include "presentation/filing/fss_briefing_parts.h"
#include "presentation/filing/graphics_pdf_tile.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {

QString FssBriefingView::statusText(const FssBriefingState& state)
{
    if (!state.briefing) {
        return {};
    }
    const QString retrieved = FssBriefingParts::retrievedLabel(state.briefing->now);
    if (!state.fromCache) {
        return retrieved;
    }
    if (state.refreshError) {
        return QStringLiteral("SAVED BRIEFING — ") + retrieved + QStringLiteral(". Refresh failed: ") + *state.refreshError;
    }
    return QStringLiteral("Saved briefing · ") + retrieved + QStringLiteral(" · refreshing…");
}

FssBriefingView::FssBriefingView(const FssBriefingState& state, IcaoFlightPlan plan, FilingServices services, bool ownScroll, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("key_fss_briefing_view"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    if (!state.briefing) {
        return;
    }
    const FssBriefing& briefing = *state.briefing;
    outer->addWidget(FssBriefingParts::digestHeader(briefing.digest()));

    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("key_fss_list"));
    auto* v = new QVBoxLayout(list);
    v->setContentsMargins(14, 10, 14, 24);
    v->setSpacing(6);
    const QString status = statusText(state);
    if (state.fromCache && state.refreshError) {
        v->addWidget(FssBriefingParts::savedBanner(status, 4));
    } else {
        auto* line = new QLabel(status);
        line->setObjectName(QStringLiteral("key_fss_status_line"));
        line->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(state.fromCache ? QStringLiteral("#FBBF24") : QStringLiteral("#94A3B8")));
        v->addWidget(line);
    }
    v->addWidget(new GraphicsPdfTile(plan, services));

    for (FssGroup group : enumValues<FssGroup>()) {
        const std::vector<const FssSection*> sections = briefing.group(group);
        if (sections.empty()) {
            continue;
        }
        std::vector<const FssSection*> filled;
        int total = 0;
        for (const FssSection* s : sections) {
            if (!s->items.empty()) {
                filled.push_back(s);
                total += static_cast<int>(s->items.size());
            }
        }
        if (group == FssGroup::adverse) {
            v->addWidget(FssBriefingParts::groupHeader(group, filled.empty() ? FssBriefingParts::nonePill()
                                                                             : FssBriefingParts::countPill(total, FssBriefingParts::red)));
            if (filled.empty()) {
                auto* none = new QLabel(QStringLiteral("None reported for this route and time."));
                none->setObjectName(QStringLiteral("key_fss_adverse_none"));
                none->setStyleSheet(QStringLiteral("color: #4ADE80; font-size: 13px; padding: 2px 6px;"));
                v->addWidget(none);
                continue;
            }
        } else {
            if (filled.empty()) {
                continue;
            }
            v->addWidget(FssBriefingParts::groupHeader(group));
        }
        for (const FssSection* s : filled) {
            v->addWidget(FssBriefingParts::sectionTile(*s));
        }
    }
    v->addStretch();

    if (ownScroll) {
        m_scroll = new QScrollArea;
        m_scroll->setObjectName(QStringLiteral("key_fss_scroll"));
        m_scroll->setWidget(list);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        outer->addWidget(m_scroll, 1);
    } else {
        outer->addWidget(list, 1);
    }
}

} // namespace qm
