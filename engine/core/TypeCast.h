#pragma once
// dynamic_cast with a memo. GetComponent<T> and FindObjectOfType<T> cast every
// component they pass, many times a frame, and a failed dynamic_cast walks the
// class tree comparing type names. Its answer depends only on the object's
// most-derived type and where the source subobject sits in it, so each target
// type keeps a small direct-mapped table of those answers (as an offset).
// Scene code runs on one thread; the tables are not shared across threads.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace eng {

namespace detail {
struct CastSlot {
    const std::type_info* type = nullptr;
    std::ptrdiff_t top = 0;   // source subobject's offset in the whole object
    std::ptrdiff_t delta = 0; // target minus source address, or NoCast
};
inline constexpr std::ptrdiff_t NoCast = PTRDIFF_MIN;
inline constexpr size_t CastSlots = 64;
template <typename To, typename From> struct CastTable { static inline CastSlot slots[CastSlots]; };
} // namespace detail

// Same result as dynamic_cast<To*>(p) for a polymorphic From.
template <typename To, typename From> To* TypeCast(From* p) {
    static_assert(std::is_polymorphic_v<From>);
    static_assert(std::is_const_v<To> || !std::is_const_v<From>, "TypeCast cannot cast away const");
    if constexpr (std::is_convertible_v<From*, To*>) {
        return p;
    } else {
        if (!p) return nullptr;
        const std::type_info* type = &typeid(*p);
        const char* self = reinterpret_cast<const char*>(p);
        const std::ptrdiff_t top = static_cast<const char*>(dynamic_cast<const void*>(p)) - self;
        const uintptr_t key = reinterpret_cast<uintptr_t>(type) ^ uintptr_t(top);
        detail::CastSlot& s =
            detail::CastTable<std::remove_cv_t<To>, std::remove_cv_t<From>>::slots[((key >> 4) ^ (key >> 10)) &
                                                                                   (detail::CastSlots - 1)];
        if (s.type != type || s.top != top) {
            To* r = dynamic_cast<To*>(p);
            s.type = type;
            s.top = top;
            s.delta = r ? reinterpret_cast<const char*>(r) - self : detail::NoCast;
            return r;
        }
        if (s.delta == detail::NoCast) return nullptr;
        return reinterpret_cast<To*>(const_cast<char*>(self) + s.delta);
    }
}

} // namespace eng
