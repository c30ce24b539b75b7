/*
 * Builds a sheet that presents either a file or a text and carries out what its buttons ask. The
 * constructor chooses the layout from m_content.file: with a file it offers Save As and Open,
 * otherwise Copy, and it remembers the button that Enter clicks. Saving goes from the path
 * chooser's callback to saveTo(), which copies in a worker and then reports back only if the sheet
 * still exists. Outcomes reach the user through showStatus(), which overwrites the one status
 * label. Opening a file and choosing a path go through the Actions callbacks, so both can be
 * replaced.
 */
#include "presentation/share/share_sheet.h"

#include "core/log/app_logger.h"
#include "core/utils/run_in_worker.h"
#include "platform/share/share_exception.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace qm {
namespace {

// QColor built from a QRgb ignores the alpha byte, so name() gives a plain "#rrggbb". The
// transparent background lets the fill behind a label show through.
QString shareColorRule(QRgb color) { return QStringLiteral("color: %1; background: transparent;").arg(QColor(color).name()); }

QString sharePrimaryButtonStyle()
{
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: %2px; padding: 10px 18px; }"
                          " QPushButton:hover, QPushButton:focus { background: %3; }")
        .arg(QColor(AppTheme::selection).name())
        .arg(AppTheme::inputRadius)
        .arg(QColor(AppTheme::focusBorder).name());
}

// The 9 px vertical padding plus the 1 px border takes the same 10 px as the borderless primary
// button, so the two line up side by side.
QString shareSecondaryButtonStyle()
{
    // The two-argument arg() fills %1 and %2 in one step; the chained calls then fill the lowest
    // placeholder left, so their order must follow the numbering.
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: %3px;"
                          " padding: 9px 18px; } QPushButton:hover, QPushButton:focus { border-color: %4; }")
        .arg(QColor(AppTheme::bodyStrong).name(), QColor(AppTheme::muted).name())
        .arg(AppTheme::inputRadius)
        .arg(QColor(AppTheme::focusBorder).name());
}

// Returns a button without a parent. The caller must put it in a layout of the sheet, which then
// takes ownership.
QPushButton* shareButton(const QString& text, const QString& icon, const QString& name, bool primary)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(44);
    button->setIcon(MaterialIcons::icon(icon, primary ? QColor(Qt::white) : QColor(AppTheme::bodyStrong)));
    button->setIconSize(QSize(20, 20));
    button->setFont(AppTheme::font(AppTheme::TextStyle::titleMedium));
    button->setStyleSheet(primary ? sharePrimaryButtonStyle() : shareSecondaryButtonStyle());
    return button;
}

// PDF and CSV must match exactly, while a type that merely contains "gpx", such as
// "application/gpx+xml", gets the route icon. Other types, an empty one included, fall back to the
// plain document icon.
QString shareFileIcon(const QString& mimeType)
{
    if (mimeType == QLatin1String("application/pdf")) {
        return QStringLiteral("picture_as_pdf");
    }
    if (mimeType == QLatin1String("text/csv")) {
        return QStringLiteral("table_chart");
    }
    if (mimeType.contains(QLatin1String("gpx"))) {
        return QStringLiteral("route");
    }
    return QStringLiteral("description");
}

// "PDF document · 42 KB"; the size is left out when the file cannot be read.
QString shareFileDetails(const SharedFile& file)
{
    const QMimeType mime = QMimeDatabase().mimeTypeForName(file.mimeType);
    // A type the MIME database does not know, or one without a description, is shown by its raw
    // name.
    QString kind = mime.isValid() && !mime.comment().isEmpty() ? mime.comment() : file.mimeType;
    // Indexing the first character needs a string that is not empty.
    if (!kind.isEmpty()) {
        kind[0] = kind[0].toUpper();
    }
    const QFileInfo info(file.path);
    if (!info.exists()) {
        return kind;
    }
    // The traditional format divides by 1024, here with no decimals: 43,008 bytes give 42 in the
    // kilobyte unit. The locale is fixed, so the text does not vary with the system's language.
    const QString size = QLocale(QLocale::English, QLocale::UnitedStates).formattedDataSize(info.size(), 0, QLocale::DataSizeTraditionalFormat);
    return kind.isEmpty() ? size : kind + QStringLiteral("  ·  ") + size;
}

// Copies in blocks of 64 KB and reports failure by throwing ShareException with the device's own
// message. It touches no widget, which is what lets saveTo() run it in a worker.
void copyShareFile(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        throw ShareException(source.errorString());
    }
    // QSaveFile writes to a temporary file and puts it in place of the target only at commit(). A
    // copy that fails halfway therefore leaves a file already at that path as it was.
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly)) {
        throw ShareException(target.errorString());
    }
    char buffer[64 * 1024];
    // read() returns 0 at the end of the file and -1 on an error, so the loop ends normally only
    // on 0. A file of 150,000 bytes typically takes blocks of 65,536, 65,536 and 18,928. An empty
    // file skips the body and still commits an empty copy.
    for (qint64 n = source.read(buffer, sizeof buffer); n != 0; n = source.read(buffer, sizeof buffer)) {
        if (n < 0 || target.write(buffer, n) != n) {
            // The message is taken before cancelWriting(), which replaces the target's error with
            // its own. A negative n points to the source, otherwise the write fell short.
            const QString reason = n < 0 ? source.errorString() : target.errorString();
            target.cancelWriting();
            throw ShareException(reason);
        }
    }
    // The rename happens here and can fail even though the writes succeeded, so success is known
    // only after this call.
    if (!target.commit()) {
        throw ShareException(target.errorString());
    }
}

} // namespace

