#include "presentation/downloads/data_management_screen.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/confirm_dialog.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/common/pop_or_go.h"
#include "presentation/common/screen_app_bar.h"
#include "presentation/downloads/data_bloc.h"
#include "presentation/settings/us_state_picker_map.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {
namespace {

constexpr QRgb kDmAccent = 0xFFD946EF;
constexpr QRgb kDmOrange = 0xFFFF9800;
constexpr QRgb kDmGreen = 0xFF4CAF50;
constexpr QRgb kDmGreen400 = 0xFF66BB6A;
constexpr QRgb kDmAmber600 = 0xFFFFB300;
constexpr QRgb kDmRed400 = 0xFFEF5350;
constexpr QRgb kDmSlate800 = 0xFF1E293B;
constexpr QRgb kDmSlate700 = 0xFF334155;
constexpr QRgb kDmLightSlate = 0xFFCBD5E1;
constexpr QRgb kDmGrey = 0xFF94A3B8;
constexpr QRgb kDmLightOrange = 0xFFFFB74D;

QString dmColor(QRgb rgb, double alpha = 1.0)
{
    QColor c = QColor::fromRgba(rgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

QLabel* dmText(const QString& text, int px, QRgb color, QFont::Weight weight = QFont::Normal, const QString& name = {})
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

QLabel* dmIcon(const QString& name, QRgb color, int size = 24)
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

QWidget* dmInfoRow(const QString& label, const QString& value, const QString& valueKey = {})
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

QWidget* dmHead(const QString& icon, const QString& title, const QString& line, QWidget* trailing = nullptr)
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

bool dmIsInteger(const QString& text, qint64* value)
{
    bool ok = false;
    *value = text.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

struct DataManagementScreen::Section {
    QVBoxLayout* slot = nullptr;
    QWidget* content = nullptr;
    QString key;
    std::function<QString(const DataState&)> signature;
    std::function<QWidget*(const DataState&)> build;
};

DataManagementScreen::DataManagementScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("data_management_screen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new ScreenAppBar(QStringLiteral("Data Management"), QStringLiteral("/settings"));
    QToolButton* refresh = bar->addAction(QStringLiteral("refresh"), QStringLiteral("Check for updates"), QStringLiteral("key_data_check_updates"));
    connect(refresh, &QToolButton::clicked, this, [this] { send(CheckForUpdates{}); });
    outer->addWidget(bar);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("data_scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(16, 16, 16, 32);
    m_column->setSpacing(8);

    m_statusCard = dmCard();
    m_statusCard->setObjectName(QStringLiteral("data_card"));
    auto* statusHolder = new QWidget;
    statusHolder->setObjectName(QStringLiteral("data_status_card"));
    auto* statusLayout = new QVBoxLayout(statusHolder);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->addWidget(m_statusCard);
    m_column->addWidget(statusHolder);

    auto addSection = [this](const QString& title, std::function<QString(const DataState&)> signature,
                             std::function<QWidget*(const DataState&)> build) {
        if (!title.isEmpty()) {
            m_column->addWidget(dmSectionTitle(title));
        }
        auto section = std::make_unique<Section>();
        auto* holder = new QWidget;
        section->slot = new QVBoxLayout(holder);
        section->slot->setContentsMargins(0, 0, 0, 0);
        section->slot->setSpacing(8);
        section->signature = std::move(signature);
        section->build = std::move(build);
        m_column->addWidget(holder);
        m_sections.push_back(std::move(section));
    };
    const auto installedKey = [](const DataState& s) { return s.installedData.toJsonText() + dmQueueSignature(s); };
    addSection(QStringLiteral("Aviation Database"),
               [installedKey](const DataState& s) {
                   return installedKey(s) + (s.latestDataManifest ? s.latestDataManifest->version : QString()) +
                          QString::number(s.aviationDataUpdateAvailable);
               },
               [this](const DataState& s) { return buildAviationCard(s); });
    addSection(QStringLiteral("VFR Sectional Charts"), [installedKey](const DataState& s) { return installedKey(s) + dmManifestSignature(s); },
               [this](const DataState& s) { return buildChartCard(s, DownloadType::vfrCharts); });
    addSection(QStringLiteral("IFR Enroute Charts"), [installedKey](const DataState& s) { return installedKey(s) + dmManifestSignature(s); },
               [this](const DataState& s) {
                   auto* pair = new QWidget;
                   auto* column = new QVBoxLayout(pair);
                   column->setContentsMargins(0, 0, 0, 0);
                   column->setSpacing(8);
                   column->addWidget(buildChartCard(s, DownloadType::ifrLowCharts));
                   column->addWidget(buildChartCard(s, DownloadType::ifrHighCharts));
                   return pair;
               });
    addSection(QStringLiteral("Terrain Data"), installedKey, [this](const DataState& s) { return buildSimpleCard(s, DownloadType::terrainData); });
    addSection(QStringLiteral("Approach Plates"),
               [this](const DataState& s) {
                   QString key = dmQueueSignature(s) + QString::number(m_showPlatesMap);
                   if (s.latestPlatesManifest) {
                       key += s.latestPlatesManifest->version + QString::number(s.latestPlatesManifest->totalStates()) +
                              QString::number(s.latestPlatesManifest->totalSizeBytes());
                       for (const auto& [code, info] : s.latestPlatesManifest->bundles) {
                           key += code + info.sha256;
                       }
                   } else {
                       key += QStringLiteral("none");
                   }
                   for (const PlateStateBundle& b : s.downloadedPlateBundles) {
                       key += b.state + b.version + b.checksum;
                   }
                   return key;
               },
               [this](const DataState& s) { return buildPlatesCard(s); });
    addSection(QStringLiteral("FBO & Fuel Data"), installedKey, [this](const DataState& s) { return buildSimpleCard(s, DownloadType::fboData); });

    auto* deleteAll = new QPushButton(MaterialIcons::icon(QStringLiteral("delete"), QColor::fromRgba(kDmRed400)), QStringLiteral("Delete All Data"));
    deleteAll->setObjectName(QStringLiteral("key_data_delete_all"));
    deleteAll->setCursor(Qt::PointingHandCursor);
    deleteAll->setStyleSheet(QStringLiteral("QPushButton { color: #EF5350; border: 1px solid #EF5350; border-radius: 8px; padding: 10px; "
                                            "background: transparent; } QPushButton:disabled { color: #64748B; border-color: #334155; }"));
    connect(deleteAll, &QPushButton::clicked, this, &DataManagementScreen::showDeleteAllConfirmation);
    m_deleteAll = deleteAll;
    auto* spacer = new QWidget;
    spacer->setFixedHeight(16);
    m_column->addWidget(spacer);
    m_column->addWidget(deleteAll);
    m_column->addStretch(1);

    m_scroll->setWidget(new ConstrainedContent(body));
    outer->addWidget(m_scroll, 1);
    render(DataState{}, QDateTime());
}

DataManagementScreen::~DataManagementScreen() = default;

void DataManagementScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_bloc) {
        if (DataBloc* bloc = HolderScope::find<DataBloc>(this)) {
            attach(bloc);
        }
    }
}

void DataManagementScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        popOrGo(this, QStringLiteral("/settings"));
        return;
    }
    QWidget::keyPressEvent(event);
}

void DataManagementScreen::attach(DataBloc* bloc)
{
    if (m_bloc) {
        disconnect(m_bloc, nullptr, this, nullptr);
    }
    m_bloc = bloc;
    if (!m_bloc) {
        return;
    }
    connect(m_bloc, &DataBloc::stateChanged, this, &DataManagementScreen::onState);
    render(m_bloc->state(), m_bloc->clock().now());
    if (!m_started) {
        m_started = true;
        m_bloc->add(LoadInstalledData{});
        m_bloc->add(CheckForUpdates{});
        m_bloc->add(LoadPlatesData{});
    }
}

void DataManagementScreen::send(const DataEvent& event)
{
    if (m_bloc) {
        m_bloc->add(event);
    }
}

void DataManagementScreen::onState()
{
    const DataState& s = m_bloc->state();
    render(s, m_bloc->clock().now());
    if (s.status == DataStatus::failure && s.errorMessage) {
        if (MessageArea* area = MessageArea::of(this)) {
            area->showError(*s.errorMessage);
        }
    }
}

void DataManagementScreen::render(const DataState& state, const QDateTime& now)
{
    m_state = state;
    m_now = now;
    rebuildStatus(state);
    updateProgress(state);
    for (auto& section : m_sections) {
        const QString key = section->signature(state);
        if (section->content && key == section->key) {
            continue;
        }
        section->key = key;
        if (section->content) {
            if (section->content->isAncestorOf(m_platesMap)) {
                m_platesMap = nullptr;
            }
            section->content->hide();
            section->content->setParent(nullptr);
            section->content->deleteLater();
        }
        section->content = section->build(state);
        section->slot->addWidget(section->content);
    }
    m_deleteAll->setEnabled(state.currentDownload == DownloadType::none && state.downloadQueue.empty());
}

void DataManagementScreen::setShowPlatesMap(bool map)
{
    if (m_showPlatesMap == map) {
        return;
    }
    m_showPlatesMap = map;
    render(m_state, m_now);
}

// ---- Status card ----

QString DataManagementScreen::staleSummary(const DataState& s)
{
    QStringList parts;
    if (s.aviationDataUpdateAvailable) {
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

void DataManagementScreen::rebuildStatus(const DataState& s)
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
    if (key == m_statusKey) {
        return;
    }
    m_statusKey = key;
    auto* column = static_cast<QVBoxLayout*>(m_statusCard->layout());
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
        connect(cancel, &QPushButton::clicked, this, [this] { send(CancelDownload{}); });
        buttonRow->addWidget(cancel, 1);
        if (waiting) {
            auto* clear = new QPushButton(MaterialIcons::icon(QStringLiteral("clear_all"), QColor::fromRgba(kDmOrange)), QStringLiteral("Clear Queue"));
            clear->setObjectName(QStringLiteral("key_data_clear_queue"));
            clear->setStyleSheet(QStringLiteral("QPushButton { color: #FF9800; border: 1px solid #FF9800; border-radius: 8px; padding: 8px; background: transparent; }"));
            connect(clear, &QPushButton::clicked, this, [this] { send(ClearQueue{}); });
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
            connect(remove, &QToolButton::clicked, this, [this, id] { send(RemoveFromQueue{id}); });
            layout->addWidget(remove);
            column->addWidget(row);
        }
    }
}

void DataManagementScreen::updateProgress(const DataState& s)
{
    if (!m_progressBar) {
        return;
    }
    m_progressBar->setValue(static_cast<int>(std::lround(std::clamp(s.downloadProgress, 0.0, 1.0) * 1000)));
    m_progressStatus->setText(s.downloadStatus.value_or(QStringLiteral("Downloading...")));
    m_progressPercent->setText(s.formattedProgress());
}

// ---- Data set cards ----

QString DataManagementScreen::formatDate(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid()) {
        return QStringLiteral("Unknown");
    }
    return date->date().toString(QStringLiteral("yyyy-MM-dd"));
}

