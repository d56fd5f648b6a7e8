/*
 * Treats several masks of one entity as one mask. add links each member to this list and to the
 * list's entity, and the removals undo those links. refuseNesting runs before any link is made, so
 * a list can never come to hold itself. Each change recomputes the union rectangle, which
 * Hitbox::update then writes to the entity. The collision tests and debugDraw pass straight
 * through to the members, and each member reads its own place in `_holders` when it is itself a
 * list.
 */
#include "com/brimlet/masks/Masklist.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "com/brimlet/Entity.h"
#include "com/brimlet/utils/NestedLists.h"

namespace com::brimlet::masks {

BRIM_REFLECT(Masklist, "com.brimlet.masks.Masklist") {
    // The count, the spare array and the members are kept in step by add and the removals, which
    // also link the members (their `list` and `parent`): read-only by name.
    r.field("_count", &Masklist::_count, rt::readOnly)
        .field("_temp", &Masklist::_temp, rt::readOnly)
        .field("_masks", &Masklist::_masks, rt::readOnly)
        .property("count", &Masklist::get_count)
        .method("getMask", &Masklist::getMask, {0})
        .method("removeAll", &Masklist::removeAll)
        .method("removeAt", &Masklist::removeAt, {0})
        .method("remove", &Masklist::remove)
        .method("add", &Masklist::add)
        .constructor<rt::Ref<rt::Array>>({rt::Dynamic()});
}

// Any earlier state is wiped first. Each entry must be a Mask, or "Invalid Cast" is raised, and
// the entries are added one at a time, so the nesting checks apply to each of them.
void Masklist::construct(const rt::Ref<rt::Array>& masks) {
    Hitbox::construct();
    _masks.clear();
    _temp.clear();
    _count = 0;
    if (!masks) return;
    for (std::size_t i = 0; i < masks->size(); ++i) {
        rt::Ref<Mask> mask = masks->get(i).as<Mask>();
        if (!mask) throw rt::Error("Invalid Cast");
        add(mask);
    }
}

using utils::longestChain;

Masklist::~Masklist() {
    // Each member loses its link back to this list and is moved into `pending` for releaseNested,
    // then both arrays are emptied.
    utils::releaseNested<Masklist, Mask>(*this, [](Masklist& holder, std::vector<rt::Ref<Mask>>& pending) {
        for (auto& m : holder._masks) {
            holder.letGo(*m);
            pending.push_back(std::move(m));
        }
        holder._masks.clear();
        holder._temp.clear();
    });
}

void Masklist::refuseNesting(const Mask* mask) const {
    auto* start = dynamic_cast<const Masklist*>(mask);
    if (!start) return;
    // A list held inside itself would update and collide through itself without end, and keep
    // itself alive. Breadth first, so the error gives the shortest loop.
    std::vector<std::pair<const Masklist*, int>> queue{{start, 1}};
    // `seen` keeps a list reached by two paths from being queued twice. The count is the number of
    // lists along the path: if A holds B and B holds this list, adding A queues A at 1, B at 2 and
    // this list at 3, which raises the error for a loop of 3 lists.
    std::unordered_set<const Masklist*> seen{start};
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const auto [held, lists] = queue[i];
        if (held == this) {
            throw rt::Error(lists == 1 ? std::string("Masklist cycle: a Masklist cannot hold itself")
                                       : "Masklist cycle: a Masklist cannot hold itself (a loop of " +
                                             std::to_string(lists) + " lists)");
        }
        for (const auto& m : held->_masks)
            if (auto* inner = dynamic_cast<const Masklist*>(m.get()); inner && seen.insert(inner).second)
                queue.emplace_back(inner, lists + 1);
    }
    // `above` follows the holders up from this list, and `below` follows the member lists down
    // from the one being added. Together they give the depth the nesting would reach, as
    // longestChain measures it.
    const int above = longestChain(this, [](const Masklist& l, auto&& visit) {
        for (const Masklist* holder : l._holders) visit(holder);
    });
    const int below = longestChain(start, [](const Masklist& l, auto&& visit) {
        for (const auto& m : l._masks)
            if (auto* inner = dynamic_cast<const Masklist*>(m.get())) visit(inner);
    });
    if (above + below > MAX_NESTING)
        throw rt::Error("Masklist nesting too deep: " + std::to_string(above + below) +
                        " lists inside one another (at most " + std::to_string(MAX_NESTING) + ")");
}

void Masklist::letGo(const Mask& mask) {
    auto* inner = dynamic_cast<const Masklist*>(&mask);
    if (!inner) return;
    // The cast is needed because the member is reached through a const reference while its
    // `_holders` is changed. Only one entry is erased, so a list held twice still keeps one link
    // back.
    auto& holders = const_cast<Masklist*>(inner)->_holders;
    if (auto it = std::find(holders.begin(), holders.end(), this); it != holders.end()) holders.erase(it);
}

rt::Ref<Mask> Masklist::add(const rt::Ref<Mask>& mask) {
    if (!mask) throw rt::Error("Invalid Cast");
    refuseNesting(mask.get());
    // A list added twice gains two holder entries, one for each entry in `_masks`.
    if (auto* inner = dynamic_cast<Masklist*>(mask.get())) inner->_holders.push_back(this);
    _masks.push_back(mask);
    ++_count;
    mask->list = this;
    // Members share the list's entity, so their offsets and the union are measured from one
    // position.
    mask->parent = parent;
    update();
    return mask;
}

