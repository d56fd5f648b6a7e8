#pragma once
// Members by name. A class declares BRIM_CLASS(Name, Base) in its body and lists its members once
// with BRIM_REFLECT in its source file. The list is the body of a static member of the class, so it
// names private members too:
//
//   BRIM_REFLECT(Entity, "com.brimlet.Entity") {
//       r.field("x", &Entity::x)                                    // plain storage
//        .property("layer", &Entity::get_layer, &Entity::set_layer) // also get_layer, set_layer by name
//        .field("_layer", &Entity::_layer)                          // private storage is fine
//        .method("setHitbox", &Entity::setHitbox, {0, 0, 0, 0});    // defaults for missing or null args
//   }
//
// A container member (std::vector, std::array, LinkedList, std::map, std::unordered_map) reads by
// name as a live view of itself (ArrayView, MapView), and a write by name replaces its contents,
// each element converted to the member's element type or refused with an error naming the member.
// The class's own C++ code uses the container directly, as before.
//
// Misuse is refused: a base that is not the class's nearest registered one does not compile
// (BrimClass.h); a member name listed twice, a class name taken twice and more default values than
// parameters are errors that stop the program before its entry (ClassInfo.h, checkRegistration).

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "rt/BrimClass.h"
#include "rt/ClassInfo.h"
#include "rt/Convert.h"
#include "rt/Error.h"
#include "rt/MapView.h"
#include "rt/Numbers.h"
#include "rt/StaticState.h"

namespace rt {

// Property access: runs getters and setters. Reading an absent member gives null; writing one does
// nothing. Writing a member that cannot take it (see ReadOnly) raises "<class>.<name> is read-only by name".
Dynamic getProperty(const Dynamic& obj, const std::string& name);
void setProperty(const Dynamic& obj, const std::string& name, const Dynamic& value);
// Field access: storage only. A property whose storage has another name is left unchanged; a member
// with no storage and no setter (a method, a worked-out value) is refused as by setProperty.
Dynamic getField(const Dynamic& obj, const std::string& name);
void setField(const Dynamic& obj, const std::string& name, const Dynamic& value);
bool hasField(const Dynamic& obj, const std::string& name);
// Field names of an anonymous object in its order; of a registered object, the names of members
// with storage of their own (fields and same-named property storage), parents' first.
std::vector<std::string> fieldNames(const Dynamic& obj);
// Calls a method by name; missing or null arguments take the defaults. Absent → null, nothing happens.
Dynamic callMethod(const Dynamic& obj, const std::string& name, const Args& args = {});

Dynamic getStatic(const ClassInfo& cls, const std::string& name);
void setStatic(const ClassInfo& cls, const std::string& name, const Dynamic& value);
Dynamic callStatic(const ClassInfo& cls, const std::string& name, const Args& args = {});

// Reflective creation with an argument array; null when the class has no factory.
Ref<Object> createInstance(const ClassInfo& cls, const Args& args);

// Whether a value is an object that members can be reached on by name: a class instance, an
// anonymous object, an array or a string; not null, a number, a Bool, a function or an enumeration value.
bool isObjectValue(const Dynamic& v);
bool isArray(const Dynamic& v);

// Marks a member read-only by name: it reads as before (a container as a live view), and a write
// by name, or a change through a container's view, raises "<class>.<name> is read-only by name".
// For state the class keeps in step with other state of its own (links, counts, heads, parallel
// arrays), which a write from outside would break. Constants, plain pointers (links that do not
// own their object) and properties without a setter are refused so without the mark.
//
//   r.field("_count", &Graphiclist::_count, rt::readOnly)
struct ReadOnly {};
inline constexpr ReadOnly readOnly{};

// A by-name write the class checks before it is stored: the value is converted to the member's
// type, then `check(self, value)` runs and raises rt::Error with a clear message when the class
// cannot serve the value; otherwise the value is stored. Nothing changes on a refusal.
//
//   r.field("columns", &Grid::columns, rt::checked([](Grid& g, int v) {
//       if (v < 0 || v > Grid::maxColumns) throw rt::Error("Grid.columns must be in 0.." + ...);
//   }))
//
// On a static field the check takes the value alone: check(value).
template <class F>
struct Checked {
    F check;
};
template <class F>
Checked<F> checked(F check) {
    return {std::move(check)};
}

// Whether a scalar member of type V can be written by name: not a constant, and not a plain
// pointer (a link that does not own its object; one written by name would dangle).
template <class V>
inline constexpr bool writableByName =
    !std::is_const_v<V> && !std::is_pointer_v<V> && requires(const Dynamic& d) { Conv<V>::from(d); };

namespace detail {
// A function of no parameters that returns a container by reference (a getter of the container
// itself): by name it gives a view that calls it again on each access.
template <class F>
inline constexpr bool returnsContainer =
    MethodTraits<F>::arity == 0 && std::is_lvalue_reference_v<typename MethodTraits<F>::Result> &&
    isContainer<Bare<typename MethodTraits<F>::Result>>;
}  // namespace detail

template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : _info(info) {}

