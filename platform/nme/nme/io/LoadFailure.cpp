/*
 * Traces a load failure once per kind and path, kept in process-wide state.
 */
#include "nme/io/LoadFailure.h"

namespace nme::io {

BRIM_STATE_START(LoadFailure, 100) { return {}; }

void LoadFailure::report(const std::string& kind, const std::string& path, const std::string& reason,
                         const rt::PosInfo& where) {
    // emplace fails on a pair already present, so repeats return silently.
    if (!state.reported.emplace(kind, path).second) return;
    rt::trace(rt::Dynamic("Cannot load " + kind + " \"" + path + "\": " + reason), where);
}

}  // namespace nme::io
