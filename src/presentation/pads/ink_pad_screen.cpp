#include "presentation/pads/ink_pad_screen.h"

#include "core/utils/run_in_worker.h"
#include "data/sync/user_data_cache.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/pop_or_go.h"
#include "presentation/common/screen_header.h"
#include "presentation/pads/ink_canvas.h"
#include "presentation/pads/pad_fill_layout.h"
#include "presentation/pads/pad_title_button.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace qm {
namespace {

constexpr QRgb kInkHighlight = 0xFF60A5FA;

QString inkColorName(QRgb rgb) { return QColor::fromRgba(rgb).name(QColor::HexArgb); }

// Fired and forgotten: a coroutine that owns its repository until it finishes.
QCoro::Task<void> inkFlushWrite(std::shared_ptr<ScratchpadPadsRepository> repository, QString id, QString content)
{
    co_await repository->updatePad(id, content);
}

} // namespace

InkPadScreen::InkPadScreen(ScratchpadPad pad, ScratchpadPadsRepository repository, Clock& clock, QWidget* parent)
    : QWidget(parent),
      m_pad(std::move(pad)),
      m_repository(std::make_shared<ScratchpadPadsRepository>(std::move(repository))),
      m_clock(&clock),
      m_strokes(std::make_shared<const std::vector<InkStroke>>(decodeStrokes(m_pad.content))),
      m_fills(std::make_shared<const std::vector<PadFill>>(decodePadFills(m_pad.content))),
      m_planTag(decodePadPlanFid(m_pad.content))
{
    setObjectName(QStringLiteral("ink_pad_screen"));
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new ScreenHeader(QString(), this);
    connect(m_header->setLeading(QStringLiteral("arrow_back"), QStringLiteral("Back"), QStringLiteral("key_pad_back")),
            &QToolButton::clicked, this, [this] { popOrGo(this, QStringLiteral("/scratchpad")); });
    m_header->titleLabel()->hide();
    m_titleButton = new PadTitleButton(m_header);
    m_titleButton->setObjectName(QStringLiteral("key_pad_title"));
    m_titleButton->setCursor(Qt::PointingHandCursor);
    m_titleButton->setAutoRaise(true);
    m_titleButton->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 19px; font-weight: bold; padding: 4px 8px; }")
                                     .arg(inkColorName(AppTheme::title)));
    // After the style sheet, so the name is measured in the title's font.
    m_titleButton->setFullText(m_pad.name);
    connect(m_titleButton, &QToolButton::clicked, this, [this] {
        QCoro::Task<void> task = rename();
        Q_UNUSED(task);
    });
    m_header->addWidget(m_titleButton);
    auto* stretch = new QWidget(m_header);
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    stretch->setMinimumWidth(0);
    m_header->addWidget(stretch);
    m_spinner = new CircularProgressIndicator(QColor::fromRgba(AppTheme::accent), m_header);
    m_spinner->setObjectName(QStringLiteral("key_pad_saving"));
    m_spinner->setFixedSize(20, 20);
    m_header->addWidget(m_spinner);
    m_saved = new QLabel(MaterialIcons::glyph(QStringLiteral("check_circle_outline")), m_header);
    m_saved->setObjectName(QStringLiteral("key_pad_saved"));
    m_saved->setFont(MaterialIcons::font(20));
    m_saved->setStyleSheet(QStringLiteral("color: #FF64748B;"));
    m_header->addWidget(m_saved);
    m_colourButton = m_header->addAction(QStringLiteral("circle"), QStringLiteral("Ink color"), QStringLiteral("key_pad_color"));
    connect(m_colourButton, &QToolButton::clicked, this, [this] {
        m_colour = m_colour == 0 ? 1 : 0;
        renderControls();
    });
    m_widthButton = m_header->addAction(QStringLiteral("horizontal_rule"), QStringLiteral("Thin pen"), QStringLiteral("key_pad_width"));
    connect(m_widthButton, &QToolButton::clicked, this, [this] {
        m_thick = !m_thick;
        renderControls();
    });
    m_eraserButton = m_header->addAction(QStringLiteral("auto_fix_normal"), QStringLiteral("Eraser (tap a stroke)"),
                                         QStringLiteral("key_pad_eraser"));
    connect(m_eraserButton, &QToolButton::clicked, this, [this] {
        m_eraser = !m_eraser;
        renderControls();
    });
    m_undoButton = m_header->addAction(QStringLiteral("undo"), QStringLiteral("Undo"), QStringLiteral("key_pad_undo"));
    connect(m_undoButton, &QToolButton::clicked, this, [this] { undo(); });
    m_clearButton = m_header->addAction(QStringLiteral("delete_sweep"), QStringLiteral("Clear pad"), QStringLiteral("key_pad_clear"));
    connect(m_clearButton, &QToolButton::clicked, this, [this] { clear(); });
    column->addWidget(m_header);

    m_canvas = new InkCanvas(m_pad.padTemplate, this);
    m_canvas->setInk(m_strokes.get(), m_fills.get());
    connect(m_canvas, &InkCanvas::pointerDown, this, &InkPadScreen::onDown);
    connect(m_canvas, &InkCanvas::pointerMoved, this, &InkPadScreen::onMove);
    connect(m_canvas, &InkCanvas::pointerUp, this, &InkPadScreen::onUp);
    connect(m_canvas, &InkCanvas::resized, this, [this](QSizeF size) { m_canvasSize = size; });
    column->addWidget(m_canvas, 1);

    m_failed = new QLabel(QStringLiteral("Saving failed — will retry"), this);
    m_failed->setObjectName(QStringLiteral("key_pad_save_failed"));
    m_failed->setAlignment(Qt::AlignCenter);
    m_failed->setStyleSheet(QStringLiteral("background: %1; color: white; padding: 10px 16px; border-radius: 8px;")
                                .arg(inkColorName(AppTheme::snackError)));
    m_failed->hide();

    // The unawaited save of a closing screen would die with the event loop or find the pilot
    // gone; these write it while both are still there.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &InkPadScreen::flush);
    connect(&m_repository->cache(), &UserDataCache::currentUserChanging, this, &InkPadScreen::flush);

    renderControls();
    QCoro::Task<void> task = refresh();
    Q_UNUSED(task);
}

