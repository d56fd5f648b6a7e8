#pragma once
// Not installed: shared by the engine's list classes that refuse loops and cap their nesting.

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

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

}  // namespace com::brimlet::utils
