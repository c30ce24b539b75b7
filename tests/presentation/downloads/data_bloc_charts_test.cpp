#include "presentation/downloads/data_bloc.h"

#include "support/log_capture.h"

#include "data_bloc_rig.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace qm {
namespace {

using test::DataBlocRig;

// Stands in for the map's side of the chart hand-off: when the holder raises chartUpdatePending it
// answers ChartProvidersReleased at once (inside the emit, as an idle map does), on the next turn
// of the event loop, or never; `answers` of them, as a map that is asked twice would.
class ChartResponder {
public:
    enum class Answer { atOnce, later, never };

    ChartResponder(DataBloc& bloc, Answer answer, int answers = 1)
    {
        QObject::connect(&bloc, &DataBloc::stateChanged, &m_context, [this, &bloc, answer, answers] {
            const bool pending = bloc.state().chartUpdatePending;
            const bool rose = pending && !m_pending;
            m_pending = pending;
            if (!rose) {
                return;
            }
            ++asked;
            for (int i = 0; i < answers; ++i) {
                if (answer == Answer::atOnce) {
                    bloc.add(ChartProvidersReleased{});
                } else if (answer == Answer::later) {
                    QTimer::singleShot(0, &m_context, [&bloc] { bloc.add(ChartProvidersReleased{}); });
                }
            }
        });
    }

