#pragma once
// Enumerations: singleton values with an index, written "TweenType.OneShot".
//
//   class TweenType : public rt::EnumValue {
//       BRIM_CLASS(TweenType, rt::EnumValue)
//   public:
//       static const rt::Ref<TweenType>& Persist();
//   };
//   // TweenType.cpp
//   BRIM_REFLECT(TweenType, "com.brimlet.TweenType") { r.enumValue("Persist", &TweenType::Persist); }
//   const rt::Ref<TweenType>& TweenType::Persist() { return rt::enumValue<TweenType>(0, "Persist"); }

#include <string>

#include "rt/Reflect.h"

namespace rt {

class EnumValue : public Object {
    BRIM_CLASS(EnumValue, Object)
public:
    int index() const noexcept { return _index; }
    const std::string& tag() const noexcept { return _tag; }
    // "TweenType.OneShot": the class's short name, a dot and the value's name.
    std::string toString() const override;

    void initEnum(int index, std::string tag) {
        _index = index;
        _tag = std::move(tag);
    }

private:
    int _index = 0;
    std::string _tag;
};

// The singleton for (E, index); `tag` names it.
template <class E>
const Ref<E>& enumValue(int index, const char* tag) {
    // One slot per index, filled on first use.
    static std::vector<Ref<E>> values;
    if (index >= int(values.size())) values.resize(index + 1);
    if (!values[index]) {
        values[index] = make<E>();
        values[index]->initEnum(index, tag);
    }
    return values[index];
}

// Creation by name: "Invalid constructor" for an unknown name, "Invalid Arg Count" with arguments.
Ref<EnumValue> createEnum(const ClassInfo& enumClass, const std::string& name, const Args& args = {});
// All values of an enumeration in index order.
std::vector<Ref<EnumValue>> enumValues(const ClassInfo& enumClass);

}  // namespace rt
