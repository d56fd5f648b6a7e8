// Brim: the random generator, list helpers and the time mark.

#include <algorithm>
#include <cmath>
#include <vector>

#include "com/brimlet/Brim.h"
#include "nme/Lib.h"
#include "rt/Array.h"
#include "rt/Numbers.h"
#include "rt/Reflect.h"

namespace com::brimlet {

// ---- Randomness and lists -----------------------------------------------------------------------

double Brim::get_random() {
    // Multiplies the seed by 16807 and reduces it modulo INT_MAX_VALUE, so a seed of 1 becomes
    // 16807; dividing the new seed by INT_MAX_VALUE gives a result from 0 up to but not including
    // 1.
    _seed = rt::toInt(std::fmod(_seed * 16807.0, double(INT_MAX_VALUE)));
    return _seed / double(INT_MAX_VALUE);
}

int Brim::rand(int amount) {
    get_random();
    // Uses the fraction the call above just produced, scaled by amount: a fraction of 0.5 with
    // amount 10 gives 5.
    return rt::toInt((_seed / double(INT_MAX_VALUE)) * amount);
}

int Brim::get_randomSeed() { return randomSeed; }

int Brim::set_randomSeed(double value) {
    // The seed is kept at 1 or more because a seed of 0 would stay 0 at every step. So 0.5 or NaN
    // becomes 1, anything above INT_MAX_VALUE becomes INT_MAX_VALUE, and both the stored seed and
    // the running one restart from the result.
    if (!(value >= 1)) value = 1;  // NaN too
    if (value > INT_MAX_VALUE) value = INT_MAX_VALUE;
    _seed = randomSeed = rt::toInt(value);
    return randomSeed;
}

void Brim::randomizeSeed() { set_randomSeed(rt::toInt(nme::Lib::random() * double(INT_MAX_VALUE))); }

namespace {
rt::Array* arrayOf(const rt::Dynamic& v) { return dynamic_cast<rt::Array*>(v.asObject().get()); }
}  // namespace

rt::Dynamic Brim::choose(const rt::Dynamic& list) {
    // The generator advances even when the list turns out empty or not an array. The fraction
    // stays below 1, so r times the size stays below the size: 0.6 with 5 items picks index 3.
    double r = get_random();
    rt::Array* a = arrayOf(list);
    if (!a || a->empty()) return {};
    return a->get(std::size_t(rt::toInt(r * double(a->size()))));
}

void Brim::shuffle(const rt::Dynamic& list) {
    rt::Array* a = arrayOf(list);
    if (!a) return;
    // Fisher–Yates from the end: each slot i swaps with a random slot from 0 to i, itself
    // included.
    for (int i = a->get_length() - 1; i > 0; --i) {
        int j = rt::toInt(get_random() * (i + 1));
        const rt::Dynamic at = a->get(std::size_t(i));
        a->set(std::size_t(i), a->get(std::size_t(j)));
        a->set(std::size_t(j), at);
    }
}

int Brim::indexOf(const rt::Dynamic& list, const rt::Dynamic& value) {
    rt::Array* a = arrayOf(list);
    return a ? a->indexOf(value) : -1;
}

rt::Dynamic Brim::next(const rt::Dynamic& current, const rt::Dynamic& options, bool loop) {
    rt::Array* a = arrayOf(options);
    if (!a || a->empty()) return {};
    // A current value missing from the list gives i = -1, so next returns the first item with or
    // without loop.
    int n = a->get_length(), i = a->indexOf(current);
    int k = loop ? (i + 1) % n : std::min(i + 1, n - 1);
    return (k >= 0 && k < n) ? a->get(std::size_t(k)) : rt::Dynamic();
}

rt::Dynamic Brim::prev(const rt::Dynamic& current, const rt::Dynamic& options, bool loop) {
    rt::Array* a = arrayOf(options);
    if (!a || a->empty()) return {};
    int n = a->get_length(), i = a->indexOf(current);
    // Without loop the first item stays put; with loop index 0 wraps round to n - 1.
    int k = loop ? (i - 1 + n) % n : std::max(i - 1, 0);
    return (k >= 0 && k < n) ? a->get(std::size_t(k)) : rt::Dynamic();
}

rt::Dynamic Brim::swap(const rt::Dynamic& current, const rt::Dynamic& a, const rt::Dynamic& b) {
    // Toggles between the two values: anything other than a gives a.
    return current == a ? b : a;
}

void Brim::clear(const rt::Dynamic& array) {
    // Empties the array in place through its splice method, so every holder of the same array sees
    // it emptied.
    rt::callMethod(array, "splice", {0, rt::getProperty(array, "length")});
}

rt::Ref<rt::Array> Brim::frames(int from, int to, int skip) {
    std::vector<rt::Dynamic> out;
    // A negative skip would give a step of 0 or less and never reach the end.
    long long step = skip < 0 ? 1 : static_cast<long long>(skip) + 1;
    // Both ends are included. frames(0, 6, 1) gives 0, 2, 4, 6, and frames(5, 3, 0) gives 5, 4, 3.
    // Equal ends take the descending branch and give one value.
    if (from < to)
        for (long long v = from; v <= to; v += step) out.emplace_back(int(v));
    else
        for (long long v = from; v >= to; v -= step) out.emplace_back(int(v));
    return rt::make<rt::Array>(std::move(out));
}

// Returns the stamp difference since the previous call, or, on the first call, since
// Engine::construct set _time.
double Brim::timeFlag() {
    double t = nme::Lib::stamp();
    double d = t - _time;
    _time = t;
    return d;
}

}  // namespace com::brimlet
