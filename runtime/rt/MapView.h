#pragma once
// A map member (std::map, std::unordered_map) as code by name sees it: an anonymous object keyed
// by the key's text whose reads and changes reach the map itself. Like ArrayView, it finds the map
// again on each access and holds the map's object; a read-only one raises an error on a change.
// A projected view shows each value through a function (a map kept in another form than the one
// by name, such as counts inside a struct) and is always read-only.

#include "rt/ArrayView.h"

namespace rt {

template <class M, bool Projected = false>
class MapView final : public DynamicObject {
    using Key = typename detail::Mapping<M>::Key;
    using Value = typename detail::Mapping<M>::Value;
    static constexpr bool writable = !Projected && detail::storable<Value>;

public:
    // Reads by name as the container it shows.
    static constexpr bool brimStandsInForBase = true;
    using Projection = Dynamic (*)(const Value&);

    MapView(Ref<Object> owner, std::function<M*()> locate, detail::ViewInfoRef info, Projection project = nullptr)
        : _owner(std::move(owner)), _locate(std::move(locate)), _info(std::move(info)), _project(project) {}

    bool has(const std::string& name) const override {
        M* m = _locate();
        std::optional<Key> key = detail::keyFrom<Key>(name);
        return m && key && m->find(*key) != m->end();
    }

    Dynamic get(const std::string& name) const override {
        M* m = _locate();
        std::optional<Key> key = detail::keyFrom<Key>(name);
        if (!m || !key) return Dynamic();
        auto it = m->find(*key);
        if (it == m->end()) return Dynamic();
        if constexpr (Projected) {
            return _project(it->second);
        } else if constexpr (detail::isContainer<Value>) {
            std::function<M*()> outer = _locate;
            return detail::viewOf<Value>(
                _owner,
                [outer, k = *key]() -> Value* {
                    M* in = outer();
                    if (!in) return nullptr;
                    auto found = in->find(k);
                    return found == in->end() ? nullptr : &found->second;
                },
                detail::nestedViewInfo(*_info, name));
        } else {
            return Conv<Value>::to(it->second);
        }
    }

    void set(const std::string& name, const Dynamic& value) override {
        if constexpr (!writable) {
            detail::refuseWrite(*_info);
        } else {
            if (_info->readOnly) detail::refuseWrite(*_info);
            std::optional<Key> key = detail::keyFrom<Key>(name);
            if (!key) detail::refuseKey(*_info, name, detail::wantedName<Key>());
            Value v = detail::elementFrom<Value>(value, *_info);
            M* m = _locate();
            if (!m) detail::refuseGone(*_info);
            m->insert_or_assign(std::move(*key), std::move(v));
        }
    }

    bool remove(const std::string& name) override {
        if (_info->readOnly || !writable) detail::refuseWrite(*_info);
        M* m = _locate();
        std::optional<Key> key = detail::keyFrom<Key>(name);
        return m && key && m->erase(*key) > 0;
    }

    std::vector<std::string> names() const override {
        std::vector<std::string> out;
        if (M* m = _locate())
            for (const auto& entry : *m) out.push_back(detail::keyText(entry.first));
        return out;
    }

private:
    Ref<Object> _owner;  // null for a static member
    std::function<M*()> _locate;
    detail::ViewInfoRef _info;
    Projection _project;
};

namespace detail {

template <class C>
Dynamic viewOf(Ref<Object> owner, std::function<C*()> locate, ViewInfoRef info) {
    if constexpr (isSequence<C>) return Dynamic(make<ArrayView<C>>(std::move(owner), std::move(locate), std::move(info)));
    else return Dynamic(make<MapView<C>>(std::move(owner), std::move(locate), std::move(info)));
}

}  // namespace detail
}  // namespace rt
