// What the file list shows of the open project's records, apart from any window: the texts of a
// row's five columns, the order of rows by a column, and the walk that picks the records a tree
// node lists.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "project/addrdb.h"

enum : int {
    FILE_COLUMNS = 5,
    FOLDER_WALK_MAX = 100000, // records looked at by one fill at the most
};

// Column 0 the local file name, 1 the content type, 2 the size, 3 the retrieval date (local time,
// "%m/%d/%Y", empty when never retrieved), 4 the full address; empty for an index that is no
// record of the open project.
QString FileRowText(int index, int column);

// The sort keys of a column for a set of records: texts in lower case, or numbers.
struct CFileRowKey {
    std::string text;
    int64_t number = 0;
};
CFileRowKey FileRowKey(int index, int column);
// -1, 0 or 1: by names, types and addresses ignoring case, by sizes and dates as numbers. A strict
// weak order, whatever the values (no difference of two numbers is taken).
int CompareFileRowKeys(const CFileRowKey& a, const CFileRowKey& b, int column);

// The five direction flags of the columns, process-wide: clear sorts ascending. A column click
// sorts by the flag and then toggles it.
bool FileSortDescending(int column);
void ToggleFileSortDescending(int column);
void ResetFileSortDirections();
// Records a and b by the column as the list sorts them now: ascending with its flag clear, else
// descending.
int CompareFileRows(int a, int b, int column);

struct CFolderRow {
    uint32_t index;
    int image;
    bool page; // an HTML page: it goes to the block of pages at the top
};

// The records a tree node lists, walked from the node upward: a success (200 to 299), not
// deleted by the user, new with onlyNew, no server-side image map, not failing the keywords when
// the project has keywords, and the node itself or, open, listed under it, or, closed, below it.
// Open walks stop once more records name the node their referrer than it has children.
class CFolderWalk
{
public:
    CFolderWalk(CAddrDb& db, int node, bool open, bool onlyNew, bool keywords, int maxRecords = FOLDER_WALK_MAX);
    // The node is a record.
    bool IsValid() const { return m_valid; }
    // Walks on over at most count records, appending what they list; false once the walk is over.
    bool Step(int count, std::vector<CFolderRow>& rows);
    int Walked() const { return m_walked; }

private:
    bool IsBelowNode(int index);

    CAddrDb& m_db;
    int m_node;
    bool m_open, m_onlyNew, m_keywords;
    int m_max;
    bool m_valid;
    bool m_over = false;
    int m_next;
    int m_walked = 0;
    int m_linked = 0; // records whose referrer is the node
    int m_children;
    std::vector<int8_t> m_below; // by index: 1 below the node, 0 not, -1 not known yet
};
