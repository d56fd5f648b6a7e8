#pragma once
// A sequence member (std::vector, std::array, LinkedList) as code by name sees it: an Array whose
// reads and changes reach the member itself. It finds the member again on each access, so a
// member that moves or is replaced stays in view, and it holds the member's object so the view
// never dangles. A member the class keeps as its own bookkeeping is read-only: changes raise an
// error naming it.

#include "rt/ViewSupport.h"

namespace rt {

template <class C>
class ArrayView final : public Array {
    using Seq = detail::Sequence<C>;
    using Element = typename Seq::Element;

public:
    // Reads by name as the container it shows.
    static constexpr bool brimStandsInForBase = true;
    ArrayView(Ref<Object> owner, std::function<C*()> locate, detail::ViewInfoRef info)
        : _owner(std::move(owner)), _locate(std::move(locate)), _info(std::move(info)) {}

    std::size_t size() const override {
        const C* c = _locate();
        return c ? Seq::size(*c) : 0;
    }

    Dynamic get(std::size_t i) const override {
        C* c = _locate();
        if (!c || i >= Seq::size(*c)) return Dynamic();
        if constexpr (detail::isContainer<Element>) {
            // An element that is itself a container (a grid's row) is a view of that element.
            std::function<C*()> outer = _locate;
            return detail::viewOf<Element>(
                _owner,
                [outer, i]() -> Element* {
                    C* in = outer();
                    return in && i < Seq::size(*in) ? &Seq::at(*in, i) : nullptr;
                },
                detail::nestedViewInfo(*_info, std::to_string(i)));
        } else {
            return Conv<Element>::to(Seq::at(*c, i));
        }
    }

protected:
    void replace(std::size_t pos, std::size_t count, const Dynamic* values, std::size_t n) override {
        if constexpr (!detail::storable<Element>) {
            detail::refuseWrite(*_info);
        } else {
            if (_info->readOnly) detail::refuseWrite(*_info);
            std::vector<Element> in;
            in.reserve(n);
            for (std::size_t i = 0; i < n; ++i) in.push_back(detail::elementFrom<Element>(values[i], *_info));
            C* c = _locate();
            if (!c) detail::refuseGone(*_info);
            Seq::replace(*c, pos, count, std::move(in), *_info);
        }
    }

private:
    Ref<Object> _owner;  // null for a static member
    std::function<C*()> _locate;
    detail::ViewInfoRef _info;
};

}  // namespace rt
