#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "nme/display/BitmapData.h"
#include "nme/display/LineScaleMode.h"
#include "nme/display/Tilesheet.h"

namespace nme::render {
class CoverageCache;
}

namespace nme::display {

// Vector drawing recorded as a list of commands and replayed by the renderer in the order
// issued; it can be made and filled before any window exists. Beside the commands it holds what
// the renderer kept of their last draw (the coverage of its fills and strokes), which the
// renderer drops or takes anew when the commands or their placement change.
class Graphics : public rt::Object {
    BRIM_CLASS(Graphics, rt::Object)
public:
    static constexpr int TILE_SCALE = Tilesheet::TILE_SCALE;
    static constexpr int TILE_ROTATION = Tilesheet::TILE_ROTATION;
    static constexpr int TILE_RGB = Tilesheet::TILE_RGB;
    static constexpr int TILE_ALPHA = Tilesheet::TILE_ALPHA;
    static constexpr int TILE_TRANS_2x2 = Tilesheet::TILE_TRANS_2x2;

    Graphics();
    ~Graphics() override;

    // Drops every shape and tile.
    void clear();
    // Only the low 24 bits of `color` count.
    void beginFill(int color, double alpha = 1);
    void beginBitmapFill(const rt::Ref<BitmapData>& bitmap, const rt::Ref<geom::Matrix>& matrix = nullptr,
                         bool repeat = true, bool smooth = false);
    void endFill();
    // A thickness that is NaN (or no call) draws no lines; 0 is a one-pixel hairline.
    void lineStyle(double thickness = std::numeric_limits<double>::quiet_NaN(), int color = 0, double alpha = 1,
                   bool pixelHinting = false, const std::string& scaleMode = LineScaleMode::NORMAL);
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    // Quadratic curve through control point (cx, cy).
    void curveTo(double cx, double cy, double x, double y);
    void drawRect(double x, double y, double width, double height);
    // Corners are quarter ellipses of ellipseWidth × ellipseHeight (height NaN: the same as width).
    void drawRoundRect(double x, double y, double width, double height, double ellipseWidth,
                       double ellipseHeight = std::numeric_limits<double>::quiet_NaN());
    void drawCircle(double x, double y, double radius);
    // Quads of `data` laid out by `flags` (see Tilesheet). Values are copied at the call; quads
    // with an unknown tile number or values that are not finite are skipped.
    void drawTiles(const rt::Ref<Tilesheet>& sheet, const std::vector<double>& data, bool smooth = false, int flags = 0);
    void drawTiles(const rt::Ref<Tilesheet>& sheet, const double* data, std::size_t count, bool smooth = false,
                   int flags = 0);

    // Recorded form, read by the renderer.
    struct PathOp {
        enum Kind : std::uint8_t { Move, Line, Cubic, Close } kind;
        double p[6];
    };
    struct Quad {
        float x, y, a, b, c, d, red, green, blue, alpha;
        int tile;
    };
    struct Command {
        enum Kind : std::uint8_t { Fill, BitmapFill, EndFill, LineStyle, Path, Tiles } kind;
        explicit Command(Kind k) : kind(k) {}
        // Fill / LineStyle
        std::uint32_t color = 0;
        double alpha = 1;
        double thickness = 0;  // LineStyle: NaN = none
        bool scaleNone = false;
        // BitmapFill
        rt::Ref<BitmapData> bitmap;
        double m[6] = {1, 0, 0, 1, 0, 0};
        bool repeat = true;
        bool smooth = false;
        // Path: indices into ops
        std::size_t first = 0, count = 0;
        // Tiles: indices into quads
        rt::Ref<Tilesheet> sheet;
    };
    const std::vector<Command>& commands() const { return _commands; }
    const std::vector<PathOp>& pathOps() const { return _ops; }
    const std::vector<Quad>& quads() const { return _quads; }
    bool empty() const { return _commands.empty(); }
    // Box of everything drawn, in local coordinates (lines widen it by half their thickness);
    // false when nothing is drawn.
    bool bounds(double& x0, double& y0, double& x1, double& y1) const;

    // Changes with every call that records or clears, so the renderer can tell that what it
    // kept from these commands still holds.
    std::uint64_t version() const { return _version; }
    // Where the renderer keeps what it took of the last draw; made on first use.
    render::CoverageCache& coverageCache() const;

private:
    void addOp(PathOp::Kind kind, std::initializer_list<double> p);
    // Appends n path pieces of zero points to the Path command last recorded (a new one if the
    // last is not a Path) and returns the first, to be filled in place.
    PathOp* appendOps(std::size_t n, PathOp::Kind kind);

    std::vector<Command> _commands;
    std::vector<PathOp> _ops;
    std::vector<Quad> _quads;
    double _penX = 0, _penY = 0;
    double _lineWidth = std::numeric_limits<double>::quiet_NaN();
    std::uint64_t _version = 0;
    mutable std::unique_ptr<render::CoverageCache> _coverageCache;
};

}  // namespace nme::display