bool DataManagementScreen::chartNewer(const QString& installed, const QString& latest)
{
    qint64 a = 0;
    qint64 b = 0;
    if (dmIsInteger(installed, &a) && dmIsInteger(latest, &b)) {
        return b > a;
    }
    return latest > installed;
}

QWidget* DataManagementScreen::downloadButton(const DataState& s, DownloadType type, bool hasUpdate, const QString& key, bool filled)
{
    QString label;
    QIcon icon;
    QWidget* spinner = nullptr;
    const QColor fg = filled ? QColor(Qt::white) : QColor::fromRgba(AppTheme::accent);
    if (s.currentDownload == type) {
        label = QStringLiteral("Downloading...");
    } else if (s.isTypeQueued(type)) {
        label = QStringLiteral("Queued");
        icon = MaterialIcons::icon(QStringLiteral("hourglass_empty"), QColor::fromRgba(kDmGrey));
    } else if (hasUpdate) {
        label = QStringLiteral("Update");
        icon = MaterialIcons::icon(QStringLiteral("update"), fg);
    } else {
        label = QStringLiteral("Download");
        icon = MaterialIcons::icon(QStringLiteral("download"), fg);
    }
    auto* button = new QPushButton(icon, label);
    button->setObjectName(key);
    button->setCursor(Qt::PointingHandCursor);
    button->setEnabled(!s.isTypeQueued(type));
    if (s.currentDownload == type) {
        auto* row = new QHBoxLayout(button);
        row->setContentsMargins(12, 0, 0, 0);
        spinner = new CircularProgressIndicator(QColor::fromRgba(kDmGrey));
        spinner->setFixedSize(16, 16);
        row->addWidget(spinner);
        row->addStretch(1);
    }
    button->setStyleSheet(filled ? QStringLiteral("QPushButton { background: #2563EB; color: white; border: none; border-radius: 8px; padding: 10px; font-weight: 600; }"
                                                  "QPushButton:disabled { background: #1E293B; color: #94A3B8; }")
                                 : QStringLiteral("QPushButton { background: transparent; color: #60A5FA; border: 1px solid #334155; border-radius: 8px; padding: 10px; }"
                                                  "QPushButton:disabled { color: #94A3B8; }"));
    const DownloadType t = type;
    connect(button, &QPushButton::clicked, this, [this, t] { send(EnqueueDownload{t, std::nullopt}); });
    return button;
}

