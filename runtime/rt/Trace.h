#pragma once
// The process-wide trace function: by default "file:line: message" on standard output.

#include <functional>
#include <string>

#include "rt/Dynamic.h"

namespace rt {

struct PosInfo {
    std::string fileName;    // without folders or extension, e.g. "Assets"
    int lineNumber = 0;
    std::string className;   // registered name of the calling class, "" outside a class
    std::string methodName;
};

using TraceFunction = std::function<void(const Dynamic& value, const PosInfo& pos)>;

void trace(const Dynamic& value, const PosInfo& pos);
// Replaces the trace function; an empty function restores the default. Returns the previous one.
TraceFunction setTraceFunction(TraceFunction f);
void defaultTrace(const Dynamic& value, const PosInfo& pos);

// "dir/Foo.cpp" → "Foo"
std::string traceFileName(const char* path);

}  // namespace rt

// Inside a registered class, brimTraceClassName() finds the class's own name.
#define BRIM_TRACE(value) \
    ::rt::trace((value), ::rt::PosInfo{::rt::traceFileName(__FILE__), __LINE__, brimTraceClassName(), __func__})

inline const char* brimTraceClassName() { return ""; }
