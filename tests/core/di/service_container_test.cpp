/*
 * Checks that the container builds a service on its first lookup, hands out that same object
 * afterwards and destroys objects in reverse order of creation. Small fixture types write their
 * creation and destruction to a shared journal, so order can be compared as a list of lines.
 * Factories receive the container and look up their own dependencies through it, which makes
 * creation recursive. The remaining tests cover lookups and registrations that must throw, and a
 * factory that fails once and then succeeds.
 */
#include "core/di/service_container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm {
namespace {

// Stand-ins for a shared receiver, a second feed and holders built from them. Each notes its
// creation and destruction in the journal.
struct DiJournal {
    std::vector<std::string> lines;
};

struct DiNoted {
    // The parameter has been moved from by the time the body runs, so the line must be built from
    // the member, hence this->name.
    DiNoted(DiJournal& journal, std::string name) : journal(journal), name(std::move(name)) { journal.lines.push_back("new " + this->name); }
    ~DiNoted() { journal.lines.push_back("delete " + name); }
    // Held by reference and written to in the destructor, so the journal must outlive every
    // fixture object.
    DiJournal& journal;
    std::string name;
};

struct DiReceiver : DiNoted {
    explicit DiReceiver(DiJournal& j) : DiNoted(j, "Receiver") {}
};
struct DiInternetFeed : DiNoted {
    explicit DiInternetFeed(DiJournal& j) : DiNoted(j, "InternetFeed") {}
};
struct DiTrafficHolder : DiNoted {
    // The pointers only record which objects were passed in; the holder does not own them, and
    // tests compare them to prove sharing.
    DiTrafficHolder(DiJournal& j, DiReceiver& receiver, DiInternetFeed& feed) : DiNoted(j, "TrafficHolder"), receiver(&receiver), feed(&feed) {}
    DiReceiver* receiver;
    DiInternetFeed* feed;
};
struct DiPositionHolder : DiNoted {
    DiPositionHolder(DiJournal& j, DiReceiver& receiver) : DiNoted(j, "PositionHolder"), receiver(&receiver) {}
    DiReceiver* receiver;
};
struct DiNeverRegistered {};

void registerDiFixtures(ServiceContainer& container, DiJournal& journal)
{
    container.registerLazySingleton<DiReceiver>([&journal](ServiceContainer&) { return std::make_unique<DiReceiver>(journal); });
    container.registerLazySingleton<DiInternetFeed>([&journal](ServiceContainer&) { return std::make_unique<DiInternetFeed>(journal); });
    container.registerLazySingleton<DiTrafficHolder>([&journal](ServiceContainer& c) {
        // Separate statements: the order of a call's arguments is unspecified.
        DiReceiver& receiver = c.get<DiReceiver>();
        DiInternetFeed& feed = c.get<DiInternetFeed>();
        return std::make_unique<DiTrafficHolder>(journal, receiver, feed);
    });
    container.registerLazySingleton<DiPositionHolder>(
        [&journal](ServiceContainer& c) { return std::make_unique<DiPositionHolder>(journal, c.get<DiReceiver>()); });
}

TEST(ServiceContainerTest, CreatesOnFirstLookupDependenciesFirstAndSharesThem)
{
    // Declared outside the inner block because the container's end, where the delete lines are
    // written, comes before the journal is read.
    DiJournal journal;
    {
        ServiceContainer container;
        registerDiFixtures(container, journal);
        EXPECT_TRUE(journal.lines.empty()) << "registering creates nothing";
        EXPECT_TRUE(container.isRegistered<DiTrafficHolder>());
        EXPECT_FALSE(container.isCreated<DiReceiver>());

        DiTrafficHolder& traffic = container.get<DiTrafficHolder>();
        EXPECT_EQ(journal.lines, (std::vector<std::string>{"new Receiver", "new InternetFeed", "new TrafficHolder"}));
        EXPECT_EQ(&container.get<DiTrafficHolder>(), &traffic) << "the second lookup returns the same object";

        DiPositionHolder& position = container.get<DiPositionHolder>();
        EXPECT_EQ(position.receiver, traffic.receiver) << "both holders watch the one receiver";
        EXPECT_EQ(&container.get<DiReceiver>(), traffic.receiver);
        // Three objects came with the traffic holder, and the position holder added only itself.
        EXPECT_EQ(journal.lines.size(), 4u) << "nothing was created twice";
        journal.lines.clear();
    }
    // Each object goes before the ones it was built from.
    EXPECT_EQ(journal.lines,
        (std::vector<std::string>{"delete PositionHolder", "delete TrafficHolder", "delete InternetFeed", "delete Receiver"}));
}

TEST(ServiceContainerTest, ProgrammingErrorsThrow)
{
    DiJournal journal;
    ServiceContainer container;
    registerDiFixtures(container, journal);
    EXPECT_THROW(container.get<DiNeverRegistered>(), ServiceContainerError);
    EXPECT_THROW(container.registerLazySingleton<DiReceiver>([&journal](ServiceContainer&) { return std::make_unique<DiReceiver>(journal); }),
        ServiceContainerError)
        << "a type has one factory";

    // The factory asks for the very type being built. Without detection the lookup would recurse
    // without end; with it, the inner get throws and the factory never reaches its return.
    struct Loop {};
    container.registerLazySingleton<Loop>([](ServiceContainer& c) {
        c.get<Loop>();
        return std::make_unique<Loop>();
    });
    EXPECT_THROW(container.get<Loop>(), ServiceContainerError);
    EXPECT_THROW(container.get<Loop>(), ServiceContainerError) << "still refused, not half made";
}

TEST(ServiceContainerTest, AFailedFactoryCreatesNothingAndMayBeTriedAgain)
{
    ServiceContainer container;
    // Lives outside the factory so the count survives the failed first call, letting the second
    // one succeed.
    int attempts = 0;
    container.registerLazySingleton<int>([&attempts](ServiceContainer&) {
        if (++attempts == 1) {
            throw std::runtime_error("not yet");
        }
        return std::make_unique<int>(42);
    });
    // The factory's own exception reaches the caller, and the type stays registered for another
    // lookup.
    EXPECT_THROW(container.get<int>(), std::runtime_error);
    EXPECT_FALSE(container.isCreated<int>());
    EXPECT_EQ(container.get<int>(), 42);
    EXPECT_EQ(attempts, 2);
}

} // namespace
} // namespace qm
