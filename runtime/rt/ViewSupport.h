#pragma once
// What the container views (ArrayView.h, MapView.h) share: which C++ containers a member may be,
// how their elements convert each way, and the errors a view raises. A container member read by
// name is a live view of it; a container returned by value (a getter that works a value out) is
// still a snapshot.

#include <array>
#include <charconv>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rt/Array.h"
#include "rt/Convert.h"
#include "rt/DynamicObject.h"
#include "rt/LinkedList.h"

namespace rt::detail {

// The member a view shows, for its errors, and whether it takes writes by name.
struct ViewInfo {
    std::string label;  // "com.brimlet.graphics.Graphiclist._graphics"
    bool readOnly = false;  // marked rt::readOnly, or const; elements that cannot be stored are refused by type
};
using ViewInfoRef = std::shared_ptr<const ViewInfo>;

ViewInfoRef nestedViewInfo(const ViewInfo& outer, const std::string& key);

// "null", "3", "\"text\"", "a com.brimlet.Entity": a value as an error names it.
std::string describeValue(const Dynamic& v);
std::string withArticle(const std::string& name);
[[noreturn]] void refuseValue(const ViewInfo& info, const Dynamic& v, const std::string& wanted);
[[noreturn]] void refuseKey(const ViewInfo& info, const std::string& key, const std::string& wanted);
[[noreturn]] void refuseWrite(const ViewInfo& info);
[[noreturn]] void refuseGone(const ViewInfo& info);
[[noreturn]] void refuseLength(const ViewInfo& info, std::size_t fixed);

// ---- Sequences: read by name as an Array --------------------------------------------------------

template <class C>
struct Sequence {
    static constexpr bool is = false;
};

template <class E, class A>
struct Sequence<std::vector<E, A>> {
    using C = std::vector<E, A>;
    using Element = E;
    static constexpr bool is = true;
    static std::size_t size(const C& c) { return c.size(); }
    static decltype(auto) at(C& c, std::size_t i) { return c[i]; }
    static void replace(C& c, std::size_t pos, std::size_t count, std::vector<E>&& in, const ViewInfo&) {
        const auto at = c.begin() + std::ptrdiff_t(pos);
        c.insert(c.erase(at, at + std::ptrdiff_t(count)), std::make_move_iterator(in.begin()),
                 std::make_move_iterator(in.end()));
    }
};

template <class E, std::size_t N>
struct Sequence<std::array<E, N>> {
    using C = std::array<E, N>;
    using Element = E;
    static constexpr bool is = true;
    static std::size_t size(const C&) { return N; }
    static decltype(auto) at(C& c, std::size_t i) { return c[i]; }
    static void replace(C& c, std::size_t pos, std::size_t count, std::vector<E>&& in, const ViewInfo& info) {
        if (count != in.size()) refuseLength(info, N);
        for (std::size_t i = 0; i < count; ++i) c[pos + i] = std::move(in[i]);
    }
};

// A list container read by position: length(), begin() and replace(pos, count, first, last).
template <class C, class E>
struct ListSequence {
    using Element = E;
    static constexpr bool is = true;
    static std::size_t size(const C& c) { return std::size_t(c.length()); }
    static E& at(C& c, std::size_t i) { return *std::next(c.begin(), std::ptrdiff_t(i)); }
    static void replace(C& c, std::size_t pos, std::size_t count, std::vector<E>&& in, const ViewInfo&) {
        c.replace(pos, count, std::make_move_iterator(in.begin()), std::make_move_iterator(in.end()));
    }
};

template <class E>
struct Sequence<LinkedList<E>> : ListSequence<LinkedList<E>, E> {};

// ---- Maps: read by name as an anonymous object keyed by the key's text ----------------------------

template <class M>
struct Mapping {
    static constexpr bool is = false;
};
template <class K, class V, class Cmp, class A>
struct Mapping<std::map<K, V, Cmp, A>> {
    using Key = K;
    using Value = V;
    static constexpr bool is = true;
};
template <class K, class V, class H, class Eq, class A>
struct Mapping<std::unordered_map<K, V, H, Eq, A>> {
    using Key = K;
    using Value = V;
    static constexpr bool is = true;
};

template <class C>
inline constexpr bool isSequence = Sequence<C>::is;
template <class C>
inline constexpr bool isMapping = Mapping<C>::is;
template <class C>
inline constexpr bool isContainer = isSequence<C> || isMapping<C>;

template <class K>
std::string keyText(const K& k) {
    if constexpr (std::is_same_v<K, std::string>) return k;
    else return std::to_string(k);
}

// The key whose text is `name`; none when no key has that text.
template <class K>
std::optional<K> keyFrom(const std::string& name) {
    if constexpr (std::is_same_v<K, std::string>) {
        return name;
    } else {
        static_assert(std::is_integral_v<K>, "map keys by name are strings or integers");
        // Only the text a key is written as finds it: "01", "-0", "" and a partial parse do not.
        K k{};
        std::from_chars(name.data(), name.data() + name.size(), k);
        if (keyText(k) != name) return std::nullopt;
        return k;
    }
}

// ---- Elements -------------------------------------------------------------------------------------

template <class T>
struct RefTarget {
    using Type = void;
};
template <class T>
struct RefTarget<Ref<T>> {
    using Type = T;
};

// Whether a value by name can become an E: a plain pointer (a link that does not own its object)
// and a constant cannot, nor a container of them.
template <class E>
struct Storable {
    static constexpr bool value = !std::is_const_v<E> && !std::is_pointer_v<E> &&
                                  (std::is_same_v<E, Dynamic> || std::is_same_v<E, bool> ||
                                   std::is_same_v<E, std::string> || std::is_same_v<E, Function> ||
                                   !std::is_void_v<typename RefTarget<E>::Type> ||
                                   (std::is_arithmetic_v<E> && requires(const Dynamic& d) { Conv<E>::from(d); }));
};
template <class E, class A>
struct Storable<std::vector<E, A>> : Storable<E> {};
template <class E, std::size_t N>
struct Storable<std::array<E, N>> : Storable<E> {};
template <class E>
struct Storable<LinkedList<E>> : Storable<E> {};
template <class K, class V, class Cmp, class A>
struct Storable<std::map<K, V, Cmp, A>> : Storable<V> {};
template <class K, class V, class H, class Eq, class A>
struct Storable<std::unordered_map<K, V, H, Eq, A>> : Storable<V> {};

template <class E>
inline constexpr bool storable = Storable<E>::value;

// What an E is called in an error: "an Int", "a com.brimlet.Graphic", "an Array".
template <class E>
std::string wantedName() {
    if constexpr (std::is_same_v<E, bool>) return "a Bool";
    else if constexpr (std::is_floating_point_v<E>) return "a Float";
    else if constexpr (std::is_integral_v<E>) return "an Int";
    else if constexpr (std::is_same_v<E, std::string>) return "a String";
    else if constexpr (std::is_same_v<E, Function>) return "a function";
    else if constexpr (isSequence<E>) return "an Array";
    else if constexpr (isMapping<E>) return "an object";
    else return withArticle(RefTarget<E>::Type::staticClass().name());
}

template <class C>
C containerFrom(const Dynamic& v, const ViewInfo& info);

// A value by name as an element: of the element's own kind or refused, so a wrong one is never
// stored as a zero, an empty text or a null the engine would fail on later.
template <class E>
E elementFrom(const Dynamic& v, const ViewInfo& info) {
    if constexpr (std::is_same_v<E, Dynamic>) {
        return v;
    } else if constexpr (isContainer<E>) {
        return containerFrom<E>(v, info);
    } else {
        bool fits;
        if constexpr (std::is_same_v<E, bool>) fits = v.isBool();
        else if constexpr (std::is_arithmetic_v<E>) fits = v.isNumber();
        else if constexpr (std::is_same_v<E, std::string>) fits = v.isString();
        else if constexpr (std::is_same_v<E, Function>) fits = v.isFunction();
        else fits = v.is<typename RefTarget<E>::Type>();
        if (!fits) refuseValue(info, v, wantedName<E>());
        return Conv<E>::from(v);
    }
}

// A whole container from an Array (sequences) or an anonymous object (maps), every element
// converted before anything is kept.
template <class C>
C containerFrom(const Dynamic& v, const ViewInfo& info) {
    if constexpr (isSequence<C>) {
        using E = typename Sequence<C>::Element;
        Ref<Array> a = v.as<Array>();
        if (!a) refuseValue(info, v, "an Array");
        const std::size_t n = a->size();
        std::vector<E> in;
        in.reserve(n);
        for (std::size_t i = 0; i < n; ++i) in.push_back(elementFrom<E>(a->get(i), info));
        C out{};
        Sequence<C>::replace(out, 0, Sequence<C>::size(out), std::move(in), info);
        return out;
    } else {
        using K = typename Mapping<C>::Key;
        using V = typename Mapping<C>::Value;
        Ref<DynamicObject> o = v.as<DynamicObject>();
        if (!o) refuseValue(info, v, "an object");
        C out;
        for (const std::string& name : o->names()) {
            std::optional<K> key = keyFrom<K>(name);
            if (!key) refuseKey(info, name, wantedName<K>());
            out.insert_or_assign(std::move(*key), elementFrom<V>(o->get(name), info));
        }
        return out;
    }
}

// A live view of the container `locate` finds, which it looks up again on every access; `owner`
// is the object that holds it (null for a static), kept alive by the view.
template <class C>
Dynamic viewOf(Ref<Object> owner, std::function<C*()> locate, ViewInfoRef info);

// ---- Snapshots: a container returned by value -----------------------------------------------------

template <class Map>
Dynamic mapSnapshot(const Map& m) {
    auto o = make<DynamicObject>();
    for (const auto& [k, v] : m) o->set(keyText(k), Conv<Bare<decltype(v)>>::to(v));
    return Dynamic(o);
}

template <class V, class Seq>
Dynamic arraySnapshot(const Seq& v, std::size_t size) {
    std::vector<Dynamic> items;
    items.reserve(size);
    for (const V& x : v) items.push_back(Conv<V>::to(x));
    return Dynamic(make<Array>(std::move(items)));
}

}  // namespace rt::detail

namespace rt {

template <class K, class V, class C, class A>
struct Conv<std::map<K, V, C, A>> {
    static Dynamic to(const std::map<K, V, C, A>& m) { return detail::mapSnapshot(m); }
};
template <class K, class V, class H, class E, class A>
struct Conv<std::unordered_map<K, V, H, E, A>> {
    static Dynamic to(const std::unordered_map<K, V, H, E, A>& m) { return detail::mapSnapshot(m); }
};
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

}  // namespace rt
