#include "data_bloc_rig.h"

#include "support/child_run.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

const QString kQuitChild = QStringLiteral("DataBlocQuitTest.QuitsWithItsRequestsOnTheirWay");

// The data holder's update check and plates load wait on a host that never answers when the
// session ends and the app quits: the holder's close ends every one of its requests, so none is
// left to its network manager when the application goes down, nor waits for ever there.
TEST(DataBlocQuitTest, TheAppQuitsCleanlyWithTheHoldersRequestsOnTheirWay)
{
    const test::ChildRun run = test::runTestInChild(kQuitChild);
    ASSERT_TRUE(run.ended) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << run.output.toStdString();
}

// The child's part: the repository's and the plates service's requests are on their way when
// the session ends.
TEST(DataBlocQuitTest, QuitsWithItsRequestsOnTheirWay)
{
    if (!test::isChildFor(kQuitChild)) {
        GTEST_SKIP() << "runs in a process of its own, from the test above";
    }
    test::DataBlocRig rig;
    ASSERT_TRUE(rig.listening);
    for (const QByteArray method : {"GET", "POST"}) {
        rig.server.onRequest(method, QStringLiteral("/*"), [](const test::FakeHttpServer::Request&) {
            test::FakeHttpServer::Response response;
            response.held = true;
            return response;
        });
    }
    DataBloc& bloc = rig.make();
    bloc.add(CheckForUpdates{});
    bloc.add(LoadPlatesData{});
    ASSERT_TRUE(rig.settle([&] {
        return rig.server.requestCount(QStringLiteral("/quillmarsh-data/aviation-data/LATEST_DATA_VERSION")) > 0
            && rig.server.requestCount(QStringLiteral("/quillmarsh-data/plates/plates-manifest.json")) > 0;
    }));
}

} // namespace
} // namespace qm