    // Plain storage. A scalar is read-only by name unless writableByName; a container reads as a
    // live view and a write replaces its contents.
    template <class V>
    ClassBuilder& field(const std::string& name, V T::*ptr) {
        return addField(name, ptr, false, NoCheck{});
    }
    template <class V>
    ClassBuilder& field(const std::string& name, V T::*ptr, ReadOnly) {
        return addField(name, ptr, true, NoCheck{});
    }
    template <class V, class F>
    ClassBuilder& field(const std::string& name, V T::*ptr, Checked<F> c) {
        static_assert(!detail::isContainer<std::remove_cv_t<V>>, "checked marks scalar members");
        static_assert(writableByName<V>, "checked marks a member that can be written by name");
        static_assert(std::is_invocable_v<const F&, T&, const V&>, "checked takes (T& self, const V& value)");
        return addField(name, ptr, false, std::move(c.check));
    }

    // A property without storage of its own under this name; `setter` may be null (read-only).
    // Its getter and setter are reachable by name too, as get_<name> and set_<name>.
    template <class G, class S = std::nullptr_t>
    ClassBuilder& property(const std::string& name, G getter, S setter = nullptr) {
        _info.addMember(accessor(name, getter, setter));
        return accessorMethods(name, getter, setter);
    }

    // A property whose storage has the same name: a field write sets `storage` without the setter.
    // With rt::readOnly the field write is refused, with rt::checked it is checked first; the
    // property write still goes through the setter.
    template <class G, class S, class V>
    ClassBuilder& property(const std::string& name, G getter, S setter, V T::*storage) {
        return storedProperty(name, getter, setter, storage, false, NoCheck{});
    }
    template <class G, class S, class V>
    ClassBuilder& property(const std::string& name, G getter, S setter, V T::*storage, ReadOnly) {
        return storedProperty(name, getter, setter, storage, true, NoCheck{});
    }
    template <class G, class S, class V, class F>
    ClassBuilder& property(const std::string& name, G getter, S setter, V T::*storage, Checked<F> c) {
        static_assert(writableByName<V>, "checked marks a member that can be written by name");
        static_assert(std::is_invocable_v<const F&, T&, const V&>, "checked takes (T& self, const V& value)");
        return storedProperty(name, getter, setter, storage, false, std::move(c.check));
    }

    // A read-only member whose value is worked out on each read (a snapshot of internal state kept
    // in another form); unlike a property it has no get_<name> of its own by name.
    template <class G>
    ClassBuilder& computed(const std::string& name, G getter) {
        _info.addMember(accessor(name, getter, nullptr));
        return *this;
    }

    // A map kept in another form than the one by name, read as a live read-only view of `map` that
    // shows each value through `project`.
    template <class M>
    ClassBuilder& projectedMap(const std::string& name, M T::*map,
                               typename MapView<M, true>::Projection project) {
        auto info = viewInfo(name, true);
        Member m;
        m.name = name;
        m.getField = m.get = [map, info, project](Object* o) {
            T* t = static_cast<T*>(o);
            return Dynamic(make<MapView<M, true>>(Ref<Object>(o), [t, map] { return &(t->*map); }, info, project));
        };
        m.setField = m.set = [info](Object*, const Dynamic&) { detail::refuseWrite(*info); };
        _info.addMember(std::move(m));
        return *this;
    }

