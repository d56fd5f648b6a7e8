#pragma once
// Not installed: shared by the engine's list classes that hold lists of their own class, refuse
// loops, cap their nesting and free a deep nesting without recursing.

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rt/Object.h"

namespace com::brimlet::utils {

// The most lists in one chain that starts at `start` and follows `next` (its holders, or the
// lists it holds), `start` included. `next(list, visit)` calls visit(const L*) for each neighbour.
// Walked with a stack of its own, so a deep nesting does not use up the call stack; the lists
// hold no loop.
template <class L, class Next>
int longestChain(const L* start, Next next) {
    std::unordered_map<const L*, int> length;  // 0 while its chains are being walked
    std::vector<std::pair<const L*, bool>> stack{{start, false}};
    while (!stack.empty()) {
        const auto [list, walked] = stack.back();
        stack.pop_back();
        if (walked) {
            int longest = 0;
            next(*list, [&](const L* n) { longest = std::max(longest, length[n]); });
            length[list] = longest + 1;
        } else if (length.emplace(list, 0).second) {
            stack.emplace_back(list, true);
            next(*list, [&](const L* n) {
                if (!length.count(n)) stack.emplace_back(n, false);
            });
        }
    }
    return length[start];
}

// Empties `list` and, one after another, every list of its class that only it held, instead of
// each in its own destructor inside its holder's: a deep nesting would use up the stack.
// `take(list, pending)` moves a list's members into `pending` and leaves the list empty.
template <class L, class M, class Take>
void releaseNested(L& list, Take take) {
    std::vector<rt::Ref<M>> pending;
    take(list, pending);
    while (!pending.empty()) {
        rt::Ref<M> m = std::move(pending.back());
        pending.pop_back();
        if (m->refCount() == 1)
            if (auto* inner = dynamic_cast<L*>(m.get())) take(*inner, pending);
    }
}

}  // namespace com::brimlet::utils
