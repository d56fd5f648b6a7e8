/*
 * Builds a TextureAtlas from an XML description: a root element whose imagePath names the image,
 * and one child per region with n, x, y, w, h and r attributes. loadTexturePacker resolves and
 * reads the file. parseTexturePacker bounds size, attribute count and depth, refuses document type
 * declarations, then defines each region in order on one sheet. Failures are traced and give null
 * rather than throwing. Regions are kept by name and looked up with getRegion.
 */
#include "com/brimlet/graphics/atlas/TextureAtlas.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "com/brimlet/Brim.h"
#include "nme/installer/Assets.h"
#include "nme/io/InputFile.h"
#include "nme/utils/ByteArray.h"
#include "rt/Numbers.h"
#include "rt/Trace.h"

namespace com::brimlet::graphics::atlas {

using nme::geom::Rectangle;

BRIM_REFLECT(TextureAtlas, "com.brimlet.graphics.atlas.TextureAtlas") {
    r.field("_regions", &TextureAtlas::_regions)
        .method("defineRegion", &TextureAtlas::defineRegion, {rt::Dynamic()})
        .method("getRegion", &TextureAtlas::getRegion)
        .staticMethod("loadTexturePacker", &TextureAtlas::loadTexturePacker)
        .constructor<rt::Dynamic>();
}

void TextureAtlas::construct(const rt::Dynamic& source) {
    // Names belong to this atlas only, while the sheet from Atlas::construct may be pooled and
    // shared.
    _regions.clear();
    Atlas::construct(source);
}

rt::Ref<AtlasRegion> TextureAtlas::defineRegion(const std::string& name, const rt::Ref<Rectangle>& rect,
                                                const rt::Ref<nme::geom::Point>& center) {
    // Each call adds a tile to the sheet; defining a name again replaces the map entry, but the
    // earlier tile stays on the sheet.
    auto region = _data->createRegion(rect, center);
    _regions[name] = region;
    return region;
}

rt::Ref<AtlasRegion> TextureAtlas::getRegion(const std::string& name) {
    auto it = _regions.find(name);
    // An unknown name throws rather than returning null.
    if (it == _regions.end()) throw rt::Error("Region has not be defined yet: " + name);
    return it->second;
}

namespace {

// The lenient integer of the description format; missing or no digits give 0, overflow saturates.
int intAttribute(const tinyxml2::XMLElement& e, const char* name) {
    const char* v = e.Attribute(name);
    if (!v) return 0;
    return rt::parseInt(v).value_or(0);
}

// Depth of the element tree below `root`, without recursion, stopping once past `limit`.
bool deeperThan(const tinyxml2::XMLElement* root, int limit) {
    // The root counts as depth 1. Example: with limit 2, root > child > grandchild puts the
    // grandchild at 3, so the answer is true.
    std::vector<std::pair<const tinyxml2::XMLElement*, int>> stack{{root, 1}};
    while (!stack.empty()) {
        auto [e, depth] = stack.back();
        stack.pop_back();
        if (depth > limit) return true;
        for (auto* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) stack.push_back({c, depth + 1});
    }
    return false;
}

bool declaresDocumentType(const tinyxml2::XMLDocument& doc) {
    for (const tinyxml2::XMLNode* n = doc.FirstChild(); n; n = n->NextSibling()) {
        // Only top-level nodes are looked at, which is where a document type declaration stands.
        if (n->ToUnknown()) return true;  // <!DOCTYPE ...> and other declarations tinyxml2 does not read
    }
    return false;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The line of the first start tag with more than `limit` attributes, or 0. The XML parser checks
// each attribute against all the earlier ones of its element, so the count has to be known before
// it runs. One pass over the text: comments, CDATA, processing instructions, declarations and end
// tags are stepped over, so only real attributes count.
int firstCrowdedElement(std::string_view text, int limit) {
    // The lambdas below share `at` and `line`. Every move goes through skipTo, so the newlines
    // passed are counted and `line` stays the line of `at`.
    std::size_t at = 0;
    int line = 1;
    auto skipTo = [&](std::size_t to) {
        const std::size_t end = std::min(to, text.size());
        for (std::size_t i = at; i < end; ++i) line += text[i] == '\n';
        at = end;
    };
    auto skipPast = [&](std::string_view closing) {
        const std::size_t end = text.find(closing, at);
        // An unterminated comment, section or tag runs to the end of the text.
        skipTo(end == std::string_view::npos ? text.size() : end + closing.size());
    };
    while (at < text.size()) {
        skipTo(text.find('<', at));
        if (at >= text.size()) break;
        const std::string_view rest = text.substr(at);
        if (rest.substr(0, 4) == "<!--") {
            skipPast("-->");
        } else if (rest.substr(0, 9) == "<![CDATA[") {
            skipPast("]]>");
        } else if (rest.substr(0, 2) == "<?") {
            skipPast("?>");
        } else if (rest.substr(0, 2) == "<!" || rest.substr(0, 2) == "</") {
            skipPast(">");
        } else {
            const int tagLine = line;
            // Steps over the '<' and then the tag name, up to a space, '>' or '/'.
            skipTo(at + 1);
            while (at < text.size() && !isSpace(text[at]) && text[at] != '>' && text[at] != '/') skipTo(at + 1);
            int count = 0;
            for (;;) {
                while (at < text.size() && isSpace(text[at])) skipTo(at + 1);
                // The end of the tag, a self-closing slash or a stray '<' ends the count for this
                // element.
                if (at >= text.size() || text[at] == '>' || text[at] == '/' || text[at] == '<') break;
                while (at < text.size() && !isSpace(text[at]) && text[at] != '=' && text[at] != '>' &&
                       text[at] != '/' && text[at] != '<')
                    skipTo(at + 1);
                // Counted as soon as the name is read: with limit 2, <s a="1" b="2" c="3"> is
                // reported at c before its value is read.
                if (++count > limit) return tagLine;
                while (at < text.size() && isSpace(text[at])) skipTo(at + 1);
                if (at >= text.size() || text[at] != '=') break;  // malformed: the parser says so
                skipTo(at + 1);
                while (at < text.size() && isSpace(text[at])) skipTo(at + 1);
                if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) break;
                const char quote = text[at];
                skipTo(at + 1);
                // Jumps to the closing quote, so a '>' or '<' inside a value does not end the tag;
                // with no closing quote the scan ends at the end of the text.
                skipTo(text.find(quote, at));
                skipTo(at + 1);
            }
        }
    }
    return 0;
}

}  // namespace

rt::Ref<TextureAtlas> TextureAtlas::loadTexturePacker(const std::string& file) {
    using nme::installer::Assets;
    auto cannotRead = [&]() -> rt::Ref<TextureAtlas> {
        BRIM_TRACE("Cannot read the atlas description \"" + file + "\"");
        return nullptr;
    };
    const rt::Dynamic path = Assets::getResourceName(file);
    // A name that is not a string means the id is not a listed asset.
    if (!path.isString()) {
        Assets::getBytes(file);  // opens nothing for an unlisted id, and says it is not listed
        return cannotRead();
    }
    // Sized before it is read, and read from the same open file, so a huge file (or one that
    // grows meanwhile) costs nothing.
    nme::io::InputFile in;
    std::string error;
    if (!in.open(path.asString(), error)) return cannotRead();
    if (in.size() > MAX_DESCRIPTION_BYTES) {
        BRIM_TRACE("The atlas description \"" + file + "\" is larger than " +
                   std::to_string(MAX_DESCRIPTION_BYTES) + " bytes");
        return nullptr;
    }
    std::vector<std::uint8_t> bytes;
    if (!in.readAll(bytes, error)) return cannotRead();
    // The bytes are made valid UTF-8 before the XML parser sees them.
    return parseTexturePacker(nme::utils::ByteArray::toValidUtf8(bytes.data(), bytes.size()), file);
}

rt::Ref<TextureAtlas> TextureAtlas::parseTexturePacker(const std::string& text, const std::string& file) {
    auto fail = [&](const std::string& why) -> rt::Ref<TextureAtlas> {
        BRIM_TRACE("Bad atlas description \"" + file + "\": " + why);
        return nullptr;
    };
    // The same bound as the file size, applied to the text as it is parsed.
    if (text.size() > MAX_DESCRIPTION_BYTES)
        return fail("larger than " + std::to_string(MAX_DESCRIPTION_BYTES) + " bytes");

    if (const int line = firstCrowdedElement(text, MAX_DESCRIPTION_ATTRIBUTES))
        return fail("an element at line " + std::to_string(line) + " has more than " +
                    std::to_string(MAX_DESCRIPTION_ATTRIBUTES) + " attributes");

    // Whitespace kept as written; entities other than the five predefined ones are never expanded.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        // The parser's own depth error is reported in the same words as the check on the tree
        // below.
        if (doc.ErrorID() == tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED)
            return fail("nested deeper than " + std::to_string(MAX_DESCRIPTION_DEPTH) + " elements");
        return fail(std::string("not well-formed XML (") + doc.ErrorName() + " at line " +
                    std::to_string(doc.ErrorLineNum()) + ")");
    }
    // Done after parsing because tinyxml2 keeps such declarations as unknown nodes rather than
    // failing on them.
    if (declaresDocumentType(doc)) return fail("document type declarations are not allowed");
    const tinyxml2::XMLElement* root = doc.FirstChildElement();
    if (!root) return fail("no root element");
    // The tree is checked against MAX_DESCRIPTION_DEPTH whatever depth the parser accepted.
    if (deeperThan(root, MAX_DESCRIPTION_DEPTH))
        return fail("nested deeper than " + std::to_string(MAX_DESCRIPTION_DEPTH) + " elements");
    const char* imagePath = root->Attribute("imagePath");
    if (!imagePath) return fail("the root element has no \"imagePath\"");