    template <class M>
    ClassBuilder& method(const std::string& name, M fn, Args defaults = {}) {
        checkDefaults(name, defaults.size(), detail::MethodTraits<M>::arity);
        Member m;
        m.name = name;
        m.isMethod = true;
        if constexpr (detail::returnsContainer<M>) {
            auto info = viewInfo(name, false);
            m.call = [fn, info](Object* o, const Args&) { return resultView(static_cast<T*>(o), fn, info); };
            m.get = [fn, info](Object* o) {
                // Like a bound method, it does not keep its object alive.
                WeakRef<T> self(static_cast<T*>(o));
                return Dynamic(Function::of([self, fn, info](const Args&) {
                    T* t = self.get();
                    return t ? resultView(t, fn, info) : Dynamic();
                }));
            };
        } else {
            m.call = [fn, defaults](Object* o, const Args& a) { return invokeMethod(static_cast<T*>(o), fn, a, defaults); };
            m.get = [fn, defaults](Object* o) { return Dynamic(Function::bind(static_cast<T*>(o), fn, defaults)); };
        }
        _info.addMember(std::move(m));
        return *this;
    }

    // A static variable; as field(), for a static.
    template <class V>
    ClassBuilder& staticField(const std::string& name, V* ptr) {
        return addStaticField(name, ptr, false, NoCheck{});
    }
    template <class V>
    ClassBuilder& staticField(const std::string& name, V* ptr, ReadOnly) {
        return addStaticField(name, ptr, true, NoCheck{});
    }
    template <class V, class F>
    ClassBuilder& staticField(const std::string& name, V* ptr, Checked<F> c) {
        static_assert(!detail::isContainer<std::remove_cv_t<V>>, "checked marks scalar members");
        static_assert(writableByName<V>, "checked marks a member that can be written by name");
        static_assert(std::is_invocable_v<const F&, const V&>, "checked on a static takes (const V& value)");
        return addStaticField(name, ptr, false, std::move(c.check));
    }

    // `getter` is a static function or null (write-only); `setter` a static function of one argument,
    // or null. Both are reachable by name too, as get_<name> and set_<name>.
    template <class G, class S = std::nullptr_t>
    ClassBuilder& staticProperty(const std::string& name, G getter, S setter = nullptr) {
        Member m;
        m.name = name;
        m.isStatic = true;
        if constexpr (!std::is_null_pointer_v<G>) m.get = staticGetter(name, getter);
        if constexpr (!std::is_null_pointer_v<S>)
            m.set = [setter](Object*, const Dynamic& v) { invokeFunction(setter, Args{v}); };
        _info.addStatic(std::move(m));
        if constexpr (!std::is_null_pointer_v<G>) staticMethod("get_" + name, getter);
        if constexpr (!std::is_null_pointer_v<S>) staticMethod("set_" + name, setter);
        return *this;
    }

    // A read-only static worked out on each read, as computed() is for instances.
    template <class G>
    ClassBuilder& staticComputed(const std::string& name, G getter) {
        Member m;
        m.name = name;
        m.isStatic = true;
        m.get = staticGetter(name, getter);
        _info.addStatic(std::move(m));
        return *this;
    }

    template <class F>
    ClassBuilder& staticMethod(const std::string& name, F* fn, Args defaults = {}) {
        checkDefaults(name, defaults.size(), detail::MethodTraits<F*>::arity);
        Member m;
        m.name = name;
        m.isStatic = true;
        m.isMethod = true;
        if constexpr (detail::returnsContainer<F*>) {
            auto get = staticGetter(name, fn);
            m.call = [get](Object*, const Args&) { return get(nullptr); };
            m.get = [get](Object*) { return Dynamic(Function::of([get](const Args&) { return get(nullptr); })); };
        } else {
            m.call = [fn, defaults](Object*, const Args& a) { return invokeFunction(fn, a, defaults); };
            if constexpr (std::is_same_v<F, double(double)>) {
                // Float -> Float functions (ease functions) are called per step: give them the unboxed path.
                if (defaults.empty()) m.get = [fn](Object*) { return Dynamic(Function::ofFloat(fn)); };
            }
            if (!m.get)
                m.get = [fn, defaults](Object*) {
                    return Dynamic(Function::of([fn, defaults](const Args& a) { return invokeFunction(fn, a, defaults); }));
                };
        }
        _info.addStatic(std::move(m));
        return *this;
    }

    // Registers an enumeration value as a static of this class (see Enum.h).
    template <class E>
    ClassBuilder& enumValue(const std::string& name, const Ref<E>& (*value)()) {
        Member m;
        m.name = name;
        m.isStatic = true;
        m.get = [value](Object*) { return Dynamic(value()); };
        _info.addStatic(std::move(m));
        return *this;
    }

    // Reflective creation: make<T>(args...) with the given parameter types; missing or null
    // arguments take `defaults` (lined up with the last parameters).
    template <class... P>
    ClassBuilder& constructor(Args defaults = {}) {
        checkDefaults("new", defaults.size(), sizeof...(P));
        _info.factory = [defaults](const Args& a) -> Ref<Object> {
            return createWith<P...>(a, defaults, std::index_sequence_for<P...>{});
        };
        return *this;
    }

private:
    struct NoCheck {};

