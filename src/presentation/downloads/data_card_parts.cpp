#include "presentation/downloads/data_card_parts.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qm {

QString dmColor(QRgb rgb, double alpha)
{
    QColor c = QColor::fromRgba(rgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

QLabel* dmText(const QString& text, int px, QRgb color, QFont::Weight weight, const QString& name)
{
    auto* label = new QLabel(text);
    QFont font = AppTheme::font(AppTheme::TextStyle::bodyMedium);
    font.setPixelSize(px);
    font.setWeight(weight);
    label->setFont(font);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(dmColor(color)));
    if (!name.isEmpty()) {
        label->setObjectName(name);
    }
    return label;
}

QLabel* dmIcon(const QString& name, QRgb color, int size)
{
    auto* label = new QLabel;
    label->setPixmap(MaterialIcons::icon(name, QColor::fromRgba(color)).pixmap(size, size));
    label->setFixedSize(size, size);
    label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return label;
}

QFrame* dmCard()
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("data_card"));
    card->setStyleSheet(QStringLiteral("QFrame#data_card { background: #0F172A; border: 1px solid #1E293B; border-radius: 12px; }"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    return card;
}

QWidget* dmSectionTitle(const QString& title)
{
    auto* label = dmText(title, 14, kDmAccent, QFont::Bold);
    label->setContentsMargins(4, 20, 0, 6);
    return label;
}

QWidget* dmInfoRow(const QString& label, const QString& value, const QString& valueKey)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(dmText(label, 13, kDmGrey));
    layout->addStretch(1);
    auto* v = dmText(value, 13, AppTheme::bodyStrong, QFont::Normal, valueKey);
    v->setWordWrap(false);
    layout->addWidget(v);
    return row;
}

QWidget* dmHead(const QString& icon, const QString& title, const QString& line, QWidget* trailing)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(dmIcon(icon, AppTheme::accent), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(dmText(title, 15, AppTheme::title, QFont::DemiBold));
    texts->addWidget(dmText(line, 12, kDmGrey));
    layout->addLayout(texts, 1);
    if (trailing) {
        layout->addWidget(trailing, 0, Qt::AlignTop);
    }
    return row;
}

QLabel* dmChip(const QString& text, const QString& key)
{
    auto* chip = dmText(text, 11, kDmGreen400, QFont::DemiBold, key);
    chip->setWordWrap(false);
    chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 2px 8px;")
                            .arg(dmColor(kDmGreen400), dmColor(kDmGreen, 0.2)));
    return chip;
}

QWidget* dmUpToDate(const QString& text, const QString& key)
{
    auto* row = new QWidget;
    row->setObjectName(key);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(dmIcon(QStringLiteral("check_circle"), kDmGreen, 20));
    layout->addWidget(dmText(text, 13, kDmGreen, QFont::DemiBold));
    layout->addStretch(1);
    return row;
}

QString dmManifestSignature(const DataState& s)
{
    QString key;
    if (s.latestChartsManifest) {
        key += s.latestChartsManifest->version;
        for (const auto& [k, f] : s.latestChartsManifest->charts) {
            key += k + QString::number(f.sizeBytes);
        }
    }
    return key;
}

QString dmQueueSignature(const DataState& s)
{
    QString key = QString::number(static_cast<int>(s.currentDownload)) + s.currentDownloadState.value_or(QString()) + QLatin1Char('|');
    for (const QueuedDownload& q : s.downloadQueue) {
        key += q.id + QString::number(static_cast<int>(q.type)) + q.stateCode.value_or(QString()) + QLatin1Char(',');
    }
    return key;
}

} // namespace qm
