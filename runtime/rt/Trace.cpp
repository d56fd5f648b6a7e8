#include "rt/Trace.h"

#include <cstdio>
#include <cstring>

namespace rt {

namespace {
TraceFunction& current() {
    static TraceFunction f;
    return f;
}
}  // namespace

void defaultTrace(const Dynamic& value, const PosInfo& pos) {
    std::printf("%s:%d: %s\n", pos.fileName.c_str(), pos.lineNumber, value.toString().c_str());
    std::fflush(stdout);
}

void trace(const Dynamic& value, const PosInfo& pos) {
    // A copy, so a trace function that replaces itself is not destroyed while it runs.
    if (TraceFunction f = current()) f(value, pos);
    else defaultTrace(value, pos);
}

TraceFunction setTraceFunction(TraceFunction f) {
    TraceFunction old = current();
    current() = std::move(f);
    return old;
}

std::string traceFileName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    std::string name = slash ? slash + 1 : path;
    auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace rt
