#include "presentation/downloads/background_download_indicator.h"

#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"
#include "presentation/downloads/data_bloc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

constexpr QRgb kChipContainer = 0xFF1E3A5F;
constexpr int kChipRing = 24;

} // namespace

BackgroundDownloadIndicator::BackgroundDownloadIndicator(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("background_download_indicator"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground, false);
    setStyleSheet(QStringLiteral("QLabel, QToolButton { background: transparent; border: none; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8 + kChipRing + 10, 6, 6, 6);
    row->setSpacing(6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    m_label = new QLabel;
    m_label->setObjectName(QStringLiteral("download_indicator_label"));
    QFont labelFont = AppTheme::font(AppTheme::TextStyle::bodySmall);
    labelFont.setWeight(QFont::DemiBold);
    m_label->setFont(labelFont);
    m_label->setStyleSheet(QStringLiteral("color: #F1F5F9;"));
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("download_indicator_status"));
    QFont statusFont = AppTheme::font(AppTheme::TextStyle::bodySmall);
    statusFont.setPixelSize(10);
    m_status->setFont(statusFont);
    m_status->setStyleSheet(QStringLiteral("color: rgba(241,245,249,0.7);"));
    texts->addWidget(m_label);
    texts->addWidget(m_status);
    row->addLayout(texts);
    m_cancel = new QToolButton;
    m_cancel->setObjectName(QStringLiteral("download_indicator_cancel"));
    m_cancel->setToolTip(QStringLiteral("Cancel download"));
    m_cancel->setAutoRaise(true);
    m_cancel->setIcon(MaterialIcons::icon(QStringLiteral("close"), QColor(241, 245, 249, 179)));
    m_cancel->setIconSize(QSize(18, 18));
    connect(m_cancel, &QToolButton::clicked, this, [this] {
        if (m_bloc) {
            m_bloc->add(CancelDownload{});
        }
    });
    row->addWidget(m_cancel);
    hide();
}

void BackgroundDownloadIndicator::attach(DataBloc* bloc)
{
    if (m_bloc) {
        disconnect(m_bloc, nullptr, this, nullptr);
    }
    m_bloc = bloc;
    m_running = false;
    m_progress = -1.0;
    if (m_bloc) {
        connect(m_bloc, &DataBloc::stateChanged, this, &BackgroundDownloadIndicator::onState);
    }
    onState();
}

QString BackgroundDownloadIndicator::labelText() const { return m_label->text(); }
QString BackgroundDownloadIndicator::statusText() const { return m_status->isHidden() ? QString() : m_status->text(); }
QString BackgroundDownloadIndicator::ringText() const { return QString::number(static_cast<int>(std::lround(m_progress * 100.0))); }
QString BackgroundDownloadIndicator::detailPercent(double progress) { return QString::number(progress * 100.0, 'f', 1) + QLatin1Char('%'); }

void BackgroundDownloadIndicator::onState()
{
    const bool running = m_bloc && m_bloc->state().currentDownload != DownloadType::none;
    if (!running) {
        if (m_running || isVisible()) {
            m_running = false;
            hide();
            Q_EMIT placementChanged();
        }
        return;
    }
    const DataState& s = m_bloc->state();
    const int kind = static_cast<int>(s.currentDownload);
    const bool progressChanged = std::isnan(s.downloadProgress) || s.downloadProgress != m_progress;
    if (m_running && kind == m_kind && !progressChanged) {
        return;
    }
    m_running = true;
    m_kind = kind;
    m_progress = s.downloadProgress;
    m_label->setText(s.currentDownloadName());
    m_status->setVisible(s.downloadStatus.has_value());
    m_status->setText(s.downloadStatus.value_or(QString()));
    adjustSize();
    show();
    raise();
    update();
    Q_EMIT placementChanged();
}

QSize BackgroundDownloadIndicator::sizeHint() const
{
    QSize size = QWidget::sizeHint();
    return {size.width(), std::max(size.height(), kChipRing + 12)};
}

void BackgroundDownloadIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A raised pill: a soft shadow, then the card.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 90));
    painter.drawRoundedRect(card.translated(0, 1.5), card.height() / 2, card.height() / 2);
    painter.setBrush(QColor::fromRgba(kChipContainer));
    painter.drawRoundedRect(card, card.height() / 2, card.height() / 2);

    const QRectF ring(8, (height() - kChipRing) / 2.0, kChipRing, kChipRing);
    const QRectF inner = ring.adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 50), 3));
    painter.drawEllipse(inner);
    const double fraction = std::clamp(std::isnan(m_progress) ? 0.0 : m_progress, 0.0, 1.0);
    painter.setPen(QPen(QColor::fromRgba(0xFFD946EF), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(inner, 90 * 16, -static_cast<int>(fraction * 360 * 16));
    QFont number = font();
    number.setBold(true);
    number.setPixelSize(8);
    painter.setFont(number);
    painter.setPen(Qt::white);
    painter.drawText(ring, Qt::AlignCenter, ringText());
}

void BackgroundDownloadIndicator::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        openDetails();
    }
    QWidget::mouseReleaseEvent(event);
}

