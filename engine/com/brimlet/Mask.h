#pragma once
// Base of every collision mask; a plain Mask stands for its parent entity's hitbox.

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "rt/Reflect.h"

namespace nme::display {
class Graphics;
}
namespace com::brimlet::math {
class Projection;
class Vector;
}  // namespace com::brimlet::math
namespace com::brimlet::masks {
class Masklist;
}

namespace com::brimlet {

class Entity;

class Mask : public rt::Object {
    BRIM_CLASS(Mask, rt::Object)
public:
    Mask() = default;
    void construct();

    // A test of the mask `self` against `other`, run as the class that filed it wrote it: through
    // the operation's virtual slot, so a subclass's override answers.
    using Check = std::function<bool(Mask& self, const rt::Ref<Mask>& other)>;
    // Dispatch table: the registered class name of another mask → this mask's test against it.
    using CheckTable = std::unordered_map<std::string, Check>;

    // A link back up to an object the mask does not own. It reads null once that object is gone,
    // so a mask kept after its entity or list (or its second list) never reaches freed memory.
    template <class T>
    class Link {
    public:
        Link() = default;
        Link& operator=(T* target) {
            _target.reset(target);
            return *this;
        }
        T* get() const noexcept { return _target.get(); }
        operator T*() const noexcept { return get(); }
        T* operator->() const noexcept { return get(); }
        T& operator*() const noexcept { return *get(); }

    private:
        rt::WeakRef<T> _target;
    };

    // The enclosing mask list, set and cleared by the list.
    Link<masks::Masklist> list;
    // The owning entity, set by assignTo.
    Link<Entity> parent;

    rt::Ref<Entity> get_parent() const;
    rt::Ref<masks::Masklist> get_list() const;

    // The interval the parent's box covers along `axis`, relative to the parent's position.
    virtual void project(const rt::Ref<math::Vector>& axis, const rt::Ref<math::Projection>& projection);
    virtual void update() {}
    virtual void debugDraw(const rt::Ref<nme::display::Graphics>& graphics, double scaleX, double scaleY);
    virtual void assignTo(const rt::Ref<Entity>& parent);

    // ---- Collision dispatch ----------------------------------------------------------------------
    virtual bool collideMasklist(const rt::Ref<Mask>& other);
    virtual bool collideMask(const rt::Ref<Mask>& other);
    virtual bool collide(const rt::Ref<Mask>& other);

    // The key under which other masks find their test against this one: its registered class name.
    const std::string& classKey() const { return className(); }
    // This mask's dispatch table.
    const CheckTable& checks() const { return *_check; }

    // Files `test` as this one mask's answer against masks of `otherClass`, replacing an earlier
    // entry. The mask first takes its own copy of its class's table, which is otherwise shared.
    template <class M, class O>
    void addCheck(const std::string& otherClass, bool (M::*test)(const rt::Ref<O>&)) {
        static_assert(std::is_base_of_v<Mask, M>, "a check is an operation of a mask");
        if (!_ownChecks) {
            _ownChecks = std::make_unique<CheckTable>(*_check);
            _check = _ownChecks.get();
        }
        (*_ownChecks)[otherClass] = check(test);
    }

protected:
    // The table every instance of this class starts with, shared by all of them. A class that files
    // entries of its own declares `static void fileChecks(CheckTable&)` (its base's entries first,
    // then its own; a later entry for a key replaces the earlier) and overrides this with
    // `return tableOf<&Cls::fileChecks>();`.
    virtual const CheckTable& classChecks() const;
    static void fileChecks(CheckTable& table);

    template <void (*File)(CheckTable&)>
    static const CheckTable& tableOf() {
        static const CheckTable table = [] {
            CheckTable t;
            File(t);
            return t;
        }();
        return table;
    }

    // `test` as a table entry. The table of a class serves only that class and its subclasses, so
    // `self` is always an M; the other mask is checked, since any class may file under any key.
    template <class M, class O>
    static Check check(bool (M::*test)(const rt::Ref<O>&)) {
        return [test](Mask& self, const rt::Ref<Mask>& other) -> bool {
            if constexpr (std::is_same_v<O, Mask>) {
                return (static_cast<M&>(self).*test)(other);
            } else {
                auto* o = dynamic_cast<O*>(other.get());
                return o ? (static_cast<M&>(self).*test)(rt::Ref<O>(o)) : false;
            }
        };
    }

    // Both this mask and `other` have a parent, or the designed error is raised.
    void requireParents(const Mask& other) const;

private:
    const CheckTable* _check = nullptr;
    std::unique_ptr<CheckTable> _ownChecks;

    // The dispatch table by name, as functions of one mask bound to this one.
    rt::Ref<rt::Object> checkSnapshot() const;
    std::string classText() const { return className(); }
};

}  // namespace com::brimlet
