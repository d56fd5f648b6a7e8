#pragma once
// Runs a body in a forked child with its standard output captured, as a program would run.

#include <functional>
#include <string>

namespace rttest {

struct ChildResult {
    int exitCode = -1;  // -1 when the child did not exit normally
    std::string out;    // everything it wrote to standard output
};

// `body` returns the status the child exits with.
ChildResult runInChild(const std::function<int()>& body);

}  // namespace rttest
