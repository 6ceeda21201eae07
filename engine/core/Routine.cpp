/*
 * Implements waiting and stepping for Routine. Awaiting a value runs an await_transform overload,
 * which records the wait in the promise and suspends; a later Step resumes the coroutine only once
 * that wait is over. A nested routine becomes the promise's child and is stepped through its
 * parent.
 */
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace eng {
namespace detail {

Routine RoutinePromise::get_return_object() { return Routine(RoutineHandle::from_promise(*this)); }

std::suspend_always RoutinePromise::await_transform(NextFrame) {
    wait = Wait::Frame;
    return {};
}
std::suspend_always RoutinePromise::await_transform(Seconds s) {
    wait = Wait::GameTime;
    untilTime = double(Time::time()) + double(s.seconds);
    return {};
}
std::suspend_always RoutinePromise::await_transform(RealSeconds s) {
    wait = Wait::RealTime;
    untilTime = Time::realtimeSinceStartup() + double(s.seconds);
    return {};
}
std::suspend_always RoutinePromise::await_transform(Until u) {
    wait = Wait::Pred;
    pred = std::move(u.pred);
    return {};
}
std::suspend_always RoutinePromise::await_transform(While w) {
    wait = Wait::Pred;
    auto p = std::move(w.pred);
    // Inverted so that Wait::Pred has one meaning: wait until pred is true.
    pred = [p]() { return !p(); };
    return {};
}
std::suspend_always RoutinePromise::await_transform(Routine&& r) {
    wait = Wait::Child;
    // Release hands the coroutine frame to this promise; otherwise the awaited Routine's
    // destructor would destroy it too.
    child = r.Release();
    return {};
}

} // namespace detail

namespace {
using W = detail::RoutinePromise::Wait;

// Is the current wait of a started routine over? Steps an awaited child.
bool WaitOver(detail::RoutinePromise& p);

// Steps one coroutine; returns true while it is still running.
bool StepHandle(detail::RoutineHandle h) {
    auto& p = h.promise();
    if (h.done()) return false;
    // A routine that has not started has no wait to check yet.
    if (p.started && !WaitOver(p)) return true;
    p.started = true;
    for (;;) {
        // Cleared before resuming, so that afterwards wait describes only what this run awaited.
        p.wait = W::None;
        p.pred = nullptr;
        h.resume();
        if (h.done()) return false;
        if (p.wait != W::Child || !p.child) return true;
        // A nested routine runs its first step at once, like a call.
        if (StepHandle(p.child)) return true;
        // The child finished within its first step, so the loop resumes the parent in the same
        // step.
        p.child.destroy();
        p.child = {};
    }
}

bool WaitOver(detail::RoutinePromise& p) {
    switch (p.wait) {
    case W::Frame:
    case W::None: return true;
    case W::GameTime: return double(Time::time()) >= p.untilTime;
    case W::RealTime: return Time::realtimeSinceStartup() >= p.untilTime;
    case W::Pred: return !p.pred || p.pred();
    case W::Child:
        if (p.child && StepHandle(p.child)) return false;
        if (p.child) p.child.destroy();
        p.child = {};
        return true;
    }
    return true;
}
} // namespace

bool Routine::Step() {
    if (!handle) return false;
    return StepHandle(handle);
}

} // namespace eng
