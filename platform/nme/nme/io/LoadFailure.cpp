#include "nme/io/LoadFailure.h"

#include <set>
#include <utility>

namespace nme::io {

namespace {
std::set<std::pair<std::string, std::string>>& reported() {
    static std::set<std::pair<std::string, std::string>> s;
    return s;
}
}  // namespace

void LoadFailure::report(const std::string& kind, const std::string& path, const std::string& reason,
                         const rt::PosInfo& where) {
    if (!reported().emplace(kind, path).second) return;
    rt::trace(rt::Dynamic("Cannot load " + kind + " \"" + path + "\": " + reason), where);
}

void LoadFailure::forget() { reported().clear(); }

}  // namespace nme::io
