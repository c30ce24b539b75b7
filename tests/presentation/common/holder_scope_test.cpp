#include "presentation/common/holder_scope.h"

#include "core/bloc/bloc.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace qm {
namespace {

struct CountUp {};
struct Reset {};
using CounterEvent = std::variant<CountUp, Reset>;

class CounterBloc : public Bloc<CounterEvent, int> {
public:
    CounterBloc() : Bloc(0)
    {
        on<CountUp>([this](CountUp) { emit(state() + 1); });
        on<Reset>([this](Reset) { emit(0); });
    }
};

class NameCubit : public Cubit<QString> {
public:
    NameCubit() : Cubit(QString()) {}
};

TEST(HolderScopeTest, MakesAHolderAtFirstLookupWithItsFirstEventsAndFindsItFromBelow)
{
    QWidget page;
    auto* scope = new HolderScope(&page);
    int made = 0;
    scope->provide<CounterBloc>(
        [&made] {
            ++made;
            return std::make_unique<CounterBloc>();
        },
        [](CounterBloc& bloc) { bloc.add(CountUp{}); });
    auto* child = new QWidget(new QWidget(&page));
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(scope->isMade<CounterBloc>());
    CounterBloc* found = HolderScope::find<CounterBloc>(child);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->state(), 1);
    EXPECT_EQ(HolderScope::find<CounterBloc>(&page), found);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(HolderScope::find<NameCubit>(child), nullptr);
}

TEST(HolderScopeTest, NearerScopeWinsAndLookupFallsThroughToTheSession)
{
    QWidget window;
    auto* session = new HolderScope(&window);
    session->provide<CounterBloc>([] { return std::make_unique<CounterBloc>(); });
    session->provide<NameCubit>([] { return std::make_unique<NameCubit>(); });
    auto* page = new QWidget(&window);
    auto* pageScope = new HolderScope(page);
    pageScope->provide<CounterBloc>([] { return std::make_unique<CounterBloc>(); });
    auto* screen = new QWidget(page);

    EXPECT_EQ(HolderScope::find<CounterBloc>(screen), pageScope->local<CounterBloc>());
    EXPECT_NE(HolderScope::find<CounterBloc>(screen), session->local<CounterBloc>());
    EXPECT_EQ(HolderScope::find<NameCubit>(screen), session->local<NameCubit>());
    EXPECT_EQ(pageScope->enclosing(), session);
}

TEST(HolderScopeTest, ClosesOnlyTheHoldersItMade)
{
    CounterBloc given;
    QPointer<CounterBloc> made;
    {
        QWidget page;
        auto* scope = new HolderScope(&page);
        scope->adopt(given);
        scope->provide<NameCubit>([] { return std::make_unique<NameCubit>(); });
        EXPECT_EQ(HolderScope::find<CounterBloc>(&page), &given);
        scope->provide<CounterBloc>([] { return std::make_unique<CounterBloc>(); });
        made = scope->local<CounterBloc>();
        ASSERT_TRUE(made);
        EXPECT_FALSE(made->isClosed());
    }
    EXPECT_FALSE(made);
    EXPECT_FALSE(given.isClosed());
}

TEST(HolderScopeTest, ClosesWhatItMadeWhenThePageGoes)
{
    auto page = std::make_unique<QWidget>();
    auto* scope = new HolderScope(page.get());
    scope->provide<CounterBloc>([] { return std::make_unique<CounterBloc>(); });
    bool closed = false;
    QObject::connect(scope->local<CounterBloc>(), &BlocBase::closed, [&closed] { closed = true; });
    page.reset();
    EXPECT_TRUE(closed);
}

} // namespace
} // namespace qm
