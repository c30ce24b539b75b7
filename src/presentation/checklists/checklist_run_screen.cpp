#include "presentation/checklists/checklist_run_screen.h"

#include "domain/checklists/checklist_rows.h"
#include "presentation/checklists/checklist_bloc.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/pop_or_go.h"
#include "presentation/common/screen_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr QRgb kRunGreen = 0xFF22C55E;

QString runColor(QRgb rgb) { return QColor::fromRgba(rgb).name(QColor::HexArgb); }

// A card that reports a click anywhere on it.
class RunTapCard : public QFrame {
public:
    explicit RunTapCard(std::function<void()> onTap, QWidget* parent = nullptr) : QFrame(parent), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
            m_onTap();
        }
    }

private:
    std::function<void()> m_onTap;
};

QLabel* runIconLabel(const QString& name, QRgb color, int size, QWidget* parent)
{
    auto* label = new QLabel(MaterialIcons::glyph(name), parent);
    label->setFont(MaterialIcons::font(size));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(runColor(color)));
    return label;
}

} // namespace

ChecklistRunScreen::ChecklistRunScreen(ChecklistBloc& bloc, std::optional<Checklist> checklist, QWidget* parent)
    : QWidget(parent), m_bloc(&bloc)
{
    setObjectName(QStringLiteral("checklist_run_screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new ScreenHeader(QStringLiteral("Checklist"), this);
    QToolButton* close = m_header->setLeading(QStringLiteral("close"), QStringLiteral("Close"), QStringLiteral("key_checklist_run_close"));
    connect(close, &QToolButton::clicked, this, [this] { leave(); });
    QToolButton* reset = m_header->addAction(QStringLiteral("refresh"), QStringLiteral("Reset"), QStringLiteral("key_checklist_run_reset"));
    m_reset = reset;
    connect(reset, &QToolButton::clicked, this, [this] {
        if (m_bloc) {
            m_bloc->add(ResetChecklistRun{});
        }
    });
    column->addWidget(m_header);

    m_body = new QStackedWidget(this);
    auto* none = new QLabel(QStringLiteral("No checklist selected"));
    none->setObjectName(QStringLiteral("checklist_run_none"));
    none->setAlignment(Qt::AlignCenter);
    none->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(runColor(AppTheme::bodyWeak)));
    m_body->addWidget(none);

    auto* content = new QWidget;
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(16, 12, 16, 12);
    contentColumn->setSpacing(8);
    auto* progressRow = new QHBoxLayout;
    m_categoryIcon = runIconLabel(QStringLiteral("checklist"), AppTheme::accent, 20, content);
    progressRow->addWidget(m_categoryIcon);
    m_categoryLabel = new QLabel(content);
    m_categoryLabel->setObjectName(QStringLiteral("checklist_run_category"));
    m_categoryLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(runColor(AppTheme::body)));
    m_count = new QLabel(content);
    m_count->setObjectName(QStringLiteral("key_checklist_run_count"));
    m_count->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 600;").arg(runColor(AppTheme::title)));
    progressRow->addWidget(m_categoryLabel, 1);
    progressRow->addWidget(m_count);
    contentColumn->addLayout(progressRow);
    m_progress = new QProgressBar(content);
    m_progress->setObjectName(QStringLiteral("key_checklist_run_progress"));
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(8);
    contentColumn->addWidget(m_progress);

    auto* scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 8, 0, 8);
    m_rowsLayout->setSpacing(6);
    scroll->setWidget(m_rows);
    contentColumn->addWidget(scroll, 1);

    m_footer = new QWidget(content);
    m_footer->setObjectName(QStringLiteral("key_checklist_run_footer"));
    auto* footerColumn = new QVBoxLayout(m_footer);
    footerColumn->setAlignment(Qt::AlignHCenter);
    auto* icon = runIconLabel(QStringLiteral("check_circle"), kRunGreen, 48, m_footer);
    icon->setAlignment(Qt::AlignCenter);
    footerColumn->addWidget(icon);
    auto* done = new QLabel(QStringLiteral("Checklist Complete!"), m_footer);
    done->setObjectName(QStringLiteral("checklist_run_complete"));
    done->setAlignment(Qt::AlignCenter);
    done->setStyleSheet(QStringLiteral("color: %1; font-size: 22px; font-weight: bold;").arg(runColor(kRunGreen)));
    footerColumn->addWidget(done);
    auto* buttons = new QHBoxLayout;
    auto* again = new QPushButton(QStringLiteral("Run Again"), m_footer);
    again->setObjectName(QStringLiteral("key_checklist_run_again"));
    auto* finish = new QPushButton(QStringLiteral("Done"), m_footer);
    finish->setObjectName(QStringLiteral("key_checklist_run_done"));
    finish->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: 600; padding: 8px 24px; border-radius: 8px; }")
                              .arg(runColor(kRunGreen)));
    again->setStyleSheet(QStringLiteral("QPushButton { padding: 8px 24px; }"));
    buttons->addStretch();
    buttons->addWidget(again);
    buttons->addWidget(finish);
    buttons->addStretch();
    footerColumn->addLayout(buttons);
    contentColumn->addWidget(m_footer);
    connect(again, &QPushButton::clicked, this, [this] {
        if (m_bloc) {
            m_bloc->add(ResetChecklistRun{});
        }
    });
    connect(finish, &QPushButton::clicked, this, [this] { leave(); });

    m_body->addWidget(new ConstrainedContent(content));
    column->addWidget(m_body, 1);

    connect(&bloc, &BlocBase::stateChanged, this, [this] { render(); });
    if (checklist) {
        bloc.add(SelectChecklist{*checklist});
    }
    render();
}

void ChecklistRunScreen::leave()
{
    if (m_bloc) {
        m_bloc->add(ClearSelectedChecklist{});
    }
    popOrGo(this, QStringLiteral("/checklists"));
}

