/*
 * Checks how members of a reflected class take writes by name. BRIM_REFLECT registers Board's
 * members with a rule: rt::readOnly refuses every write by name, and rt::checked runs a function
 * on the converted value before it is stored. Each write goes through write(), which reaches the
 * member by setProperty, setField or a fresh MemberCache, and stateOf takes a snapshot to show
 * that a refused write changed nothing. Statics follow the same rules, and names the class does
 * not list are ignored.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ErrorText.h"
#include "rt/MemberCache.h"
#include "rt/Reflect.h"

namespace writetest {

// Members a class keeps in step refuse or check writes by name; the rest are plain.
class Board : public rt::Object {
    BRIM_CLASS(Board, rt::Object)
public:
    int _count = 2;                    // kept in step with the cells: read-only
    rt::Ref<Board> _head;              // a head the class manages: read-only
    int columns = 4;                   // checked: 0..100
    double speed = 1;                  // checked: a number
    int size = 8;                      // property with storage, its field write checked
    // Counts set_size runs, so a test can tell a setter write from a direct store.
    int setSizeCalls = 0;
    int _level = 1;                    // property with storage, its field write refused
    // Registered with no rule, yet writes to it by name are refused, as the first test expects.
    const int id = 7;
    Board* _parent = nullptr;          // a link
    double plain = 0;

    int get_size() const { return size; }
    // Clamps negatives to 0 and returns what it stored, so -3 gives 0.
    int set_size(int v) {
        ++setSizeCalls;
        return size = v < 0 ? 0 : v;
    }
    int get_level() const { return _level; }
    int set_level(int v) { return _level = v; }
    int get_area() const { return columns * columns; }
    void clear() { _count = 0; }

    static int limit;
    static int _total;
    static const std::string NAME;
    static int get_half() { return limit / 2; }
};

int Board::limit = 10;
int Board::_total = 3;
const std::string Board::NAME = "board";

// Gets the value after conversion to int, so a write of 2147483648.0 is reported as 2147483647.
void checkColumns(Board&, int v) {
    if (v < 0 || v > 100) throw rt::Error("Board.columns must be in 0..100, not " + std::to_string(v));
}

BRIM_REFLECT(Board, "test.write.Board") {
    // Instance checks take the object and the value, while the static check takes only the value.
    r.field("_count", &Board::_count, rt::readOnly)
        .field("_head", &Board::_head, rt::readOnly)
        .field("columns", &Board::columns, rt::checked(checkColumns))
        .field("speed", &Board::speed, rt::checked([](Board&, double v) {
            if (std::isnan(v)) throw rt::Error("Board.speed must be a number");
        }))
        .property("size", &Board::get_size, &Board::set_size, &Board::size, rt::checked([](Board&, int v) {
            if (v < 0) throw rt::Error("Board.size must not be negative");
        }))
        .property("level", &Board::get_level, &Board::set_level, &Board::_level, rt::readOnly)
        .property("area", &Board::get_area)
        .field("id", &Board::id)
        .field("_parent", &Board::_parent)
        .field("plain", &Board::plain)
        .method("clear", &Board::clear)
        .staticField("limit", &Board::limit, rt::checked([](int v) {
            if (v <= 0) throw rt::Error("Board.limit must be positive");
        }))
        .staticField("_total", &Board::_total, rt::readOnly)
        .staticField("NAME", &Board::NAME)
        .staticComputed("half", &Board::get_half)
        .staticMethod("get_half", &Board::get_half);
}

}  // namespace writetest

using rt::Dynamic;
using writetest::Board;

namespace {

using testsupport::errorOf;

// Every way a member is written by name.
enum class Access { Property, Field, CachedProperty, CachedFieldNumber };

// The cached number path calls MemberCache::setField with the object pointer, its class info and
// the value as a float. Each cached write uses a fresh MemberCache.
void write(Access how, Board& b, const std::string& name, const Dynamic& v) {
    Dynamic obj{rt::Ref<Board>(&b)};
    switch (how) {
        case Access::Property: return rt::setProperty(obj, name, v);
        case Access::Field: return rt::setField(obj, name, v);
        case Access::CachedProperty: return rt::MemberCache().setProperty(obj, name, v);
        case Access::CachedFieldNumber: return rt::MemberCache().setField(&b, b.classInfo(), name, v.asFloat());
    }
}

// A snapshot of everything a refused write must leave alone.
std::string stateOf(const Board& b) {
    // Pointers show as a letter: p or h when set, and - when null.
    return std::to_string(b._count) + "/" + std::to_string(b.columns) + "/" + std::to_string(b.speed) + "/" +
           std::to_string(b.size) + "/" + std::to_string(b.setSizeCalls) + "/" + std::to_string(b._level) + "/" +
           std::to_string(b.id) + "/" + (b._parent ? "p" : "-") + "/" + (b._head ? "h" : "-") + "/" +
           std::to_string(b.plain);
}

// Every case below runs through all four paths.
constexpr Access everyAccess[] = {Access::Property, Access::Field, Access::CachedProperty, Access::CachedFieldNumber};

}  // namespace

TEST(WriteByName, MembersThatCannotTakeAWriteRefuseItByNameAndKeepTheirValue) {
    struct Case {
        const char* member;
        Dynamic value;
    };
    // _count and _parent each appear with two values, so the refusal does not depend on the
    // value's type.
    const Case cases[] = {
        {"_count", 1000}, {"_head", Dynamic()}, {"id", 1},        {"_parent", Dynamic()},
        {"area", 9},      {"clear", 1},         {"_count", -5.0}, {"_parent", 3},
    };
    for (Access how : everyAccess)
        for (const Case& c : cases) {
            auto b = rt::make<Board>();
            // A non-null head makes a refused null write visible, because the snapshot would turn
            // h into -.
            b->_head = rt::make<Board>();
            const std::string before = stateOf(*b);
            // For example, writing _count gives "test.write.Board._count is read-only by name".
            EXPECT_EQ(errorOf([&] { write(how, *b, c.member, c.value); }),
                      std::string("test.write.Board.") + c.member + " is read-only by name")
                << c.member << " access " << int(how);
            EXPECT_EQ(stateOf(*b), before) << c.member;
        }
}

TEST(WriteByName, ReadOnlyMembersStillRead) {
    auto b = rt::make<Board>();
    Dynamic obj(b);
    EXPECT_EQ(rt::getProperty(obj, "_count"), Dynamic(2));
    EXPECT_EQ(rt::getField(obj, "_count"), Dynamic(2));
    EXPECT_EQ(rt::getField(obj, "level"), Dynamic(1));
    EXPECT_TRUE(rt::getProperty(obj, "_head").isNull());
}

TEST(WriteByName, APropertyWithRefusedStorageStillTakesItsSetter) {
    auto b = rt::make<Board>();
    Dynamic obj(b);
    // The field write is refused on both paths and _level stays 1; only the property write below
    // reaches set_level.
    EXPECT_EQ(errorOf([&] { rt::setField(obj, "level", 5); }), "test.write.Board.level is read-only by name");
    EXPECT_EQ(errorOf([&] { rt::MemberCache().setField(b.get(), b->classInfo(), "level", 5); }),
              "test.write.Board.level is read-only by name");
    EXPECT_EQ(b->_level, 1);
    rt::setProperty(obj, "level", 5);
    EXPECT_EQ(b->_level, 5);
}

TEST(WriteByName, CheckedMembersRefuseWhatTheClassCannotServeAndStoreTheRest) {
    struct Case {
        const char* member;
        Dynamic value;
        const char* error;  // null: accepted
        std::function<double(const Board&)> read;
        double stored;
    };
    auto columns = [](const Board& b) { return double(b.columns); };
    auto speed = [](const Board& b) { return b.speed; };
    auto size = [](const Board& b) { return double(b.size); };
    // 12.7 is stored as 12, and a refused value leaves the default in place, e.g. columns stays 4.
    const Case cases[] = {
        {"columns", 100000, "Board.columns must be in 0..100, not 100000", columns, 4},
        {"columns", -1, "Board.columns must be in 0..100, not -1", columns, 4},
        {"columns", 2147483648.0, "Board.columns must be in 0..100, not 2147483647", columns, 4},  // converted first
        {"columns", 12, nullptr, columns, 12},
        {"columns", 12.7, nullptr, columns, 12},
        {"speed", std::nan(""), "Board.speed must be a number", speed, 1},
        {"speed", 2.5, nullptr, speed, 2.5},
        {"size", -3, "Board.size must not be negative", size, 8},
        {"size", 3, nullptr, size, 3},
    };
    for (Access how : everyAccess)
        for (const Case& c : cases) {
            // Property access of "size" runs its setter, which clamps instead; the check guards storage.
            if (std::string(c.member) == "size" && (how == Access::Property || how == Access::CachedProperty)) continue;
            auto b = rt::make<Board>();
            EXPECT_EQ(errorOf([&] { write(how, *b, c.member, c.value); }), c.error ? c.error : testsupport::NO_ERROR)
                << c.member << " = " << c.value.toString() << ", access " << int(how);
            EXPECT_EQ(c.read(*b), c.stored) << c.member << " = " << c.value.toString() << ", access " << int(how);
            // A count of zero shows that no field write of size ran its setter.
            EXPECT_EQ(b->setSizeCalls, 0);
        }
}

TEST(WriteByName, APropertyWithCheckedStorageRunsItsSetterOnAPropertyWrite) {
    auto b = rt::make<Board>();
    // There is no error: the storage check is skipped, and set_size clamps -3 to 0.
    rt::setProperty(Dynamic(b), "size", -3);
    EXPECT_EQ(b->size, 0);
    EXPECT_EQ(b->setSizeCalls, 1);
}

TEST(WriteByName, StaticsRefuseOrCheckLikeInstanceMembers) {
    const rt::ClassInfo& cls = Board::staticClass();
    // Set back to 10 because limit is shared by the whole test process.
    Board::limit = 10;
    EXPECT_EQ(errorOf([&] { rt::setStatic(cls, "limit", 0); }), "Board.limit must be positive");
    EXPECT_EQ(Board::limit, 10);
    rt::setStatic(cls, "limit", 6);
    EXPECT_EQ(Board::limit, 6);
    // _total is readOnly, NAME has no rule, half is computed and get_half is a method, and each of
    // them refuses the write.
    for (const char* name : {"_total", "NAME", "half", "get_half"})
        EXPECT_EQ(errorOf([&] { rt::setStatic(cls, name, 1); }), std::string("test.write.Board.") + name + " is read-only by name");
    EXPECT_EQ(Board::_total, 3);
    EXPECT_EQ(Board::NAME, "board");
    EXPECT_EQ(rt::getStatic(cls, "_total"), Dynamic(3));
}

TEST(WriteByName, AbsentMembersStillIgnoreWrites) {
    auto b = rt::make<Board>();
    Dynamic obj(b);
    // Unknown names raise no error on any of the three write calls.
    EXPECT_EQ(errorOf([&] { rt::setField(obj, "nothing", 1); }), testsupport::NO_ERROR);
    EXPECT_EQ(errorOf([&] { rt::setProperty(obj, "nothing", 1); }), testsupport::NO_ERROR);
    EXPECT_EQ(errorOf([&] { rt::setStatic(Board::staticClass(), "nothing", 1); }), testsupport::NO_ERROR);
    rt::setField(obj, "plain", 3.5);
    EXPECT_EQ(b->plain, 3.5);
}
