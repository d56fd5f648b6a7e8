/*
 * Wraps thrown values in Error and runs a top-level body, turning any exception into a printed
 * message and a status of 1.
 */
#include "rt/Error.h"

#include <cstdio>
#include <string>

namespace rt {

Error::Error(Dynamic value) : _value(std::move(value)), _text(_value.toString()) {}

void raise(Dynamic value) { throw Error(std::move(value)); }

namespace {
void printError(const std::string& text) {
    std::fputs("Error : ", stdout);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
}  // namespace

// Returns 0 when the body finishes. Otherwise it prints "Error : " and the text to stdout,
// flushes, and returns 1.
int runTopLevel(const std::function<void()>& body) {
    try {
        body();
        return 0;
    } catch (const Error& e) {
        printError(e.text());
    } catch (const std::exception& e) {
        printError(e.what());
    } catch (...) {
        printError("unknown error");
    }
    return 1;
}

}  // namespace rt
