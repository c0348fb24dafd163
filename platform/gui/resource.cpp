/*
 * Answers resource lookups from one installed table, kept in a file-wide pointer, and turns its
 * raw entries into Qt strings, pixmaps and icons. A text request goes through String, which tries
 * the program's lookup before the built-in list, then LoadResText and, for display,
 * BytesToDisplay. Images are built from XPM entries and come out null when there is no entry.
 * Results are not cached, so SetResources affects later lookups only and has to run before the
 * program's own entries are wanted.
 */
#include "platform/gui/resource.h"

#include <cstring>

#include "platform/gui/guitext.h"

namespace
{

const CResourceTable* g_resources = nullptr;

struct PlatformString {
    uint32_t id;
    const char* text;
};

// The platform's own texts: the standard prompts of its commands and the messages of data
// exchange and document handling.
const PlatformString kPlatformStrings[] = {
    {IDS_IDLEMESSAGE, "Ready"},
    {ID_FILE_NEW, "Create a new document\nNew"},
    {ID_FILE_OPEN, "Open an existing document\nOpen"},
    {ID_FILE_SAVE, "Save the active document\nSave"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    {ID_APP_EXIT, "Quit the application; prompts to save documents\nExit"},
    {ID_CONTEXT_HELP, "Display help for clicked on buttons, menus and windows\nHelp"},
    {ID_HELP, "Display help for current task or command\nHelp"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
    {IDP_ASK_TO_SAVE, "Save changes to %1?"},
    {IDP_FAILED_TO_OPEN_DOC, "Failed to open document."},
    {IDP_FAILED_TO_SAVE_DOC, "Failed to save document."},
    {IDP_PARSE_INT, "Please enter an integer."},
    {IDP_PARSE_REAL, "Please enter a number."},
    {IDP_PARSE_INT_RANGE, "Please enter an integer between %1 and %2."},
    {IDP_PARSE_REAL_RANGE, "Please enter a number between %1 and %2."},
    {IDP_PARSE_STRING_SIZE, "Please enter no more than %1 characters."},
    {IDP_PARSE_RADIO_BUTTON, "Please select a button."},
    {IDP_PARSE_UINT, "Please enter a positive integer."},
    {IDP_PARSE_DATETIME, "Please enter a date and/or time."},
    {IDP_PARSE_CONTROL_CHARS, "Please enter a text without control characters."},
};

QPixmap PixmapOf(const ImageRes* image)
{
    return image && image->xpm ? QPixmap(image->xpm) : QPixmap();
}

} // namespace

const char* CResourceTable::String(uint32_t id) const
{
    // An empty program text counts as missing, so a program can replace a platform text but cannot
    // blank it: "" for ID_HELP still gives the text from the list below.
    if (m_strings) {
        if (const char* text = m_strings(id))
            if (*text)
                return text;
    }
    for (const PlatformString& s : kPlatformStrings) {
        if (s.id == id)
            return s.text;
    }
    return nullptr;
}

// The pointer is the address handed to an Add call, not a copy, so the struct behind it must
// outlive the table. The getters cast it back by type, which holds because each Add and its getter
// use the same ResType.
const void* CResourceTable::Find(ResType type, uint32_t id) const
{
    auto it = m_entries.find({type, id});
    return it == m_entries.end() ? nullptr : it->second;
}

void SetResources(const CResourceTable* table)
{
    g_resources = table;
}

const CResourceTable* Resources()
{
    // Stands in while no table is installed, so callers can use the result without a null check
    // and still reach the platform texts through String.
    static const CResourceTable kEmpty;
    return g_resources ? g_resources : &kEmpty;
}

const char* LoadResText(uint32_t id)
{
    const char* text = Resources()->String(id);
    return text ? text : "";
}

QString LoadResString(uint32_t id)
{
    return BytesToDisplay(LoadResText(id));
}

QString CommandPrompt(uint32_t id)
{
    const QString text = LoadResString(id);
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    return nl < 0 ? text : text.left(nl);
}

QString CommandTip(uint32_t id)
{
    const QString text = LoadResString(id);
    const qsizetype nl = text.indexOf(QLatin1Char('\n'));
    // Without a newline the whole text is the prompt and there is no tip. "Quit\nExit" has nl = 4,
    // so the tip starts at 5 and is "Exit".
    return nl < 0 ? QString() : text.mid(nl + 1);
}

QString FormatMessageText(uint32_t id, const QString& arg1, const QString& arg2)
{
    QString text = LoadResString(id);
    // Replaced in one pass, so an argument that holds "%2" stays as it is.
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The bound check lets a "%" at the very end be copied as it stands.
        if (text[i] == QLatin1Char('%') && i + 1 < text.size() &&
            (text[i + 1] == QLatin1Char('1') || text[i + 1] == QLatin1Char('2'))) {
            out += text[i + 1] == QLatin1Char('1') ? arg1 : arg2;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

QPixmap LoadIconPixmap(uint32_t id)
{
    return PixmapOf(Resources()->Icon(id));
}

QIcon LoadIcon(uint32_t id)
{
    const QPixmap pixmap = LoadIconPixmap(id);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

QList<QPixmap> LoadImageList(uint32_t bitmapId, int imageWidth)
{
    QList<QPixmap> images;
    const QPixmap strip = PixmapOf(Resources()->Bitmap(bitmapId));
    // A width of zero would never advance x, so the loop below would not end.
    if (strip.isNull() || imageWidth <= 0)
        return images;
    // Only whole pieces are cut: a strip 50 wide with pieces of 16 gives x = 0, 16 and 32, and the
    // last 2 columns are dropped.
    for (int x = 0; x + imageWidth <= strip.width(); x += imageWidth)
        images.append(strip.copy(x, 0, imageWidth, strip.height()));
    return images;
}
