#pragma once
#include <coroutine>
#include <functional>
#include <memory>
#include <exception>
#include <utility>

namespace eng {

// Awaitables a routine can wait on. Each routine is resumed once per frame,
// after Update, and checks its wait condition then.
struct NextFrame {};
// Game-time seconds (frozen by time scale 0).
struct Seconds {
    float seconds;
};
// Real seconds, unaffected by time scale.
struct RealSeconds {
    float seconds;
};
// Wait until the predicate is true (checked once per frame).
struct Until {
    std::function<bool()> pred;
};
// Wait while the predicate is true.
struct While {
    std::function<bool()> pred;
};

class Routine;

namespace detail {
struct RoutinePromise;
using RoutineHandle = std::coroutine_handle<RoutinePromise>;

struct RoutinePromise {
    enum class Wait { None, Frame, GameTime, RealTime, Pred, Child };
    Wait wait = Wait::None;
    double untilTime = 0;
    std::function<bool()> pred; // wait until pred() is true
    RoutineHandle child;        // nested routine being awaited
    RoutineHandle parent;
    bool started = false;
    ~RoutinePromise() {
        if (child) child.destroy();
    }

    Routine get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }

    std::suspend_always await_transform(NextFrame);
    std::suspend_always await_transform(Seconds s);
    std::suspend_always await_transform(RealSeconds s);
    std::suspend_always await_transform(Until u);
    std::suspend_always await_transform(While w);
    std::suspend_always await_transform(Routine&& r);
};
} // namespace detail

// A timed routine written as a C++20 coroutine. Member-function coroutines that
// capture `this` are the normal form; a coroutine lambda must not rely on its
// captures (they die with the lambda object), so pass values as parameters.
class Routine {
public:
    using promise_type = detail::RoutinePromise;
    Routine() = default;
    explicit Routine(detail::RoutineHandle h) : handle(h) {}
    Routine(Routine&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Destroy();
            handle = std::exchange(o.handle, {});
        }
        return *this;
    }
    ~Routine() { Destroy(); }

    // Advances the routine if its wait is over. Returns false when finished.
    bool Step();
    bool Done() const { return !handle || handle.done(); }
    detail::RoutineHandle Release() { return std::exchange(handle, {}); }

private:
    void Destroy() {
        if (handle) handle.destroy();
        handle = {};
    }
    detail::RoutineHandle handle;
};

} // namespace eng