QWidget* DataManagementScreen::buildAviationCard(const DataState& s)
{
    QFrame* card = dmCard();
    card->setProperty("dataCard", QStringLiteral("aviation"));
    auto* column = static_cast<QVBoxLayout*>(card->layout());
    column->addWidget(dmHead(QStringLiteral("flight"), QStringLiteral("Aviation Database"), QStringLiteral("Airports, runways, NAVAIDs, procedures")));
    const bool installed = s.installedData.hasAviationData();
    if (!installed) {
        column->addWidget(dmText(QStringLiteral("No data installed"), 13, kDmGrey));
    } else {
        const QString version = s.installedData.aviationDataVersion.value_or(
            s.installedData.activeAviationData ? s.installedData.activeAviationData->version : QString());
        column->addWidget(dmInfoRow(QStringLiteral("Installed"), QStringLiteral("Cycle ") + version, QStringLiteral("key_data_aviation_installed_version")));
        column->addWidget(dmInfoRow(QStringLiteral("Downloaded"), formatDate(s.installedData.aviationDataInstalled)));
        if (s.latestDataManifest && s.latestDataManifest->isValid(m_now)) {
            column->addWidget(dmInfoRow(QStringLiteral("Valid until"), formatDate(s.latestDataManifest->expirationDate)));
        }
    }
    if (s.latestDataManifest) {
        if (const auto file = s.latestDataManifest->aviationDatabase()) {
            column->addWidget(dmInfoRow(QStringLiteral("Download size"), file->formattedSize()));
        }
    }
    if (installed && !s.aviationDataUpdateAvailable) {
        column->addWidget(dmUpToDate(QStringLiteral("Up to Date"), QStringLiteral("key_data_up_to_date_aviation")));
    } else {
        column->addWidget(downloadButton(s, DownloadType::aviationData, s.aviationDataUpdateAvailable, QStringLiteral("key_data_download_aviation"), true));
    }
    return card;
}

