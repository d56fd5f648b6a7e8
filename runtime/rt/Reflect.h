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

#include <array>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "rt/ClassInfo.h"
#include "rt/Convert.h"
#include "rt/Error.h"
#include "rt/LinkedList.h"
#include "rt/Numbers.h"
#include "rt/StaticState.h"

namespace rt {

// Property access: runs getters and setters. Reading an absent member gives null; writing one does nothing.
Dynamic getProperty(const Dynamic& obj, const std::string& name);
void setProperty(const Dynamic& obj, const std::string& name, const Dynamic& value);
// Field access: storage only. A property whose storage has another name is left unchanged.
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

namespace detail {
Dynamic objectOf(std::vector<std::pair<std::string, Dynamic>> fields);  // a new DynamicObject
Dynamic arrayOf(std::vector<Dynamic> items);                            // a new Array
template <class K>
std::string keyText(const K& k) {
    if constexpr (std::is_same_v<K, std::string>) return k;
    else return std::to_string(k);
}
template <class Map>
Dynamic mapSnapshot(const Map& m) {
    std::vector<std::pair<std::string, Dynamic>> fields;
    fields.reserve(m.size());
    for (const auto& [k, v] : m) fields.emplace_back(keyText(k), Conv<Bare<decltype(v)>>::to(v));
    return objectOf(std::move(fields));
}
}  // namespace detail

// Containers read by name as snapshots: a map as an anonymous object keyed by the key's text, a
// vector, a fixed array or a linked list as an array. They take no writes by name.
template <class K, class V, class C, class A>
struct Conv<std::map<K, V, C, A>> {
    static Dynamic to(const std::map<K, V, C, A>& m) { return detail::mapSnapshot(m); }
};
template <class K, class V, class H, class E, class A>
struct Conv<std::unordered_map<K, V, H, E, A>> {
    static Dynamic to(const std::unordered_map<K, V, H, E, A>& m) { return detail::mapSnapshot(m); }
};
namespace detail {
template <class V, class Seq>
Dynamic arraySnapshot(const Seq& v, std::size_t size) {
    std::vector<Dynamic> items;
    items.reserve(size);
    for (const V& x : v) items.push_back(Conv<V>::to(x));
    return arrayOf(std::move(items));
}
}  // namespace detail
template <class V, class A>
struct Conv<std::vector<V, A>> {
    static Dynamic to(const std::vector<V, A>& v) { return detail::arraySnapshot<V>(v, v.size()); }
};
template <class V, std::size_t N>
struct Conv<std::array<V, N>> {
    static Dynamic to(const std::array<V, N>& v) { return detail::arraySnapshot<V>(v, N); }
};

template <class V>
struct Conv<LinkedList<V>> {
    static Dynamic to(const LinkedList<V>& l) { return detail::arraySnapshot<V>(l, std::size_t(l.length())); }
};

// Whether a member of type V can be written by name: not a constant, not a snapshot, and not a
// plain pointer (a link that does not own its object; one written by name would dangle).
template <class V>
inline constexpr bool writableByName =
    !std::is_const_v<V> && !std::is_pointer_v<V> && requires(const Dynamic& d) { Conv<V>::from(d); };

template <class T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : _info(info) {}

    // Plain storage; read-only by name unless writableByName (writes then do nothing).
    template <class V>
    ClassBuilder& field(const std::string& name, V T::*ptr) {
        using C = Conv<std::remove_cv_t<V>>;
        Member m;
        m.name = name;
        m.getField = m.get = [ptr](Object* o) { return C::to(static_cast<T*>(o)->*ptr); };
        if constexpr (writableByName<V>) {
            m.setField = m.set = [ptr](Object* o, const Dynamic& v) { static_cast<T*>(o)->*ptr = C::from(v); };
            setNumber(m, ptr);
        }
        _info.addMember(std::move(m));
        return *this;
    }

    // A property without storage of its own under this name; `setter` may be null (read-only).
    // Its getter and setter are reachable by name too, as get_<name> and set_<name>.
    template <class G, class S = std::nullptr_t>
    ClassBuilder& property(const std::string& name, G getter, S setter = nullptr) {
        _info.addMember(accessor(name, getter, setter));
        return accessorMethods(name, getter, setter);
    }

    // A property whose storage has the same name: a field write sets `storage` without the setter.
    template <class G, class S, class V>
    ClassBuilder& property(const std::string& name, G getter, S setter, V T::*storage) {
        Member m = accessor(name, getter, setter);
        m.getField = [storage](Object* o) { return Conv<V>::to(static_cast<T*>(o)->*storage); };
        m.setField = [storage](Object* o, const Dynamic& v) { static_cast<T*>(o)->*storage = Conv<V>::from(v); };
        setNumber(m, storage);
        _info.addMember(std::move(m));
        return accessorMethods(name, getter, setter);
    }

    // A read-only member whose value is worked out on each read (a snapshot of internal state kept
    // in another form); unlike a property it has no get_<name> of its own by name.
    template <class G>
    ClassBuilder& computed(const std::string& name, G getter) {
        _info.addMember(accessor(name, getter, nullptr));
        return *this;
    }