InkPadScreen::~InkPadScreen()
{
    flush();
}

QString InkPadScreen::title() const { return m_titleButton->fullText(); }

QString InkPadScreen::currentContent() const { return encodeStrokes(*m_strokes, *m_fills, m_planTag); }

void InkPadScreen::flush()
{
    m_clock->cancel(m_autosave);
    m_autosave = 0;
    if (!m_dirty) {
        return;
    }
    m_dirty = false;
    QCoro::Task<void> write = inkFlushWrite(m_repository, m_pad.id, currentContent());
    Q_UNUSED(write);
}

QCoro::Task<void> InkPadScreen::refresh()
{
    QPointer<InkPadScreen> self(this);
    std::shared_ptr<ScratchpadPadsRepository> repository = m_repository;
    Result<ScratchpadPad> fresh = co_await repository->getPad(m_pad.id);
    if (!self || fresh.isFailure() || m_dirty || !m_undo.empty()) {
        co_return;
    }
    m_planTag = decodePadPlanFid(fresh.value().content);
    setInk(decodeStrokes(fresh.value().content), decodePadFills(fresh.value().content));
}

void InkPadScreen::setInk(std::vector<InkStroke> strokes, std::vector<PadFill> fills)
{
    m_strokes = std::make_shared<const std::vector<InkStroke>>(std::move(strokes));
    m_fills = std::make_shared<const std::vector<PadFill>>(std::move(fills));
    m_canvas->setInk(m_strokes.get(), m_fills.get());
    renderControls();
}

void InkPadScreen::renderControls()
{
    const bool busy = m_dirty || m_saving;
    m_spinner->setVisible(busy);
    m_saved->setVisible(!busy);
    const QString base = QStringLiteral("QToolButton { color: %1; padding: 6px; border-radius: 18px; %2 }"
                                        "QToolButton:hover { background: %3; } QToolButton:disabled { color: #FF475569; }");
    const QString highlight = QStringLiteral("background: rgba(96,165,250,0.2);");
    m_colourButton->setStyleSheet(base.arg(inkColorName(InkStroke::paletteArgb(m_colour)), QString(), inkColorName(AppTheme::raised)));
    m_widthButton->setText(MaterialIcons::glyph(m_thick ? QStringLiteral("line_weight") : QStringLiteral("horizontal_rule")));
    m_widthButton->setToolTip(m_thick ? QStringLiteral("Thick pen") : QStringLiteral("Thin pen"));
    m_widthButton->setStyleSheet(base.arg(inkColorName(m_thick ? kInkHighlight : AppTheme::bodyStrong), m_thick ? highlight : QString(),
                                          inkColorName(AppTheme::raised)));
    m_eraserButton->setStyleSheet(base.arg(inkColorName(m_eraser ? kInkHighlight : AppTheme::bodyStrong), m_eraser ? highlight : QString(),
                                           inkColorName(AppTheme::raised)));
    m_eraserButton->setProperty("active", m_eraser);
    m_undoButton->setEnabled(!m_undo.empty());
    m_clearButton->setEnabled(!m_strokes->empty() || !m_fills->empty());
}

