// The report-style list's rows with images of their own: inserted one by one or in one step,
// kept with their rows through sorting and deletion, and drawn in place of the owner's image.
#include <QPixmap>
#include <gtest/gtest.h>

#include <vector>

#include "platform/gui/listview.h"
#include "tests/support/gui/guitest.h"

namespace
{

class OwnerImages : public CListView
{
public:
    int GetCellImage(uint32_t datum) const override { return static_cast<int>(datum % 2); }
    QString GetCellText(uint32_t datum, int) const override { return QString::number(datum); }
};

QList<QPixmap> Colours()
{
    QList<QPixmap> images;
    for (Qt::GlobalColor c : {Qt::red, Qt::green, Qt::blue}) {
        QPixmap p(16, 16);
        p.fill(c);
        images.append(p);
    }
    return images;
}

QColor ImageColour(const CListView& list, int row)
{
    const QVariant v = list.model()->data(list.model()->index(row, 0), Qt::DecorationRole);
    return v.isValid() ? v.value<QPixmap>().toImage().pixelColor(0, 0) : QColor();
}

std::vector<uint32_t> Data(const CListView& list)
{
    std::vector<uint32_t> out;
    for (int i = 0; i < list.GetRowCount(); ++i)
        out.push_back(list.GetRowData(i));
    return out;
}

} // namespace

TEST(ListRows, OwnImagesGoWithTheirRows)
{
    OwnerImages list;
    list.InsertColumn(0, QStringLiteral("Name"));
    list.SetSmallImages(Colours());
    list.InsertRowAt(-1, 7);    // the owner's image: 1 (green)
    list.InsertRowAt(-1, 4, 2); // its own: blue
    EXPECT_EQ(1, list.InsertRowsAt(1, {10, 11, 12}, {0, -1, 2}));
    EXPECT_EQ((std::vector<uint32_t>{7, 10, 11, 12, 4}), Data(list));
    EXPECT_EQ(-1, list.InsertRowsAt(0, {1, 2}, {0})); // images must match the rows
    EXPECT_EQ(5, list.GetRowCount());

    EXPECT_EQ(QColor(Qt::green), ImageColour(list, 0));
    EXPECT_EQ(QColor(Qt::red), ImageColour(list, 1));
    EXPECT_EQ(QColor(Qt::green), ImageColour(list, 2)); // 11 % 2 from the owner
    EXPECT_EQ(QColor(Qt::blue), ImageColour(list, 4));
    EXPECT_EQ(2, list.GetRowImage(4));
    EXPECT_EQ(-1, list.GetRowImage(0));

    list.SortRows([](uint32_t a, uint32_t b) { return a < b ? -1 : a > b ? 1 : 0; });
    EXPECT_EQ((std::vector<uint32_t>{4, 7, 10, 11, 12}), Data(list));
    EXPECT_EQ(QColor(Qt::blue), ImageColour(list, 0));
    EXPECT_EQ(QColor(Qt::red), ImageColour(list, 2));

    EXPECT_TRUE(list.SetRowImage(1, 2));
    EXPECT_EQ(QColor(Qt::blue), ImageColour(list, 1));
    EXPECT_FALSE(list.SetRowImage(5, 0));
    EXPECT_TRUE(list.DeleteRow(0));
    EXPECT_EQ(QColor(Qt::blue), ImageColour(list, 0)); // 7's image moved up with it
    EXPECT_EQ(4, list.DeleteAllRows());
    list.InsertRowAt(-1, 3);
    EXPECT_EQ(-1, list.GetRowImage(0));
}