// Builds the actions that use the real desktop. Both are plain lambdas that hold no sheet, so one
// set can be copied into several sheets.
ShareSheet::Actions ShareSheet::Actions::system()
{
    Actions actions;
    actions.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    actions.chooseSavePath = [](QWidget* parent, const QString& suggestedPath, std::function<void(const QString&)> chosen) {
        // Non-modal: the program keeps running while the pilot picks a folder.
        auto* dialog = new QFileDialog(parent ? parent->window() : nullptr, QStringLiteral("Save As"), suggestedPath);
        dialog->setObjectName(QStringLiteral("share_sheet_save_dialog"));
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        // The dialog deletes itself when closed, which also frees the callback stored in its
        // connection.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::NonModal);
        // Cancelling the dialog does not emit fileSelected, so chosen is then not called and no
        // status appears. The dialog belongs to the parent's window rather than to the parent
        // itself, so it can outlast the widget that asked for it.
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen = std::move(chosen)](const QString& path) {
            if (!path.isEmpty()) {
                chosen(path);
            }
        });
        dialog->show();
    };
    return actions;
}

// The parameters are moved into the members first, so the body must read m_content and not
// content. Widgets and inner layouts are created without a parent and get one when they are added
// to the column.
ShareSheet::ShareSheet(ShareContent content, Actions actions, QWidget* parent)
    : QWidget(parent), m_content(std::move(content)), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("share_sheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(16);

    auto* title = new QLabel(QStringLiteral("Share"));
    title->setObjectName(QStringLiteral("share_sheet_title"));
    title->setFont(AppTheme::font(AppTheme::TextStyle::titleLarge));
    title->setStyleSheet(shareColorRule(AppTheme::title));
    auto* subject = new QLabel(m_content.subject);
    subject->setObjectName(QStringLiteral("share_sheet_subject"));
    subject->setWordWrap(true);
    subject->setFont(AppTheme::font(AppTheme::TextStyle::bodyLarge));
    subject->setStyleSheet(shareColorRule(AppTheme::body));
    auto* heading = new QVBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(title);
    heading->addWidget(subject);
    column->addLayout(heading);

    // What is shared, on the raised fill.
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("share_sheet_card"));
    // Makes the plain widget paint the style sheet's background. The rule selects by object name,
    // so the labels inside the card do not inherit the fill and radius.
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#share_sheet_card { background: %1; border-radius: %2px; }")
                            .arg(QColor(AppTheme::raised).name())
                            .arg(AppTheme::cardRadius));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 14, 16, 14);
    cardRow->setSpacing(14);
    // The icon stands for the file's type; a text gets the notes icon.
    auto* icon = new QLabel(MaterialIcons::glyph(m_content.file ? shareFileIcon(m_content.file->mimeType) : QStringLiteral("notes")));
    icon->setFont(MaterialIcons::font(28));
    icon->setStyleSheet(shareColorRule(AppTheme::accent));
    icon->setFixedWidth(32);
    cardRow->addWidget(icon, 0, Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(4);
    if (m_content.file) {
        auto* name = new QLabel(QFileInfo(m_content.file->path).fileName());
        name->setObjectName(QStringLiteral("share_sheet_file_name"));
        name->setWordWrap(true);
        name->setTextInteractionFlags(Qt::TextSelectableByMouse);
        name->setFont(AppTheme::font(AppTheme::TextStyle::titleMedium));
        name->setStyleSheet(shareColorRule(AppTheme::bodyStrong));
        auto* details = new QLabel(shareFileDetails(*m_content.file));
        details->setObjectName(QStringLiteral("share_sheet_file_details"));
        details->setFont(AppTheme::font(AppTheme::TextStyle::bodyMedium));
        details->setStyleSheet(shareColorRule(AppTheme::bodyWeak));
        words->addWidget(name);
        words->addWidget(details);
    } else {
        auto* text = new QLabel(m_content.text.value_or(QString()));
        text->setObjectName(QStringLiteral("share_sheet_text"));
        text->setWordWrap(true);
        // Shows the text literally: with automatic detection a text like "<b>x</b>" would be
        // rendered as markup and no longer match what Copy puts on the clipboard.
        text->setTextFormat(Qt::PlainText);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        text->setFont(AppTheme::font(AppTheme::TextStyle::bodyLarge));
        text->setStyleSheet(shareColorRule(AppTheme::bodyStrong));
        words->addWidget(text);
    }
    cardRow->addLayout(words, 1);
    column->addWidget(card);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    if (m_content.file) {
        auto* saveAs = shareButton(QStringLiteral("Save As…"), QStringLiteral("save_alt"), QStringLiteral("share_sheet_save_as"), false);
        saveAs->setToolTip(QStringLiteral("Save a copy of the file"));
        auto* open = shareButton(QStringLiteral("Open"), QStringLiteral("open_in_new"), QStringLiteral("share_sheet_open"), true);
        open->setToolTip(QStringLiteral("Open with the default application"));
        connect(saveAs, &QPushButton::clicked, this, [this] { chooseSaveTarget(); });
        connect(open, &QPushButton::clicked, this, [this] { openFile(); });
        buttons->addStretch(1);
        buttons->addWidget(saveAs);
        buttons->addWidget(open);
        // Of the two buttons, Open is the one Enter triggers in keyPressEvent().
        m_primary = open;
    } else {
        auto* copy = shareButton(QStringLiteral("Copy"), QStringLiteral("content_copy"), QStringLiteral("share_sheet_copy"), true);
        copy->setToolTip(QStringLiteral("Copy the text to the clipboard"));
        connect(copy, &QPushButton::clicked, this, [this] { copyText(); });
        buttons->addStretch(1);
        buttons->addWidget(copy);
        m_primary = copy;
    }
    column->addLayout(buttons);

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("share_sheet_status"));
    m_status->setWordWrap(true);
    m_status->setFont(AppTheme::font(AppTheme::TextStyle::bodyMedium));
    // An explicit hide keeps the empty label hidden when the sheet itself is shown; showStatus()
    // reveals it.
    m_status->hide();
    column->addWidget(m_status);
    column->addStretch(1);
}