void InkPadScreen::snapshot()
{
    m_undo.push_back({m_strokes, m_fills});
    if (static_cast<int>(m_undo.size()) > kUndoLimit) {
        m_undo.pop_front();
    }
}

void InkPadScreen::markDirty()
{
    m_dirty = true;
    m_clock->cancel(m_autosave);
    QPointer<InkPadScreen> self(this);
    m_autosave = m_clock->schedule(kAutosaveDelayMs, [self] {
        if (self) {
            self->m_autosave = 0;
            QCoro::Task<void> task = self->save();
            Q_UNUSED(task);
        }
    });
    renderControls();
}

QCoro::Task<void> InkPadScreen::save()
{
    QPointer<InkPadScreen> self(this);
    std::shared_ptr<ScratchpadPadsRepository> repository = m_repository;
    m_saving = true;
    renderControls();
    // Thousands of strokes take longer to write out than a frame lasts: the text is made on a
    // worker from the immutable lists. The pad stays dirty meanwhile, so a close, quit or pilot
    // change in between writes the ink at once itself.
    auto strokes = m_strokes;
    auto fills = m_fills;
    const std::optional<QString> planTag = m_planTag;
    auto encode = [strokes, fills, planTag] { return encodeStrokes(*strokes, *fills, planTag); };
    QCoro::Task<QString> encoding = runInWorker(std::move(encode));
    const QString content = co_await std::move(encoding);
    if (!self) {
        co_return;
    }
    if (!m_dirty) {
        // Written by a flush while the text was being made.
        m_saving = false;
        renderControls();
        co_return;
    }
    // A change made meanwhile keeps the pad dirty; its own autosave writes it.
    if (strokes == m_strokes && fills == m_fills && planTag == m_planTag) {
        m_dirty = false;
    }
    Result<> result = co_await repository->updatePad(m_pad.id, content);
    if (!self) {
        co_return;
    }
    m_saving = false;
    if (result.isFailure()) {
        m_dirty = true;
        showSaveFailed();
    }
    renderControls();
}

void InkPadScreen::showSaveFailed()
{
    m_failed->adjustSize();
    m_failed->move((width() - m_failed->width()) / 2, height() - m_failed->height() - 24);
    m_failed->show();
    m_failed->raise();
    m_clock->cancel(m_failedHide);
    QPointer<QLabel> label(m_failed);
    m_failedHide = m_clock->schedule(2000, [label] {
        if (label) {
            label->hide();
        }
    });
}

void InkPadScreen::onDown(InkPoint point)
{
    if (m_eraser) {
        eraseAt(point);
        return;
    }
    m_inProgress = InkStroke{{point}, m_thick ? InkStroke::thickWidth : InkStroke::thinWidth, m_colour};
    m_canvas->setInProgress(m_inProgress);
}

void InkPadScreen::onMove(InkPoint point)
{
    if (m_eraser) {
        eraseAt(point);
        return;
    }
    if (!m_inProgress) {
        return;
    }
    InkStroke next = *m_inProgress;
    next.points.push_back(point);
    m_inProgress = std::move(next);
    m_canvas->setInProgress(m_inProgress);
}

void InkPadScreen::onUp()
{
    if (m_inProgress && !m_inProgress->points.empty()) {
        snapshot();
        std::vector<InkStroke> strokes = *m_strokes;
        strokes.push_back(*m_inProgress);
        m_inProgress.reset();
        m_canvas->setInProgress(std::nullopt);
        // The fills stay the same list; the canvas draws the one new stroke over its cached ink.
        m_strokes = std::make_shared<const std::vector<InkStroke>>(std::move(strokes));
        m_canvas->setInkWithStrokeAdded(m_strokes.get(), m_fills.get());
        renderControls();
        markDirty();
        return;
    }
    m_inProgress.reset();
    m_canvas->setInProgress(std::nullopt);
}

