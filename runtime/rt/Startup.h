#pragma once
// Process start-up: every class has registered its name when the program's libraries are loaded;
// then static state is initialised in its fixed order and the entry point runs, both under the
// top-level error handler.
//
//   int main() { return rt::runMain([] { ApplicationMain::main(); }); }

#include <functional>

namespace rt {

// Stops a program whose classes registered wrongly (ClassInfo.h): prints the registry's error as
// the top level does ("Error : Class registration: ...") and exits with status 1. Raises nothing,
// so a program that starts without runMain gets the same line. It is the first step that
// initStatics() and resetStatics() run (registered here, so the static state facility itself
// knows nothing of the registry); runMain runs it before anything else.
void checkStartup();

// Runs checkStartup(), initStatics() and then `entry`. Returns 0 when both complete; when an error escapes either,
// prints "Error : <text>" and returns 1 (see runTopLevel), and the entry does not run after a
// failed static initialisation.
int runMain(const std::function<void()>& entry);

}  // namespace rt
