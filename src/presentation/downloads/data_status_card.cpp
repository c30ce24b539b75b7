#include "presentation/downloads/data_status_card.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"
#include "presentation/downloads/data_card_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qm {

DataStatusCard::DataStatusCard(Send send, QWidget* parent) : QWidget(parent), m_send(std::move(send)), m_card(dmCard())
{
    setObjectName(QStringLiteral("data_status_card"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
}

void DataStatusCard::render(const DataState& s)
{
    rebuild(s);
    updateProgress(s);
}

QString DataStatusCard::staleSummary(const DataState& s)
{
    QStringList parts;
    if (s.aviationUpdateApplies()) {
        parts.append(QStringLiteral("Aviation database"));
    }
    if (s.chartsUpdateAvailable) {
        parts.append(QStringLiteral("Charts"));
    }
    QStringList plates = s.stalePlateStates();
    std::sort(plates.begin(), plates.end());
    if (!plates.isEmpty()) {
        parts.append(QStringLiteral("Plates (") + plates.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    return QStringLiteral("Out of date: ") + parts.join(QStringLiteral(" \u2022 "));
}

void DataStatusCard::rebuild(const DataState& s)
{
    const bool checking = s.status == DataStatus::checking;
    const bool downloading = s.currentDownload != DownloadType::none;
    const bool waiting = !s.downloadQueue.empty();
    const bool updates = s.anyUpdateAvailable();
    // Saying "up to date" with nothing installed would tell a pilot his data is current.
    const bool empty = !checking && !downloading && !updates && s.nothingInstalled();
    const QString key = QString::number(checking) + QString::number(downloading) + QString::number(updates) +
                        QString::number(empty) + s.currentDownloadName() +
                        (s.latestDataManifest ? s.latestDataManifest->version : QString()) + dmQueueSignature(s) +
                        (updates ? staleSummary(s) : QString());
    if (key == m_key) {
        return;
    }
    m_key = key;
    auto* column = static_cast<QVBoxLayout*>(m_card->layout());
    QLayoutItem* item;
    while ((item = column->takeAt(0)) != nullptr) {
        if (QWidget* gone = item->widget()) {
            // Deleted later (a button of it may be running its click), out of the tree now.
            gone->hide();
            gone->setParent(nullptr);
            gone->deleteLater();
        }
        delete item;
    }
    m_progressBar = nullptr;
    m_progressStatus = nullptr;
    m_progressPercent = nullptr;

    auto* head = new QWidget;
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(12);
    if (downloading) {
        headRow->addWidget(dmIcon(QStringLiteral("download"), kDmAccent, 28));
    } else if (updates) {
        headRow->addWidget(dmIcon(QStringLiteral("update"), kDmOrange, 28));
    } else if (empty) {
        headRow->addWidget(dmIcon(QStringLiteral("info"), kDmGrey, 28));
    } else {
        headRow->addWidget(dmIcon(QStringLiteral("check_circle"), kDmGreen, 28));
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QString title = checking      ? QStringLiteral("Checking for updates...")
                    : downloading ? QStringLiteral("Downloading ") + s.currentDownloadName()
                    : updates     ? QStringLiteral("Updates available")
                    : empty       ? QStringLiteral("No data installed")
                                  : QStringLiteral("Data is up to date");
    texts->addWidget(dmText(title, 16, AppTheme::title, QFont::DemiBold, QStringLiteral("data_status_title")));
    if (empty) {
        texts->addWidget(dmText(QStringLiteral("Download the aviation database and charts below."), 12, kDmGrey, QFont::Normal,
                                QStringLiteral("data_status_line")));
    } else if (checking || downloading || !updates) {
        if (s.latestDataManifest) {
            texts->addWidget(dmText(QStringLiteral("Latest cycle: ") + s.latestDataManifest->version, 12, kDmGrey, QFont::Normal,
                                    QStringLiteral("data_status_line")));
        }
    } else {
        texts->addWidget(dmText(staleSummary(s), 12, kDmOrange, QFont::Normal, QStringLiteral("data_status_line")));
    }
    headRow->addLayout(texts, 1);
    if (checking) {
        auto* spinner = new CircularProgressIndicator(QColor::fromRgba(AppTheme::accent));
        spinner->setObjectName(QStringLiteral("data_status_spinner"));
        spinner->setFixedSize(20, 20);
        headRow->addWidget(spinner);
    }
    column->addWidget(head);

    if (downloading) {
        m_progressBar = new QProgressBar;
        m_progressBar->setObjectName(QStringLiteral("data_status_progress"));
        m_progressBar->setRange(0, 1000);
        m_progressBar->setTextVisible(false);
        m_progressBar->setFixedHeight(6);
        m_progressBar->setStyleSheet(QStringLiteral("QProgressBar { background: #334155; border: none; border-radius: 3px; }"
                                                    "QProgressBar::chunk { background: #D946EF; border-radius: 3px; }"));
        column->addWidget(m_progressBar);
        auto* line = new QWidget;
        auto* lineRow = new QHBoxLayout(line);
        lineRow->setContentsMargins(0, 0, 0, 0);
        auto* left = new QVBoxLayout;
        left->setSpacing(2);
        m_progressStatus = dmText(QString(), 12, kDmGrey, QFont::Normal, QStringLiteral("data_status_progress_text"));
        left->addWidget(m_progressStatus);
        if (waiting) {
            left->addWidget(dmText(QString::number(s.downloadQueue.size()) + QStringLiteral(" more in queue"), 12, kDmLightOrange, QFont::Normal,
                                   QStringLiteral("data_status_queue_count")));
        }
        lineRow->addLayout(left, 1);
        m_progressPercent = dmText(QString(), 13, AppTheme::bodyStrong, QFont::DemiBold, QStringLiteral("data_status_percent"));
        m_progressPercent->setWordWrap(false);
        lineRow->addWidget(m_progressPercent, 0, Qt::AlignTop);
        column->addWidget(line);
        auto* buttons = new QWidget;
        auto* buttonRow = new QHBoxLayout(buttons);
        buttonRow->setContentsMargins(0, 4, 0, 0);
        auto* cancel = new QPushButton(MaterialIcons::icon(QStringLiteral("cancel"), QColor::fromRgba(kDmRed400)), QStringLiteral("Cancel"));
        cancel->setObjectName(QStringLiteral("key_data_cancel"));
        cancel->setStyleSheet(QStringLiteral("QPushButton { color: #EF5350; border: 1px solid #EF5350; border-radius: 8px; padding: 8px; background: transparent; }"));
        connect(cancel, &QPushButton::clicked, this, [this] { m_send(CancelDownload{}); });
        buttonRow->addWidget(cancel, 1);
        if (waiting) {
            auto* clear = new QPushButton(MaterialIcons::icon(QStringLiteral("clear_all"), QColor::fromRgba(kDmOrange)), QStringLiteral("Clear Queue"));
            clear->setObjectName(QStringLiteral("key_data_clear_queue"));
            clear->setStyleSheet(QStringLiteral("QPushButton { color: #FF9800; border: 1px solid #FF9800; border-radius: 8px; padding: 8px; background: transparent; }"));
            connect(clear, &QPushButton::clicked, this, [this] { m_send(ClearQueue{}); });
            buttonRow->addWidget(clear, 1);
        }
        column->addWidget(buttons);
    }
    if (waiting) {
        column->addWidget(dmText(QStringLiteral("Up Next:"), 11, kDmGrey, QFont::Bold));
        for (const QueuedDownload& entry : s.downloadQueue) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("data_queue_entry"));
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(8);
            layout->addWidget(dmIcon(QStringLiteral("hourglass_empty"), kDmLightOrange, 16));
            layout->addWidget(dmText(entry.displayName(), 13, kDmLightSlate), 1);
            auto* remove = new QToolButton;
            remove->setObjectName(QStringLiteral("data_queue_remove_") + entry.id);
            remove->setToolTip(QStringLiteral("Remove from queue"));
            remove->setAutoRaise(true);
            remove->setIcon(MaterialIcons::icon(QStringLiteral("close"), QColor::fromRgba(kDmGrey)));
            remove->setIconSize(QSize(16, 16));
            const QString id = entry.id;
            connect(remove, &QToolButton::clicked, this, [this, id] { m_send(RemoveFromQueue{id}); });
            layout->addWidget(remove);
            column->addWidget(row);
        }
    }
}

void DataStatusCard::updateProgress(const DataState& s)
{
    if (!m_progressBar) {
        return;
    }
    m_progressBar->setValue(static_cast<int>(std::lround(std::clamp(s.downloadProgress, 0.0, 1.0) * 1000)));
    m_progressStatus->setText(s.downloadStatus.value_or(QStringLiteral("Downloading...")));
    m_progressPercent->setText(s.formattedProgress());
}

} // namespace qm