QWidget* DataManagementScreen::buildChartCard(const DataState& s, DownloadType type)
{
    struct ChartFacts {
        const char* title;
        const char* line;
        const char* suffix;
        const char* icon;
    };
    const ChartFacts facts = type == DownloadType::vfrCharts      ? ChartFacts{"VFR Sectionals", "US sectional charts for VFR navigation", "vfr", "map"}
                             : type == DownloadType::ifrLowCharts ? ChartFacts{"IFR Low Altitude", "Low altitude enroute charts (L1-L36)", "ifr_low", "route"}
                                                                  : ChartFacts{"IFR High Altitude", "High altitude enroute charts (H1-H12)", "ifr_high", "route"};
    const std::optional<QString>& installed = type == DownloadType::vfrCharts      ? s.installedData.vfrChartsVersion
                                              : type == DownloadType::ifrLowCharts ? s.installedData.ifrLowChartsVersion
                                                                                   : s.installedData.ifrHighChartsVersion;
    std::optional<DataFile> file;
    if (s.latestChartsManifest) {
        file = type == DownloadType::vfrCharts      ? s.latestChartsManifest->vfrSectionals()
               : type == DownloadType::ifrLowCharts ? s.latestChartsManifest->ifrLow()
                                                    : s.latestChartsManifest->ifrHigh();
    }
    const QString suffix = QString::fromLatin1(facts.suffix);
    QFrame* card = dmCard();
    card->setProperty("dataCard", suffix);
    auto* column = static_cast<QVBoxLayout*>(card->layout());
    column->addWidget(dmHead(QString::fromLatin1(facts.icon), QString::fromUtf8(facts.title), QString::fromUtf8(facts.line),
                             installed ? dmChip(*installed, QStringLiteral("key_data_installed_") + suffix) : nullptr));
    if (file) {
        column->addWidget(dmText(QStringLiteral("Size: ") + file->formattedSize(), 12, kDmGrey));
    }
    const bool newer = installed && s.latestChartsManifest && chartNewer(*installed, s.latestChartsManifest->version);
    if (installed && !newer) {
        column->addWidget(dmUpToDate(QStringLiteral("Up to Date"), QStringLiteral("key_data_up_to_date_") + suffix));
    } else {
        column->addWidget(downloadButton(s, type, newer, QStringLiteral("key_data_download_") + suffix, false));
    }
    return card;
}

