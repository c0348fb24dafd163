// Image-map probe geometry and probe grids turned into AREA texts.
#include "core/page/imagemap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using Strings = std::vector<std::string>;

std::string Area(int l, int t, int r, int b, const std::string& href)
{
    return "<AREA SHAPE=RECT COORDS=" + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," +
           std::to_string(b) + " HREF=\"" + href + "\" kvdabs=\"" + href + "\">";
}

// Runs the probe walk as the run loop does (first point step/2, step/2, then NextMapProbePoint),
// answering each probe with target(x, y), and builds the map.
struct MapResult {
    std::string areas;
    Strings targets;
    int probes = 0;
};

MapResult ProbeAndBuild(int step, const std::function<std::string(int x, int y)>& target)
{
    CMapProbeGrid grid;
    RebuildMapProbeGrid(grid, GetMapProbeColumns(step), GetMapProbeRows(step));
    MapResult result;
    int x = 0, y = 0;
    if (!FirstMapProbePoint(x, y, step))
        return result;
    do {
        ++result.probes;
        EXPECT_TRUE(SetMapProbeCellText(grid, GetMapProbeCell(x, step), GetMapProbeCell(y, step), target(x, y).c_str()))
            << x << "," << y;
    } while (NextMapProbePoint(x, y, step) && result.probes < 1000000);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    CBuf areas;
    CBufArray targets;
    BuildClientMapAreas(grid, step, areas, targets);
    result.areas.assign(areas.GetData(), static_cast<size_t>(areas.GetLength()));
    for (const CBuf& t : targets)
        result.targets.emplace_back(t.GetData(), static_cast<size_t>(t.GetLength()));
    // Every cell used is emptied.
    for (int c = 0; c < grid.GetCount(); ++c)
        for (int r = 0; r < GetMapProbeRowCount(grid, c); ++r)
            EXPECT_TRUE(GetMapProbeCellText(grid, c, r)->IsEmpty());
    return result;
}

TEST(ImageMap, ProbeGeometry)
{
    EXPECT_EQ(GetMapProbeColumns(30), 21);
    EXPECT_EQ(GetMapProbeRows(30), 16);
    EXPECT_EQ(GetMapProbeColumns(40), 16);
    EXPECT_EQ(GetMapProbeRows(40), 12);
    EXPECT_EQ(GetMapProbeCell(15, 30), 0);
    EXPECT_EQ(GetMapProbeCell(615, 30), 20);
    EXPECT_EQ(GetMapProbeCell(465, 30), 15);
    // A damaged step probes nothing rather than dividing by zero.
    for (int bad : {0, -30}) {
        EXPECT_EQ(GetMapProbeColumns(bad), 0);
        EXPECT_EQ(GetMapProbeRows(bad), 0);
        EXPECT_EQ(GetMapProbeCell(15, bad), -1);
        int x = 15, y = 15;
        EXPECT_FALSE(NextMapProbePoint(x, y, bad));
        EXPECT_EQ(x + y, 0);
    }
}

TEST(ImageMap, ProbeWalkVisitsEveryCellOnce)
{
    // 336 probes for the default step: x from 15 to 615, y from 15 to 465.
    int x = 15, y = 15, n = 1, lastX = 0, lastY = 0;
    do {
        lastX = x > lastX ? x : lastX;
        lastY = y;
        ++n;
    } while (NextMapProbePoint(x, y, 30));
    EXPECT_EQ(n - 1, 336);
    EXPECT_EQ(lastX, 615);
    EXPECT_EQ(lastY, 465);
    // For every step of the setting's range the walk covers exactly the grid, each cell once,
    // including the odd steps where 480 / step would leave the last probed row without cells.
    for (int step = 2; step <= 600; ++step) {
        CMapProbeGrid grid;
        RebuildMapProbeGrid(grid, GetMapProbeColumns(step), GetMapProbeRows(step));
        int px = 0, py = 0, probes = 0;
        bool inside = true;
        if (FirstMapProbePoint(px, py, step)) {
            do {
                ++probes;
                int c = GetMapProbeCell(px, step), r = GetMapProbeCell(py, step);
                const CBuf* cell = GetMapProbeCellText(grid, c, r);
                inside = inside && cell && cell->IsEmpty() && SetMapProbeCellText(grid, c, r, "x");
            } while (NextMapProbePoint(px, py, step));
        }
        EXPECT_TRUE(inside) << step;
        EXPECT_EQ(probes, GetMapProbeColumns(step) * GetMapProbeRows(step)) << step;
        if (step <= 480 && step != 13 && step != 37) {
            EXPECT_EQ(GetMapProbeColumns(step), 640 / step) << step;
            EXPECT_EQ(GetMapProbeRows(step), 480 / step) << step;
        }
    }
    EXPECT_EQ(GetMapProbeRows(13), 37);
    EXPECT_EQ(GetMapProbeRows(37), 13);
    EXPECT_EQ(GetMapProbeRows(481), 1); // y = 240 still lies within 480 - 240
    EXPECT_EQ(GetMapProbeRows(482), 0);
    int fx = 7, fy = 7;
    EXPECT_FALSE(FirstMapProbePoint(fx, fy, 600));
    EXPECT_EQ(fx + fy, 0);
}

TEST(ImageMap, ProbeAddressGetsTheQuery)
{
    CUrl map("http://h.test:8080/cgi-bin/map", theDefaultUrl, false);
    EXPECT_STREQ(MakeMapProbeAddress(map, 15, 45).GetText().GetText(), "http://h.test:8080/cgi-bin/map?15,45");
    CUrl dir("http://h.test/maps/", theDefaultUrl, false);
    EXPECT_STREQ(MakeMapProbeAddress(dir, 615, 465).GetText().GetText(), "http://h.test/maps/?615,465");
}

