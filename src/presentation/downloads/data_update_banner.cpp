#include "presentation/downloads/data_update_banner.h"

#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/confirm_dialog.h"
#include "presentation/common/material_icons.h"
#include "presentation/downloads/data_bloc.h"
#include "presentation/common/layout_items.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr QRgb kBannerOrange700 = 0xFFF57C00;
constexpr QRgb kBannerGreen700 = 0xFF388E3C;
constexpr QRgb kBannerBlue700 = 0xFF1976D2;

QString bannerShortDate(const QDateTime& date) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(date.date(), QStringLiteral("MMM d")); }

QPushButton* bannerTextButton(const QString& text, const QString& name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: none; font-weight: 600; padding: 6px 10px; }"
                                         "QPushButton:hover { background: rgba(255,255,255,0.12); border-radius: 6px; }"));
    return button;
}

} // namespace

DataUpdateBanner::DataUpdateBanner(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("data_update_banner"));
    // The strip's colour shows through every part of it.
    setStyleSheet(QStringLiteral("QWidget { background: transparent; }"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(16, 8, 8, 8);
    m_row->setSpacing(12);
    m_icon = new QLabel;
    m_icon->setFixedSize(24, 24);
    m_row->addWidget(m_icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("data_update_banner_title"));
    QFont titleFont = AppTheme::font(AppTheme::TextStyle::bodyMedium);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    // A narrow window wraps the texts onto more lines rather than cutting them mid-word.
    m_title->setWordWrap(true);
    m_detail = new QLabel;
    m_detail->setObjectName(QStringLiteral("data_update_banner_detail"));
    m_detail->setFont(AppTheme::font(AppTheme::TextStyle::bodySmall));
    m_detail->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.7);"));
    m_detail->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    m_row->addLayout(texts, 1);
    m_actions = new QWidget;
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(4);
    m_row->addWidget(m_actions);
    hide();
}

void DataUpdateBanner::attach(DataBloc* bloc)
{
    if (m_bloc) {
        disconnect(m_bloc, nullptr, this, nullptr);
    }
    m_bloc = bloc;
    m_facts.reset();
    if (m_bloc) {
        connect(m_bloc, &DataBloc::stateChanged, this, &DataUpdateBanner::onState);
    }
    onState();
}

QString DataUpdateBanner::titleText() const { return m_kind == Kind::none ? QString() : m_title->text(); }
QString DataUpdateBanner::detailText() const { return m_kind == Kind::none || m_detail->isHidden() ? QString() : m_detail->text(); }

DataUpdateBanner::Kind DataUpdateBanner::choose(const DataState& state, const QDateTime& now)
{
    if (state.installedData.hasPendingDataReadyForActivation(now)) {
        return Kind::pendingActivation;
    }
    if (state.shouldShowUpdateBanner() && state.latestDataManifest) {
        return Kind::updateAvailable;
    }
    if (state.hasPreReleaseAvailable && !state.prereleaseVersions(now).empty()) {
        return Kind::preRelease;
    }
    return Kind::none;
}

void DataUpdateBanner::onState()
{
    if (!m_bloc) {
        m_kind = Kind::none;
        hide();
        return;
    }
    const DataState& s = m_bloc->state();
    const QDateTime now = m_bloc->clock().now();
    Facts facts{s.aviationUpdateApplies(), s.hasPreReleaseAvailable, s.installedData.hasPendingDataReadyForActivation(now),
                s.latestDataManifest ? s.latestDataManifest->version + QLatin1Char('|') + s.latestDataManifest->effectiveDate.toString(Qt::ISODate)
                                     : QString(),
                s.dismissedBannerVersion.value_or(QString())};
    if (m_facts && *m_facts == facts) {
        return;
    }
    m_facts = facts;
    rebuild();
}

