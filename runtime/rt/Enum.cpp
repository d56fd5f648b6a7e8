/*
 * Registers the enumeration base class and finds enumeration values through a class's static
 * members, either by name or all at once.
 */
#include "rt/Enum.h"

#include <algorithm>

#include "rt/Error.h"

namespace rt {

BRIM_REFLECT(EnumValue, "EnumValue") {
    r.property("index", &EnumValue::index).property("tag", &EnumValue::tag);
}

std::string EnumValue::toString() const {
    const std::string& full = className();
    auto dot = full.rfind('.');
    // Class com.brimlet.TweenType with tag Persist gives "TweenType.Persist". A class name without
    // a dot is used whole.
    return (dot == std::string::npos ? full : full.substr(dot + 1)) + "." + _tag;
}

Ref<EnumValue> createEnum(const ClassInfo& enumClass, const std::string& name, const Args& args) {
    const Member* m = enumClass.findStatic(name);
    Ref<EnumValue> v = (m && m->get) ? m->get(nullptr).as<EnumValue>() : Ref<EnumValue>();
    // The name is checked before the arguments, so an unknown name reports "Invalid constructor"
    // even when arguments are given.
    if (!v) throw Error("Invalid constructor");
    if (!args.empty()) throw Error("Invalid Arg Count");
    return v;
}

std::vector<Ref<EnumValue>> enumValues(const ClassInfo& enumClass) {
    std::vector<Ref<EnumValue>> out;
    for (const std::string& n : enumClass.staticMemberNames())
        if (auto v = getStatic(enumClass, n).as<EnumValue>()) out.push_back(v);
    // Statics come in declaration order, so the values are sorted by index.
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->index() < b->index(); });
    return out;
}

}  // namespace rt
