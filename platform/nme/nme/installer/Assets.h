#pragma once
// The asset table: every asset the program loads by id, with its file and kind, and the lookups
// that load them. The program installs its table at start-up; only listed ids ever reach the file
// system.

#include <map>
#include <string>
#include <vector>

#include "rt/Reflect.h"

namespace nme::display {
class BitmapData;
}
namespace nme::media {
class Sound;
}
namespace nme::text {
class Font;
}
namespace nme::utils {
class ByteArray;
}

namespace nme::installer {

class Assets : public rt::Object {
    BRIM_CLASS(Assets, rt::Object)
public:
    // One row of a table: the id the program asks for, the file it loads from, and its kind
    // ("image", "font", "sound" or "music"; a row of another kind is reachable through getBytes
    // and getText only).
    struct Entry {
        std::string id;
        std::string path;
        std::string kind;
    };

    // The program's table, in the order it is filled. Installing starts the state over, so no
    // lookup answers from an earlier table. The rows are the program's own set-up, not state: a
    // reset of the state (rt::resetStatics) keeps them.
    static void install(std::vector<Entry> table);

private:
    // Engine-wide state in one struct: what was looked up and loaded from the table. The static
    // names below refer into it.
    struct State {
        std::map<std::string, rt::Ref<display::BitmapData>> cachedBitmapData;
        bool initialized = false;
        std::map<std::string, std::string> libraryTypes;
        std::map<std::string, std::string> resourceNames;
        std::map<std::string, std::string> resourceTypes;
    };
    BRIM_STATE;

public:
    static inline std::map<std::string, rt::Ref<display::BitmapData>>& cachedBitmapData = state.cachedBitmapData;
    static inline bool& initialized = state.initialized;
    static inline std::map<std::string, std::string>& libraryTypes = state.libraryTypes;
    static inline std::map<std::string, std::string>& resourceNames = state.resourceNames;
    static inline std::map<std::string, std::string>& resourceTypes = state.resourceTypes;

    static void initialize();

    static rt::Ref<display::BitmapData> getBitmapData(const std::string& id, bool useCache = true);
    static rt::Ref<text::Font> getFont(const std::string& id);
    static rt::Ref<media::Sound> getSound(const std::string& id);
    static rt::Ref<utils::ByteArray> getBytes(const std::string& id);
    // The file's bytes as UTF-8, whatever the id's kind; null when the id is not listed.
    static rt::Dynamic getText(const std::string& id);
    static rt::Dynamic getMovieClip(const std::string& id);
    static rt::Dynamic getResourceName(const std::string& id);

private:
    static std::vector<Entry> _table;

    static bool hasKind(const std::string& id, const std::string& kind);
};

}  // namespace nme::installer
