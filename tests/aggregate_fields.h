// Walks the data members of a plain record (an aggregate without bases) in
// declaration order, so that a test can look at every slot of a hook table
// without naming them: a member added to the table is walked too.
//
// The member count is the largest number of initialisers the record takes;
// the walk binds the members with a structured binding of that size.
#pragma once

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace zimbrel::test {

namespace aggregate_detail {

// Converts to any member type; only ever named in unevaluated operands.
struct AnyMember {
    template <class T>
    operator T() const;
};

template <class T, std::size_t... I>
constexpr bool takesInitialisers(std::index_sequence<I...>) {
    return requires { T{(void(I), AnyMember{})...}; };
}

template <class T, std::size_t N = 0>
constexpr std::size_t memberCount() {
    if constexpr (N < 64 && takesInitialisers<T>(std::make_index_sequence<N + 1>{}))
        return memberCount<T, N + 1>();
    else
        return N;
}

template <class Visit, class... M>
void visitInOrder(Visit& visit, M&... members) {
    std::size_t index = 0;
    (visit(index++, members), ...);
}

}  // namespace aggregate_detail

template <class T>
inline constexpr std::size_t kAggregateMembers = aggregate_detail::memberCount<std::remove_cv_t<T>>();

// Calls visit(index, member) for every member of `record` in order (up to 48 members).
template <class T, class Visit>
void forEachMember(T& record, Visit&& visit) {
    constexpr std::size_t n = kAggregateMembers<T>;
    static_assert(std::is_aggregate_v<std::remove_cv_t<T>> && n <= 48, "a plain record of at most 48 members");
    using aggregate_detail::visitInOrder;
    // clang-format off
#define ZB1 m0
#define ZB2 ZB1, m1
#define ZB3 ZB2, m2
#define ZB4 ZB3, m3
#define ZB5 ZB4, m4
#define ZB6 ZB5, m5
#define ZB7 ZB6, m6
#define ZB8 ZB7, m7
#define ZB9 ZB8, m8
#define ZB10 ZB9, m9
#define ZB11 ZB10, m10
#define ZB12 ZB11, m11
#define ZB13 ZB12, m12
#define ZB14 ZB13, m13
#define ZB15 ZB14, m14
#define ZB16 ZB15, m15
#define ZB17 ZB16, m16
#define ZB18 ZB17, m17
#define ZB19 ZB18, m18
#define ZB20 ZB19, m19
#define ZB21 ZB20, m20
#define ZB22 ZB21, m21
#define ZB23 ZB22, m22
#define ZB24 ZB23, m23
#define ZB25 ZB24, m24
#define ZB26 ZB25, m25
#define ZB27 ZB26, m26
#define ZB28 ZB27, m27
#define ZB29 ZB28, m28
#define ZB30 ZB29, m29
#define ZB31 ZB30, m30
#define ZB32 ZB31, m31
#define ZB33 ZB32, m32
#define ZB34 ZB33, m33
#define ZB35 ZB34, m34
#define ZB36 ZB35, m35
#define ZB37 ZB36, m36
#define ZB38 ZB37, m37
#define ZB39 ZB38, m38
#define ZB40 ZB39, m39
#define ZB41 ZB40, m40
#define ZB42 ZB41, m41
#define ZB43 ZB42, m42
#define ZB44 ZB43, m43
#define ZB45 ZB44, m44
#define ZB46 ZB45, m45
#define ZB47 ZB46, m46
#define ZB48 ZB47, m47
#define ZB_CASE(k) else if constexpr (n == k) { auto& [ZB##k] = record; visitInOrder(visit, ZB##k); }
    if constexpr (n == 0) {}
    ZB_CASE(1) ZB_CASE(2) ZB_CASE(3) ZB_CASE(4) ZB_CASE(5) ZB_CASE(6) ZB_CASE(7) ZB_CASE(8)
    ZB_CASE(9) ZB_CASE(10) ZB_CASE(11) ZB_CASE(12) ZB_CASE(13) ZB_CASE(14) ZB_CASE(15) ZB_CASE(16)
    ZB_CASE(17) ZB_CASE(18) ZB_CASE(19) ZB_CASE(20) ZB_CASE(21) ZB_CASE(22) ZB_CASE(23) ZB_CASE(24)
    ZB_CASE(25) ZB_CASE(26) ZB_CASE(27) ZB_CASE(28) ZB_CASE(29) ZB_CASE(30) ZB_CASE(31) ZB_CASE(32)
    ZB_CASE(33) ZB_CASE(34) ZB_CASE(35) ZB_CASE(36) ZB_CASE(37) ZB_CASE(38) ZB_CASE(39) ZB_CASE(40)
    ZB_CASE(41) ZB_CASE(42) ZB_CASE(43) ZB_CASE(44) ZB_CASE(45) ZB_CASE(46) ZB_CASE(47) ZB_CASE(48)
#undef ZB_CASE
#undef ZB1
#undef ZB2
#undef ZB3
#undef ZB4
#undef ZB5
#undef ZB6
#undef ZB7
#undef ZB8
#undef ZB9
#undef ZB10
#undef ZB11
#undef ZB12
#undef ZB13
#undef ZB14
#undef ZB15
#undef ZB16
#undef ZB17
#undef ZB18
#undef ZB19
#undef ZB20
#undef ZB21
#undef ZB22
#undef ZB23
#undef ZB24
#undef ZB25
#undef ZB26
#undef ZB27
#undef ZB28
#undef ZB29
#undef ZB30
#undef ZB31
#undef ZB32
#undef ZB33
#undef ZB34
#undef ZB35
#undef ZB36
#undef ZB37
#undef ZB38
#undef ZB39
#undef ZB40
#undef ZB41
#undef ZB42
#undef ZB43
#undef ZB44
#undef ZB45
#undef ZB46
#undef ZB47
#undef ZB48
    // clang-format on
}

// Whether a member is a hook slot (a std::function or a pointer to a function), and whether it is empty.
template <class M>
struct IsSlot : std::bool_constant<std::is_pointer_v<M> && std::is_function_v<std::remove_pointer_t<M>>> {};
template <class R, class... A>
struct IsSlot<std::function<R(A...)>> : std::true_type {};

template <class M>
bool slotEmpty(const M& member) {
    if constexpr (std::is_pointer_v<M>)
        return member == nullptr;
    else
        return !static_cast<bool>(member);
}

}  // namespace zimbrel::test