    // A scalar's write by name: refused, or converted, checked and stored.
    template <class V, class C>
    void scalarWriter(Member& m, V T::*ptr, bool refuseWrites, [[maybe_unused]] C check) const {
        using B = std::remove_cv_t<V>;
        if constexpr (writableByName<V>) {
            if (!refuseWrites) {
                m.setField = [ptr, check](Object* o, const Dynamic& v) {
                    T* t = static_cast<T*>(o);
                    B value = Conv<B>::from(v);
                    if constexpr (!std::is_same_v<C, NoCheck>) check(*t, std::as_const(value));
                    t->*ptr = std::move(value);
                };
                setNumber(m, ptr, check);
                return;
            }
        }
        // Explicit, so that a property's setter does not let the field write pass as "stored elsewhere".
        m.setField = [label = _info.name() + "." + m.name](Object*, const Dynamic&) {
            throw Error(label + " is read-only by name");
        };
    }

    template <class V, class C>
    ClassBuilder& addField(const std::string& name, V T::*ptr, bool refuseWrites, [[maybe_unused]] C check) {
        using B = std::remove_cv_t<V>;
        Member m;
        m.name = name;
        if constexpr (detail::isContainer<B>) {
            auto info = viewInfo(name, refuseWrites || std::is_const_v<V>);
            m.getField = m.get = [ptr, info](Object* o) {
                T* t = static_cast<T*>(o);
                return detail::viewOf<B>(Ref<Object>(o), [t, ptr] { return const_cast<B*>(&(t->*ptr)); }, info);
            };
            m.setField = m.set = [ptr, info](Object* o, const Dynamic& v) {
                replaceContents(const_cast<B&>(static_cast<T*>(o)->*ptr), v, *info);
            };
        } else {
            m.getField = m.get = [ptr](Object* o) { return Conv<B>::to(static_cast<T*>(o)->*ptr); };
            scalarWriter(m, ptr, refuseWrites, std::move(check));
            m.set = m.setField;
        }
        _info.addMember(std::move(m));
        return *this;
    }

    template <class G, class S, class V, class C>
    ClassBuilder& storedProperty(const std::string& name, G getter, S setter, V T::*storage, bool refuseWrites, C check) {
        static_assert(!detail::isContainer<std::remove_cv_t<V>>, "a container's storage is a field of its own");
        Member m = accessor(name, getter, setter);
        m.getField = [storage](Object* o) { return Conv<std::remove_cv_t<V>>::to(static_cast<T*>(o)->*storage); };
        scalarWriter(m, storage, refuseWrites, std::move(check));
        _info.addMember(std::move(m));
        return accessorMethods(name, getter, setter);
    }

    template <class V, class C>
    ClassBuilder& addStaticField(const std::string& name, V* ptr, bool refuseWrites, [[maybe_unused]] C check) {
        using B = std::remove_cv_t<V>;
        Member m;
        m.name = name;
        m.isStatic = true;
        if constexpr (detail::isContainer<B>) {
            auto info = viewInfo(name, refuseWrites || std::is_const_v<V>);
            B* at = const_cast<B*>(ptr);
            m.getField = m.get = [at, info](Object*) { return detail::viewOf<B>(nullptr, [at] { return at; }, info); };
            m.setField = m.set = [at, info](Object*, const Dynamic& v) { replaceContents(*at, v, *info); };
        } else {
            m.getField = m.get = [ptr](Object*) { return Conv<B>::to(*ptr); };
            if constexpr (writableByName<V>) {
                if (!refuseWrites)
                    m.setField = m.set = [ptr, check](Object*, const Dynamic& v) {
                        B value = Conv<B>::from(v);
                        if constexpr (!std::is_same_v<C, NoCheck>) check(std::as_const(value));
                        *ptr = std::move(value);
                    };
            }
            // Unset: refused by name (Member::writeProperty).
        }
        _info.addStatic(std::move(m));
        return *this;
    }

    // A write by name of a whole container: every element converted first, so a wrong one changes nothing.
    template <class B>
    static void replaceContents(B& target, const Dynamic& v, const detail::ViewInfo& info) {
        if constexpr (!detail::storable<B>) {
            detail::refuseWrite(info);
        } else {
            if (info.readOnly) detail::refuseWrite(info);
            target = detail::containerFrom<B>(v, info);
        }
    }

