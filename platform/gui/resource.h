// Resources as data. Each program keeps its own tables (string table, menus, accelerators, tool
// bars, dialog templates, images) in code and installs one CResourceTable at start-up. A
// resource is found by (type, id): ids collide across types and between the two programs.
// Texts are used as they stand; a string resource of a command holds "prompt\ntool tip".
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

enum class ResType : uint16_t {
    Bitmap = 2,
    Icon = 3,
    Menu = 4,
    Dialog = 5,
    String = 6,
    Accelerator = 9,
    Toolbar = 241,
};

// Ids the platform itself defines, with its own texts (a program's table may replace them).
enum : uint32_t {
    IDOK = 1,
    IDCANCEL = 2,
    IDYES = 6,
    IDNO = 7,
    IDC_STATIC = 0xFFFF,
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_CONTEXT_HELP = 57669,
    ID_HELP = 57670,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
    IDS_APP_TITLE = 57344,
    IDS_IDLEMESSAGE = 57345,
    IDP_ASK_TO_SAVE = 0xF103,
    IDP_FAILED_TO_OPEN_DOC = 0xF104,
    IDP_FAILED_TO_SAVE_DOC = 0xF105,
    IDP_PARSE_INT = 0xF110,
    IDP_PARSE_REAL = 0xF111,
    IDP_PARSE_INT_RANGE = 0xF112,
    IDP_PARSE_REAL_RANGE = 0xF113,
    IDP_PARSE_STRING_SIZE = 0xF114,
    IDP_PARSE_RADIO_BUTTON = 0xF115,
    IDP_PARSE_UINT = 0xF117,
    IDP_PARSE_DATETIME = 0xF118,
    IDP_PARSE_CONTROL_CHARS = 0xF119,
};

// One entry of a menu, in order. depth 0 entries are the bar's popups (or, for a context menu
// resource, the popups it holds); deeper entries belong to the last entry one level up. A null
// text is a separator; an entry that has entries below it is a popup (its id is not used).
// "\t" in a text separates the key name shown at the right.
struct MenuItemRes {
    uint8_t depth;
    uint32_t id;
    const char* text;
};
struct MenuRes {
    const MenuItemRes* items;
    size_t count;
};

// Keys in the portable form of QKeySequence ("Ctrl+O", "Del", "Shift+F1").
struct AccelRes {
    uint32_t id;
    const char* keys;
};
struct AccelTableRes {
    const AccelRes* items;
    size_t count;
};

// Buttons in order, 0 a gap. A button's image is the icon resource with its command id.
struct ToolbarRes {
    const uint32_t* buttons;
    size_t count;
};

// Dialog templates: positions and sizes in dialog units (a quarter of the average character
// width, an eighth of the character height of the dialog's font).
enum class CtlKind : uint8_t {
    Label,         // static text, plain
    Edit,          // single-line edit
    PushButton,    //
    DefPushButton, // the default button
    CheckBox,      //
    RadioButton,   // radios from one with CS_GROUP to the next control with it form one group
    GroupBox,      // a frame with a title; holds nothing
    DropList,      // drop-down list without an edit field
    ListView,      // report-style list (CListView)
    Icon,          // the icon resource named by limit
    Line,          // an etched horizontal line
    Progress,      // a progress bar (range 0 to 100 until set)
};
enum : uint32_t {
    CS_GROUP = 1u << 0,
    CS_HIDDEN = 1u << 1,
    CS_DISABLED = 1u << 2,
    CS_RIGHT = 1u << 3,     // right-aligned text (labels, edits)
    CS_NUMBER = 1u << 4,    // an edit that takes digits only
    CS_READONLY = 1u << 5,  //
    CS_PASSWORD = 1u << 6,  //
    CS_CENTER = 1u << 7,    // centred label text
    CS_MULTILINE = 1u << 8, // an edit of several lines: its text holds CR LF line ends
};
struct CtlRes {
    CtlKind kind;
    uint32_t id; // IDC_STATIC for labels nobody refers to
    const char* text;
    int16_t x, y, w, h;
    uint32_t style;
    uint32_t limit; // edits: the most bytes they take (0: no limit); icons: the icon id
};
struct DialogRes {
    const char* caption;
    int16_t w, h;
    const CtlRes* controls;
    size_t count;
};

// An image as XPM rows; a bitmap may hold several images side by side (an image list).
struct ImageRes {
    const char* const* xpm;
};

class CResourceTable
{
public:
    typedef const char* (*StringLookup)(uint32_t id);

    // strings: the program's string table; null for none.
    explicit CResourceTable(StringLookup strings = nullptr) : m_strings(strings) {}

    void AddMenu(uint32_t id, const MenuRes& menu) { Add(ResType::Menu, id, &menu); }
    void AddAccelerators(uint32_t id, const AccelTableRes& table) { Add(ResType::Accelerator, id, &table); }
    void AddToolbar(uint32_t id, const ToolbarRes& bar) { Add(ResType::Toolbar, id, &bar); }
    void AddDialog(uint32_t id, const DialogRes& dialog) { Add(ResType::Dialog, id, &dialog); }
    void AddIcon(uint32_t id, const ImageRes& image) { Add(ResType::Icon, id, &image); }
    void AddBitmap(uint32_t id, const ImageRes& image) { Add(ResType::Bitmap, id, &image); }

    const MenuRes* Menu(uint32_t id) const { return static_cast<const MenuRes*>(Find(ResType::Menu, id)); }
    const AccelTableRes* Accelerators(uint32_t id) const
    {
        return static_cast<const AccelTableRes*>(Find(ResType::Accelerator, id));
    }
    const ToolbarRes* Toolbar(uint32_t id) const { return static_cast<const ToolbarRes*>(Find(ResType::Toolbar, id)); }
    const DialogRes* Dialog(uint32_t id) const { return static_cast<const DialogRes*>(Find(ResType::Dialog, id)); }
    const ImageRes* Icon(uint32_t id) const { return static_cast<const ImageRes*>(Find(ResType::Icon, id)); }
    const ImageRes* Bitmap(uint32_t id) const { return static_cast<const ImageRes*>(Find(ResType::Bitmap, id)); }
    // The program's text, else the platform's own; null when neither has one.
    const char* String(uint32_t id) const;

private:
    void Add(ResType type, uint32_t id, const void* resource) { m_entries[{type, id}] = resource; }
    const void* Find(ResType type, uint32_t id) const;

    StringLookup m_strings;
    std::map<std::pair<ResType, uint32_t>, const void*> m_entries;
};

// The program's table (kept by the caller for the life of the program); null removes it.
void SetResources(const CResourceTable* table);
const CResourceTable* Resources();

// A string resource for display (empty when missing).
QString LoadResString(uint32_t id);
// The raw bytes of a string resource; "" when missing.
const char* LoadResText(uint32_t id);
// The prompt (before "\n") and the tool tip (after it) of a command's string.
QString CommandPrompt(uint32_t id);
QString CommandTip(uint32_t id);
// "%1", "%2" of a platform message replaced by the arguments.
QString FormatMessageText(uint32_t id, const QString& arg1, const QString& arg2 = QString());

// Images; a null pixmap when the table has none.
QPixmap LoadIconPixmap(uint32_t id);
QIcon LoadIcon(uint32_t id);
// The images of a bitmap resource cut into pieces imageWidth wide.
QList<QPixmap> LoadImageList(uint32_t bitmapId, int imageWidth);
