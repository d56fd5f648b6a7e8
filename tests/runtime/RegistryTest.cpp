/*
 * Runs one small program per class-registration misuse, each as its own process, and checks the
 * exact text it prints and its exit code. runProgram hands a path to rttest::runInChild and
 * replaces the child with that program. The table pairs each program's name with the single line
 * it must print. The Sound program is the control: a correct registration reaches its entry and
 * exits 0, while every misuse case expects one error line and exit code 1.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "ChildProcess.h"

namespace {

// A successful execl never returns, so the child reaches its 127 only when the program could not
// be started.
rttest::ChildResult runProgram(const std::string& path) {
    return rttest::runInChild([&] {
        // execl takes a variadic argument list, so the closing null must be cast to char* to end
        // it.
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        return 127;
    });
}

}  // namespace

// Registration runs before main, where an exception would end the process without a word: the
// registry records each misuse and the program stops before its entry with the usual error line.
TEST(ClassRegistry, MisuseStopsTheProgramBeforeItsEntryNamingTheClassAndMember) {
    struct Case {
        const char* program;
        const char* out;
        int exitCode;
    };
    // The class-name cases show the rule for registered names: split at dots, with no part empty.
    // So "", ".A", "pkg." and "pkg..A" are each refused.
    const Case cases[] = {
        {"Sound", "entry ran\n", 0},
        {"MemberTwice", "Error : Class registration: misuse.Widget lists the member \"x\" twice\n", 1},
        {"PropertyBesideItsOwnAccessor", "Error : Class registration: misuse.Widget lists the member \"get_y\" twice\n", 1},
        {"StaticTwice", "Error : Class registration: misuse.Widget lists the static member \"count\" twice\n", 1},
        {"NameTaken",
         "Error : Class registration: \"misuse.Widget\" is registered by two classes, misuse::Widget and misuse::Gadget\n", 1},
        {"MethodDefaults", "Error : Class registration: misuse.Widget.area has 3 default values for 2 parameters\n", 1},
        {"StaticMethodDefaults", "Error : Class registration: misuse.Widget.twice has 2 default values for 1 parameter\n", 1},
        {"ConstructorDefaults", "Error : Class registration: misuse.Widget.new has 2 default values for 1 parameter\n", 1},
        {"StaticAndInstance",
         "Error : Class registration: misuse.Widget lists \"x\" as both a static and an instance member\n", 1},
        {"InstanceAfterStatic",
         "Error : Class registration: misuse.Widget lists \"count\" as both a static and an instance member\n", 1},
        {"EmptyMemberName", "Error : Class registration: misuse.Widget lists a member with an empty name\n", 1},
        {"EmptyStaticName", "Error : Class registration: misuse.Widget lists a static member with an empty name\n", 1},
        // Not under runMain: the same line, not an uncaught exception.
        {"WithoutRunMain", "Error : Class registration: misuse.Widget lists the member \"x\" twice\n", 1},
        {"ClassNameEmpty",
         "Error : Class registration: misuse::Gadget is registered under \"\", which is not a class name (parts "
         "between dots, none empty)\n", 1},
        {"ClassNameLeadingDot",
         "Error : Class registration: misuse::Gadget is registered under \".A\", which is not a class name (parts "
         "between dots, none empty)\n", 1},
        {"ClassNameTrailingDot",
         "Error : Class registration: misuse::Gadget is registered under \"pkg.\", which is not a class name (parts "
         "between dots, none empty)\n", 1},
        {"ClassNameEmptyPart",
         "Error : Class registration: misuse::Gadget is registered under \"pkg..A\", which is not a class name (parts "
         "between dots, none empty)\n", 1},
    };
    for (const Case& c : cases) {
        // The path is MISUSE_DIR, then "misuse_" and the case name, e.g. the MemberTwice case runs
        // misuse_MemberTwice.
        const auto r = runProgram(std::string(MISUSE_DIR) + "/misuse_" + c.program);
        // Streaming the program name labels each failure, since every case runs inside this one
        // test.
        EXPECT_EQ(r.out, c.out) << c.program;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.program;
    }
}