    template <class F>
    static Dynamic resultView(T* t, F fn, const detail::ViewInfoRef& info) {
        using B = Bare<typename detail::MethodTraits<F>::Result>;
        return detail::viewOf<B>(Ref<Object>(t), [t, fn] { return const_cast<B*>(&(t->*fn)()); }, info);
    }

    // A static getter's value by name: a view when it hands out a container of its own.
    template <class G>
    std::function<Dynamic(Object*)> staticGetter(const std::string& name, G getter) {
        if constexpr (detail::returnsContainer<G>) {
            using B = Bare<typename detail::MethodTraits<G>::Result>;
            auto info = viewInfo(name, false);
            return [getter, info](Object*) {
                return detail::viewOf<B>(nullptr, [getter] { return const_cast<B*>(&getter()); }, info);
            };
        } else {
            return [getter](Object*) { return invokeFunction(getter, {}); };
        }
    }

    detail::ViewInfoRef viewInfo(const std::string& name, bool refuseWrites) const {
        return std::make_shared<const detail::ViewInfo>(detail::ViewInfo{_info.name() + "." + name, refuseWrites});
    }

    void checkDefaults(const std::string& name, std::size_t given, std::size_t arity) const {
        if (given > arity)
            registrationError(_info.name() + "." + name + " has " + std::to_string(given) + " default values for " +
                              std::to_string(arity) + (arity == 1 ? " parameter" : " parameters"));
    }

    // The unboxed field write of Float and Int storage, converting as Conv does.
    template <class V, class C>
    static void setNumber(Member& m, V T::*ptr, const C& check) {
        if constexpr (std::is_same_v<V, double> || std::is_same_v<V, int>) {
            m.setFieldNumber = [ptr, check](Object* o, double d) {
                T* t = static_cast<T*>(o);
                V value;
                if constexpr (std::is_same_v<V, double>) value = d;
                else value = toInt(d);
                if constexpr (!std::is_same_v<C, NoCheck>) check(*t, std::as_const(value));
                t->*ptr = value;
            };
        }
    }

    template <class G, class S>
    Member accessor(const std::string& name, G getter, S setter) {
        Member m;
        m.name = name;
        if constexpr (detail::returnsContainer<G>) {
            // A getter of the container itself gives the container, not a copy.
            auto info = viewInfo(name, false);
            m.get = [getter, info](Object* o) { return resultView(static_cast<T*>(o), getter, info); };
        } else {
            m.get = [getter](Object* o) { return invokeMethod(static_cast<T*>(o), getter, {}); };
        }
        if constexpr (!std::is_null_pointer_v<S>)
            m.set = [setter](Object* o, const Dynamic& v) { invokeMethod(static_cast<T*>(o), setter, Args{v}); };
        return m;
    }

    template <class G, class S>
    ClassBuilder& accessorMethods(const std::string& name, G getter, S setter) {
        method("get_" + name, getter);
        if constexpr (!std::is_null_pointer_v<S>) method("set_" + name, setter);
        return *this;
    }

    template <class... P, std::size_t... I>
    static Ref<Object> createWith(const Args& a, const Args& defaults, std::index_sequence<I...>) {
        return make<T>(detail::argAt<Bare<P>>(a, I, sizeof...(P), defaults)...);
    }

    ClassInfo& _info;
};

}  // namespace rt

// In the source file, inside the class's namespace, followed by the member list's body using `r`.
#define BRIM_REFLECT(Cls, QualifiedName)                                                              \
    ::rt::ClassInfo& Cls::staticClass() {                                                             \
        /* Prefixed names: a class's own members may be called info or b. */                          \
        static ::rt::ClassInfo* brimInfo = [] {                                                       \
            ::rt::ClassInfo& brimClass =                                                              \
                ::rt::registerClass(QualifiedName, &Super::staticClass(), &typeid(Cls), &typeid(Super)); \
            ::rt::ClassBuilder<Cls> brimBuilder(brimClass);                                           \
            brimReflect(brimBuilder);                                                                 \
            return &brimClass;                                                                        \
        }();                                                                                          \
        return *brimInfo;                                                                             \
    }                                                                                                 \
    [[maybe_unused]] static const ::rt::ClassInfo& brimRegistered_##Cls = Cls::staticClass();         \
    void Cls::brimReflect([[maybe_unused]] ::rt::ClassBuilder<Cls>& r)
