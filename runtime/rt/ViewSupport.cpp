/*
 * Builds the errors that container views raise: each refuse function puts the member's label first
 * and throws an Error, so every message names the member it came from. describeValue and
 * withArticle shape the value part, and nestedViewInfo labels an inner container.
 */
#include "rt/ViewSupport.h"

#include "rt/Error.h"

namespace rt::detail {

ViewInfoRef nestedViewInfo(const ViewInfo& outer, const std::string& key) {
    // The inner view keeps the outer read-only flag; key "3" on label "A._m" gives "A._m[3]".
    return std::make_shared<const ViewInfo>(ViewInfo{outer.label + "[" + key + "]", outer.readOnly});
}

std::string withArticle(const std::string& name) {
    // Only the first letter decides: "Int" gives "an Int", "Graphic" gives "a Graphic", and an
    // empty name gives "a ".
    const bool vowel = !name.empty() && std::string("AEIOUaeiou").find(name[0]) != std::string::npos;
    return (vowel ? "an " : "a ") + name;
}

std::string describeValue(const Dynamic& v) {
    switch (v.type()) {
        case Dynamic::Type::Null: return "null";
        case Dynamic::Type::String: return "\"" + v.asString() + "\"";
        case Dynamic::Type::Function: return "a function";
        case Dynamic::Type::Object: return withArticle(v.objectPointer()->className());
        default: return v.toString();
    }
}

void refuseValue(const ViewInfo& info, const Dynamic& v, const std::string& wanted) {
    throw Error(info.label + ": " + describeValue(v) + " is not " + wanted);
}

void refuseKey(const ViewInfo& info, const std::string& key, const std::string& wanted) {
    throw Error(info.label + ": the key \"" + key + "\" is not " + wanted);
}

void refuseWrite(const ViewInfo& info) { throw Error(info.label + " is read-only by name"); }

void refuseGone(const ViewInfo& info) { throw Error(info.label + " no longer exists"); }

void refuseLength(const ViewInfo& info, std::size_t fixed) {
    throw Error(info.label + " has a fixed length of " + std::to_string(fixed));
}

}  // namespace rt::detail