QWidget* DataManagementScreen::buildSimpleCard(const DataState& s, DownloadType type)
{
    const bool terrain = type == DownloadType::terrainData;
    const bool installed = terrain ? s.installedData.activeTerrainData.has_value() : s.installedData.activeFboData.has_value();
    QFrame* card = dmCard();
    card->setProperty("dataCard", terrain ? QStringLiteral("terrain") : QStringLiteral("fbo"));
    auto* column = static_cast<QVBoxLayout*>(card->layout());
    const QString key = terrain ? QStringLiteral("terrain") : QStringLiteral("fbo");
    column->addWidget(dmHead(terrain ? QStringLiteral("terrain") : QStringLiteral("local_gas_station"),
                             terrain ? QStringLiteral("CONUS Terrain Elevation") : QStringLiteral("FBO & Fuel Prices"),
                             terrain ? QStringLiteral("TAWS-style terrain awareness overlay") : QStringLiteral("Fixed-base operators, services, and fuel pricing"),
                             installed ? dmChip(QStringLiteral("Installed"), QStringLiteral("key_data_installed_") + key) : nullptr));
    column->addWidget(dmText(terrain ? QStringLiteral("Size: ~17 MB download (~42 MB installed)") : QStringLiteral("Size: ~5 MB download"), 12, kDmGrey));
    if (installed) {
        column->addWidget(dmUpToDate(QStringLiteral("Installed"), QStringLiteral("data_installed_row_") + key));
    } else {
        column->addWidget(downloadButton(s, type, false, QStringLiteral("key_data_download_") + key, false));
    }
    return card;
}

static QCoro::Task<void> runDataConfirmation(QPointer<QWidget> context, QString title, QString text, QString key, std::function<void()> onConfirm)
{
    if (!context) {
        co_return;
    }
    ConfirmDialog* dialog = ConfirmDialog::open(context, title, text, QStringLiteral("Delete"), true);
    dialog->actionButton()->setObjectName(key);
    const std::optional<std::any> answer = co_await dialog->completion();
    const bool* confirmed = answer ? std::any_cast<bool>(&*answer) : nullptr;
    if (confirmed && *confirmed) {
        onConfirm();
    }
}

void DataManagementScreen::showDeleteAllConfirmation()
{
    QPointer<DataBloc> bloc = m_bloc;
    QCoro::Task<void> asking = runDataConfirmation(
        this, QStringLiteral("Delete All Data?"),
        QStringLiteral("This will delete all downloaded aviation data and charts. You will need to download them again to use the app."),
        QStringLiteral("key_data_delete_all_confirm"), [bloc] {
            if (bloc) {
                bloc->add(DeleteAllData{});
            }
        });
    Q_UNUSED(asking);
}

void DataManagementScreen::showDeletePlateConfirmation(const QString& state)
{
    QPointer<DataBloc> bloc = m_bloc;
    QCoro::Task<void> asking = runDataConfirmation(
        this, QStringLiteral("Delete ") + state + QStringLiteral(" Plates?"),
        QStringLiteral("This will delete all approach plates for ") + state + QStringLiteral(". You can download them again later."),
        QStringLiteral("key_data_plate_delete_confirm"), [bloc, state] {
            if (bloc) {
                bloc->add(DeletePlatesState{state});
            }
        });
    Q_UNUSED(asking);
}

// ---- Plates ----

