#pragma once
// An atlas whose image holds many named regions, defined one by one or read from a description file.

#include <map>
#include <string>

#include "com/brimlet/graphics/atlas/Atlas.h"

namespace com::brimlet::graphics::atlas {

class TextureAtlas : public Atlas {
    BRIM_CLASS(TextureAtlas, Atlas)
public:
    TextureAtlas() = default;
    void construct(const rt::Dynamic& source);

    // Limits on a description file: it is outside input.
    static constexpr std::size_t MAX_DESCRIPTION_BYTES = 1 << 20;
    static constexpr int MAX_DESCRIPTION_DEPTH = 16;
    // The format needs a dozen attributes an element; the parser's work grows with their square.
    static constexpr int MAX_DESCRIPTION_ATTRIBUTES = 64;

    virtual rt::Ref<AtlasRegion> defineRegion(const std::string& name, const rt::Ref<nme::geom::Rectangle>& rect,
                                              const rt::Ref<nme::geom::Point>& center = nullptr);
    virtual rt::Ref<AtlasRegion> getRegion(const std::string& name);

    // Reads the description file `file` through the asset table. A file that cannot be read, is too
    // large or too deep, has an element with more than MAX_DESCRIPTION_ATTRIBUTES attributes, is
    // not well-formed XML, declares a document type, or has no root element or no "imagePath"
    // gives null with one trace line; elements without "n" are skipped.
    static rt::Ref<TextureAtlas> loadTexturePacker(const std::string& file);
    // The same, from the description's text; `file` only names it in messages.
    static rt::Ref<TextureAtlas> parseTexturePacker(const std::string& text, const std::string& file);

private:
    std::map<std::string, rt::Ref<AtlasRegion>> _regions;
};

}  // namespace com::brimlet::graphics::atlas
