#include "presentation/downloads/data_management_screen.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/confirm_dialog.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/flow_layout.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/common/pop_or_go.h"
#include "presentation/common/screen_app_bar.h"
#include "presentation/downloads/data_bloc.h"
#include "presentation/downloads/data_card_parts.h"
#include "presentation/downloads/data_set_cards.h"
#include "presentation/downloads/data_status_card.h"
#include "presentation/settings/us_state_picker_map.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {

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

    m_status = new DataStatusCard(sender());
    m_column->addWidget(m_status);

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
               [this](const DataState& s) { return DataSetCards::aviation(s, m_now, sender()); });
    addSection(QStringLiteral("VFR Sectional Charts"), [installedKey](const DataState& s) { return installedKey(s) + dmManifestSignature(s); },
               [this](const DataState& s) { return DataSetCards::chart(s, DownloadType::vfrCharts, sender()); });
    addSection(QStringLiteral("IFR Enroute Charts"), [installedKey](const DataState& s) { return installedKey(s) + dmManifestSignature(s); },
               [this](const DataState& s) {
                   auto* pair = new QWidget;
                   auto* column = new QVBoxLayout(pair);
                   column->setContentsMargins(0, 0, 0, 0);
                   column->setSpacing(8);
                   column->addWidget(DataSetCards::chart(s, DownloadType::ifrLowCharts, sender()));
                   column->addWidget(DataSetCards::chart(s, DownloadType::ifrHighCharts, sender()));
                   return pair;
               });
    addSection(QStringLiteral("Terrain Data"), installedKey, [this](const DataState& s) { return DataSetCards::simple(s, DownloadType::terrainData, sender()); });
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
                       key += s.platesManifestChecked ? QStringLiteral("none offered") : QStringLiteral("none");
                   }
                   for (const PlateStateBundle& b : s.downloadedPlateBundles) {
                       key += b.state + b.version + b.checksum;
                   }
                   return key;
               },
               [this](const DataState& s) { return buildPlatesCard(s); });
    addSection(QStringLiteral("FBO & Fuel Data"), installedKey, [this](const DataState& s) { return DataSetCards::simple(s, DownloadType::fboData, sender()); });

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

DataSetCards::Send DataManagementScreen::sender()
{
    return [self = QPointer<DataManagementScreen>(this)](const DataEvent& event) {
        if (self) {
            self->send(event);
        }
    };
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
    m_status->render(state);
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
            if (section->content->isAncestorOf(QApplication::focusWidget())) {
                // Hiding the focused button would hand focus to the next field, and the scroll
                // area would jump to it (the page leapt to its end on every Download).
                m_scroll->setFocus(Qt::OtherFocusReason);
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

// ---- Confirmations ----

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
    if (!s.latestPlatesManifest && s.platesManifestChecked) {
        // The host answered without a manifest: it offers no plates (the local services serve none).
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("data_plates_none"));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(dmIcon(QStringLiteral("map"), kDmGrey));
        QLabel* text = dmText(QStringLiteral("No approach plates are available from the data service."), 13, kDmGrey);
        text->setObjectName(QStringLiteral("data_plates_none_text"));
        text->setWordWrap(true);
        layout->addWidget(text, 1);
        auto* again = new QPushButton(QStringLiteral("Check Again"));
        again->setObjectName(QStringLiteral("data_plates_check_again"));
        again->setCursor(Qt::PointingHandCursor);
        connect(again, &QPushButton::clicked, this, [this] { send(LoadPlatesData{}); });
        layout->addWidget(again);
        column->addWidget(row);
        return card;
    }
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
        column->addWidget(DataSetCards::plateRow(s, code, m.bundle(code), sender(), [self = QPointer<DataManagementScreen>(this)](const QString& c) {
            if (self) {
                self->showDeletePlateConfirmation(c);
            }
        }));
    }
    return card;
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
    // As tall as the map's shape is at the card's width, without a blank band below it.
    QSizePolicy mapPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    mapPolicy.setHeightForWidth(true);
    m_platesMap->setSizePolicy(mapPolicy);
    column->addWidget(m_platesMap);
    // The legend wraps in a narrow window instead of pushing the card past the right edge.
    auto* legend = new QWidget;
    legend->setObjectName(QStringLiteral("data_plates_legend"));
    auto* legendRow = new FlowLayout(12, 6, legend);
    legendRow->setContentsMargins(0, 0, 0, 0);
    const auto legendDot = [](const QColor& color, const QString& label) {
        auto* entry = new QWidget;
        entry->setObjectName(QStringLiteral("data_plates_legend_entry"));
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
    QLabel* pinch = dmText(QStringLiteral("pinch to zoom"), 11, AppTheme::muted);
    pinch->setObjectName(QStringLiteral("data_plates_legend_entry"));
    legendRow->addWidget(pinch);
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
