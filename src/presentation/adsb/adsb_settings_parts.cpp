#include "presentation/adsb/adsb_settings_parts.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qm {

QString adsbColorName(QRgb rgb) { return QColor::fromRgba(rgb).name(); }

QLabel* adsbText(const QString& text, QRgb color, int pixelSize, bool bold)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; %3 background: transparent;")
                             .arg(adsbColorName(color))
                             .arg(pixelSize)
                             .arg(bold ? QStringLiteral("font-weight: 600;") : QString()));
    return label;
}

QLabel* adsbIcon(const QString& name, QRgb color, int size)
{
    auto* label = new QLabel;
    label->setFixedSize(size, size);
    label->setPixmap(MaterialIcons::icon(name, QColor::fromRgba(color)).pixmap(size, size));
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    return label;
}

void setAdsbIcon(QLabel* label, const QString& name, QRgb color)
{
    label->setPixmap(MaterialIcons::icon(name, QColor::fromRgba(color)).pixmap(label->width(), label->height()));
}

// A titled card of the settings list; rows go into the returned layout.
QVBoxLayout* adsbSection(QVBoxLayout* column, const QString& title, QWidget** sectionOut)
{
    auto* section = new QWidget;
    auto* outer = new QVBoxLayout(section);
    outer->setContentsMargins(0, 20, 0, 0);
    outer->setSpacing(8);
    auto* heading = adsbText(title.toUpper(), AppTheme::accent, 13, true);
    outer->addWidget(heading);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("adsb_card"));
    card->setStyleSheet(QStringLiteral("QFrame#adsb_card { background: %1; border: 1px solid %2; border-radius: %3px; }")
                            .arg(adsbColorName(AppTheme::surface), adsbColorName(AppTheme::raised))
                            .arg(AppTheme::cardRadius));
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(16, 12, 16, 12);
    rows->setSpacing(10);
    outer->addWidget(card);
    column->addWidget(section);
    if (sectionOut) {
        *sectionOut = section;
    }
    return rows;
}

namespace {

// A row that selects its radio button wherever it is clicked.
class AdsbChoiceRow : public QWidget {
public:
    AdsbChoiceRow(QRadioButton* radio, QLabel* title, QLabel* subtitle) : m_radio(radio)
    {
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(12);
        row->addWidget(radio, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && m_radio->isEnabled() && !m_radio->isChecked()) {
            m_radio->click();
        }
        QWidget::mouseReleaseEvent(event);
    }

private:
    QRadioButton* m_radio;
};

} // namespace

QRadioButton* adsbChoice(QVBoxLayout* rows, QButtonGroup* group, const QString& key, const QString& title, const QString& subtitle,
                         QLabel** subtitleOut)
{
    auto* radio = new QRadioButton;
    radio->setObjectName(key);
    radio->setAccessibleName(title);
    // A ring that reads on the dark cards, filled with the accent when chosen.
    radio->setStyleSheet(QStringLiteral("QRadioButton { background: transparent; }"
                                        "QRadioButton::indicator { width: 16px; height: 16px; border-radius: 10px; border: 2px solid %1;"
                                        " background: transparent; }"
                                        "QRadioButton::indicator:checked { border: 2px solid %2; background: qradialgradient(cx:0.5, cy:0.5,"
                                        " radius:0.5, fx:0.5, fy:0.5, stop:0 %2, stop:0.5 %2, stop:0.58 transparent); }"
                                        "QRadioButton::indicator:disabled { border: 2px solid %3; }")
                             .arg(adsbColorName(AppTheme::bodyWeak), adsbColorName(AppTheme::accent), adsbColorName(AppTheme::raised)));
    group->addButton(radio);
    auto* sub = adsbText(subtitle, AppTheme::bodyWeak, 13);
    rows->addWidget(new AdsbChoiceRow(radio, adsbText(title, AppTheme::title, 15, true), sub));
    if (subtitleOut) {
        *subtitleOut = sub;
    }
    return radio;
}

QPushButton* adsbWideButton(const QString& key)
{
    auto* button = new QPushButton;
    button->setObjectName(key);
    button->setMinimumHeight(44);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void styleWideButton(QPushButton* button, QRgb color)
{
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                                         " font-size: 15px; font-weight: 600; }"
                                         "QPushButton:disabled { background: %2; color: %3; }")
                              .arg(adsbColorName(color), adsbColorName(AppTheme::raised), adsbColorName(AppTheme::bodyWeak)));
}

// A title and value row of the status card.
QLabel* adsbStatusRow(QVBoxLayout* rows, const QString& key, const QString& title, QWidget** rowOut,
                      QLabel** iconOut)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(adsbText(title, AppTheme::bodyWeak, 14), 1);
    if (iconOut) {
        *iconOut = adsbIcon(QStringLiteral("check_circle"), kAdsbGreen, 16);
        line->addWidget(*iconOut);
    }
    auto* value = adsbText(QString(), AppTheme::title, 14, true);
    value->setObjectName(key);
    value->setWordWrap(false);
    line->addWidget(value);
    rows->addWidget(row);
    if (rowOut) {
        *rowOut = row;
    }
    return value;
}

} // namespace qm
