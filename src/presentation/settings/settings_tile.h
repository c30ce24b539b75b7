#pragma once

#include <QPushButton>

class QHBoxLayout;
class QLabel;

namespace qm {

// A row of the settings lists: a leading icon, a title over a muted subtitle, an optional
// trailing control and a chevron when the row leads somewhere. The whole row is the button.
class SettingsTile : public QPushButton {
    Q_OBJECT
public:
    SettingsTile(const QString& iconName, const QString& title, const QString& subtitle, bool chevron = true,
                 QWidget* parent = nullptr);

    void setIcon(const QString& iconName, const QColor& color);
    void setSubtitle(const QString& subtitle);
    void setSubtitleColor(const QColor& color);
    QString titleText() const;
    QString subtitleText() const;
    // A control between the texts and the chevron (a switch, a button, a spinner); replaces the
    // previous one, null removes it.
    void setTrailing(QWidget* widget);
    QWidget* trailing() const { return m_trailing; }

    QSize sizeHint() const override;

private:
    QHBoxLayout* m_row;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_trailing = nullptr;
    int m_trailingIndex = 0;
};

// A section title of the settings lists: bold, 14 px, accent colour, 24 px above, 8 below.
class SettingsSectionTitle : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSectionTitle(const QString& title, QWidget* parent = nullptr);
    QString text() const;

private:
    QLabel* m_label;
};

} // namespace qm
