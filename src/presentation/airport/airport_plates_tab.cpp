/*
 * Shows an airport's plates as a card of clickable rows and ties the list to the prerenderer. The
 * card is built once, in the constructor, from the state passed in; a change from loading to
 * loaded therefore needs a new widget. One section table gives both the order of the rows and the
 * titles. Showing the tab starts drawing ahead and hiding it stops it, while the rows hint at the
 * plate pointed at or focused and stop the drawing before they open one.
 */
#include "presentation/airport/airport_plates_tab.h"

#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"
#include "presentation/plates/plate_prerenderer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace qm {
namespace {

struct PlateSection {
    PlateType type;
    const char* title;
};
// The order here is the order on screen. A plate whose type has no entry would be counted in the
// head but get no row, so a new PlateType needs a line here.
constexpr PlateSection kPlateSections[] = {
    {PlateType::airportDiagram, "Diagrams"}, {PlateType::approach, "Approaches"}, {PlateType::sid, "SIDs"},
    {PlateType::star, "STARs"},              {PlateType::minimums, "Minimums"},   {PlateType::visual, "Visual"},
    {PlateType::hotSpots, "Hot Spots"},      {PlateType::other, "Other"},
};

// One clickable plate row.
class PlateRow : public QFrame {
public:
    PlateRow(const Plate& plate, bool georeferenced, std::function<void(const Plate&)> onOpen, PlatePrerenderer* prerender)
        : m_plate(plate), m_onOpen(std::move(onOpen)), m_prerender(prerender)
    {
        setObjectName(QStringLiteral("plate_row_") + plate.id);
        setAttribute(Qt::WA_StyledBackground);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        // Tab only: a clicked row opens its plate, and would stay marked when the pilot comes back.
        setFocusPolicy(Qt::TabFocus);
        // QLabel derives from QFrame, so these rules reach the labels inside the row too. That is
        // why each label sets its own transparent background: without it the labels would paint
        // their own boxes over the row.
        setStyleSheet(QStringLiteral("QFrame { background: #1E293B; border-radius: 8px; } QFrame:hover { background: #27354A; } "
                                     "QFrame:focus { background: #27354A; border: 1px solid #60A5FA; }"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 10, 8);
        row->setSpacing(8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* name = new QLabel;
        name->setStyleSheet(QStringLiteral("color: #E2E8F0; font-size: 13px; background: transparent;"));
        name->setText(plate.name);
        name->setMinimumWidth(40);
        // Ignored keeps a long name from widening the row: the label takes the width left over,
        // down to the 40 pixel minimum, and resizeEvent cuts the text to it.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_name = name;
        texts->addWidget(name);
        // An empty runway counts as none, so no bare "RWY " line appears.
        if (plate.runway && !plate.runway->isEmpty()) {
            auto* runway = new QLabel(QStringLiteral("RWY ") + *plate.runway);
            runway->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 11px; background: transparent;"));
            texts->addWidget(runway);
        }
        row->addLayout(texts, 1);
        if (georeferenced) {
            auto* badge = new QLabel(MaterialIcons::glyph(QStringLiteral("location_on")));
            badge->setObjectName(QStringLiteral("plate_georef_badge"));
            badge->setFont(MaterialIcons::font(16));
            badge->setToolTip(QStringLiteral("GPS position overlay available"));
            badge->setStyleSheet(QStringLiteral("color: #22C55E; background: transparent;"));
            row->addWidget(badge);
        }
        auto* arrow = new QLabel(MaterialIcons::glyph(QStringLiteral("chevron_right")));
        arrow->setFont(MaterialIcons::font(18));
        arrow->setStyleSheet(QStringLiteral("color: #64748B; background: transparent;"));
        row->addWidget(arrow);
    }

protected:
    // Cuts from the full name in m_plate, not from the label's present text, so a row made wider
    // gets its letters back. The lower bound of 20 keeps the width given to elidedText sensible
    // when the label is still very narrow.
    void resizeEvent(QResizeEvent* event) override
    {
        QFrame::resizeEvent(event);
        // One line, cut with an ellipsis.
        m_name->setText(m_name->fontMetrics().elidedText(m_plate.name, Qt::ElideRight, std::max(20, m_name->width())));
    }
    // Opens on release, and only inside the row, so a press can be called off by dragging away
    // before letting go.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            open();
        }
    }
    // Return is the main key and Enter the one on the keypad. Other keys go to the base class,
    // which leaves them to the parent widgets.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            open();
            return;
        }
        QFrame::keyPressEvent(event);
    }
    // The pilot is about to open this one, most likely.
    void enterEvent(QEnterEvent* event) override
    {
        QFrame::enterEvent(event);
        if (m_prerender) {
            m_prerender->hint(m_plate);
        }
    }
    // Gives keyboard users the same head start as hovering does.
    void focusInEvent(QFocusEvent* event) override
    {
        QFrame::focusInEvent(event);
        if (m_prerender) {
            m_prerender->hint(m_plate);
        }
    }