void BackgroundDownloadIndicator::openDetails()
{
    if (!m_bloc) {
        return;
    }
    const DataState snapshot = m_bloc->state();
    QPointer<DataBloc> bloc = m_bloc;
    AdaptiveSheetOptions options;
    options.dialogMaxHeight = 400;
    options.dialogMaxWidth = 400;
    AdaptiveSheet::open(
        this,
        [snapshot, bloc](AdaptiveSheet& sheet) -> QWidget* {
            auto* body = new QWidget;
            body->setObjectName(QStringLiteral("download_details_sheet"));
            auto* column = new QVBoxLayout(body);
            column->setContentsMargins(20, 16, 20, 24);
            column->setSpacing(12);
            auto* head = new QHBoxLayout;
            auto* icon = new QLabel;
            icon->setPixmap(MaterialIcons::icon(QStringLiteral("download"), QColor::fromRgba(AppTheme::accent)).pixmap(24, 24));
            auto* title = new QLabel(QStringLiteral("Downloading ") + snapshot.currentDownloadName());
            title->setObjectName(QStringLiteral("download_details_title"));
            QFont titleFont = AppTheme::font(AppTheme::TextStyle::titleMedium);
            titleFont.setWeight(QFont::DemiBold);
            title->setFont(titleFont);
            head->addWidget(icon);
            head->addWidget(title, 1);
            column->addLayout(head);
            auto* bar = new QProgressBar;
            bar->setObjectName(QStringLiteral("download_details_progress"));
            bar->setRange(0, 1000);
            bar->setValue(static_cast<int>(std::lround(std::clamp(snapshot.downloadProgress, 0.0, 1.0) * 1000)));
            bar->setTextVisible(false);
            bar->setFixedHeight(6);
            column->addWidget(bar);
            auto* line = new QHBoxLayout;
            auto* status = new QLabel(snapshot.downloadStatus.value_or(QStringLiteral("Downloading...")));
            status->setStyleSheet(QStringLiteral("color: #94A3B8;"));
            auto* percent = new QLabel(detailPercent(snapshot.downloadProgress));
            percent->setObjectName(QStringLiteral("download_details_percent"));
            percent->setStyleSheet(QStringLiteral("color: #CBD5E1;"));
            line->addWidget(status, 1);
            line->addWidget(percent);
            column->addLayout(line);
            auto* buttons = new QHBoxLayout;
            buttons->addStretch(1);
            auto* cancel = new QPushButton(QStringLiteral("Cancel Download"));
            cancel->setObjectName(QStringLiteral("download_details_cancel"));
            cancel->setFlat(true);
            cancel->setStyleSheet(QStringLiteral("color: #EF4444; padding: 8px 12px;"));
            auto* keep = new QPushButton(QStringLiteral("Continue in Background"));
            keep->setObjectName(QStringLiteral("download_details_continue"));
            keep->setDefault(true);
            buttons->addWidget(cancel);
            buttons->addWidget(keep);
            column->addLayout(buttons);
            QObject::connect(cancel, &QPushButton::clicked, &sheet, [&sheet, bloc] {
                if (bloc) {
                    bloc->add(CancelDownload{});
                }
                sheet.dismiss();
            });
            QObject::connect(keep, &QPushButton::clicked, &sheet, [&sheet] { sheet.dismiss(); });
            return body;
        },
        options);
}

} // namespace qm
