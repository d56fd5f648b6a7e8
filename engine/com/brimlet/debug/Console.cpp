#include "com/brimlet/debug/Console.h"

namespace com::brimlet::debug {

BRIM_REFLECT(Console, "com.brimlet.debug.Console") {
    r.method("update", &Console::update).method("log", &Console::log).method("watch", &Console::watch).constructor<>();
}

}  // namespace com::brimlet::debug
