/*
 * Hands ApplicationMain::main to rt::runMain and returns its result.
 */
#include "ApplicationMain.h"
#include "rt/Startup.h"

int main() { return rt::runMain([] { ApplicationMain::main(); }); }