    // imagePath is passed as a string, so it is an asset id and the sheet is pooled and shared
    // with any other holder of that id.
    auto atlas = rt::make<TextureAtlas>(rt::Dynamic(std::string(imagePath)));
    // One shared rectangle is filled for each region; each AtlasRegion clones it, so later regions
    // do not change earlier ones.
    Rectangle& rect = *Brim::rect;
    for (const auto* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const char* name = e->Attribute("n");
        if (!name) {
            BRIM_TRACE("Atlas region without \"n\" skipped in \"" + file + "\" at line " +
                       std::to_string(e->GetLineNum()));
            continue;
        }
        // A missing x or y gives 0 instead. Example: n="a" with w and h 16, then n="b" x="16" with
        // no size, makes b 16 × 16 at 16, 0.
        rect.x = intAttribute(*e, "x");
        rect.y = intAttribute(*e, "y");
        // A missing size keeps the previous region's.
        if (e->Attribute("w")) rect.width = intAttribute(*e, "w");
        if (e->Attribute("h")) rect.height = intAttribute(*e, "h");
        auto region = atlas->defineRegion(name, Brim::rect, nullptr);
        const char* r = e->Attribute("r");
        // Only the exact value "y" marks a rotated region, which draw turns by −90 degrees.
        if (r && std::string(r) == "y") region->rotated = true;
    }
    // A description with no usable child gives an atlas with no regions, not null.
    return atlas;
}

}  // namespace com::brimlet::graphics::atlas
