#pragma once
// Process-wide state. A class that has any keeps all of it in one private struct, declared with
// BRIM_STATE, and gives its start-up value with BRIM_STATE_START. Every such class registers its
// reset; initStatics() runs the resets once at start-up, in one fixed order, and resetStatics()
// runs the same ones again, so a reset gives exactly the state a new process starts with. That
// is how tests and fuzz targets start each case fresh.
//
//   // Sfx.h
//   class Sfx : public rt::Object {
//       ...
//   private:
//       struct State {
//           std::map<std::string, rt::Ref<nme::media::Sound>> _sounds;
//       };
//       BRIM_STATE;
//       // Names the code (or the by-name table) uses, kept as references into the state.
//       static inline auto& _sounds = state._sounds;
//   };
//
//   // Sfx.cpp, in the class's namespace
//   BRIM_STATE_START(Sfx, 100) { return {}; }
//
// The struct's own initialisers run when its library loads, so they hold plain values only;
// objects are made in the start-up function, which runs after every class has registered. A
// reset puts the new state in place before the old one goes, so destructors of what the old one
// held see start-up values. The state is never destroyed at exit: objects it holds may be needed
// by other statics' destructors, and it stays reachable, so it is no leak.

#include <functional>
#include <new>
#include <string>
#include <utility>

namespace rt {

// Registers code that puts some static state to its start-up value. `order` first, then `name`,
// then `source` (for same-named registrations) fix the order the registrations run in.
void registerStaticInit(int order, const std::string& name, std::function<void()> init, const char* source = "");
// Runs every registration, the first time only; the program's start-up (see Startup.h).
void initStatics();
// Runs every registration again: each class's state back to its start-up value, the platform's
// included (no platform then exists until one is made).
void resetStatics();
bool staticsInitialised();

// Storage of a class's state that is ready (zero) before any code runs, so references into it
// are bound at compile time and every use is a direct access, and that nothing destroys at exit.
template <class S>
union StateSlot {
    constexpr StateSlot() noexcept : blank() {}
    ~StateSlot() {}
    char blank;
    S value;
};

namespace detail {
template <class S>
bool placeState(StateSlot<S>& slot, S (*start)(), int order, const char* name, const char* source) {
    ::new (static_cast<void*>(&slot.value)) S();
    registerStaticInit(
        order, name, [&slot, start] { [[maybe_unused]] S old = std::exchange(slot.value, start()); }, source);
    return true;
}
}  // namespace detail

}  // namespace rt

// In the class body, after its `struct State`: the state (`state`) and its start-up value.
#define BRIM_STATE                                    \
    static ::rt::StateSlot<State> brimStateSlot;      \
    static const bool brimStatePlaced;                \
    static inline State& state = brimStateSlot.value; \
    static State startState()

// In the class's source file, inside its namespace, followed by the body of the function that
// makes the start-up value. `order` as for BRIM_STATIC_INIT.
#define BRIM_STATE_START(Cls, order)                                                                           \
    constinit ::rt::StateSlot<Cls::State> Cls::brimStateSlot;                                                  \
    const bool Cls::brimStatePlaced = ::rt::detail::placeState(brimStateSlot, &startState, order, #Cls, __FILE__); \
    Cls::State Cls::startState()

// Other static set-up, run at start-up and again by every resetStatics() in `order`: it must
// leave the same result however often it runs.
#define BRIM_STATIC_INIT(Cls, order)                                                               \
    static void brimStaticInit_##Cls();                                                           \
    [[maybe_unused]] static const bool brimStaticInitRegistered_##Cls =                           \
        (::rt::registerStaticInit(order, #Cls, brimStaticInit_##Cls, __FILE__), true);            \
    static void brimStaticInit_##Cls()
