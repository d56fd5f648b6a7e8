#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "rt/Reflect.h"

namespace lifetest {

int destroyed = 0;

// A scene-like owner of entities that point back at it, each owning a mask that points back at
// its entity: the shape the engine's object graph takes.
class Node;
class Leaf : public rt::Object {
    BRIM_CLASS(Leaf, rt::Object)
public:
    Node* parent = nullptr;  // plain back link
    ~Leaf() override { ++destroyed; }
};

class Node : public rt::Object {
    BRIM_CLASS(Node, rt::Object)
public:
    rt::WeakRef<Node> owner;  // weak back link
    std::vector<rt::Ref<Node>> children;
    rt::Ref<Leaf> leaf;
    rt::Function onDone;  // a bound method of the owner: does not own it
    int pings = 0;
    void ping() { ++pings; }

    rt::Ref<Node> add() {
        auto child = rt::make<Node>();
        child->owner = this;
        child->leaf = rt::make<Leaf>();
        child->leaf->parent = child.get();
        child->onDone = rt::Function::bind(this, &Node::ping);
        children.push_back(child);
        return child;
    }
    ~Node() override { ++destroyed; }
};

BRIM_REFLECT(Leaf, "test.life.Leaf") {}
BRIM_REFLECT(Node, "test.life.Node") { r.method("ping", &Node::ping); }

// Takes references to itself while it is being built and while it is being destroyed.
class SelfRef : public rt::Object {
    BRIM_CLASS(SelfRef, rt::Object)
public:
    int seen = 0;
    SelfRef() { seen = rt::getProperty(rt::Dynamic(this), "seen").asInt() + 1; }
    ~SelfRef() override {
        rt::Ref<SelfRef> again(this);
        rt::Dynamic asValue(this);
        ++destroyed;
    }
};
BRIM_REFLECT(SelfRef, "test.life.SelfRef") { r.field("seen", &SelfRef::seen); }

class Watcher : public rt::Object {
    BRIM_CLASS(Watcher, rt::Object)
public:
    rt::WeakRef<Watcher> self;
    bool lockedWhileDying = true;
    ~Watcher() override { lockedWhileDying = bool(self.lock()); }
};
BRIM_REFLECT(Watcher, "test.life.Watcher") {}

class Failing : public rt::Object {
    BRIM_CLASS(Failing, rt::Object)
public:
    void construct() { throw rt::Error("no"); }
    ~Failing() override { ++destroyed; }
};
BRIM_REFLECT(Failing, "test.life.Failing") {}

}  // namespace lifetest

using namespace lifetest;

class Lifetime : public ::testing::Test {
protected:
    void SetUp() override { destroyed = 0; }
};

TEST_F(Lifetime, GraphWithBackLinksIsFreedWhenItsLastOwnerLetsGo) {
    auto root = rt::make<Node>();
    rt::WeakRef<Node> grandchild;
    for (int i = 0; i < 3; ++i) {
        auto child = root->add();
        grandchild = child->add();
    }
    grandchild.get()->onDone();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(root->refCount(), 1);  // the back links hold no count
    EXPECT_FALSE(grandchild.expired());
    root = nullptr;
    EXPECT_EQ(destroyed, 1 + 3 * 2 + 3 * 2);  // root, 3 children, 3 grandchildren, one leaf each
    EXPECT_TRUE(grandchild.expired());
    EXPECT_EQ(grandchild.get(), nullptr);
}

TEST_F(Lifetime, ObjectLivesWhileAnyReferenceHoldsIt) {
    auto root = rt::make<Node>();
    auto child = root->add();
    rt::Dynamic held(child);
    root = nullptr;
    child = nullptr;
    EXPECT_EQ(destroyed, 1);  // only the root: the Dynamic still holds the child
    auto node = held.as<Node>();
    EXPECT_TRUE(node->owner.expired());
    node->onDone();  // the owner is gone: the bound method does nothing
    held = rt::Dynamic();
    EXPECT_EQ(node->refCount(), 1);
    node = nullptr;
    EXPECT_EQ(destroyed, 3);
}

TEST_F(Lifetime, CopiesAndMovesKeepTheCountRight) {
    auto a = rt::make<Node>();
    {
        rt::Ref<Node> b = a;
        rt::Ref<rt::Object> c = b;
        rt::Ref<rt::Object> d = std::move(c);
        EXPECT_FALSE(c);
        EXPECT_EQ(a->refCount(), 3);
        // Self-assignment through a second name, as it happens in real code.
        const auto& sameD = d;
        d = sameD;
        auto& sameB = b;
        b = std::move(sameB);
        EXPECT_EQ(a->refCount(), 3);
        rt::Ref<Node> e = rt::dynamicCast<Node>(d);
        EXPECT_EQ(a->refCount(), 4);
    }
    EXPECT_EQ(a->refCount(), 1);
    EXPECT_EQ(destroyed, 0);
    a = rt::make<Node>();  // reassignment frees the first
    EXPECT_EQ(destroyed, 1);
}

TEST_F(Lifetime, ReferencesToThisDuringConstructionAndDestructionAreHarmless) {
    auto s = rt::make<SelfRef>();
    EXPECT_EQ(s->seen, 1);
    EXPECT_EQ(s->refCount(), 1);
    s = nullptr;
    EXPECT_EQ(destroyed, 1);  // exactly once
}

TEST_F(Lifetime, ObjectsOutsideTheHeapAreNeverFreedByReferences) {
    SelfRef onStack;
    {
        rt::Dynamic v(&onStack);
        rt::Ref<SelfRef> r(&onStack);
    }
    EXPECT_EQ(destroyed, 0);
}

TEST_F(Lifetime, WeakReferencesSeeADyingObjectAsGone) {
    auto w = rt::make<Watcher>();
    w->self = w;
    Watcher* raw = w.get();
    (void)raw;
    rt::WeakRef<Watcher> outside(w);
    rt::WeakRef<Watcher> copy = outside;
    w = nullptr;
    EXPECT_TRUE(outside.expired());
    EXPECT_TRUE(copy.expired());
    EXPECT_FALSE(outside.lock());
}

TEST_F(Lifetime, WeakReferenceRecordOutlivesItsObjectOnlyAsLongAsNeeded) {
    // Under LeakSanitizer this also proves the liveness record is freed in either order.
    rt::Function f;
    {
        auto n = rt::make<Node>();
        f = rt::Function::bind(n.get(), &Node::ping);
        rt::WeakRef<Node> w(n);
    }
    f();
    f = rt::Function();
    auto n = rt::make<Node>();
    {
        rt::WeakRef<Node> w(n);
        rt::Function g = rt::Function::bind(n.get(), &Node::ping);
        g();
        EXPECT_EQ(n->pings, 1);
    }
    n = nullptr;
}

TEST_F(Lifetime, FailedConstructionFreesTheObject) {
    EXPECT_THROW(rt::make<Failing>(), rt::Error);
    EXPECT_EQ(destroyed, 1);
}
