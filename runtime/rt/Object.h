#pragma once
// The root of every registered class, intrusive references and the one way objects are made.

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace rt {

class ClassInfo;

namespace detail {
// Tags of the check that a class names its nearest registered base (BrimClass.h): a RegisteredFrom<C>
// converts to the RegisteredAbove<X> of every class X but C itself.
template <class C>
struct RegisteredFrom {};
template <class Self>
struct RegisteredAbove {
    template <class C>
        requires(!std::is_same_v<C, Self>)
    constexpr RegisteredAbove(RegisteredFrom<C>) noexcept {}
};
}  // namespace detail

// Shared with weak references so they can tell when their object has gone.
// The object holds one count on it until it dies, each weak link and bound method one more.
struct WeakControl {
    int weakRefs = 1;
    bool alive = true;
    // Drops one count; frees the record with the last.
    static void release(WeakControl* c) noexcept;
};

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    static ClassInfo& staticClass();
    virtual const ClassInfo& classInfo() const { return staticClass(); }
    static const char* brimTraceClassName() { return ""; }

    // The registered name of this object's class, e.g. "com.brimlet.Entity".
    const std::string& className() const;
    bool isInstanceOf(const ClassInfo& cls) const;
    virtual std::string toString() const;

    void retain() const noexcept { ++_refs; }
    void release() const noexcept {
        if (--_refs == 0) destroy();
    }
    int refCount() const noexcept { return _refs; }

    WeakControl* weakControl() const;

    // The root of the registered classes, for the base check of BRIM_CLASS.
    friend Object* brimNearestRegistered(Object*, detail::RegisteredAbove<Object>);

private:
    void destroy() const noexcept;

    // Starts at 1: the hold of `make`, which adopts it. An object on the stack or held by value thus
    // never reaches 0, and a Ref to `this` taken inside a C++ constructor cannot free it early.
    mutable int _refs = 1;
    mutable WeakControl* _weak = nullptr;
};

// Owning intrusive reference. An object lives while any Ref holds it.
template <class T>
class Ref {
public:
    using element_type = T;

    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    explicit Ref(T* p) noexcept : _p(p) {
        if (_p) _p->retain();
    }
    // Takes over the hold a new object starts with; for `make` only.
    static Ref adopt(T* p) noexcept {
        Ref r;
        r._p = p;
        return r;
    }
    Ref(const Ref& o) noexcept : _p(o._p) {
        if (_p) _p->retain();
    }
    Ref(Ref&& o) noexcept : _p(o._p) { o._p = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) noexcept : _p(o.get()) {
        if (_p) _p->retain();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& o) noexcept : _p(o.detach()) {}
    ~Ref() {
        if (_p) _p->release();
    }

    Ref& operator=(const Ref& o) noexcept {
        Ref(o).swap(*this);
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        Ref(std::move(o)).swap(*this);
        return *this;
    }
    Ref& operator=(std::nullptr_t) noexcept {
        Ref().swap(*this);
        return *this;
    }

    T* get() const noexcept { return _p; }
    T* operator->() const noexcept { return _p; }
    T& operator*() const noexcept { return *_p; }
    explicit operator bool() const noexcept { return _p != nullptr; }

    void swap(Ref& o) noexcept { std::swap(_p, o._p); }
    // Gives up ownership without releasing; for the converting move only.
    T* detach() noexcept {
        T* p = _p;
        _p = nullptr;
        return p;
    }

    template <class U>
    bool operator==(const Ref<U>& o) const noexcept { return static_cast<const void*>(_p) == static_cast<const void*>(o.get()); }
    bool operator==(std::nullptr_t) const noexcept { return _p == nullptr; }
    template <class U>
    bool operator==(const U* o) const noexcept { return static_cast<const void*>(_p) == static_cast<const void*>(o); }

private:
    T* _p = nullptr;
};