double InkPadScreen::strokeDistance(const InkStroke& stroke, InkPoint p)
{
    if (stroke.points.empty()) {
        return std::numeric_limits<double>::infinity();
    }
    const auto length = [](double dx, double dy) { return std::sqrt(dx * dx + dy * dy); };
    if (stroke.points.size() == 1) {
        return length(p.x - stroke.points[0].x, p.y - stroke.points[0].y);
    }
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < stroke.points.size(); ++i) {
        const InkPoint& a = stroke.points[i - 1];
        const InkPoint& b = stroke.points[i];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double squared = dx * dx + dy * dy;
        double t = squared == 0.0 ? 0.0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / squared;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, length(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
    }
    return best;
}

void InkPadScreen::eraseAt(InkPoint point)
{
    const std::vector<InkStroke>& strokes = *m_strokes;
    for (std::size_t i = 0; i < strokes.size(); ++i) {
        if (strokeDistance(strokes[i], point) < kEraserReach) {
            snapshot();
            std::vector<InkStroke> next = strokes;
            next.erase(next.begin() + static_cast<std::ptrdiff_t>(i));
            setInk(std::move(next), *m_fills);
            markDirty();
            return;
        }
    }
    if (!m_canvasSize || m_fills->empty()) {
        return;
    }
    const QPointF pixel(point.x * m_canvasSize->width(), point.y * m_canvasSize->height());
    const std::vector<PadFill>& fills = *m_fills;
    for (std::size_t i = 0; i < fills.size(); ++i) {
        const std::optional<QRectF> box = padFillRect(m_pad.padTemplate, fills[i], *m_canvasSize);
        if (box && box->contains(pixel)) {
            snapshot();
            std::vector<PadFill> next = fills;
            next.erase(next.begin() + static_cast<std::ptrdiff_t>(i));
            setInk(*m_strokes, std::move(next));
            markDirty();
            return;
        }
    }
}

void InkPadScreen::undo()
{
    if (m_undo.empty()) {
        return;
    }
    Snapshot last = m_undo.back();
    m_undo.pop_back();
    m_strokes = last.strokes;
    m_fills = last.fills;
    m_canvas->setInk(m_strokes.get(), m_fills.get());
    markDirty();
}

void InkPadScreen::clear()
{
    if (m_strokes->empty() && m_fills->empty()) {
        return;
    }
    snapshot();
    setInk({}, {});
    markDirty();
}

void InkPadScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Undo)) {
        undo();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<void> InkPadScreen::rename()
{
    QPointer<InkPadScreen> self(this);
    const QString current = m_titleButton->fullText();
    AdaptiveSheetOptions options;
    options.dialogMaxWidth = 400;
    options.dialogMaxHeight = 220;
    // A named builder: GCC 12 frees temporaries of a co_await expression twice.
    const AdaptiveSheet::Builder builder = [current](AdaptiveSheet& sheet) -> QWidget* {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("pad_rename_dialog"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(20, 16, 20, 16);
        auto* title = new QLabel(QStringLiteral("Rename Pad"), content);
        title->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: bold;").arg(inkColorName(AppTheme::title)));
        column->addWidget(title);
        auto* field = new QLineEdit(current, content);
        field->setObjectName(QStringLiteral("key_pad_rename_field"));
        column->addWidget(field);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), content);
        cancel->setObjectName(QStringLiteral("key_pad_rename_cancel"));
        auto* save = new QPushButton(QStringLiteral("Save"), content);
        save->setObjectName(QStringLiteral("key_pad_rename_save"));
        save->setDefault(true);
        buttons->addWidget(cancel);
        buttons->addWidget(save);
        column->addLayout(buttons);
        QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
        const auto accept = [&sheet, field] { sheet.pop(field->text().trimmed()); };
        QObject::connect(save, &QPushButton::clicked, &sheet, accept);
        QObject::connect(field, &QLineEdit::returnPressed, &sheet, accept);
        field->setFocus();
        field->selectAll();
        return content;
    };
    std::optional<QString> answer = co_await AdaptiveSheet::show<QString>(this, builder, options);
    if (!self || !answer || answer->isEmpty()) {
        co_return;
    }
    std::shared_ptr<ScratchpadPadsRepository> repository = m_repository;
    const QString name = *answer;
    Result<> result = co_await repository->updatePad(m_pad.id, std::nullopt, name);
    if (!self || result.isFailure()) {
        co_return;
    }
    m_titleButton->setFullText(name);
}

} // namespace qm