TEST(ImageMap, OneTargetEverywhereGivesOneArea)
{
    MapResult r = ProbeAndBuild(30, [](int, int) { return std::string("http://h.test/all.html"); });
    EXPECT_EQ(r.probes, 336);
    EXPECT_EQ(r.areas, Area(0, 0, 630, 480, "http://h.test/all.html"));
    EXPECT_EQ(r.targets, (Strings{"http://h.test/all.html"}));
}

TEST(ImageMap, TwoHalvesGiveTwoAreas)
{
    // Columns 0 to 9 (x up to 285) go left, columns 10 to 20 right.
    MapResult r = ProbeAndBuild(30, [](int x, int) { return std::string(x < 300 ? "/left.html" : "/right.html"); });
    EXPECT_EQ(r.areas, Area(0, 0, 300, 480, "/left.html") + Area(300, 0, 630, 480, "/right.html"));
    EXPECT_EQ(r.targets, (Strings{"/left.html", "/right.html"}));
}

TEST(ImageMap, RectanglesGrowRightFirstThenDown)
{
    CMapProbeGrid grid;
    RebuildMapProbeGrid(grid, 21, 16);
    // Target A on columns 0..2 of row 0 but only 0..1 of row 1; B beside it in row 1.
    for (int c = 0; c < 3; ++c)
        SetMapProbeCellText(grid, c, 0, "A");
    SetMapProbeCellText(grid, 0, 1, "A");
    SetMapProbeCellText(grid, 1, 1, "A");
    SetMapProbeCellText(grid, 2, 1, "B");
    CBuf areas;
    CBufArray targets;
    BuildClientMapAreas(grid, 30, areas, targets);
    EXPECT_EQ(std::string(areas.GetData(), areas.GetLength()),
              Area(0, 0, 90, 30, "A") + Area(0, 30, 60, 60, "A") + Area(60, 30, 90, 60, "B"));
    ASSERT_EQ(targets.GetCount(), 3);
    EXPECT_TRUE(targets[1].Equals("A"));
    EXPECT_TRUE(targets[2].Equals("B"));
}

TEST(ImageMap, BlocksAndHolesAndCase)
{
    // A 4x3 grid: A everywhere but a B hole at column 1, row 1, and 'a' (another address by case)
    // at column 3, row 2.
    CMapProbeGrid grid;
    RebuildMapProbeGrid(grid, 4, 3);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            SetMapProbeCellText(grid, c, r, "A");
    SetMapProbeCellText(grid, 1, 1, "B");
    SetMapProbeCellText(grid, 3, 2, "a");
    SetMapProbeCellText(grid, 2, 2, nullptr);
    CBuf areas;
    CBufArray targets;
    BuildClientMapAreas(grid, 10, areas, targets);
    EXPECT_EQ(std::string(areas.GetData(), areas.GetLength()),
              Area(0, 0, 40, 10, "A") +      // row 0 whole; row 1 breaks at the hole
                  Area(0, 10, 10, 30, "A") + // column 0, rows 1 and 2
                  Area(10, 10, 20, 20, "B") + Area(10, 20, 20, 30, "A") + Area(20, 10, 40, 20, "A") +
                  Area(30, 20, 40, 30, "a"));
    EXPECT_EQ(targets.GetCount(), 6);
}

TEST(ImageMap, QuotesInAddressesAreEncodedInTheText)
{
    CMapProbeGrid grid;
    RebuildMapProbeGrid(grid, 1, 1);
    SetMapProbeCellText(grid, 0, 0, "http://h.test/say?\"hi\"");
    CBuf areas;
    CBufArray targets;
    BuildClientMapAreas(grid, 30, areas, targets);
    EXPECT_EQ(std::string(areas.GetData(), areas.GetLength()), Area(0, 0, 30, 30, "http://h.test/say?%22hi%22"));
    ASSERT_EQ(targets.GetCount(), 1);
    EXPECT_TRUE(targets[0].Equals("http://h.test/say?\"hi\"")); // the link itself is reported as it is
}

TEST(ImageMap, EmptyAndOddGrids)
{
    CMapProbeGrid grid;
    CBuf areas("keep");
    CBufArray targets;
    BuildClientMapAreas(grid, 30, areas, targets);
    RebuildMapProbeGrid(grid, 21, 16);
    BuildClientMapAreas(grid, 30, areas, targets);
    EXPECT_TRUE(areas.Equals("keep")); // appended to, never replaced
    EXPECT_EQ(targets.GetCount(), 0);
    EXPECT_FALSE(SetMapProbeCellText(grid, 21, 0, "x"));
    EXPECT_FALSE(SetMapProbeCellText(grid, 0, 16, "x"));
    EXPECT_FALSE(SetMapProbeCellText(grid, -1, 0, "x"));
    EXPECT_EQ(GetMapProbeCellText(grid, 0, -1), nullptr);
    RebuildMapProbeGrid(grid, 0, 16);
    EXPECT_EQ(grid.GetCount(), 0);
    // Columns of different heights: a rectangle never reads past a short column.
    RebuildMapProbeGrid(grid, 2, 2);
    grid[1].RemoveAt(1);
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < GetMapProbeRowCount(grid, c); ++r)
            SetMapProbeCellText(grid, c, r, "Z");
    BuildClientMapAreas(grid, 5, areas, targets);
    EXPECT_EQ(std::string(areas.GetData(), areas.GetLength()),
              "keep" + Area(0, 0, 10, 5, "Z") + Area(0, 5, 5, 10, "Z"));
}

} // namespace
