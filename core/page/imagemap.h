// Server-side image maps made to work offline: the map's address is probed on a grid of points,
// each probe's redirect target is kept in a grid cell, and the grid becomes the AREA elements of a
// client-side map, one rectangle per block of cells that lead to the same address.
#pragma once

#include "core/base/buf.h"
#include "core/base/url.h"

// The probed picture: x in 0..640, y in 0..480 pixels.
const int MAP_PROBE_WIDTH = 640;
const int MAP_PROBE_HEIGHT = 480;

// Grid size for a probe step in pixels: the number of probe coordinates step/2, step/2 + step, ...
// that stay within 640 - step/2 (columns) and 480 - step/2 (rows), so that the grid has a cell for
// every probe the walk below sends. For the steps 2 to 480 that is 640 / step and 480 / step,
// except for 13 and 37 (odd divisors of 481: one row more). 0 for a step below 1, so
// that a damaged setting probes nothing instead of dividing by zero.
int GetMapProbeColumns(int step);
int GetMapProbeRows(int step);
// The cell index of a probe coordinate: (coordinate - step/2) / step; -1 for a step below 1.
int GetMapProbeCell(int coordinate, int step);
// Sets (x, y) to the first probe point (step/2, step/2); false (and x = y = 0) when the grid is
// empty.
bool FirstMapProbePoint(int& x, int& y, int step);
// Moves (x, y) to the next point, row by row; false (and x = y = 0) when the grid is covered or
// the step is below 1.
bool NextMapProbePoint(int& x, int& y, int step);
// The map's address with "?x,y" appended to its file.
CUrl MakeMapProbeAddress(const CUrl& map, int x, int y);

// The probe grid, the type the document keeps it in: an array over the column index of arrays
// over the row index of cells. A cell holds the full address its probe led to, or is empty.
typedef CGrowArray<CBufArray, GROW_CONSTRUCTED> CMapProbeGrid;

// Empties the grid and makes columns columns of rows empty cells each (the column arrays with
// grow step 0).
void RebuildMapProbeGrid(CMapProbeGrid& grid, int columns, int rows);
int GetMapProbeRowCount(const CMapProbeGrid& grid, int column);
// Null outside the grid.
const CBuf* GetMapProbeCellText(const CMapProbeGrid& grid, int column, int row);
// Sets (a null text: empties) a cell; false, and nothing changed, outside the grid.
bool SetMapProbeCellText(CMapProbeGrid& grid, int column, int row, const char* text);

// Turns the grid into AREA elements appended to areas, walking column by column and, within a
// column, row by row; each non-empty cell grows a rectangle to the right over equal cells of its
// row, then down over rows whose cells across that width are all equal (compared with case). Its
// cells are emptied as they are used. Each rectangle gives
//   <AREA SHAPE=RECT COORDS=l,t,r,b HREF="address" kvdabs="address">
// with a '"' of the address written as %22, so a later re-link reads the whole address back; and
// the address as it was is appended to targets, for the caller to report as a kind-1 link of the
// page. The caller does this only for a map record whose referrer is an HTML page.
void BuildClientMapAreas(CMapProbeGrid& grid, int step, CBuf& areas, CBufArray& targets);
