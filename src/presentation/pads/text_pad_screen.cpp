#include "presentation/pads/text_pad_screen.h"

#include "data/sync/user_data_cache.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/pop_or_go.h"
#include "presentation/common/screen_header.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

QCoro::Task<void> textFlushWrite(std::shared_ptr<ScratchpadPadsRepository> repository, QString id, QString content)
{
    co_await repository->updatePad(id, content);
}

} // namespace

TextPadScreen::TextPadScreen(ScratchpadPad pad, ScratchpadPadsRepository repository, Clock& clock, QWidget* parent)
    : QWidget(parent), m_pad(std::move(pad)), m_repository(std::make_shared<ScratchpadPadsRepository>(std::move(repository))), m_clock(&clock)
{
    setObjectName(QStringLiteral("text_pad_screen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new ScreenHeader(m_pad.name, this);
    header->titleLabel()->setObjectName(QStringLiteral("key_pad_title"));
    connect(header->setLeading(QStringLiteral("arrow_back"), QStringLiteral("Back"), QStringLiteral("key_pad_back")),
            &QToolButton::clicked, this, [this] { popOrGo(this, QStringLiteral("/scratchpad")); });
    m_spinner = new CircularProgressIndicator(QColor::fromRgba(AppTheme::accent), header);
    m_spinner->setObjectName(QStringLiteral("key_pad_saving"));
    m_spinner->setFixedSize(20, 20);
    header->addWidget(m_spinner);
    m_saved = new QLabel(MaterialIcons::glyph(QStringLiteral("check_circle_outline")), header);
    m_saved->setObjectName(QStringLiteral("key_pad_saved"));
    m_saved->setFont(MaterialIcons::font(20));
    m_saved->setStyleSheet(QStringLiteral("color: #FF64748B; padding-right: 8px;"));
    header->addWidget(m_saved);
    column->addWidget(header);

    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("key_text_pad_editor"));
    m_editor->setPlaceholderText(QStringLiteral("Type notes…"));
    m_editor->setFrameShape(QFrame::NoFrame);
    QFont font = m_editor->font();
    font.setPixelSize(16);
    m_editor->setFont(font);
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; padding: 16px; }")
                                .arg(QColor::fromRgba(AppTheme::background).name(), QColor::fromRgba(AppTheme::bodyStrong).name()));
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(0xFF475569));
    m_editor->setPalette(palette);
    m_editor->setPlainText(m_pad.content);
    column->addWidget(m_editor, 1);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &TextPadScreen::onChanged);

    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &TextPadScreen::flush);
    connect(&m_repository->cache(), &UserDataCache::currentUserChanging, this, &TextPadScreen::flush);
    renderState();
    QCoro::Task<void> task = refresh();
    Q_UNUSED(task);
}

TextPadScreen::~TextPadScreen() { flush(); }

void TextPadScreen::renderState()
{
    const bool busy = m_dirty || m_saving;
    m_spinner->setVisible(busy);
    m_saved->setVisible(!busy);
}

QCoro::Task<void> TextPadScreen::refresh()
{
    QPointer<TextPadScreen> self(this);
    std::shared_ptr<ScratchpadPadsRepository> repository = m_repository;
    Result<ScratchpadPad> fresh = co_await repository->getPad(m_pad.id);
    if (!self || fresh.isFailure() || m_dirty || fresh.value().content == m_editor->toPlainText()) {
        co_return;
    }
    m_quiet = true;
    m_editor->setPlainText(fresh.value().content);
    m_quiet = false;
}

void TextPadScreen::onChanged()
{
    if (m_quiet) {
        return;
    }
    m_dirty = true;
    m_clock->cancel(m_autosave);
    QPointer<TextPadScreen> self(this);
    m_autosave = m_clock->schedule(kAutosaveDelayMs, [self] {
        if (self) {
            self->m_autosave = 0;
            QCoro::Task<void> task = self->save();
            Q_UNUSED(task);
        }
    });
    renderState();
}

QCoro::Task<void> TextPadScreen::save()
{
    QPointer<TextPadScreen> self(this);
    std::shared_ptr<ScratchpadPadsRepository> repository = m_repository;
    m_dirty = false;
    m_saving = true;
    renderState();
    Result<> result = co_await repository->updatePad(m_pad.id, m_editor->toPlainText());
    if (!self) {
        co_return;
    }
    m_saving = false;
    if (result.isFailure()) {
        m_dirty = true;
    }
    renderState();
}

void TextPadScreen::flush()
{
    m_clock->cancel(m_autosave);
    m_autosave = 0;
    if (!m_dirty) {
        return;
    }
    m_dirty = false;
    QCoro::Task<void> write = textFlushWrite(m_repository, m_pad.id, m_editor->toPlainText());
    Q_UNUSED(write);
}

} // namespace qm