QWidget* DataManagementScreen::buildPlatesCard(const DataState& s)
{
    QFrame* card = dmCard();
    card->setProperty("dataCard", QStringLiteral("plates"));
    auto* column = static_cast<QVBoxLayout*>(card->layout());
    if (!s.latestPlatesManifest) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("data_plates_checking"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(dmIcon(QStringLiteral("map"), kDmGrey));
        layout->addWidget(dmText(QStringLiteral("Checking for available plates..."), 13, kDmGrey), 1);
        auto* spinner = new CircularProgressIndicator(QColor::fromRgba(kDmGrey));
        spinner->setFixedSize(16, 16);
        layout->addWidget(spinner);
        column->addWidget(row);
        return card;
    }
    const PlatesManifest& m = *s.latestPlatesManifest;
    auto* toggle = new QWidget;
    toggle->setObjectName(QStringLiteral("key_plates_view_toggle"));
    auto* toggleRow = new QHBoxLayout(toggle);
    toggleRow->setContentsMargins(0, 0, 0, 0);
    toggleRow->setSpacing(0);
    for (const bool mapView : {false, true}) {
        auto* segment = new QToolButton;
        segment->setObjectName(mapView ? QStringLiteral("plates_view_map") : QStringLiteral("plates_view_list"));
        segment->setToolTip(mapView ? QStringLiteral("Show the map of states") : QStringLiteral("Show the list of states"));
        segment->setCheckable(true);
        segment->setChecked(m_showPlatesMap == mapView);
        segment->setIcon(MaterialIcons::icon(mapView ? QStringLiteral("public") : QStringLiteral("list"),
                                             QColor::fromRgba(m_showPlatesMap == mapView ? AppTheme::title : kDmGrey)));
        segment->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid #334155; padding: 4px 10px; background: transparent; }"
                                              "QToolButton:checked { background: rgba(217,70,239,0.25); }"));
        connect(segment, &QToolButton::clicked, this, [this, mapView] { setShowPlatesMap(mapView); });
        toggleRow->addWidget(segment);
    }
    column->addWidget(dmHead(QStringLiteral("map"), QStringLiteral("Approach Plates by State"),
                             QString::number(m.totalStates()) + QStringLiteral(" states, ") + QString::number(m.totalPlates()) + QStringLiteral(" plates"),
                             toggle));
    column->addWidget(dmText(QStringLiteral("Total size: ") + m.formattedTotalSize(), 12, kDmGrey));
    const QStringList downloaded = s.downloadedPlateStates();
    if (!downloaded.isEmpty()) {
        column->addWidget(dmText(QStringLiteral("Downloaded: ") + QString::number(downloaded.size()) + QStringLiteral(" states"), 12, kDmGreen400,
                                 QFont::Normal, QStringLiteral("data_plates_downloaded")));
    }
    auto* divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: #1E293B; border: none;"));
    column->addWidget(divider);
    if (m_showPlatesMap) {
        column->addWidget(buildPlatesMap(s));
        return card;
    }
    QStringList codes;
    for (const auto& entry : m.bundles) {
        codes.append(entry.first);
    }
    // Installed states the manifest no longer lists keep a row, so they can be deleted.
    for (const QString& code : downloaded) {
        if (!codes.contains(code)) {
            codes.append(code);
        }
    }
    std::sort(codes.begin(), codes.end());
    for (const QString& code : codes) {
        column->addWidget(buildPlateRow(s, code, m.bundle(code)));
    }
    return card;
}