rt::Ref<Mask> Masklist::remove(const rt::Ref<Mask>& which) {
    // A copy: `which` may be an entry of the list itself, gone once the entries change.
    const rt::Ref<Mask> mask = which;
    bool member = false;
    // A mask that is not a member comes back unchanged, and the count and the update are both
    // skipped.
    for (const auto& m : _masks) member = member || m == mask;
    if (!member) return mask;
    _temp.clear();
    // Every entry equal to `mask` goes, duplicates included, and `_count` drops once for each.
    for (const auto& m : _masks) {
        if (m == mask) {
            letGo(*m);
            m->list = nullptr;
            m->parent = nullptr;
            --_count;
        } else {
            _temp.push_back(m);
        }
    }
    std::swap(_masks, _temp);
    // The spare array keeps nothing alive between calls: it could hold this list's holder.
    _temp.clear();
    update();
    return mask;
}

void Masklist::removeAt(int index) {
    if (_masks.empty()) return;
    _temp.clear();
    // The remainder keeps the sign of the index: a negative one matches no position.
    const int at = int(std::fmod(double(index), double(_masks.size())));
    // The walk runs from the end, so `_temp`, and the members after the swap, are in reverse
    // order.
    for (std::size_t i = _masks.size(); i-- > 0;) {
        if (int(i) == at) {
            letGo(*_masks[i]);
            _masks[i]->list = nullptr;
            --_count;
        } else {
            _temp.push_back(_masks[i]);
        }
    }
    std::swap(_masks, _temp);
    _temp.clear();
    update();
}

void Masklist::removeAll() {
    for (const auto& m : _masks) {
        letGo(*m);
        m->list = nullptr;
    }
    _count = 0;
    _masks.clear();
    _temp.clear();
    update();
}

rt::Ref<Mask> Masklist::getMask(int index) const {
    if (_masks.empty()) return nullptr;
    // The % keeps the sign of `index`: index 7 of 5 members gives 2, and -1 gives null.
    const long long r = static_cast<long long>(index) % static_cast<long long>(_masks.size());
    if (r < 0) return nullptr;
    return _masks[std::size_t(r)];
}

void Masklist::assignTo(const rt::Ref<Entity>& p) {
    // Members take the new entity before the base class assigns this list to it.
    for (const auto& m : _masks) m->parent = p.get();
    Mask::assignTo(p);
}

void Masklist::update() {
    // The bounds start at 0, so the union always includes the entity's position: a single member
    // at (5, 5) sized 10 by 10 gives x 0, y 0 and a size of 15 by 15.
    int left = 0, top = 0, right = 0, bottom = 0;
    for (const auto& m : _masks) {
        auto* box = dynamic_cast<Hitbox*>(m.get());
        // Every member must be a Hitbox or a subclass of it.
        if (!box) throw rt::Error("Invalid Cast");
        const int x = box->get_x(), y = box->get_y();
        // The sums are taken in long long and clamped to INT_MAX, so x + width cannot overflow.
        const long long r = static_cast<long long>(x) + box->get_width();
        const long long b = static_cast<long long>(y) + box->get_height();
        if (x < left) left = x;
        if (y < top) top = y;
        if (r > right) right = int(std::min<long long>(r, INT_MAX));
        if (b > bottom) bottom = int(std::min<long long>(b, INT_MAX));
    }
    _x = left;
    _y = top;
    _width = int(std::min<long long>(static_cast<long long>(right) - left, INT_MAX));
    _height = int(std::min<long long>(static_cast<long long>(bottom) - top, INT_MAX));
    Hitbox::update();
}

bool Masklist::collide(const rt::Ref<Mask>& other) {
    // `keep` holds this list, and `member` holds each entry, for the length of a call that may
    // change the list. The size is read again on each pass.
    rt::Ref<Masklist> keep(this);
    for (std::size_t i = 0; i < _masks.size(); ++i) {
        rt::Ref<Mask> member = _masks[i];
        if (member->collide(other)) return true;
    }
    return false;
}

bool Masklist::collideMasklist(const rt::Ref<Mask>& other) {
    auto* that = dynamic_cast<Masklist*>(other.get());
    // Anything other than a list fails this test.
    if (!that) return false;
    rt::Ref<Masklist> keep(this), keepOther(that);
    for (std::size_t i = 0; i < _masks.size(); ++i) {
        rt::Ref<Mask> a = _masks[i];
        // Every pair of members is tried through the members' own collide, and the first hit ends
        // the search.
        for (std::size_t j = 0; j < that->_masks.size(); ++j)
            if (a->collide(that->_masks[j])) return true;
    }
    return false;
}

void Masklist::debugDraw(const rt::Ref<nme::display::Graphics>& graphics, double scaleX, double scaleY) {
    // Each member is drawn through its own reference, held for the length of its call.
    for (std::size_t i = 0; i < _masks.size(); ++i) rt::Ref<Mask>(_masks[i])->debugDraw(graphics, scaleX, scaleY);
}

}  // namespace com::brimlet::masks
