/*
 * Checks TypeCast against known pointers and against dynamic_cast, both called directly and
 * through the component queries on GameObject and the scene-wide finds. The component classes mix
 * Component with interfaces that do not derive from it, in different base orders, so a wrong
 * pointer adjustment shows as a mismatched pointer or a wrong Honk or Blink value. Lookups are
 * repeated in rounds because an answer from a remembered offset has to equal the first one, misses
 * included.
 */
#include "tests/TestSupport.h"
#include "engine/core/TypeCast.h"
#include "engine/scene/Component.h"
#include <utility>

using namespace eng;

namespace {

// Not derived from Component, so getting here from a Component* is a cross-cast that depends on
// the object's full type.
struct IHonk {
    virtual ~IHonk() = default;
    virtual int Honk() const = 0;
};
struct IBlink {
    virtual ~IBlink() = default;
    virtual int Blink() const = 0;
};

// Matches neither interface and is added first on both objects, so lookups have to pass over it.
struct Plain : Component {};
struct Honker : Component, IHonk {
    int Honk() const override { return 1; }
};
// The interfaces sit at different offsets in each class, so a remembered
// offset that belonged to another type would land on the wrong subobject.
struct BlinkHonker : IBlink, Component, IHonk {
    int Honk() const override { return 2; }
    int Blink() const override { return 3; }
};
// Gets IHonk through Honker and overrides it again: a correct cast reaches 4, not Honker's 1.
struct LateHonker : Honker {
    double pad[3] = {};
    int Honk() const override { return 4; }
};

// Many distinct types share one target's table, so some of them share a slot.
template <int N> struct Many : Component { int payload = N; };
template <int N> struct ManyHonk : Component, IHonk {
    long pad[N % 3 + 1] = {};
    int Honk() const override { return 100 + N; }
};

// Adds all the Many types first, then all the ManyHonk ones: 160 components for 80 values of N.
template <int... N> void AddMany(GameObject* go, std::integer_sequence<int, N...>) {
    (go->AddComponent<Many<N>>(), ...);
    (go->AddComponent<ManyHonk<N>>(), ...);
}
template <int... N> bool ManyCastsRight(GameObject* go, std::integer_sequence<int, N...>) {
    bool ok = true;
    for (const auto& c : go->Components()) {
        Component* p = c.get();
        IHonk* viaCache = TypeCast<IHonk>(p);
        // dynamic_cast is the reference for hits and misses alike; a Many component must give null
        // here.
        ok = ok && viaCache == dynamic_cast<IHonk*>(p);
        ok = ok && ((TypeCast<Many<N>>(p) == dynamic_cast<Many<N>*>(p)) && ...);
    }
    return ok;
}

class TypeCastTest : public EngineTest {};

TEST_F(TypeCastTest, GetComponentFindsBasesInterfacesAndNothingElse) {
    GameObject* a = GameObject::Create("a");
    a->AddComponent<Plain>();
    auto* bh = a->AddComponent<BlinkHonker>();
    GameObject* b = GameObject::Create("b");
    b->AddComponent<Plain>();
    auto* late = b->AddComponent<LateHonker>();

    // Twice each: the second answer comes from the remembered offset.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(a->GetComponent<IHonk>(), static_cast<IHonk*>(bh));
        EXPECT_EQ(a->GetComponent<IHonk>()->Honk(), 2);
        ASSERT_EQ(a->GetComponent<IBlink>(), static_cast<IBlink*>(bh));
        EXPECT_EQ(a->GetComponent<IBlink>()->Blink(), 3);
        // BlinkHonker implements IHonk without deriving from Honker, so the concrete class has to
        // miss.
        EXPECT_EQ(a->GetComponent<Honker>(), nullptr);
        EXPECT_EQ(a->GetComponent<LateHonker>(), nullptr);

        ASSERT_EQ(b->GetComponent<IHonk>(), static_cast<IHonk*>(late));
        EXPECT_EQ(b->GetComponent<IHonk>()->Honk(), 4);
        EXPECT_EQ(b->GetComponent<Honker>(), late);
        EXPECT_EQ(b->GetComponent<IBlink>(), nullptr);
        EXPECT_EQ(b->GetComponents<Component>().size(), 2u);
        EXPECT_EQ(b->GetComponents<IHonk>().size(), 1u);
    }
    EXPECT_EQ(FindObjectsOfType<IHonk>().size(), 2u);
    EXPECT_EQ(FindObjectOfType<IBlink>(), static_cast<IBlink*>(bh));
    EXPECT_EQ(TypeCast<IHonk>(static_cast<Component*>(nullptr)), nullptr);

    const Component* constView = bh;
    EXPECT_EQ(TypeCast<const IBlink>(constView), static_cast<const IBlink*>(bh));
}

TEST_F(TypeCastTest, ManyTypesSharingTheTableStillCastRight) {
    GameObject* go = GameObject::Create("many");
    using Seq = std::make_integer_sequence<int, 80>;
    AddMany(go, Seq{});
    // Later rounds meet whatever the earlier ones left in the table.
    for (int round = 0; round < 3; ++round) EXPECT_TRUE(ManyCastsRight(go, Seq{})) << "round " << round;
    int honks = 0;
    for (IHonk* h : go->GetComponents<IHonk>()) honks += h->Honk() >= 100;
    EXPECT_EQ(honks, 80);
}

} // namespace
