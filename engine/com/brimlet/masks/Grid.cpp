/*
 * Tile-map mask of equal cells, each solid or empty, kept as one bool vector per row that grows
 * only as far as the last cell stored. construct checks the sizes and caps the cell count at the
 * bitmap limits. The tile and rectangle operations go through storeCell, which ignores anything
 * outside the grid, and reads go through cellAt. Collisions turn the other box into a range of
 * cells relative to the grid's corner and look for a solid one; save, load and debug drawing walk
 * the same rows and columns.
 */
#include "com/brimlet/masks/Grid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "com/brimlet/Brim.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Screen.h"
#include "com/brimlet/masks/Pixelmask.h"
#include "com/brimlet/math/Vector.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Graphics.h"
#include "nme/geom/Point.h"
#include "nme/geom/Rectangle.h"
#include "rt/Numbers.h"
#include "rt/Trace.h"

namespace com::brimlet::masks {

BRIM_REFLECT(Grid, "com.brimlet.masks.Grid") {
    r.field("data", &Grid::data)
        // The counts and the cell follow from the sizes the grid was made with: read-only by name.
        .field("columns", &Grid::columns, rt::readOnly)
        .field("rows", &Grid::rows, rt::readOnly)
        .field("_tile", &Grid::_tile, rt::readOnly)
        .field("usePositions", &Grid::usePositions)
        .field("_rect", &Grid::_rect)
        .property("tileHeight", &Grid::get_tileHeight)
        .property("tileWidth", &Grid::get_tileWidth)
        .method("squareProjection", &Grid::squareProjection)
        .method("collidePixelmask", &Grid::collidePixelmask)
        .method("saveToString", &Grid::saveToString, {",", "\n"})
        .method("loadFromString", &Grid::loadFromString, {",", "\n"})
        .method("clearRect", &Grid::clearRect, {0, 0, 1, 1})
        .method("setRect", &Grid::setRect, {0, 0, 1, 1, true})
        .method("getTile", &Grid::getTile, {0, 0})
        .method("checkTile", &Grid::checkTile)
        .method("clearTile", &Grid::clearTile, {0, 0})
        .method("setTile", &Grid::setTile, {0, 0, true})
        .constructor<int, int, int, int, int, int>({0, 0});
}

namespace {

// Division of Ints truncated toward zero; the one quotient beyond the Int range saturates.
int divide(int a, int b) { return int(std::min<long long>(static_cast<long long>(a) / b, INT32_MAX)); }

// A cell index from a number truncated toward zero, clamped to [low, high] before conversion so
// that far-off boxes cost nothing.
int clampedIndex(double v, int low, int high) {
    // A NaN position maps to the low bound. Clamping in double first keeps the int conversion
    // defined even for infinite values.
    if (std::isnan(v)) return low;
    return int(std::clamp(std::trunc(v), double(low), double(high)));
}

// Calls `piece` with each piece of `text` between separators, with its index, while it answers
// true. An empty separator splits between characters.
template <class F>
void forEachPiece(std::string_view text, std::string_view sep, F&& piece) {
    // With an empty separator, "abc" gives the pieces "a", "b" and "c".
    if (sep.empty()) {
        for (std::size_t i = 0; i < text.size(); ++i)
            if (!piece(i, text.substr(i, 1))) return;
        return;
    }
    std::size_t start = 0;
    for (std::size_t index = 0;; ++index) {
        const std::size_t end = text.find(sep, start);
        // The last piece runs to the end of the text: "a,,b" yields "a", "" and "b", and a
        // trailing separator yields a final empty piece.
        if (!piece(index, text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)))
            return;
        if (end == std::string_view::npos) return;
        start = end + sep.size();
    }
}

}  // namespace

void Grid::construct(int width, int height, int tileWidth, int tileHeight, int x, int y) {
    Hitbox::construct();
    // Zero is checked before sign, so a size of 0 always gets the zero message.
    if (width == 0 || height == 0 || tileWidth == 0 || tileHeight == 0)
        throw rt::Error("Illegal Grid, sizes cannot be 0.");
    if (width < 0 || height < 0 || tileWidth < 0 || tileHeight < 0)
        throw rt::Error("Illegal Grid, sizes cannot be negative.");
    // Counts are truncated: width 100 with tiles of 16 gives 6 columns, with the last 4 pixels
    // having no cell, while _width stays 100.
    const int across = divide(width, tileWidth), down = divide(height, tileHeight);
    // The rows are made here and fill up as cells are set: a grid holds no more cells than a bitmap
    // holds pixels.
    using nme::display::BitmapData;
    // The product is taken in 64 bits so the cell count cannot overflow before the comparison.
    if (across > BitmapData::MAX_SIDE || down > BitmapData::MAX_SIDE ||
        std::int64_t(across) * down > BitmapData::MAX_PIXELS)
        throw rt::Error("Illegal Grid, too many cells: " + std::to_string(across) + " x " + std::to_string(down) +
                        " (at most " + std::to_string(BitmapData::MAX_SIDE) + " a side and " +
                        std::to_string(BitmapData::MAX_PIXELS) + " in all).");
    columns = across;
    rows = down;
    _tile = rt::make<nme::geom::Rectangle>(0, 0, tileWidth, tileHeight);
    // The shared Brim::rect is kept here, and boxHitsCell writes each tested box's position into
    // it.
    _rect = Brim::rect;
    _width = width;
    _height = height;
    _x = x;
    _y = y;
    usePositions = false;
    // There is one empty row per grid row; storeCell pads a row with empty cells when a later
    // column is set.
    data.assign(std::size_t(std::max(rows, 0)), {});
}

