#include "presentation/downloads/chart_installer.h"

#include "core/utils/run_in_worker.h"
#include "data/downloads/data_repository_impl.h"
#include "presentation/downloads/chart_release_hand_off.h"
#include "presentation/downloads/data_install_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>

namespace qm {

ChartInstaller::ChartInstaller(DataRepositoryImpl& repository, QString chartsDirectory, Clock& clock, qint64 releaseTimeoutMs,
                               std::function<void()> ask, std::function<std::optional<QString>()> chartsVersion,
                               std::function<bool()> closed, QObject* parent)
    : QObject(parent), m_repository(repository), m_chartsDirectory(std::move(chartsDirectory)), m_clock(clock),
      m_release(new ChartReleaseHandOff(clock, releaseTimeoutMs, this)), m_ask(std::move(ask)), m_chartsVersion(std::move(chartsVersion)),
      m_closed(std::move(closed))
{
}

QCoro::Task<ChartInstallOutcome> ChartInstaller::install(QString source, DownloadType kind)
{
    QPointer<ChartInstaller> self = this;
    const QString target = QDir(m_chartsDirectory).filePath(QFileInfo(source).fileName());
    const quint64 run = ++m_run;
    m_pending = PendingChartInstall{source, target, kind, run};
    if (!QFileInfo::exists(target)) {
        dataLog(QStringLiteral("First-time chart download, moving directly"));
        auto placing = place(run, false);
        co_return co_await std::move(placing);
    }
    dataLog(QStringLiteral("Chart file exists, requesting provider release before move"));
    auto waiting = m_release->wait(m_ask);
    const ChartReleaseHandOff::Outcome outcome = co_await std::move(waiting);
    if (gone(self) || outcome == ChartReleaseHandOff::Outcome::abandoned) {
        co_return ChartInstallOutcome{};
    }
    if (outcome == ChartReleaseHandOff::Outcome::timedOut) {
        dataLog(QStringLiteral("Chart install timeout — forcing move attempt"));
    }
    if (!m_pending || m_pending->run != run) {
        // Cancelled while it waited.
        co_return ChartInstallOutcome{};
    }
    dataLog(QStringLiteral("Providers released, moving chart file into place"));
    auto placing = place(run, true);
    co_return co_await std::move(placing);
}

QCoro::Task<ChartInstallOutcome> ChartInstaller::place(quint64 run, bool afterRelease)
{
    QPointer<ChartInstaller> self = this;
    m_pending->moving = true;
    const PendingChartInstall pending = *m_pending;
    // Whether a cancel came while the file moved: then the next download owns the state.
    const auto cancelledMeanwhile = [this, run] { return !m_pending || m_pending->run != run || m_pending->cancelled; };
    ChartInstallOutcome outcome;
    try {
        auto moving = moveIntoPlace(pending.source, pending.target);
        co_await std::move(moving);
        if (gone(self)) {
            co_return ChartInstallOutcome{};
        }
        if (afterRelease) {
            dataLog(QStringLiteral("Chart file moved successfully to ") + pending.target);
        }
        auto recording = record(pending.kind);
        InstalledData installed = co_await std::move(recording);
        if (gone(self)) {
            co_return ChartInstallOutcome{};
        }
        const bool cancelled = cancelledMeanwhile();
        m_pending.reset();
        if (!cancelled && !afterRelease) {
            dataLog(QStringLiteral("Saved installed data, emitting success state"));
        }
        outcome.kind = cancelled ? ChartInstallOutcome::Kind::cancelledInstalled : ChartInstallOutcome::Kind::installed;
        outcome.installed = installed;
    } catch (const std::exception& ex) {
        if (gone(self)) {
            co_return ChartInstallOutcome{};
        }
        const bool cancelled = cancelledMeanwhile();
        m_pending.reset();
        dataLog(QStringLiteral("Failed to move chart file: ") + dataErrorText(ex));
        outcome.kind = cancelled ? ChartInstallOutcome::Kind::cancelledFailed : ChartInstallOutcome::Kind::failed;
        outcome.message = QStringLiteral("Failed to install chart: ") + dataErrorText(ex);
    }
    co_return outcome;
}

QCoro::Task<void> ChartInstaller::moveIntoPlace(QString source, QString target)
{
    auto moving = runInWorker([source, target] {
        // Checked first: the chart in place is never touched for a file that is gone.
        if (!QFileInfo::exists(source)) {
            throw DataInstallError(QStringLiteral("the downloaded file ") + QFileInfo(source).fileName() + QStringLiteral(" is gone"));
        }
        QDir().mkpath(QFileInfo(target).absolutePath());
        std::error_code ec;
        std::filesystem::rename(std::filesystem::path(source.toStdU16String()), std::filesystem::path(target.toStdU16String()), ec);
        if (!ec) {
            return;
        }
        // Another volume: a whole copy beside the target replaces it, so a failed copy leaves the
        // chart in place.
        const QString staging = target + QStringLiteral(".part");
        QFile::remove(staging);
        if (!QFile::copy(source, staging)) {
            QFile::remove(staging);
            throw DataInstallError(QStringLiteral("cannot move ") + QFileInfo(source).fileName() + QStringLiteral(" into the charts folder"));
        }
        try {
            renameOver(staging, target);
        } catch (...) {
            QFile::remove(staging);
            throw;
        }
        QFile::remove(source);
    });
    co_await std::move(moving);
}

QCoro::Task<InstalledData> ChartInstaller::record(DownloadType kind)
{
    const std::optional<QString> version = m_chartsVersion();
    const QDateTime now = m_clock.now().toLocalTime();
    switch (kind) {
    case DownloadType::vfrCharts: dataLog(QStringLiteral("Marking VFR charts as installed")); break;
    case DownloadType::ifrLowCharts: dataLog(QStringLiteral("Marking IFR Low charts as installed")); break;
    default: dataLog(QStringLiteral("Marking IFR High charts as installed")); break;
    }
    auto saving = m_repository.updateInstalledData([kind, version, now](InstalledData data) {
        InstalledData::Changes changes;
        if (kind == DownloadType::vfrCharts) {
            changes.vfrChartsVersion = version;
            changes.vfrChartsInstalled = now;
        } else if (kind == DownloadType::ifrLowCharts) {
            changes.ifrLowChartsVersion = version;
            changes.ifrLowChartsInstalled = now;
        } else {
            changes.ifrHighChartsVersion = version;
            changes.ifrHighChartsInstalled = now;
        }
        return data.copyWith(changes);
    });
    Result<InstalledData> saved = co_await std::move(saving);
    if (!saved.isSuccess()) {
        throw DataInstallError(QStringLiteral("the installed-data record could not be saved: ") + saved.failure().message());
    }
    co_return saved.value();
}

bool ChartInstaller::cancel()
{
    if (!m_pending) {
        return false;
    }
    if (m_pending->moving) {
        m_pending->cancelled = true;
        return false;
    }
    dataLog(QStringLiteral("Chart install cancelled while waiting for the map"));
    m_pending.reset();
    return true;
}

ChartInstaller::Answer ChartInstaller::providersReleased()
{
    if (m_release->answer()) {
        return Answer::ended;
    }
    if (m_pending) {
        // A second answer while the file moves: the move under way finishes the install.
        dataLog(QStringLiteral("ChartProvidersReleased while the chart file moves, ignored"));
        return Answer::moving;
    }
    dataLog(QStringLiteral("ChartProvidersReleased but no pending chart install"));
    return Answer::unexpected;
}

QCoro::Task<void> ChartInstaller::releaseForDelete()
{
    if (m_closed()) {
        co_return;
    }
    auto waiting = m_release->wait(m_ask);
    co_await std::move(waiting);
}

void ChartInstaller::abandon() { m_release->abandon(); }

} // namespace qm