void DataUpdateBanner::rebuild()
{
    ++m_rebuilds;
    const DataState& s = m_bloc->state();
    const QDateTime now = m_bloc->clock().now();
    m_kind = choose(s, now);
    LayoutItems::clear(m_actions->layout());
    auto* actions = static_cast<QHBoxLayout*>(m_actions->layout());
    QString iconName;
    m_detail->show();
    QPointer<DataBloc> bloc = m_bloc;
    switch (m_kind) {
    case Kind::none:
        hide();
        return;
    case Kind::pendingActivation: {
        m_color = QColor::fromRgba(kBannerOrange700);
        iconName = QStringLiteral("update");
        m_title->setText(QStringLiteral("New data ready to activate"));
        const auto& pending = s.installedData.pendingAviationData;
        if (pending) {
            m_detail->setText(QStringLiteral("Version ") + pending->version + QStringLiteral(" is now effective"));
        } else {
            m_detail->hide();
        }
        auto* activate = new QPushButton(QStringLiteral("Activate Now"));
        activate->setObjectName(QStringLiteral("data_banner_activate"));
        activate->setCursor(Qt::PointingHandCursor);
        activate->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #F57C00; border: none; border-radius: 16px; "
                                               "font-weight: 600; padding: 6px 14px; }"));
        connect(activate, &QPushButton::clicked, this, [bloc] {
            if (bloc) {
                bloc->add(ActivatePendingData{QStringLiteral("aviation")});
            }
        });
        actions->addWidget(activate);
        break;
    }
    case Kind::updateAvailable: {
        m_color = QColor::fromRgba(kBannerGreen700);
        iconName = QStringLiteral("download");
        m_title->setText(QStringLiteral("Aviation data update available"));
        m_detail->setText(QStringLiteral("Version ") + s.latestDataManifest->version + QStringLiteral(" (effective ") +
                          bannerShortDate(s.latestDataManifest->effectiveDate) + QLatin1Char(')'));
        auto* download = bannerTextButton(QStringLiteral("Download"), QStringLiteral("data_banner_download"));
        connect(download, &QPushButton::clicked, this, [this] {
            if (AppRouter* router = AppRouter::of(this)) {
                router->push(QStringLiteral("/settings/data"));
            }
        });
        auto* dismiss = new QToolButton;
        dismiss->setObjectName(QStringLiteral("data_banner_dismiss"));
        dismiss->setToolTip(QStringLiteral("Dismiss"));
        dismiss->setIcon(MaterialIcons::icon(QStringLiteral("close"), Qt::white));
        dismiss->setAutoRaise(true);
        dismiss->setCursor(Qt::PointingHandCursor);
        connect(dismiss, &QToolButton::clicked, this, [bloc] {
            if (bloc) {
                bloc->add(DismissUpdateBanner{});
            }
        });
        actions->addWidget(download);
        actions->addWidget(dismiss);
        break;
    }
    case Kind::preRelease: {
        m_color = QColor::fromRgba(kBannerBlue700);
        iconName = QStringLiteral("upcoming");
        const VersionSummary first = s.prereleaseVersions(now).front();
        m_title->setText(QStringLiteral("New AIRAC cycle available"));
        m_detail->setText(QStringLiteral("Effective ") + bannerShortDate(first.effectiveDate) + QStringLiteral(" (") +
                          QString::number(first.daysUntilEffective(now)) + QStringLiteral(" days)"));
        auto* download = bannerTextButton(QStringLiteral("Download Now"), QStringLiteral("data_banner_prerelease"));
        connect(download, &QPushButton::clicked, this, [this, first] {
            QCoro::Task<void> showing = showPreReleaseDialog(first);
            Q_UNUSED(showing);
        });
        actions->addWidget(download);
        break;
    }
    }
    QIcon icon = MaterialIcons::icon(iconName, Qt::white);
    m_icon->setPixmap(icon.pixmap(24, 24));
    show();
    update();
}

QCoro::Task<void> DataUpdateBanner::showPreReleaseDialog(VersionSummary version)
{
    QPointer<DataBloc> bloc = m_bloc;
    QPointer<DataUpdateBanner> self(this);
    const QString text = QStringLiteral("Version ") + version.version + QStringLiteral(" will become effective on ") +
                         QLocale(QLocale::English, QLocale::UnitedStates).toString(version.effectiveDate.date(), QStringLiteral("MMMM d, yyyy")) +
                         QStringLiteral(".\n\nDownload now to be ready when the new cycle begins. The data will automatically activate on the effective date.");
    ConfirmDialog* dialog = ConfirmDialog::open(this, QStringLiteral("Download Pre-Release Data"), text, QStringLiteral("Download"));
    dialog->setObjectName(QStringLiteral("data_prerelease_dialog"));
    dialog->cancelButton()->setText(QStringLiteral("Later"));
    const std::optional<std::any> answer = co_await dialog->completion();
    const bool* confirmed = answer ? std::any_cast<bool>(&*answer) : nullptr;
    if (confirmed && *confirmed && bloc) {
        bloc->add(DownloadPreReleaseVersion{version.version, QStringLiteral("aviation")});
    }
}

void DataUpdateBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_color);
}

} // namespace qm