QString ShareSheet::statusText() const { return m_status->isVisible() || !m_status->text().isEmpty() ? m_status->text() : QString(); }

// Replaces the previous outcome, so only the latest one is visible. The failed flag changes the
// colour, not the text.
void ShareSheet::showStatus(const QString& text, bool failed)
{
    m_status->setText(text);
    m_status->setStyleSheet(shareColorRule(failed ? AppTheme::error : AppTheme::bodyWeak));
    m_status->show();
}

void ShareSheet::chooseSaveTarget()
{
    // Without a file or a chooser there is nothing to ask, and the click ends without a status.
    if (!m_content.file || !m_actions.chooseSavePath) {
        return;
    }
    // The answer may come long after this call returns, when the sheet could be closed; the
    // guarded pointer turns such a late answer into nothing.
    QPointer<ShareSheet> self(this);
    // Only the file name is suggested, without its folder: "/tmp/log.pdf" becomes "log.pdf".
    m_actions.chooseSavePath(this, QFileInfo(m_content.file->path).fileName(), [self](const QString& path) {
        if (self) {
            // The returned task is dropped, but a QCoro task starts at once and runs on without
            // its handle. The result reaches the user through the status label.
            self->saveTo(path);
        }
    });
}

// The path is taken by value because the coroutine needs it after the caller's string may be gone.
QCoro::Task<bool> ShareSheet::saveTo(QString path)
{
    if (!m_content.file) {
        co_return false;
    }
    // The sheet can be destroyed while the copy runs. What is needed after the await is held in
    // locals, and members are reached only through self.
    QPointer<ShareSheet> self(this);
    const QString source = m_content.file->path;
    const QString name = QFileInfo(path).fileName();
    try {
        // A named task: GCC 12 destroys some temporaries of a co_await expression twice.
        QCoro::Task<void> copied = runInWorker([source, path] { copyShareFile(source, path); });
        co_await std::move(copied);
    } catch (const ShareException& e) {
        AppLogger::warning(QStringLiteral("ShareSheet"), QStringLiteral("could not save a copy: ") + e.message());
        if (self) {
            self->showStatus(QStringLiteral("Could not save %1: %2").arg(name, e.message()), true);
        }
        co_return false;
    }
    if (self) {
        self->showStatus(QStringLiteral("Saved %1.").arg(name), false);
    }
    // Reached for a completed copy even if the sheet has closed meanwhile, since the result speaks
    // of the file and not of the label.
    co_return true;
}

void ShareSheet::openFile()
{
    if (!m_content.file) {
        return;
    }
    const QString name = QFileInfo(m_content.file->path).fileName();
    // An unset callback counts as a failed opening. It is tested first because calling an empty
    // std::function throws.
    if (!m_actions.openUrl || !m_actions.openUrl(QUrl::fromLocalFile(m_content.file->path))) {
        AppLogger::warning(QStringLiteral("ShareSheet"), QStringLiteral("no application opened ") + name);
        showStatus(QStringLiteral("No application could open %1. Use Save As… to keep a copy.").arg(name), true);
        return;
    }
    showStatus(QStringLiteral("Opened %1.").arg(name), false);
}

void ShareSheet::copyText()
{
    QGuiApplication::clipboard()->setText(m_content.text.value_or(QString()));
    showStatus(QStringLiteral("Copied to the clipboard."), false);
}

// Return is the main key and Enter the one on the keypad. Handling them without the base call
// keeps the event accepted, so it does not travel on to the parent; other keys go to QWidget,
// which passes them up.
void ShareSheet::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_primary) {
        m_primary->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace qm
