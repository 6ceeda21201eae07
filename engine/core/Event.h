#pragma once
#include <functional>
#include <vector>
#include <algorithm>

namespace eng {

// Multicast event. Subscribe returns a token for Unsubscribe. Handlers added or
// removed while the event is being raised take effect on the next Invoke.
template <typename... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = int;

    Token Subscribe(Handler h) {
        Token t = ++lastToken;
        handlers.push_back({t, std::move(h)});
        return t;
    }
    void Unsubscribe(Token t) {
        if (t == 0) return;
        for (auto& e : handlers)
            if (e.token == t) e.token = 0;
        if (depth == 0) Compact();
    }
    void Invoke(Args... args) {
        ++depth;
        size_t n = handlers.size();
        for (size_t i = 0; i < n; ++i) {
            if (handlers[i].token == 0) continue;
            Handler h = handlers[i].fn; // copy: the handler may unsubscribe itself
            h(args...);
        }
        if (--depth == 0) Compact();
    }
    void operator()(Args... args) { Invoke(args...); }
    void Clear() {
        for (auto& e : handlers) e.token = 0;
        if (depth == 0) Compact();
    }
    size_t Count() const {
        return std::count_if(handlers.begin(), handlers.end(), [](auto& e) { return e.token != 0; });
    }

private:
    struct Entry {
        Token token;
        Handler fn;
    };
    void Compact() {
        handlers.erase(std::remove_if(handlers.begin(), handlers.end(), [](auto& e) { return e.token == 0; }),
                       handlers.end());
    }
    std::vector<Entry> handlers;
    Token lastToken = 0;
    int depth = 0;
};

} // namespace eng
