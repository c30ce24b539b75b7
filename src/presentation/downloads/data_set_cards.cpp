#include "presentation/downloads/data_set_cards.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"
#include "presentation/downloads/data_card_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

bool dmIsInteger(const QString& text, qint64* value)
{
    bool ok = false;
    *value = text.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

QString DataSetCards::formatDate(const std::optional<QDateTime>& date)
{
    if (!date || !date->isValid()) {
        return QStringLiteral("Unknown");
    }
    return date->date().toString(QStringLiteral("yyyy-MM-dd"));
}

bool DataSetCards::chartNewer(const QString& installed, const QString& latest)
{
    qint64 a = 0;
    qint64 b = 0;
    if (dmIsInteger(installed, &a) && dmIsInteger(latest, &b)) {
        return b > a;
    }
    return latest > installed;
}

QWidget* DataSetCards::downloadButton(const DataState& s, DownloadType type, bool hasUpdate, const QString& key, bool filled, const Send& send)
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
    QObject::connect(button, &QPushButton::clicked, button, [send, t] { send(EnqueueDownload{t, std::nullopt}); });
    return button;
}

QWidget* DataSetCards::aviation(const DataState& s, const QDateTime& now, const Send& send)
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
        if (s.latestDataManifest && s.latestDataManifest->isValid(now)) {
            column->addWidget(dmInfoRow(QStringLiteral("Valid until"), formatDate(s.latestDataManifest->expirationDate)));
        }
    }
    if (s.latestDataManifest) {
        if (const auto file = s.latestDataManifest->aviationDatabase()) {
            column->addWidget(dmInfoRow(QStringLiteral("Download size"), file->formattedSize()));
        }
    }
    if (installed && !s.aviationUpdateApplies()) {
        column->addWidget(dmUpToDate(QStringLiteral("Up to Date"), QStringLiteral("key_data_up_to_date_aviation")));
    } else {
        column->addWidget(downloadButton(s, DownloadType::aviationData, s.aviationUpdateApplies(), QStringLiteral("key_data_download_aviation"), true, send));
    }
    return card;
}

QWidget* DataSetCards::chart(const DataState& s, DownloadType type, const Send& send)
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
        column->addWidget(downloadButton(s, type, newer, QStringLiteral("key_data_download_") + suffix, false, send));
    }
    return card;
}

QWidget* DataSetCards::simple(const DataState& s, DownloadType type, const Send& send)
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
        column->addWidget(downloadButton(s, type, false, QStringLiteral("key_data_download_") + key, false, send));
    }
    return card;
}

QWidget* DataSetCards::plateRow(const DataState& s, const QString& code, const PlatesBundleInfo* info, const Send& send,
                                const std::function<void(const QString&)>& askDelete)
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
            QObject::connect(update, &QToolButton::clicked, update, [send, code] { send(EnqueueDownload{DownloadType::platesState, code}); });
            layout->addWidget(update);
        }
        auto* remove = iconButton(QStringLiteral("delete"), kDmRed400, QStringLiteral("Delete plates for ") + code,
                                  QStringLiteral("key_data_plate_delete_") + code);
        QObject::connect(remove, &QToolButton::clicked, remove, [askDelete, code] { askDelete(code); });
        layout->addWidget(remove);
    } else if (info) {
        auto* download = iconButton(QStringLiteral("download"), kDmAccent, QStringLiteral("Download plates for ") + code,
                                    QStringLiteral("key_data_plate_download_") + code);
        QObject::connect(download, &QToolButton::clicked, download, [send, code] { send(EnqueueDownload{DownloadType::platesState, code}); });
        layout->addWidget(download);
    }
    return row;
}

} // namespace qm
