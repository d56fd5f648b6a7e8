#pragma once
// The asset table: every asset the game and the engine's console load by id, with its file and
// kind, and the lookups that load them. Only listed ids ever reach the file system.

#include <map>
#include <string>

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
    static std::map<std::string, rt::Ref<display::BitmapData>> cachedBitmapData;
    static bool initialized;
    static std::map<std::string, std::string> libraryTypes;
    static std::map<std::string, std::string> resourceNames;
    static std::map<std::string, std::string> resourceTypes;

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
    static bool hasKind(const std::string& id, const std::string& kind);
};

}  // namespace nme::installer