    int asked = 0;

private:
    QObject m_context;
    bool m_pending = false;
};

const char* answerName(ChartResponder::Answer answer)
{
    switch (answer) {
    case ChartResponder::Answer::atOnce: return "at once";
    case ChartResponder::Answer::later: return "later";
    default: return "never";
    }
}

QString vfrTarget(const DataBlocRig& rig) { return rig.dir.filePath(QStringLiteral("charts/vfr_sectionals.mbtiles")); }
QString vfrDownloaded(const DataBlocRig& rig) { return rig.dir.filePath(QStringLiteral("charts_download/vfr_sectionals.mbtiles")); }

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts a VFR chart download and lets the downloader finish it with `bytes`.
void downloadVfr(DataBlocRig& rig, const QByteArray& bytes)
{
    DataBloc& bloc = *rig.bloc;
    if (!bloc.state().latestChartsManifest) {
            rig.publishCharts();
        }
        bloc.add(EnqueueDownload{DownloadType::vfrCharts, std::nullopt});
    ASSERT_TRUE(rig.settle([&] { return bloc.activeTaskId().has_value(); }));
    const QString task = *bloc.activeTaskId();
    rig.writeTaskFile(task, bytes);
    rig.downloader.setStatus(task, DownloaderTaskStatus::complete);
}

// A first chart in place, so the next one has to wait for the map.
void installFirstVfr(DataBlocRig& rig)
{
    downloadVfr(rig, "first");
    ASSERT_TRUE(rig.settle([&] { return rig.bloc->state().installedData.vfrChartsInstalled.has_value(); }));
    ASSERT_EQ(fileBytes(vfrTarget(rig)), QByteArray("first"));
}

TEST(DataBlocChartsTest, DeleteAllEndsHoweverTheMapAnswersAndLeavesTheRecordFree)
{
    for (const auto answer : {ChartResponder::Answer::atOnce, ChartResponder::Answer::later, ChartResponder::Answer::never}) {
        SCOPED_TRACE(answerName(answer));
        DataBlocRig rig;
        ASSERT_TRUE(rig.listening);
        DataBloc& bloc = rig.make();
        installFirstVfr(rig);
        ChartResponder map(bloc, answer);

        bloc.add(DeleteAllData{});
        if (answer == ChartResponder::Answer::never) {
            ASSERT_TRUE(rig.settle([&] { return bloc.state().chartUpdatePending; }));
            rig.clock.advance(DataBloc::kChartReleaseTimeoutMs);
        }
        ASSERT_TRUE(test::waitUntil([&] { return bloc.state().status == DataStatus::success; }, 5'000)) << "the delete never ended";
        EXPECT_EQ(map.asked, 1);
        EXPECT_FALSE(bloc.state().chartUpdatePending);
        EXPECT_FALSE(bloc.state().installedData.vfrChartsInstalled.has_value());
        EXPECT_FALSE(QFile::exists(vfrTarget(rig)));
        EXPECT_FALSE(rig.installed.mutex().isLocked());

        // The record is free for the next install.
        downloadVfr(rig, "again");
        ASSERT_TRUE(rig.settle([&] { return bloc.state().installedData.vfrChartsInstalled.has_value(); }));
        EXPECT_EQ(fileBytes(vfrTarget(rig)), QByteArray("again"));
    }
}

// However often and whenever the map answers, the new chart is moved once, the old one is never
// lost, and no time-out fires after an answer.
TEST(DataBlocChartsTest, AReplacedChartIsMovedOnceHoweverTheMapAnswers)
{
    struct Case {
        ChartResponder::Answer answer;
        int answers;
    };
    for (const Case c : {Case{ChartResponder::Answer::atOnce, 1}, Case{ChartResponder::Answer::atOnce, 2}, Case{ChartResponder::Answer::later, 2}}) {
        SCOPED_TRACE(std::string(answerName(c.answer)) + " x" + std::to_string(c.answers));
        DataBlocRig rig;
        ASSERT_TRUE(rig.listening);
        DataBloc& bloc = rig.make();
        installFirstVfr(rig);
        ChartResponder map(bloc, c.answer, c.answers);
        test::LogCapture log;
        rig.states.clear();

        downloadVfr(rig, "second");
        ASSERT_TRUE(rig.settle([&] { return bloc.state().currentDownload == DownloadType::none && !bloc.state().chartUpdatePending; }));
        test::waitUntil([] { return false; }, 200);
        rig.clock.advance(DataBloc::kChartReleaseTimeoutMs);
        EXPECT_EQ(bloc.state().status, DataStatus::success);
        EXPECT_EQ(fileBytes(vfrTarget(rig)), QByteArray("second"));
        EXPECT_FALSE(QFile::exists(vfrDownloaded(rig)));
        EXPECT_EQ(map.asked, 1);
        for (const DataState& state : rig.states) {
            EXPECT_NE(state.status, DataStatus::failure) << state.errorMessage.value_or(QString()).toStdString();
        }
        EXPECT_FALSE(log.contains(QStringLiteral("DataBloc: Chart install timeout — forcing move attempt")));
        EXPECT_EQ(log.count(QStringLiteral("DataBloc: Chart file moved successfully to ")), 1);
    }
}

TEST(DataBlocChartsTest, AChartInstallCancelledWhileWaitingMovesNothingLater)
{
    DataBlocRig rig;
    ASSERT_TRUE(rig.listening);
    DataBloc& bloc = rig.make();
    installFirstVfr(rig);
    downloadVfr(rig, "second");
    ASSERT_TRUE(rig.settle([&] { return bloc.state().chartUpdatePending; }));

    bloc.add(CancelDownload{});
    EXPECT_FALSE(bloc.state().chartUpdatePending) << "the map opens its charts again";
    EXPECT_EQ(bloc.state().currentDownload, DownloadType::none);
    // The next download runs while the map's late answer and the time-out arrive.
    bloc.add(EnqueueDownload{DownloadType::terrainData, std::nullopt});
    ASSERT_TRUE(rig.settle([&] { return bloc.activeTaskId().has_value(); }));
    bloc.add(ChartProvidersReleased{});
    rig.clock.advance(DataBloc::kChartReleaseTimeoutMs);
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(bloc.state().currentDownload, DownloadType::terrainData);
    EXPECT_EQ(bloc.state().status, DataStatus::downloading);
    EXPECT_EQ(fileBytes(vfrTarget(rig)), QByteArray("first"));
}

TEST(DataBlocChartsTest, ADownloadedChartGoneBeforeTheMoveLeavesTheInstalledOne)
{
    DataBlocRig rig;
    ASSERT_TRUE(rig.listening);
    DataBloc& bloc = rig.make();
    installFirstVfr(rig);
    downloadVfr(rig, "second");
    ASSERT_TRUE(rig.settle([&] { return bloc.state().chartUpdatePending; }));
    ASSERT_TRUE(QFile::remove(vfrDownloaded(rig)));

    bloc.add(ChartProvidersReleased{});
    ASSERT_TRUE(rig.settle([&] { return bloc.state().status == DataStatus::failure; }));
    EXPECT_TRUE(bloc.state().errorMessage->startsWith(QStringLiteral("Failed to install chart: "))) << bloc.state().errorMessage->toStdString();
    EXPECT_FALSE(bloc.state().chartUpdatePending);
    EXPECT_EQ(bloc.state().currentDownload, DownloadType::none);
    EXPECT_EQ(fileBytes(vfrTarget(rig)), QByteArray("first"));
}

} // namespace
} // namespace qm
