/*
 * Checks that failures compare by kind as well as message, that a Result carries either a value or
 * a failure, and that the application data directory is non-empty and stable between calls.
 */
#include "core/error/result.h"
#include "core/utils/app_directory.h"

#include <gtest/gtest.h>

namespace qm {

TEST(FailureTest, EqualByKindAndMessage)
{
    EXPECT_EQ(Failure(ServerFailure("x")), Failure(ServerFailure("x")));
    EXPECT_NE(Failure(ServerFailure("x")), Failure(CacheFailure("x")));
    EXPECT_NE(Failure(ServerFailure("x")), Failure(ServerFailure("y")));
}

TEST(ResultTest, HoldsValueOrFailure)
{
    // A plain value or a specific failure converts straight into a Result, so functions can return
    // either one directly.
    Result<int> ok = 4;
    Result<int> bad = DatabaseFailure(QStringLiteral("boom"));
    ASSERT_TRUE(ok.isSuccess());
    EXPECT_EQ(ok.value(), 4);
    ASSERT_TRUE(bad.isFailure());
    EXPECT_EQ(bad.failure().kind(), FailureKind::database);
    EXPECT_EQ(bad.valueOr(7), 7);
    EXPECT_EQ(bad.fold([](const Failure& f) { return f.message(); }, [](int) { return QString(); }), QStringLiteral("boom"));

    // With no value to carry, a default-constructed Result<void> already means success.
    Result<void> done;
    Result<void> failed = CacheFailure(QStringLiteral("Flight plan not found"));
    EXPECT_TRUE(done.isSuccess());
    EXPECT_EQ(failed.failure().message(), QStringLiteral("Flight plan not found"));
}

TEST(AppDirectoryTest, SamePathOnEveryCall)
{
    const QString first = getAppDataDirectory();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(first, getAppDataDirectory());
}

} // namespace qm