const Mask::CheckTable& Grid::classChecks() const { return tableOf<&Grid::fileChecks>(); }

void Grid::fileChecks(CheckTable& table) {
    Hitbox::fileChecks(table);
    table["com.brimlet.Mask"] = check(&Grid::collideMask);
    table["com.brimlet.masks.Hitbox"] = check(&Grid::collideHitbox);
    table["com.brimlet.masks.Pixelmask"] = check(&Grid::collidePixelmask);
}

int Grid::get_tileWidth() const { return rt::toInt(_tile->width); }
int Grid::get_tileHeight() const { return rt::toInt(_tile->height); }

// ---- Cells ------------------------------------------------------------------------------------------

bool Grid::checkTile(int column, int row) { return column >= 0 && column < columns && row >= 0 && row < rows; }

void Grid::storeCell(int column, int row, bool solid) {
    if (!checkTile(column, row) || std::size_t(row) >= data.size()) return;
    auto& line = data[std::size_t(row)];
    // Setting column 5 of an empty row resizes the row to 6 entries, the first 5 of them empty.
    if (std::size_t(column) >= line.size()) line.resize(std::size_t(column) + 1, false);
    line[std::size_t(column)] = solid;
}

bool Grid::getTile(int column, int row) {
    if (usePositions) {
        // Pixel positions become indices by dividing by the tile size and converting with
        // rt::toInt.
        column = rt::toInt(column / _tile->width);
        row = rt::toInt(row / _tile->height);
    }
    return checkTile(column, row) && cellAt(column, row);
}

void Grid::setTile(int column, int row, bool solid) {
    if (usePositions) {
        column = rt::toInt(column / _tile->width);
        row = rt::toInt(row / _tile->height);
    }
    storeCell(column, row, solid);
}

void Grid::clearTile(int column, int row) { setTile(column, row, false); }

void Grid::setRect(int column, int row, int width, int height, bool solid) {
    if (usePositions) {
        column = rt::toInt(column / _tile->width);
        row = rt::toInt(row / _tile->height);
        // In position mode the size is converted too, so a width of 20 pixels with tiles of 16
        // becomes 20 / 16 before conversion.
        width = rt::toInt(width / _tile->width);
        height = rt::toInt(height / _tile->height);
    }
    // Only the part inside the grid is walked; the cells outside would be skipped anyway.
    const long long firstRow = std::max<long long>(row, 0);
    // The ends are summed in 64 bits to avoid overflow, then clipped. setRect(-2, 0, 5, 1) touches
    // columns 0 to 2 of row 0, and a zero or negative width or height walks nothing.
    const long long rowEnd = std::min<long long>(static_cast<long long>(row) + height, rows);
    const long long firstColumn = std::max<long long>(column, 0);
    const long long columnEnd = std::min<long long>(static_cast<long long>(column) + width, columns);
    for (long long r = firstRow; r < rowEnd; ++r)
        for (long long c = firstColumn; c < columnEnd; ++c) storeCell(int(c), int(r), solid);
}

void Grid::clearRect(int column, int row, int width, int height) { setRect(column, row, width, height, false); }

// ---- Grid text --------------------------------------------------------------------------------------

std::string Grid::saveToString(const std::string& columnSep, const std::string& rowSep) {
    std::string out;
    // Separators go only between cells and rows, so with the default separators a 2 by 2 grid
    // whose top-left cell is solid saves as "true,false\nfalse,false".
    for (int row = 0; row < rows; ++row) {
        if (row > 0) out += rowSep;
        for (int column = 0; column < columns; ++column) {
            if (column > 0) out += columnSep;
            out += cellAt(column, row) ? "true" : "false";
        }
    }
    return out;
}

void Grid::loadFromString(const std::string& str, const std::string& columnSep, const std::string& rowSep) {
    // Pieces past the last row or column are ignored, so the walk stops there.
    forEachPiece(str, rowSep, [&](std::size_t row, std::string_view line) {
        if (row >= std::size_t(std::max(rows, 0))) return false;
        // An empty line leaves its row as it was rather than clearing it.
        if (line.empty()) return true;
        forEachPiece(line, columnSep, [&](std::size_t column, std::string_view cell) {
            if (column >= std::size_t(std::max(columns, 0))) return false;
            if (cell.empty()) return true;
            const auto value = rt::parseInt(cell);
            // A cell is solid only when its piece parses to an integer above 0, and a failed parse
            // stores empty. So "1,0,,3" sets column 0, clears column 1, leaves column 2 and sets
            // column 3.
            storeCell(int(column), int(row), value && *value > 0);
            return true;
        });
        return true;
    });
}

