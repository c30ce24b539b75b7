/*
 * Stacks a caption, a line edit and a message line, and floats the unit label over the edit's
 * right end as its child, not as a layout item. No layout positions that label, so placeSuffix()
 * does it by hand after a suffix change and a resize of the edit. Helper and error texts are
 * stored apart and showBelow() picks one, so clearing an error brings the helper back.
 */
#include "presentation/aircraft/form_field.h"

#include "presentation/common/app_theme.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qm {

FormField::FormField(const QString& label, const QString& hint, const QString& suffix, QWidget* parent)
    : QWidget(parent), m_label(new QLabel(label, this)), m_edit(new QLineEdit(this)), m_suffix(new QLabel(m_edit)), m_below(new QLabel(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_label->setFont(AppTheme::font(AppTheme::TextStyle::bodySmall));
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::bodyWeak).name()));
    m_edit->setPlaceholderText(hint);
    m_edit->installEventFilter(this);
    // The label lies on top of the edit, so a click on the unit has to fall through to reach the
    // input.
    m_suffix->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_below->setFont(AppTheme::font(AppTheme::TextStyle::bodySmall));
    m_below->setWordWrap(true);
    column->addWidget(m_label);
    column->addWidget(m_edit);
    column->addWidget(m_below);
    setSuffix(suffix);
    showBelow();
}

QString FormField::text() const { return m_edit->text(); }

void FormField::setText(const QString& text) { m_edit->setText(text); }

QString FormField::suffix() const { return m_suffix->text(); }

void FormField::setSuffix(const QString& suffix, QColor color)
{
    // An invalid colour, the default argument, means bodyWeak, so a call without a colour also
    // undoes an earlier one.
    if (!color.isValid()) {
        color = QColor::fromRgb(AppTheme::bodyWeak);
    }
    m_suffix->setText(suffix);
    m_suffix->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
    m_suffix->setVisible(!suffix.isEmpty());
    m_suffix->adjustSize();
    // The typed text stops before the unit.
    m_edit->setTextMargins(0, 0, suffix.isEmpty() ? 0 : m_suffix->sizeHint().width() + 6, 0);
    placeSuffix();
}

void FormField::setHelperText(const QString& text)
{
    m_helper = text;
    showBelow();
}

void FormField::setError(const QString& error)
{
    m_error = error;
    showBelow();
}

void FormField::showBelow()
{
    const bool isError = !m_error.isEmpty();
    m_below->setText(isError ? m_error : m_helper);
    m_below->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(isError ? AppTheme::error : AppTheme::muted).name()));
    m_below->setVisible(!m_below->text().isEmpty());
}

bool FormField::eventFilter(QObject* watched, QEvent* event)
{
    // The edit's resize is only observed: the base class returns false and the edit still handles
    // it.
    if (watched == m_edit && event->type() == QEvent::Resize) {
        placeSuffix();
    }
    return QWidget::eventFilter(watched, event);
}

void FormField::placeSuffix()
{
    const QSize size = m_suffix->sizeHint();
    // Keeps 14 pixels free on the right: a 24 by 16 label in a 300 by 40 edit lands at x 262, y
    // 12.
    m_suffix->setGeometry(m_edit->width() - size.width() - 14, (m_edit->height() - size.height()) / 2, size.width(), size.height());
}

} // namespace qm
