#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace qm {

// A labelled text field of the aircraft and weight-and-balance forms: the label above, the
// input with its hint and a unit suffix at its right end, and one line below that shows either
// a helper text or an error (red).
class FormField : public QWidget {
    Q_OBJECT
public:
    FormField(const QString& label, const QString& hint, const QString& suffix = QString(), QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    QString text() const;
    void setText(const QString& text);

    void setSuffix(const QString& suffix, QColor color = QColor());
    QString suffix() const;
    void setHelperText(const QString& text);
    // Empty clears it.
    void setError(const QString& error);
    QString error() const { return m_error; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeSuffix();
    void showBelow();

    QLabel* m_label;
    QLineEdit* m_edit;
    QLabel* m_suffix;
    QLabel* m_below;
    QString m_helper;
    QString m_error;
};

} // namespace qm
