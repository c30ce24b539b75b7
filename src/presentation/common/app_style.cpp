#include "presentation/common/app_style.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyleFactory>
#include <QTabBar>

namespace qm {
namespace {

const char* const kHintFaceWatched = "qmHintFaceWatched";

bool showsHint(const QWidget* field)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(field)) {
        return line->text().isEmpty() && !line->placeholderText().isEmpty();
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(field)) {
        return plain->document()->isEmpty() && !plain->placeholderText().isEmpty();
    }
    return false;
}

} // namespace

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void AppStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
        // The style sheet underlines the selected tab; the platform's base line beside it would
        // draw a light rule across the bar.
        tabs->setDrawBase(false);
        return;
    }
    if (widget->property(kHintFaceWatched).toBool()) {
        showHintFace(widget);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        widget->setProperty(kHintFaceWatched, true);
        connect(line, &QLineEdit::textChanged, line, [line] { showHintFace(line); });
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        widget->setProperty(kHintFaceWatched, true);
        connect(plain, &QPlainTextEdit::textChanged, plain, [plain] { showHintFace(plain); });
    } else {
        return;
    }
    showHintFace(widget);
}

void AppStyle::showHintFace(QWidget* field)
{
    const bool italic = showsHint(field);
    if (field->font().italic() == italic) {
        return;
    }
    QFont font = field->font();
    font.setItalic(italic);
    field->setFont(font);
}

} // namespace qm