    template <class M>
    ClassBuilder& method(const std::string& name, M fn, Args defaults = {}) {
        Member m;
        m.name = name;
        m.isMethod = true;
        m.call = [fn, defaults](Object* o, const Args& a) { return invokeMethod(static_cast<T*>(o), fn, a, defaults); };
        m.get = [fn, defaults](Object* o) { return Dynamic(Function::bind(static_cast<T*>(o), fn, defaults)); };
        _info.addMember(std::move(m));
        return *this;
    }

    // A static variable; read-only by name unless writableByName (a constant is not).
    template <class V>
    ClassBuilder& staticField(const std::string& name, V* ptr) {
        using C = Conv<std::remove_cv_t<V>>;
        Member m;
        m.name = name;
        m.isStatic = true;
        m.getField = m.get = [ptr](Object*) { return C::to(*ptr); };
        if constexpr (writableByName<V>)
            m.setField = m.set = [ptr](Object*, const Dynamic& v) { *ptr = C::from(v); };
        _info.addStatic(std::move(m));
        return *this;
    }

    // `getter` is a static function or null (write-only); `setter` a static function of one argument,
    // or null. Both are reachable by name too, as get_<name> and set_<name>.
    template <class G, class S = std::nullptr_t>
    ClassBuilder& staticProperty(const std::string& name, G getter, S setter = nullptr) {
        Member m;
        m.name = name;
        m.isStatic = true;
        if constexpr (!std::is_null_pointer_v<G>) m.get = [getter](Object*) { return invokeFunction(getter, {}); };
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
        m.get = [getter](Object*) { return invokeFunction(getter, {}); };
        _info.addStatic(std::move(m));
        return *this;
    }

    template <class F>
    ClassBuilder& staticMethod(const std::string& name, F* fn, Args defaults = {}) {
        Member m;
        m.name = name;
        m.isStatic = true;
        m.isMethod = true;
        m.call = [fn, defaults](Object*, const Args& a) { return invokeFunction(fn, a, defaults); };
        if constexpr (std::is_same_v<F, double(double)>) {
            // Float -> Float functions (ease functions) are called per step: give them the unboxed path.
            if (defaults.empty()) m.get = [fn](Object*) { return Dynamic(Function::ofFloat(fn)); };
        }
        if (!m.get)
            m.get = [fn, defaults](Object*) {
                return Dynamic(Function::of([fn, defaults](const Args& a) { return invokeFunction(fn, a, defaults); }));
            };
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
        _info.factory = [defaults](const Args& a) -> Ref<Object> {
            return createWith<P...>(a, defaults, std::index_sequence_for<P...>{});
        };
        return *this;
    }

private:
    // The unboxed field write of Float and Int storage, converting as Conv does.
    template <class V>
    static void setNumber(Member& m, V T::*ptr) {
        if constexpr (std::is_same_v<V, double>)
            m.setFieldNumber = [ptr](Object* o, double v) { static_cast<T*>(o)->*ptr = v; };
        else if constexpr (std::is_same_v<V, int>)
            m.setFieldNumber = [ptr](Object* o, double v) { static_cast<T*>(o)->*ptr = toInt(v); };
    }

    template <class G, class S>
    Member accessor(const std::string& name, G getter, S setter) {
        Member m;
        m.name = name;
        m.get = [getter](Object* o) { return invokeMethod(static_cast<T*>(o), getter, {}); };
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

// In the class body: declares the class's registry entry, its trace name and its member list, and
// leaves the body in `public:`.
#define BRIM_CLASS(Cls, Base)                                                              \
public:                                                                                    \
    using Super = Base;                                                                    \
    static ::rt::ClassInfo& staticClass();                                                 \
    const ::rt::ClassInfo& classInfo() const override { return staticClass(); }            \
    static const char* brimTraceClassName() { return staticClass().name().c_str(); }      \
                                                                                           \
private:                                                                                   \
    static void brimReflect(::rt::ClassBuilder<Cls>& r);                                   \
                                                                                           \
public:

// In the source file, inside the class's namespace, followed by the member list's body using `r`.
#define BRIM_REFLECT(Cls, QualifiedName)                                                            \
    ::rt::ClassInfo& Cls::staticClass() {                                                           \
        /* Prefixed names: a class's own members may be called info or b. */                        \
        static ::rt::ClassInfo* brimInfo = [] {                                                     \
            ::rt::ClassInfo& brimClass = ::rt::registerClass(QualifiedName, &Super::staticClass()); \
            ::rt::ClassBuilder<Cls> brimBuilder(brimClass);                                         \
            brimReflect(brimBuilder);                                                               \
            return &brimClass;                                                                      \
        }();                                                                                        \
        return *brimInfo;                                                                           \
    }                                                                                               \
    [[maybe_unused]] static const ::rt::ClassInfo& brimRegistered_##Cls = Cls::staticClass(); \
    void Cls::brimReflect([[maybe_unused]] ::rt::ClassBuilder<Cls>& r)
