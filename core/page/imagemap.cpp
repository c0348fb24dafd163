// Server-side image maps: probe geometry, the probe grid and the client-side map it gives.
#include "core/page/imagemap.h"

#include <cstdio>
#include <cstring>

namespace
{

// Probe coordinates run step/2, step/2 + step, ... up to extent - step/2.
int CountProbePoints(int extent, int step)
{
    // Without the second test a step too large for the extent would still count one point, because
    // the negative numerator truncates to 0: extent 480 and step 482 give -2 / 482 + 1 = 1.
    if (step < 1 || step / 2 > extent - step / 2)
        return 0;
    return (extent - 2 * (step / 2)) / step + 1;
}

} // namespace

int GetMapProbeColumns(int step)
{
    return CountProbePoints(MAP_PROBE_WIDTH, step);
}

int GetMapProbeRows(int step)
{
    return CountProbePoints(MAP_PROBE_HEIGHT, step);
}

bool FirstMapProbePoint(int& x, int& y, int step)
{
    // Both directions must have points: step 500 still fits one column (250 <= 390) but no row
    // (250 > 230).
    if (GetMapProbeColumns(step) == 0 || GetMapProbeRows(step) == 0) {
        x = y = 0;
        return false;
    }
    x = y = step / 2;
    return true;
}

int GetMapProbeCell(int coordinate, int step)
{
    // Inverse of the probe walk: with step 20 the coordinates 10, 30, 50 give cells 0, 1, 2.
    return step < 1 ? -1 : (coordinate - step / 2) / step;
}

bool NextMapProbePoint(int& x, int& y, int step)
{
    if (step < 1) {
        x = y = 0;
        return false;
    }
    x += step;
    // The same limit as in CountProbePoints, so the walk and the grid size agree. With step 20 the
    // last x is 630; 650 + 10 exceeds 640, so x returns to 10 one row down.
    if (x + step / 2 > MAP_PROBE_WIDTH) {
        y += step;
        x = step / 2;
        if (y + step / 2 > MAP_PROBE_HEIGHT) {
            // With step 1 the point (0, 0) is also the first probe, so only the return value tells
            // that the walk is over.
            x = y = 0;
            return false;
        }
    }
    return true;
}

CUrl MakeMapProbeAddress(const CUrl& map, int x, int y)
{
    char query[32];
    std::snprintf(query, sizeof query, "?%i,%i", x, y);
    CBuf file(map.GetFile());
    file.Append(query);
    CBuf host(map.GetHost()), path(map.GetPath());
    return CUrl(map.GetScheme(), map.GetPort(), host.GetText(), path.GetText(), file.GetText());
}

void RebuildMapProbeGrid(CMapProbeGrid& grid, int columns, int rows)
{
    grid.Free();
    // The old cells are already freed here, so a count of 0 or less leaves an empty grid.
    if (columns <= 0)
        return;
    if (rows < 0)
        rows = 0;
    grid.Reserve(columns);
    CBufArray column(rows, 0, rows);
    for (int c = 0; c < columns; ++c)
        grid.Add(column);
}

int GetMapProbeRowCount(const CMapProbeGrid& grid, int column)
{
    return column >= 0 && column < grid.GetCount() ? grid[column].GetCount() : 0;
}

const CBuf* GetMapProbeCellText(const CMapProbeGrid& grid, int column, int row)
{
    // A column outside the grid has a row count of 0, so this one test covers both indexes.
    if (row < 0 || row >= GetMapProbeRowCount(grid, column))
        return nullptr;
    return &grid[column][row];
}

bool SetMapProbeCellText(CMapProbeGrid& grid, int column, int row, const char* text)
{
    if (row < 0 || row >= GetMapProbeRowCount(grid, column))
        return false;
    CBuf& cell = grid[column][row];
    cell.Empty();
    if (text)
        cell.Append(text);
    return true;
}

namespace
{

bool SameCell(const CMapProbeGrid& grid, int column, int row, const CBuf& text)
{
    // A cell outside the grid is null and equals nothing, which stops the growth loops of
    // BuildClientMapAreas at the edges.
    const CBuf* cell = GetMapProbeCellText(grid, column, row);
    return cell && cell->GetLength() == text.GetLength() &&
           std::memcmp(cell->GetData(), text.GetData(), static_cast<size_t>(text.GetLength())) == 0;
}

// The address as written inside a double-quoted attribute value.
void AppendQuotedAddress(CBuf& out, const CBuf& address)
{
    for (int i = 0; i < address.GetLength(); ++i) {
        // A bare quote would end the attribute value early.
        if (address[i] == '"')
            out.Append("%22");
        else
            out.AppendBytes(&address[i], 1);
    }
}

void AppendArea(CBuf& areas, int left, int top, int right, int bottom, const CBuf& address)
{
    char coords[96];
    std::snprintf(coords, sizeof coords, "<AREA SHAPE=RECT COORDS=%i,%i,%i,%i HREF=\"", left, top, right, bottom);
    areas.Append(coords);
    AppendQuotedAddress(areas, address);
    areas.Append("\" kvdabs=\"");
    AppendQuotedAddress(areas, address);
    areas.Append("\">");
}

} // namespace

void BuildClientMapAreas(CMapProbeGrid& grid, int step, CBuf& areas, CBufArray& targets)
{
    for (int x = 0; x < grid.GetCount(); ++x) {
        for (int y = 0; y < GetMapProbeRowCount(grid, x); ++y) {
            const CBuf* cell = GetMapProbeCellText(grid, x, y);
            if (!cell || cell->IsEmpty())
                continue;
            CBuf target(*cell);
            int w = 1;
            // The target is not empty, so cells already emptied by an earlier rectangle never
            // match and rectangles cannot overlap.
            while (SameCell(grid, x + w, y, target))
                ++w;
            int h = 1;
            // A row joins only if it matches across the full width. With step 20, four equal cells
            // at the origin give 0,0,40,40; if cell (1,1) differs, the result is 0,0,40,20 and
            // cell (0,1) starts its own rectangle.
            for (;; ++h) {
                bool whole = true;
                for (int c = x; c < x + w && whole; ++c)
                    whole = SameCell(grid, c, y + h, target);
                if (!whole)
                    break;
            }
            // Cell c spans step * c to step * (c + 1), with its probe point step/2 inside.
            AppendArea(areas, step * x, step * y, step * (x + w), step * (y + h), target);
            target.GetText();
            targets.Add(target);
            // Emptying the cells makes the outer walk skip them, and leaves the whole grid blank
            // at the end.
            for (int c = x; c < x + w; ++c)
                for (int r = y; r < y + h; ++r)
                    SetMapProbeCellText(grid, c, r, nullptr);
        }
    }
}