QWidget* ChecklistRunScreen::itemRow(const ChecklistItem& item, int number, bool done, bool indented)
{
    const QString id = item.id;
    auto* card = new RunTapCard([this, id] {
        if (m_bloc) {
            m_bloc->add(ToggleItemCompletion{id});
        }
    });
    card->setObjectName(QStringLiteral("key_checklist_run_item_") + item.id);
    card->setProperty("done", done);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                            .arg(card->objectName(), done ? QStringLiteral("rgba(34,197,94,0.12)") : runColor(AppTheme::surface),
                                 done ? QStringLiteral("rgba(34,197,94,0.4)") : runColor(AppTheme::raised)));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(indented ? 28 : 12, 10, 12, 10);
    row->setSpacing(12);
    auto* mark = runIconLabel(done ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                              done ? kRunGreen : AppTheme::muted, 26, card);
    row->addWidget(mark);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* text = new QLabel(item.text, card);
    text->setObjectName(QStringLiteral("checklist_run_text_") + item.id);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; %2")
                            .arg(runColor(done ? AppTheme::muted : AppTheme::title),
                                 done ? QStringLiteral("text-decoration: line-through;") : QString()));
    texts->addWidget(text);
    if (item.response && !item.response->isEmpty()) {
        auto* badge = new QLabel(*item.response, card);
        const QColor tint = QColor::fromRgba(done ? kRunGreen : AppTheme::accent);
        badge->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2,%3,%4,0.15); border-radius: 4px; padding: 1px 6px; "
                                            "font-size: 12px; font-weight: 600;")
                                 .arg(tint.name())
                                 .arg(tint.red())
                                 .arg(tint.green())
                                 .arg(tint.blue()));
        texts->addWidget(badge, 0, Qt::AlignLeft);
    }
    row->addLayout(texts, 1);
    auto* numberLabel = new QLabel(QString::number(number), card);
    numberLabel->setObjectName(QStringLiteral("checklist_run_number_") + item.id);
    numberLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(runColor(AppTheme::muted)));
    row->addWidget(numberLabel);
    return card;
}

QWidget* ChecklistRunScreen::sectionRow(const ChecklistItem& header, int total, int done, bool first)
{
    auto* widget = new QWidget;
    widget->setObjectName(QStringLiteral("key_checklist_run_section_") + header.id);
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(4, first ? 0 : 14, 4, 2);
    const bool complete = total > 0 && done == total;
    const QString color = runColor(complete ? kRunGreen : AppTheme::accent);
    auto* title = new QLabel(header.text.toUpper(), widget);
    QFont font = title->font();
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    font.setPixelSize(13);
    title->setFont(font);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    row->addWidget(title, 1);
    if (total > 0) {
        auto* badge = new QLabel(QStringLiteral("%1/%2").arg(done).arg(total), widget);
        badge->setObjectName(QStringLiteral("key_checklist_run_badge_") + header.id);
        badge->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; font-weight: 600;").arg(color));
        row->addWidget(badge);
    }
    return widget;
}

void ChecklistRunScreen::render()
{
    if (!m_bloc) {
        return;
    }
    const ChecklistState& state = m_bloc->state();
    if (!state.selectedChecklist || !state.runState) {
        m_header->setTitle(QStringLiteral("Checklist"));
        m_reset->setVisible(false);
        m_body->setCurrentIndex(0);
        return;
    }
    const Checklist& checklist = *state.selectedChecklist;
    const ChecklistRunState& run = *state.runState;
    m_header->setTitle(checklist.name);
    m_reset->setVisible(true);
    m_body->setCurrentIndex(1);
    m_categoryIcon->setText(MaterialIcons::glyph(checklistCategoryIcon(checklist.category)));
    m_categoryLabel->setText(enumLabel(checklist.category));
    int completed = 0;
    for (const ChecklistItem& item : checklist.items) {
        if (!item.isSection && run.isItemCompleted(item.id)) {
            ++completed;
        }
    }
    m_count->setText(QStringLiteral("%1 / %2").arg(completed).arg(checklist.checkableCount()));
    const double progress = run.progress(checklist.checkableCount());
    m_progress->setValue(static_cast<int>(std::clamp(progress, 0.0, 1.0) * 1000));
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                                             "QProgressBar::chunk { background: %2; border-radius: 4px; }")
                                  .arg(runColor(AppTheme::raised), runColor(progress >= 1.0 ? kRunGreen : AppTheme::accent)));

    while (QLayoutItem* old = m_rowsLayout->takeAt(0)) {
        if (QWidget* gone = old->widget()) {
            // Out of the tree now (lookups by key must not find it), freed once its own event is over.
            gone->hide();
            gone->setParent(nullptr);
            gone->deleteLater();
        }
        delete old;
    }
    const std::vector<int> numbers = checklist_rows::itemNumbers(checklist.items);
    const int n = static_cast<int>(checklist.items.size());
    for (int i = 0; i < n; ++i) {
        const ChecklistItem& row = checklist.items[i];
        if (row.isSection) {
            const int end = checklist_rows::sectionInsertIndex(checklist.items, i);
            int done = 0;
            for (int j = i + 1; j < end; ++j) {
                if (run.isItemCompleted(checklist.items[j].id)) {
                    ++done;
                }
            }
            m_rowsLayout->addWidget(sectionRow(row, end - i - 1, done, i == 0));
        } else {
            m_rowsLayout->addWidget(
                itemRow(row, numbers[i], run.isItemCompleted(row.id), checklist_rows::hasHeaderBefore(checklist.items, i)));
        }
    }
    m_rowsLayout->addStretch();
    m_footer->setVisible(state.isRunComplete());
}

} // namespace qm
