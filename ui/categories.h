// File-type categories: the editable list of up to sixteen categories that the File Retrieval page
// and the wizard's step 3 share (FileCategoryList), the six preset categories of the Add menu
// (g_categoryPresets), the Edit File Type dialog (CFileTypeDlg) and the editor that joins the
// list, its list control and its buttons on a page (CCategoryEditor).
#pragma once

#include <cstdint>
#include <string>

#include "platform/gui/dialog.h"
#include "platform/types.h"

class CListView;
class CProjectSettings;

enum : int {
    CATEGORY_MAX = 16,
    CATEGORY_TEXT = 64, // bytes of an entry, its NUL included
};

struct CategoryPreset {
    uint32_t command; // the Add menu's command
    const char* text; // the entry stored: "Name", TAB, patterns
};
// Graphics, Text, Executable, Archive, Audio, Video.
extern const CategoryPreset g_categoryPresets[6];
enum : int { PRESET_GRAPHICS = 0, PRESET_TEXT = 1, PRESET_AUDIO = 4 };
// The preset of an Add menu command, -1 for none (32788 opens the dialog instead).
int PresetOfCommand(uint32_t command);

// The text without white space at either end.
std::string TrimWhiteSpace(const std::string& text);

// A minimum or maximum text read as the categories read it: leading white space and a sign,
// then digits up to the first other character (none give 0); a negative number becomes its 32-bit
// two's complement, and a number past the 32-bit signed range stops at its end.
DWORD CategorySizeFromText(const std::string& text);

struct FileCategoryList {
    BYTE adding = 0;   // set while the dialog adds an entry
    int32_t count = 0; // entries in use, always the first ones
    char entries[CATEGORY_MAX][CATEGORY_TEXT] = {};
    DWORD minimum[CATEGORY_MAX] = {}; // kilobytes, 0 = none
    DWORD maximum[CATEGORY_MAX] = {};

    // The three arrays, byte for byte, from and to settings +24, +1048 and +1112.
    void Load(const CProjectSettings& settings);
    void Store(CProjectSettings& settings) const;
    // Moves the entries that are not empty, with their sizes, to the first places in their
    // order, clears the places after them and sets the count: row k is then entry k.
    void Compact();

    // The entry's text up to its first TAB, and after it (empty without a TAB).
    std::string Name(int i) const;
    std::string Patterns(int i) const;
    bool IsFull() const { return count >= CATEGORY_MAX; }

    // Appends a preset with no sizes; false when the list is full.
    bool AddPreset(int preset);
    // Entry i becomes description, TAB, patterns (both trimmed), cut to 63 bytes without
    // splitting a character, with the sizes read from their texts. i == count appends (false
    // when full); another place must be in use.
    bool Set(int i, const std::string& description, const std::string& patterns, const std::string& minText,
             const std::string& maxText);
    // Removes entry i; the entries after it move down and the last place is cleared.
    bool Delete(int i);
};

// Edit File Type: description (12 characters), patterns (50), minimum and maximum as texts.
class CFileTypeDlg : public CDialog
{
public:
    CFileTypeDlg();
    void DoDataExchange(CDataExchange& dx) override;

    std::string m_description;
    std::string m_patterns;
    std::string m_minimum;
    std::string m_maximum;
};

// The category list on a page: the list control's columns and rows, Add (the menu of presets and
// "User defined..."), Edit, Delete, double clicks and the Delete key, all on the page's list.
class CCategoryEditor
{
public:
    // The page and the ids of its list and three buttons; the list is the page's to keep.
    CCategoryEditor(CDialog& page, FileCategoryList& list, uint32_t listId, uint32_t addId, uint32_t editId,
                    uint32_t deleteId);

    // Columns with the widths given (pixels: Category, File Patterns, Min, Max), then the list
    // compacted and its rows filled.
    void Initialize(const int widths[4]);
    // The page's commands that belong to the list; true when handled.
    bool OnCommand(uint32_t id, int code);
    void OnDoubleClick();
    void OnDeleteKey();
    // List and buttons enabled together.
    void Enable(bool enable);

    void AddPreset(int preset);
    // Adding (a new entry) or editing the selected one through the dialog.
    void Edit(bool adding);
    void DeleteSelected();
    // The rows from the entries (after a change of the list behind the editor's back).
    void FillRows();

    CListView* List() const;

private:
    void ShowRow(int i, bool insert);

    CDialog& m_page;
    FileCategoryList& m_list;
    uint32_t m_listId;
    uint32_t m_addId;
    uint32_t m_editId;
    uint32_t m_deleteId;
};
