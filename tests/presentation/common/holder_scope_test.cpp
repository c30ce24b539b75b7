#include "presentation/common/holder_scope.h"

#include "core/bloc/bloc.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace qm {
namespace {

struct ScopeCountUp {};
struct ScopeReset {};
using ScopeCounterEvent = std::variant<ScopeCountUp, ScopeReset>;

class ScopeCounterBloc : public Bloc<ScopeCounterEvent, int> {
public:
    ScopeCounterBloc() : Bloc(0, Clock::system())
    {
        on<ScopeCountUp>([this](ScopeCountUp) { emit(state() + 1); });
        on<ScopeReset>([this](ScopeReset) { emit(0); });
    }
};

class ScopeNameCubit : public Cubit<QString> {
public:
    ScopeNameCubit() : Cubit(QString(), Clock::system()) {}
};

TEST(HolderScopeTest, MakesAHolderAtFirstLookupWithItsFirstEventsAndFindsItFromBelow)
{
    QWidget page;
    auto* scope = new HolderScope(&page);
    int made = 0;
    scope->provide<ScopeCounterBloc>(
        [&made] {
            ++made;
            return std::make_unique<ScopeCounterBloc>();
        },
        [](ScopeCounterBloc& bloc) { bloc.add(ScopeCountUp{}); });
    auto* child = new QWidget(new QWidget(&page));
    EXPECT_EQ(made, 0);
    EXPECT_FALSE(scope->isMade<ScopeCounterBloc>());
    ScopeCounterBloc* found = HolderScope::find<ScopeCounterBloc>(child);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->state(), 1);
    EXPECT_EQ(HolderScope::find<ScopeCounterBloc>(&page), found);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(HolderScope::find<ScopeNameCubit>(child), nullptr);
}

TEST(HolderScopeTest, NearerScopeWinsAndLookupFallsThroughToTheSession)
{
    QWidget window;
    auto* session = new HolderScope(&window);
    session->provide<ScopeCounterBloc>([] { return std::make_unique<ScopeCounterBloc>(); });
    session->provide<ScopeNameCubit>([] { return std::make_unique<ScopeNameCubit>(); });
    auto* page = new QWidget(&window);
    auto* pageScope = new HolderScope(page);
    pageScope->provide<ScopeCounterBloc>([] { return std::make_unique<ScopeCounterBloc>(); });
    auto* screen = new QWidget(page);

    EXPECT_EQ(HolderScope::find<ScopeCounterBloc>(screen), pageScope->local<ScopeCounterBloc>());
    EXPECT_NE(HolderScope::find<ScopeCounterBloc>(screen), session->local<ScopeCounterBloc>());
    EXPECT_EQ(HolderScope::find<ScopeNameCubit>(screen), session->local<ScopeNameCubit>());
    EXPECT_EQ(pageScope->enclosing(), session);
}

TEST(HolderScopeTest, ClosesOnlyTheHoldersItMade)
{
    ScopeCounterBloc given;
    QPointer<ScopeCounterBloc> made;
    {
        QWidget page;
        auto* scope = new HolderScope(&page);
        scope->adopt(given);
        scope->provide<ScopeNameCubit>([] { return std::make_unique<ScopeNameCubit>(); });
        EXPECT_EQ(HolderScope::find<ScopeCounterBloc>(&page), &given);
        scope->provide<ScopeCounterBloc>([] { return std::make_unique<ScopeCounterBloc>(); });
        made = scope->local<ScopeCounterBloc>();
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
    scope->provide<ScopeCounterBloc>([] { return std::make_unique<ScopeCounterBloc>(); });
    bool closed = false;
    QObject::connect(scope->local<ScopeCounterBloc>(), &BlocBase::closed, [&closed] { closed = true; });
    page.reset();
    EXPECT_TRUE(closed);
}

} // namespace
} // namespace qm
