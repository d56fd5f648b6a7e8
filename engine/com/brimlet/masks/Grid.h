#pragma once
// A tile-map mask: a rectangle of equal cells, each solid or empty, attached to one entity. Cells
// are set one by one or by rectangles, by index or (with usePositions) by pixel position, and can
// be written to and read from the grid text.

#include <string>
#include <vector>

#include "com/brimlet/masks/Hitbox.h"
#include "nme/geom/Rectangle.h"

namespace com::brimlet::masks {

class Pixelmask;

class Grid : public Hitbox {
    BRIM_CLASS(Grid, Hitbox)
public:
    Grid() = default;
    void construct(int width, int height, int tileWidth, int tileHeight, int x = 0, int y = 0);

    // Row arrays of cells, true for solid; an entry beyond a row's end reads as empty.
    std::vector<std::vector<bool>> data;
    int columns = 0;
    int rows = 0;
    // When true, the tile operations take pixel positions instead of cell indices.
    bool usePositions = false;

    void debugDraw(const rt::Ref<nme::display::Graphics>& graphics, double scaleX, double scaleY) override;
    bool collideMask(const rt::Ref<Mask>& other) override;
    bool collideHitbox(const rt::Ref<Hitbox>& other) override;

    virtual void squareProjection(const rt::Ref<math::Vector>& axis, const rt::Ref<math::Vector>& point);
    virtual bool collidePixelmask(const rt::Ref<Pixelmask>& other);
    virtual int get_tileHeight() const;
    virtual int get_tileWidth() const;
    virtual std::string saveToString(const std::string& columnSep = ",", const std::string& rowSep = "\n");
    virtual void loadFromString(const std::string& str, const std::string& columnSep = ",",
                                const std::string& rowSep = "\n");
    virtual void clearRect(int column = 0, int row = 0, int width = 1, int height = 1);
    virtual void setRect(int column = 0, int row = 0, int width = 1, int height = 1, bool solid = true);
    virtual bool getTile(int column = 0, int row = 0);
    virtual bool checkTile(int column, int row);
    virtual void clearTile(int column = 0, int row = 0);
    virtual void setTile(int column = 0, int row = 0, bool solid = true);

    // The cell at a column and row by index, whatever usePositions says; outside the grid, empty.
    bool cellAt(int column, int row) const {
        // `rows` and `data` can differ once either is written by name.
        if (column < 0 || row < 0 || column >= columns || row >= rows || std::size_t(row) >= data.size()) return false;
        const auto& line = data[std::size_t(row)];
        return std::size_t(column) < line.size() && line[std::size_t(column)];
    }

protected:
    const CheckTable& classChecks() const override;
    static void fileChecks(CheckTable& table);

private:
    // Stores a cell by index; outside the grid nothing happens.
    void storeCell(int column, int row, bool solid);
    // Whether a box at (x, y) relative to the grid's corner, of the given size, covers a solid cell.
    bool boxHitsCell(double x, double y, double width, double height);

    rt::Ref<nme::geom::Rectangle> _tile;
    rt::Ref<nme::geom::Rectangle> _rect;
};

}  // namespace com::brimlet::masks
