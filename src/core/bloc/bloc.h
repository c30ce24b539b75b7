#pragma once

#include "core/bloc/bloc_base.h"
#include "core/error/uncaught_errors.h"

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <type_traits>
#include <variant>

namespace qm {

// A holder of one immutable state. emit() publishes a new state and signals stateChanged();
// a state equal to the current one is not published again. After close() nothing is published.
template <typename State>
class Cubit : public BlocBase {
public:
    const State& state() const { return m_state; }

    void emit(State next)
    {
        if (isClosed()) {
            return;
        }
        if constexpr (std::equality_comparable<State>) {
            if (next == m_state && m_emitted) {
                return;
            }
        }
        m_emitted = true;
        m_state = std::move(next);
        Q_EMIT stateChanged();
    }

protected:
    // Every holder names its clock: the one its timers and "now" run on, given by whoever builds it.
    Cubit(State initial, Clock& clock, QObject* parent = nullptr) : BlocBase(clock, parent), m_state(std::move(initial)) {}

private:
    State m_state;
    bool m_emitted = false;
};

namespace detail {
template <typename T, typename Variant>
struct VariantIndex;
template <typename T, typename... Ts>
struct VariantIndex<T, std::variant<Ts...>> {
    static constexpr std::size_t value = [] {
        constexpr bool matches[] = {std::is_same_v<T, Ts>...};
        for (std::size_t i = 0; i < sizeof...(Ts); ++i) {
            if (matches[i]) {
                return i;
            }
        }
        return sizeof...(Ts);
    }();
    static_assert(value < sizeof...(Ts), "event type is not part of the holder's event variant");
};

// A detached handler's task keeps an escaping exception to itself; nobody awaits it, so it would
// vanish. This owner awaits it and hands such an error to UncaughtErrors instead.
template <typename E>
QCoro::Task<void> reportUncaught(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        UncaughtErrors::raise(std::current_exception(),
            QStringLiteral("state holder handler of ") + UncaughtErrors::typeName(typeid(E)));
    }
}
} // namespace detail

// A state holder driven by events. Event is a std::variant of small structs; the constructor
// registers one handler per event type with on<E>(). Handlers are plain functions or coroutines.
//
// A coroutine handler must not be a coroutine lambda that captures `this` (the lambda's captures
// die with the holder while the coroutine waits). Register a plain lambda that calls a member
// coroutine, and check the guard after each co_await:
//
//   on<LoadThing>([this](LoadThing e) { return onLoadThing(std::move(e)); });
//   QCoro::Task<> onLoadThing(LoadThing e) {
//       auto self = guard();
//       auto result = co_await m_repository->load(e.id);
//       if (!self || isClosed()) co_return;
//       emit(...);
//   }
template <typename Event, typename State>
class Bloc : public Cubit<State> {
public:
    using Cubit<State>::Cubit;

    // Dispatches the event to its handler; events after close() are dropped.
    void add(Event event)
    {
        if (this->isClosed()) {
            return;
        }
        const auto& handler = m_handlers[event.index()];
        if (handler) {
            handler(std::move(event));
        }
    }

protected:
    template <typename E, typename Handler>
    void on(Handler handler)
    {
        constexpr std::size_t index = detail::VariantIndex<E, Event>::value;
        m_handlers[index] = [handler = std::move(handler)](Event event) {
            if constexpr (std::is_invocable_r_v<QCoro::Task<void>, Handler, E>) {
                // The task runs on its own; its frame is freed when it finishes.
                QCoro::Task<void> task = detail::reportUncaught<E>(handler(std::get<E>(std::move(event))));
                Q_UNUSED(task);
            } else {
                handler(std::get<E>(std::move(event)));
            }
        };
    }

private:
    std::array<std::function<void(Event)>, std::variant_size_v<Event>> m_handlers;
};

} // namespace qm