private:
    // Shared by click and Enter. The tab's next showEvent calls start again.
    void open()
    {
        // The opened plate goes first: nothing more is drawn ahead while it is drawn.
        if (m_prerender) {
            m_prerender->stop();
        }
        if (m_onOpen) {
            m_onOpen(m_plate);
        }
    }

    // A copy, so the row does not depend on the vector the tab was built from.
    Plate m_plate;
    std::function<void(const Plate&)> m_onOpen;
    // Not owned. The QPointer turns null if the prerenderer is destroyed first, hence the test
    // before each use.
    QPointer<PlatePrerenderer> m_prerender;
    // Kept for resizeEvent, which rewrites its text; the row owns it as a child widget.
    QLabel* m_name = nullptr;
};

} // namespace

// Walks the table rather than the plates, so the input order has no effect: a SID followed by two
// approaches gives "Approaches", "SIDs". Sections without plates are left out.
QStringList AirportPlatesTab::sectionTitles(const std::vector<Plate>& plates)
{
    QStringList titles;
    for (const PlateSection& section : kPlateSections) {
        if (std::any_of(plates.begin(), plates.end(), [&](const Plate& p) { return p.type == section.type; })) {
            titles << QString::fromLatin1(section.title);
        }
    }
    return titles;
}

// Loading wins over any plates passed along. An empty list ends in "No Plates Available" even when
// hasPlates is true.
AirportPlatesTab::AirportPlatesTab(const std::vector<Plate>& plates, bool loading, bool hasPlates, const QSet<QString>& georeferenced,
                                   std::function<void(const Plate&)> onOpen, PlatePrerenderer* prerender, QWidget* parent)
    : QWidget(parent), m_prerender(prerender)
{
    setObjectName(QStringLiteral("airport_plates_tab"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("airport_plates_card"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#airport_plates_card { background: #0F172A; border: 1px solid #1E293B; border-radius: 12px; }"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(6);
    if (loading) {
        column->addWidget(new CircularProgressIndicator(QColor::fromRgba(0xFF60A5FA)), 0, Qt::AlignHCenter);
        auto* text = new QLabel(QStringLiteral("Loading plates..."));
        text->setObjectName(QStringLiteral("airport_plates_loading"));
        text->setStyleSheet(QStringLiteral("color: #94A3B8; border: none;"));
        column->addWidget(text, 0, Qt::AlignHCenter);
    } else if (hasPlates && !plates.empty()) {
        // Filled in this branch alone; in the other two it stays empty, which is how showEvent
        // knows there is nothing to draw ahead.
        m_plates = plates;
        auto* head = new QHBoxLayout;
        auto* title = new QLabel(QStringLiteral("APPROACH PLATES"));
        title->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 11px; font-weight: 700; letter-spacing: 1px; border: none;"));
        head->addWidget(title, 1);
        auto* count = new QLabel(QString::number(plates.size()) + QStringLiteral(" plates"));
        count->setObjectName(QStringLiteral("airport_plates_count"));
        count->setStyleSheet(QStringLiteral("color: #64748B; font-size: 11px; border: none;"));
        head->addWidget(count);
        column->addLayout(head);
        // One pass over the plates per section groups them without sorting, so the index's order
        // holds within a section. Approach A, SID B, approach C come out as A and C under
        // Approaches, then B under SIDs.
        for (const PlateSection& section : kPlateSections) {
            bool headed = false;
            for (const Plate& plate : plates) {
                if (plate.type != section.type) {
                    continue;
                }
                // The heading waits for the section's first plate, so an empty section leaves no
                // heading behind.
                if (!headed) {
                    // Upper case is for display only: sectionTitles returns "SIDs" where this
                    // label reads "SIDS".
                    auto* heading = new QLabel(QString::fromLatin1(section.title).toUpper());
                    heading->setObjectName(QStringLiteral("airport_plates_section"));
                    heading->setStyleSheet(QStringLiteral("color: #60A5FA; font-size: 11px; font-weight: 700; letter-spacing: 1px; "
                                                          "border: none; padding-top: 8px;"));
                    column->addWidget(heading);
                    headed = true;
                }
                column->addWidget(new PlateRow(plate, georeferenced.contains(plate.id), onOpen, prerender));
            }
        }
    } else {
        auto* title = new QLabel(QStringLiteral("No Plates Available"));
        title->setObjectName(QStringLiteral("airport_plates_none"));
        title->setStyleSheet(QStringLiteral("color: #E2E8F0; font-size: 15px; font-weight: 600; border: none;"));
        column->addWidget(title, 0, Qt::AlignHCenter);
        auto* text = new QLabel(QStringLiteral("Download approach plates from Settings\nto view procedures for this airport."));
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 13px; border: none;"));
        column->addWidget(text, 0, Qt::AlignHCenter);
    }
    outer->addWidget(card);
    // Takes up the spare height, so a short card stays at the top instead of stretching.
    outer->addStretch(1);
}

// Starts here and not in the constructor because the tab may have no parent yet at that point, and
// window() would then return the tab itself.
void AirportPlatesTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_prerender && !m_plates.empty()) {
        m_prerender->start(m_plates, window());
    }
}

// Stops without looking at m_plates, so stop can be called when start never was.
void AirportPlatesTab::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_prerender) {
        m_prerender->stop();
    }
}

} // namespace qm