// ---- Collision --------------------------------------------------------------------------------------

bool Grid::boxHitsCell(double x, double y, double width, double height) {
    // The box's position is recorded in _rect, when there is one, before any early return.
    if (_rect) {
        _rect->x = x;
        _rect->y = y;
    }
    if (columns <= 0 || rows <= 0) return false;
    const double tw = _tile->width, th = _tile->height;
    // The covered cells as the box's first and last pixels give them, truncated toward zero, then
    // clamped to the grid: a huge box costs no more than the grid itself.
    const int firstColumn = clampedIndex(x / tw, 0, columns);
    // Last indices come from the box's last pixel and have a low bound of -1, so the range can
    // come out empty, as it does for a box at x -50 with width 10. With tiles of 16, a box at x 10
    // and width 30 covers columns 0 to trunc(39 / 16) = 2.
    const int lastColumn = clampedIndex((width + x - 1) / tw, -1, columns - 1);
    const int firstRow = clampedIndex(y / th, 0, rows);
    const int lastRow = clampedIndex((height + y - 1) / th, -1, rows - 1);
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = firstColumn; column <= lastColumn; ++column)
            if (cellAt(column, row)) return true;
    return false;
}

bool Grid::collideHitbox(const rt::Ref<Hitbox>& other) {
    if (!other) return false;
    requireParents(*other);
    const Entity& p = *parent;
    const Entity& q = *other->parent;
    // The other box's world position is moved into the grid's frame by subtracting the grid's
    // world corner, which is the parent's position plus _x, _y.
    return boxHitsCell(q.x + other->get_x() - (p.x + _x), q.y + other->get_y() - (p.y + _y), other->get_width(),
                       other->get_height());
}

bool Grid::collideMask(const rt::Ref<Mask>& other) {
    if (!other) return false;
    requireParents(*other);
    const Entity& p = *parent;
    const Entity& q = *other->parent;
    // A plain mask has no offset of its own, so the entity's box is used, with x - originX as its
    // left edge on both sides.
    return boxHitsCell(q.x - q.originX - (p.x - p.originX), q.y - q.originY - (p.y - p.originY), q.width, q.height);
}

bool Grid::collidePixelmask(const rt::Ref<Pixelmask>&) {
    rt::trace(rt::Dynamic("Pixelmasks will not work in targets other than flash due to hittest not being "
                          "implemented in NME."),
              rt::PosInfo{"Grid", 338, "com.brimlet.masks.Grid", "collidePixelmask"});
    return false;
}

void Grid::squareProjection(const rt::Ref<math::Vector>& axis, const rt::Ref<math::Vector>& point) {
    if (!axis || !point) return;
    // point receives the smaller and the larger of the axis's two components, as x and y.
    point->x = std::min(axis->x, axis->y);
    point->y = std::max(axis->x, axis->y);
}

// ---- Debug drawing ----------------------------------------------------------------------------------

void Grid::debugDraw(const rt::Ref<nme::display::Graphics>& graphics, double, double) {
    if (!graphics || !parent) return;
    // The scale arguments are ignored; the screen's full scale is used instead, or 1 without a
    // screen.
    const double scaleX = Brim::screen ? Brim::screen->fullScaleX : 1;
    const double scaleY = Brim::screen ? Brim::screen->fullScaleY : 1;
    const double cameraX = Brim::camera ? Brim::camera->x : 0, cameraY = Brim::camera ? Brim::camera->y : 0;
    // The shared Brim point and rectangle are reused as scratch when they are set; otherwise fresh
    // ones are made.
    rt::Ref<nme::geom::Point> corner = Brim::point ? Brim::point : rt::make<nme::geom::Point>();
    rt::Ref<nme::geom::Rectangle> cell = Brim::rect ? Brim::rect : rt::make<nme::geom::Rectangle>();
    corner->x = (_x + parent->x - cameraX) * scaleX;
    corner->y = (_y + parent->y - cameraY) * scaleY;
    const double cellWidth = get_tileWidth() * scaleX, cellHeight = get_tileHeight() * scaleY;

    graphics->beginFill(0x0000FF, 0.3);
    // Thin one-pixel bars, columns - 1 upright and rows - 1 flat, spanning the grid's pixel height
    // and width.
    for (int i = 1; i < columns; ++i)
        graphics->drawRect(corner->x + (i - 1) * cellWidth, corner->y, 1, _height * scaleY);
    for (int i = 1; i < rows; ++i)
        graphics->drawRect(corner->x, corner->y + (i - 1) * cellHeight, _width * scaleX, 1);
    cell->y = corner->y;
    // Solid cells are filled by moving a cell rectangle across each row and down the rows, all
    // inside the one fill that is ended below.
    for (int row = 0; row < rows; ++row) {
        cell->x = corner->x;
        for (int column = 0; column < columns; ++column) {
            if (cellAt(column, row)) graphics->drawRect(cell->x, cell->y, cellWidth, cellHeight);
            cell->x += cellWidth;
        }
        cell->y += cellHeight;
    }
    graphics->endFill();
}

}  // namespace com::brimlet::masks