// Non-owning link that knows when its object has been freed (listeners, caches).
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(const T* p) { reset(const_cast<T*>(p)); }
    WeakRef(const Ref<T>& r) { reset(r.get()); }
    WeakRef(const WeakRef& o) { copyFrom(o); }
    WeakRef& operator=(const WeakRef& o) {
        if (this != &o) {
            drop();
            copyFrom(o);
        }
        return *this;
    }
    ~WeakRef() { drop(); }

    void reset(T* p = nullptr) {
        drop();
        _p = p;
        if (p) {
            _c = p->weakControl();
            ++_c->weakRefs;
        }
    }
    // Null once the object is gone.
    T* get() const noexcept { return (_c && _c->alive) ? _p : nullptr; }
    Ref<T> lock() const { return Ref<T>(get()); }
    bool expired() const noexcept { return get() == nullptr; }
    const void* address() const noexcept { return _p; }

private:
    void copyFrom(const WeakRef& o) {
        _p = o._p;
        _c = o._c;
        if (_c) ++_c->weakRefs;
    }
    void drop() {
        if (_c) WeakControl::release(_c);
        _c = nullptr;
        _p = nullptr;
    }
    T* _p = nullptr;
    WeakControl* _c = nullptr;
};

// The one way registered objects are made. A class whose construction calls virtual operations
// puts that logic in `construct(...)` instead of a C++ constructor: it runs on the complete object,
// so the most-derived override is reached, and a subclass's `construct` may set up its own state
// before it calls `Base::construct(...)`. Plain classes keep ordinary constructors.
//
// The two must not both accept the same arguments: `construct` would win and the class's own
// constructor would silently never run (an inherited `construct(double)` hiding a `Child(double)`).
// Such a class does not compile. The default constructor is exempt: it always runs first.
template <class T, class... A>
inline constexpr bool makesByConstruct = requires(T& t, A&&... a) { t.construct(std::forward<A>(a)...); };

template <class T, class... A>
inline constexpr bool makesByConstructor = std::is_constructible_v<T, A...>;

namespace detail {
// Whether T declares BRIM_CLASS itself: the nearest registered class seen from T is T.
template <class T>
inline constexpr bool declaresItsClass =
    std::is_same_v<decltype(brimNearestRegistered(static_cast<T*>(nullptr), RegisteredFrom<void>{})), T*>;
// A class that passes for its registered base by design (a live view reads as an Array or an
// anonymous object) says so with `static constexpr bool brimStandsInForBase = true;`.
template <class T>
inline constexpr bool standsInForBase = requires { requires T::brimStandsInForBase; };
}  // namespace detail

template <class T, class... A>
Ref<T> make(A&&... args) {
    // Without it the object would pass for its base: report the base's name, be written by name
    // as the base, and be made by name as the base.
    static_assert(detail::declaresItsClass<T> || detail::standsInForBase<T>,
                  "rt::make<T>: T needs BRIM_CLASS(T, Base) in its body and a BRIM_REFLECT of its own");
    if constexpr (makesByConstruct<T, A...>) {
        static_assert(sizeof...(A) == 0 || !makesByConstructor<T, A...>,
                      "rt::make: a class cannot have both a matching constructor and a matching construct(); "
                      "move the constructor's work into construct()");
        Ref<T> r = Ref<T>::adopt(new T());
        r->construct(std::forward<A>(args)...);
        return r;
    } else {
        return Ref<T>::adopt(new T(std::forward<A>(args)...));
    }
}

// Checked downcast that yields null on mismatch.
template <class T, class U>
Ref<T> dynamicCast(const Ref<U>& r) {
    return Ref<T>(dynamic_cast<T*>(r.get()));
}

// Checked cast that raises "Invalid Cast" on mismatch (null passes as null).
template <class T, class U>
Ref<T> cast(const Ref<U>& r);

}  // namespace rt

template <class T>
struct std::hash<rt::Ref<T>> {
    std::size_t operator()(const rt::Ref<T>& r) const noexcept { return std::hash<const void*>()(r.get()); }
};
