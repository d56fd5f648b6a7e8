#include <gtest/gtest.h>

#include <string>

#include "rt/ClassInfo.h"

namespace {

// "com::brimlet::masks::Hitbox" is registered as "com.brimlet.masks.Hitbox"; the runtime's own
// classes (namespace rt) at the top level, as "Array".
std::string nameFor(const std::type_info& type) {
    std::string cpp = rt::cppTypeName(type);
    if (cpp.rfind("rt::", 0) == 0) cpp.erase(0, 4);
    std::string out;
    for (std::size_t i = 0; i < cpp.size(); ++i) {
        if (cpp.compare(i, 2, "::") == 0) {
            out += '.';
            ++i;
        } else {
            out += cpp[i];
        }
    }
    return out;
}

}  // namespace

// This program links every layer, so it holds every class the system registers.
TEST(ClassRegistry, EveryClassIsNamedAfterItsTypeAndParentedByTheBaseItNames) {
    for (const std::string& error : rt::registrationErrors()) ADD_FAILURE() << error;
    for (const char* known : {"Object", "Array", "nme.display.Sprite", "com.brimlet.masks.Hitbox", "GameScene"})
        EXPECT_TRUE(rt::findClass(known)) << known;

    for (const rt::ClassInfo* c : rt::allClasses()) {
        ASSERT_TRUE(c->type()) << c->name();
        EXPECT_EQ(c->name(), nameFor(*c->type()));
        if (c->name() == "Object") {
            EXPECT_FALSE(c->parent());
            continue;
        }
        ASSERT_TRUE(c->parent() && c->parent()->type() && c->baseType()) << c->name();
        EXPECT_EQ(rt::cppTypeName(*c->parent()->type()), rt::cppTypeName(*c->baseType())) << c->name();
        EXPECT_TRUE(c->isSubclassOf(*rt::findClass("Object"))) << c->name();
    }
}