QWidget* DataManagementScreen::buildPlateRow(const DataState& s, const QString& code, const PlatesBundleInfo* info)
{
    const bool downloaded = s.downloadedPlateStates().contains(code);
    const bool downloading = s.currentDownload == DownloadType::platesState && s.currentDownloadState == code;
    const bool queued = s.isPlatesStateQueued(code);
    const bool stale = s.stalePlateStates().contains(code);
    const QString version = s.latestPlatesManifest ? s.latestPlatesManifest->version : QString();
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("key_data_plate_state_") + code);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(12);
    auto* badge = new QLabel(code);
    badge->setFixedSize(40, 28);
    badge->setAlignment(Qt::AlignCenter);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    mono.setBold(true);
    badge->setFont(mono);
    badge->setStyleSheet(downloaded ? QStringLiteral("color: %1; background: %2; border-radius: 4px;").arg(dmColor(kDmGreen), dmColor(kDmGreen, 0.2))
                                    : QStringLiteral("color: %1; background: %2; border-radius: 4px;").arg(dmColor(kDmLightSlate), dmColor(kDmSlate800)));
    layout->addWidget(badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    if (info) {
        texts->addWidget(dmText(QString::number(info->plateCount) + QStringLiteral(" plates"), 13, AppTheme::bodyStrong));
        texts->addWidget(dmText(QString::number(info->airportCount) + QStringLiteral(" airports \u2022 ") + info->formattedSize(), 12, kDmGrey));
    } else {
        texts->addWidget(dmText(QStringLiteral("No longer published"), 13, kDmGrey));
    }
    const PlateStateBundle* bundle = s.installedPlateBundle(code);
    if (downloaded && bundle) {
        QLabel* line = stale ? dmText(QStringLiteral("Cycle ") + bundle->version + QStringLiteral(" \u2192 ") + version + QStringLiteral(" available"), 11,
                                      kDmAmber600, QFont::DemiBold)
                             : dmText(QStringLiteral("Cycle ") + bundle->version + QStringLiteral(" \u2022 up to date"), 11, kDmGreen400);
        line->setObjectName(QStringLiteral("key_data_plate_version_") + code);
        texts->addWidget(line);
    }
    layout->addLayout(texts, 1);
    const bool locked = s.isTypeQueued(DownloadType::platesState, code);
    auto iconButton = [&](const QString& icon, QRgb color, const QString& tip, const QString& key) {
        auto* b = new QToolButton;
        b->setObjectName(key);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        b->setIcon(MaterialIcons::icon(icon, QColor::fromRgba(color)));
        b->setIconSize(QSize(22, 22));
        b->setEnabled(!locked);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    if (downloading) {
        auto* spinner = new CircularProgressIndicator(QColor::fromRgba(kDmAccent));
        spinner->setObjectName(QStringLiteral("data_plate_spinner_") + code);
        spinner->setFixedSize(20, 20);
        layout->addWidget(spinner);
    } else if (queued) {
        auto* hourglass = dmIcon(QStringLiteral("hourglass_empty"), kDmOrange, 22);
        hourglass->setObjectName(QStringLiteral("data_plate_queued_") + code);
        layout->addWidget(hourglass);
    } else if (downloaded) {
        if (stale && info) {
            auto* update = iconButton(QStringLiteral("update"), kDmAmber600, QStringLiteral("Update ") + code + QStringLiteral(" to cycle ") + version,
                                      QStringLiteral("key_data_plate_update_") + code);
            connect(update, &QToolButton::clicked, this, [this, code] { send(EnqueueDownload{DownloadType::platesState, code}); });
            layout->addWidget(update);
        }
        auto* remove = iconButton(QStringLiteral("delete"), kDmRed400, QStringLiteral("Delete plates for ") + code,
                                  QStringLiteral("key_data_plate_delete_") + code);
        connect(remove, &QToolButton::clicked, this, [this, code] { showDeletePlateConfirmation(code); });
        layout->addWidget(remove);
    } else if (info) {
        auto* download = iconButton(QStringLiteral("download"), kDmAccent, QStringLiteral("Download plates for ") + code,
                                    QStringLiteral("key_data_plate_download_") + code);
        connect(download, &QToolButton::clicked, this, [this, code] { send(EnqueueDownload{DownloadType::platesState, code}); });
        layout->addWidget(download);
    }
    return row;
}

QColor DataManagementScreen::plateFill(const QString& code) const
{
    const DataState& s = m_state;
    const auto alpha = [](QRgb rgb, double a) {
        QColor c = QColor::fromRgba(rgb);
        c.setAlphaF(static_cast<float>(a));
        return c;
    };
    if (!s.latestPlatesManifest || !s.latestPlatesManifest->bundle(code)) {
        return QColor::fromRgba(kDmSlate800);
    }
    if (s.currentDownload == DownloadType::platesState && s.currentDownloadState == code) {
        return alpha(kDmAccent, 0.85);
    }
    if (s.isPlatesStateQueued(code)) {
        return alpha(kDmOrange, 0.55);
    }
    if (!s.downloadedPlateStates().contains(code)) {
        return QColor::fromRgba(kDmSlate700);
    }
    return s.stalePlateStates().contains(code) ? alpha(kDmAmber600, 0.65) : alpha(kDmGreen, 0.55);
}

QWidget* DataManagementScreen::buildPlatesMap(const DataState&)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QPointer<DataManagementScreen> self(this);
    m_platesMap = new UsStatePickerMap([this](const QString& code) { return plateFill(code); },
                                       [this](const QString& code) { tapPlatesState(code); },
                                       [self](bool multi) {
                                           if (!self || self->m_mapGestureActive == multi) {
                                               return;
                                           }
                                           self->m_mapGestureActive = multi;
                                           // Two fingers zoom the map, not the list.
                                           self->m_scroll->verticalScrollBar()->setEnabled(!multi);
                                           self->m_scroll->setVerticalScrollBarPolicy(multi ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
                                       });
    m_platesMap->setObjectName(QStringLiteral("key_plates_state_map"));
    // The card's column does not pass the map's height-for-width on: give it room to be read.
    m_platesMap->setMinimumHeight(420);
    m_platesMap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(m_platesMap);
    auto* legend = new QWidget;
    auto* legendRow = new QHBoxLayout(legend);
    legendRow->setContentsMargins(0, 0, 0, 0);
    legendRow->setSpacing(12);
    const auto legendDot = [](const QColor& color, const QString& label) {
        auto* entry = new QWidget;
        auto* row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto* dot = new QLabel;
        dot->setFixedSize(10, 10);
        dot->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,%4); border-radius: 5px;")
                               .arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF()));
        row->addWidget(dot);
        row->addWidget(dmText(label, 11, kDmGrey));
        return entry;
    };
    QColor installed = QColor::fromRgba(kDmGreen);
    installed.setAlphaF(0.55F);
    legendRow->addWidget(legendDot(installed, QStringLiteral("installed")));
    legendRow->addWidget(legendDot(QColor::fromRgba(kDmAmber600), QStringLiteral("update available")));
    legendRow->addWidget(legendDot(QColor::fromRgba(kDmAccent), QStringLiteral("downloading")));
    legendRow->addWidget(legendDot(QColor::fromRgba(kDmSlate700), QStringLiteral("tap to download")));
    legendRow->addWidget(dmText(QStringLiteral("pinch to zoom"), 11, AppTheme::muted));
    legendRow->addStretch(1);
    column->addWidget(legend);
    return box;
}

