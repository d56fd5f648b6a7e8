/*
 * Checks rt::LinkedList of Dynamic. add appends and push prepends, iteration runs front to back,
 * remove matches by Dynamic value equality and reports whether anything went, and clear empties
 * the list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rt/Dynamic.h"
#include "rt/LinkedList.h"

TEST(LinkedList, AppendPushFrontIterateClear) {
    rt::LinkedList<rt::Dynamic> list;
    EXPECT_TRUE(list.isEmpty());
    list.add("b");
    list.add(3);
    list.push("a");
    EXPECT_FALSE(list.isEmpty());
    EXPECT_EQ(list.length(), 3);
    std::string joined;
    for (const rt::Dynamic& v : list) joined += v.toString();
    EXPECT_EQ(joined, "ab3");
    EXPECT_TRUE(list.remove(3.0));  // by value equality
    EXPECT_FALSE(list.remove(4));
    EXPECT_EQ(list.length(), 2);
    list.clear();
    EXPECT_TRUE(list.isEmpty());
    for ([[maybe_unused]] const rt::Dynamic& v : list) ADD_FAILURE();
}