void DataManagementScreen::tapPlatesState(const QString& state)
{
    const DataState& s = m_state;
    MessageArea* area = MessageArea::of(this);
    const PlatesBundleInfo* info = s.latestPlatesManifest ? s.latestPlatesManifest->bundle(state) : nullptr;
    if (!info) {
        if (area) {
            area->showMessage(QStringLiteral("No plates published for ") + state);
        }
        return;
    }
    if ((s.currentDownload == DownloadType::platesState && s.currentDownloadState == state) || s.isPlatesStateQueued(state)) {
        if (area) {
            area->showMessage(state + QStringLiteral(" plates already downloading"));
        }
        return;
    }
    if (s.downloadedPlateStates().contains(state)) {
        showPlateStateSheet(state);
        return;
    }
    // The holder answers at once and the state read here is replaced: take the size first.
    const QString message = QStringLiteral("Downloading ") + state + QStringLiteral(" plates (") + info->formattedSize() + QStringLiteral(")\u2026");
    send(EnqueueDownload{DownloadType::platesState, state});
    if (area) {
        area->showMessage(message);
    }
}

void DataManagementScreen::showPlateStateSheet(const QString& state)
{
    const DataState& s = m_state;
    const bool stale = s.stalePlateStates().contains(state);
    const std::optional<PlateStateBundle> bundle =
        s.installedPlateBundle(state) ? std::optional<PlateStateBundle>(*s.installedPlateBundle(state)) : std::nullopt;
    const QString version = s.latestPlatesManifest ? s.latestPlatesManifest->version : QString();
    QPointer<DataManagementScreen> self(this);
    AdaptiveSheet::open(this, [=](AdaptiveSheet& sheet) -> QWidget* {
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("data_plates_state_sheet"));
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(16, 12, 16, 20);
        column->setSpacing(4);
        column->addWidget(dmText(state + QStringLiteral(" plates"), 16, AppTheme::title, QFont::DemiBold));
        const QString subtitle = !bundle ? QStringLiteral("Installed")
                                 : stale ? QStringLiteral("Cycle ") + bundle->version + QStringLiteral(" \u2192 ") + version + QStringLiteral(" available")
                                         : QStringLiteral("Cycle ") + bundle->version + QStringLiteral(" \u2022 up to date");
        column->addWidget(dmText(subtitle, 13, kDmGrey, QFont::Normal, QStringLiteral("data_plates_sheet_subtitle")));
        auto tile = [&](const QString& icon, QRgb color, const QString& title, const QString& key) {
            auto* button = new QPushButton(MaterialIcons::icon(icon, QColor::fromRgba(color)), title);
            button->setObjectName(key);
            button->setFlat(true);
            button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 12px 4px; color: #E2E8F0; border: none; }"
                                                 "QPushButton:hover { background: #1E293B; }"));
            column->addWidget(button);
            return button;
        };
        if (stale) {
            QPushButton* update = tile(QStringLiteral("update"), kDmAmber600, QStringLiteral("Update to cycle ") + version, QStringLiteral("key_plates_map_update"));
            QObject::connect(update, &QPushButton::clicked, &sheet, [&sheet, self, state] {
                sheet.dismiss();
                if (self) {
                    self->send(EnqueueDownload{DownloadType::platesState, state});
                }
            });
        }
        QPushButton* remove = tile(QStringLiteral("delete"), kDmRed400, QStringLiteral("Delete ") + state + QStringLiteral(" plates"), QStringLiteral("key_plates_map_delete"));
        QObject::connect(remove, &QPushButton::clicked, &sheet, [&sheet, self, state] {
            sheet.dismiss();
            if (self) {
                self->showDeletePlateConfirmation(state);
            }
        });
        return body;
    });
}

} // namespace qm
