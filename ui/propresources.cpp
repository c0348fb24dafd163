// Dialog templates in dialog units (ui/propids.h has the ids); texts exactly as the program shows
// them.
#include "ui/propresources.h"

#include "platform/gui/resource.h"
#include "ui/propids.h"
#include "ui/resources.h"

namespace
{

// The array is taken by reference, so N is deduced at compile time and a row added to a table is
// counted without further edits; kWizStep1, with two labels and six radio buttons, gives 8. A
// plain pointer does not compile here, which rules out a size worked out from the wrong type.
template <class T, size_t N> constexpr size_t Count(const T (&)[N])
{
    return N;
}

// Short names for the control kinds used throughout, so that a row reads as a line of a table.
// Kinds needed once or twice, the list view, default button and icon, are written out in full.
constexpr CtlKind LABEL = CtlKind::Label;
constexpr CtlKind EDIT = CtlKind::Edit;
constexpr CtlKind BUTTON = CtlKind::PushButton;
constexpr CtlKind CHECK = CtlKind::CheckBox;
constexpr CtlKind RADIO = CtlKind::RadioButton;
constexpr CtlKind GROUP = CtlKind::GroupBox;
// The id of texts and frames that the page classes have no need to address. Many rows share it, so
// a lookup could not tell them apart; a control that code fills, shows or greys needs an id of its
// own, as IDC_SUM_COUNTS and IDC_BRW_UNRETRIEVED_GROUP have.
constexpr uint32_t S = IDC_STATIC;

// The seven settings pages share this size. Their widest rows are the outer group boxes, 6 + 372 =
// 378, which leaves the same margin of 6 on the right as on the left.
const int16_t PAGE_W = 384;
// The lowest controls end at 218, for example the Updating frame at 158 + 60, so 4 units are left;
// anything placed further down needs a taller page, and that changes all seven.
const int16_t PAGE_H = 222;

// ---- Summary ----
const CtlRes kSummary[] = {
    {LABEL, IDC_SUM_TITLE, "Project", 10, 10, 362, 10, 0, 0},
    {LABEL, S, "Pages read:\nFiles retrieved:\nBytes received:\nDatabase size:\nStarting Addresses:", 20, 30, 80, 52, 0,
     0},
    {LABEL, IDC_SUM_COUNTS, "", 100, 30, 60, 52, CS_RIGHT, 0},
    {LABEL, IDC_SUM_LAST_RUN, "", 10, 90, 362, 10, 0, 0},
    {CHECK, IDC_SUM_AUTOSAVE, "Auto&save the project database every", 10, 112, 146, 10, CS_GROUP, 0},
    {EDIT, IDC_SUM_INTERVAL, nullptr, 156, 110, 36, 13, 0, 0},
    {LABEL, S, "seconds.", 196, 112, 60, 10, 0, 0},
    {BUTTON, IDC_SUM_CLEAR, "Clear Project Database", 10, 136, 100, 14, CS_GROUP, 0},
};

// ---- File Retrieval ----
const CtlRes kRetrieval[] = {
    {RADIO, IDC_RET_ALL, "&Retrieve all files except those more than", 10, 10, 156, 10, CS_GROUP, 0},
    {RADIO, IDC_RET_LISTED, "Retrieve &only files of the types and sizes (in kilobytes) listed below:", 10, 26, 362, 10,
     0, 0},
    {EDIT, IDC_RET_SIZE_LIMIT, nullptr, 168, 8, 44, 13, CS_GROUP, 0},
    {LABEL, S, "kilobytes", 216, 10, 60, 10, 0, 0},
    {CtlKind::ListView, IDC_CAT_LIST, nullptr, 20, 40, 226, 92, CS_GROUP, 0},
    {BUTTON, IDC_CAT_ADD, "&Add...", 254, 40, 56, 14, 0, 0},
    {BUTTON, IDC_CAT_EDIT, "&Edit...", 254, 58, 56, 14, 0, 0},
    {BUTTON, IDC_CAT_DELETE, "&Delete", 254, 76, 56, 14, 0, 0},
    {CHECK, IDC_RET_EMBEDDED, "Retrieve &embedded files (graphics, sounds, plug-in files)", 10, 144, 362, 10, CS_GROUP,
     0},
    {CHECK, IDC_RET_BACKGROUNDS, "Retrieve &background graphics", 10, 158, 362, 10, 0, 0},
    {CHECK, IDC_RET_APPLETS, "Retrieve &Java applets", 10, 172, 362, 10, 0, 0},
    {CHECK, IDC_RET_NAMES_ONLY, "Retrieve only file&names (explore and list the files; save nothing)", 10, 186, 362, 10,
     0, 0},
};

// ---- Browsing/Mirroring ----
const CtlRes kBrowsing[] = {
    {CHECK, IDC_BRW_ALWAYS_HTML, "&Always save HTML pages", 10, 8, 362, 10, CS_GROUP, 0},
    {CHECK, IDC_BRW_REPLICATE, "&Replicate the directory structure of remote servers", 10, 22, 362, 10, 0, 0},
    {CHECK, IDC_BRW_BROWSER_NAMES, "&Use MSIE-compatible filenames (appends .htm to HTML files where necessary)", 10,
     36, 362, 10, 0, 0},
    {GROUP, S, "Linkage System", 6, 52, 372, 122, CS_GROUP, 0},
    {CHECK, IDC_BRW_LOCALIZE, "&Localize links for all retrieved files", 14, 68, 356, 10, CS_GROUP, 0},
    {GROUP, IDC_BRW_UNRETRIEVED_GROUP, "Links for unretrieved files", 22, 84, 348, 66, CS_GROUP, 0},
    {RADIO, IDC_BRW_LINK_MESSAGE, "Link to a &message that explains why the file was not retrieved", 30, 100, 334, 10,
     CS_GROUP, 0},
    {RADIO, IDC_BRW_LINK_INTERNET, "Link to the &Internet address for the file", 30, 115, 334, 10, 0, 0},
    {RADIO, IDC_BRW_LINK_PLACE, "Link to a &place where the local file will be stored", 30, 130, 334, 10, 0, 0},
    {CHECK, IDC_BRW_SHORT_NAMES, "Link using &8.3 filenames", 22, 157, 300, 10, CS_GROUP, 0},
    {BUTTON, IDC_BRW_RELINK, "Relink all files in the project folder now", 10, 184, 156, 14, CS_GROUP, 0},
};

// ---- Exploration ----
const CtlRes kExploration[] = {
    {GROUP, S, "Advanced links", 6, 4, 372, 84, CS_GROUP, 0},
    {CHECK, IDC_EXP_IMAGE_MAPS, "Explore &server-side image maps (by pinging the map every", 12, 18, 218, 10, CS_GROUP,
     0},
    {EDIT, IDC_EXP_PROBE_STEP, nullptr, 232, 16, 28, 13, 0, 0},
    {LABEL, S, "pixels)", 264, 18, 40, 10, 0, 0},
    {CHECK, IDC_EXP_FRAMES, "Explore &frame source files", 12, 32, 356, 10, CS_GROUP, 0},
    {CHECK, IDC_EXP_FORMS, "E&xplore forms (where possible)", 12, 45, 356, 10, 0, 0},
    {CHECK, IDC_EXP_SCRIPTS, "Process script and event code", 12, 58, 356, 10, 0, 0},
    {CHECK, IDC_EXP_COOKIES, "Accept and return cookies", 12, 71, 356, 10, 0, 0},
    {GROUP, S, "Tenacity", 6, 92, 372, 62, CS_GROUP, 0},
    {LABEL, S, "&Launch up to", 12, 108, 50, 10, 0, 0},
    {EDIT, IDC_EXP_THREADS, nullptr, 62, 106, 22, 13, 0, 0},
    {LABEL, S, "retrieval threads simultaneously", 88, 108, 200, 10, 0, 0},
    {LABEL, S, "Abort &threads that show no activity for more than", 12, 123, 178, 10, 0, 0},
    {EDIT, IDC_EXP_TIMEOUT, nullptr, 190, 121, 30, 13, 0, 0},
    {LABEL, S, "seconds", 224, 123, 60, 10, 0, 0},
    {LABEL, S, "Retry &denied requests up to", 12, 138, 100, 10, 0, 0},
    {EDIT, IDC_EXP_RETRIES_DENIED, nullptr, 112, 136, 22, 13, 0, 0},
    {LABEL, S, "times; retry &incomplete files up to", 138, 138, 122, 10, 0, 0},
    {EDIT, IDC_EXP_RETRIES_INCOMPLETE, nullptr, 262, 136, 22, 13, 0, 0},
    {LABEL, S, "times", 288, 138, 40, 10, 0, 0},
    {GROUP, S, "Updating", 6, 158, 372, 60, CS_GROUP, 0},
    {RADIO, IDC_EXP_UPDATE_GOOD, "Update only &good files", 12, 172, 160, 10, CS_GROUP, 0},
    {RADIO, IDC_EXP_UPDATE_BAD, "Update (retry) only &bad files", 12, 186, 160, 10, 0, 0},
    {RADIO, IDC_EXP_UPDATE_BOTH, "&Update both good and bad files", 12, 200, 160, 10, 0, 0},
    {CHECK, IDC_EXP_UPDATE_HTML, "Update &HTML files", 190, 168, 180, 10, CS_GROUP, 0},
    {CHECK, IDC_EXP_UPDATE_MAPS, "Update server-side &maps", 190, 180, 180, 10, 0, 0},
    {CHECK, IDC_EXP_UPDATE_EMBEDDED, "Update &embedded files", 190, 192, 180, 10, 0, 0},
    {CHECK, IDC_EXP_UPDATE_OTHER, "Update &all other files", 190, 204, 180, 10, 0, 0},
};

// ---- Exclusions ----
const CtlRes kExclusions[] = {
    {LABEL, S,
     "Do not save web pages, or files linked from web pages, unless those pages contain any of the &keywords listed "
     "below.  (You may use * and ? as wildcards; separate keywords with semicolons.)",
     10, 6, 362, 18, 0, 0},
    {EDIT, IDC_EXC_KEYWORDS, nullptr, 10, 26, 362, 13, CS_GROUP, 0},
    {CHECK, IDC_EXC_MATCH_CASE, "Match &case", 10, 44, 80, 10, CS_GROUP, 0},
    {CHECK, IDC_EXC_WHOLE_WORDS, "Match &whole words", 96, 44, 100, 10, 0, 0},
    {LABEL, S,
     "Do not retrieve files that match any of the &DOS-style filename patterns listed below.  (Separate patterns with "
     "semicolons; for example, *.avi; car*.jpg.)",
     10, 62, 362, 18, 0, 0},
    {EDIT, IDC_EXC_NAMES, nullptr, 10, 82, 362, 13, CS_GROUP, 79},
    {LABEL, S,
     "Do not follow any links or gather any files that match any of the address patterns listed below.  (You may use "
     "* and ? as wildcards.  Put each address pattern on a separate line.)",
     10, 102, 362, 18, 0, 0},
    {EDIT, IDC_EXC_ADDRESSES, nullptr, 10, 122, 362, 76, CS_GROUP | CS_MULTILINE, 1187},
    {LABEL, S, "NOTE:  Exclusions take precedence over any conflicting project settings.", 10, 204, 362, 10, 0, 0},
};

// ---- Netiquette ----
const CtlRes kNetiquette[] = {
    {CHECK, IDC_NET_DISPERSED,
     "Enable &Domain Dispersed Querying (spreads connection requests across different servers, preventing traffic "
     "jams when one server is slow)",
     10, 6, 362, 20, CS_GROUP, 0},
    {CHECK, IDC_NET_OVERLOAD,
     "Enable &Server Overload Protection (automatically reduces the number of simultaneous data requests for slow "
     "servers)",
     10, 29, 362, 20, 0, 0},
    {CHECK, IDC_NET_ROBOTS,
     "Obey the &Robot Exclusion Standard (prevents Tarnwick Quarn from entering areas of a site marked as off-limits "
     "by the webmaster)",
     10, 52, 362, 20, 0, 0},
    {LABEL, S, "&Wait", 10, 79, 22, 10, 0, 0},
    {EDIT, IDC_NET_WAIT, nullptr, 32, 77, 26, 13, CS_GROUP, 0},
    {LABEL, S, "seconds between requests for", 62, 79, 108, 10, 0, 0},
    {RADIO, IDC_NET_SLOW_SERVERS, "slow servers", 172, 79, 60, 10, CS_GROUP, 0},
    {RADIO, IDC_NET_ALL_SERVERS, "all servers", 236, 79, 60, 10, 0, 0},
    {LABEL, S, "Use this domain as the \"referrer\" for all requests:", 10, 96, 362, 10, CS_GROUP, 0},
    {EDIT, IDC_NET_REFERER, nullptr, 10, 108, 362, 13, CS_GROUP, 50},
    {GROUP, S, "Agent Identity", 6, 128, 372, 90, CS_GROUP, 0},
    {RADIO, IDC_NET_ANONYMOUS, "&Anonymous", 14, 142, 200, 10, CS_GROUP, 0},
    {RADIO, IDC_NET_QUARN, "Identify as &Tarnwick Quarn, version 1.29.1981", 14, 156, 300, 10, 0, 0},
    {RADIO, IDC_NET_IE, "Impersonate &Microsoft Internet Explorer, version", 14, 170, 190, 10, 0, 0},
    {EDIT, IDC_NET_IE_VERSION, nullptr, 206, 168, 44, 13, 0, 11},
    {RADIO, IDC_NET_NETSCAPE, "Impersonate &Netscape Navigator, version", 14, 184, 190, 10, 0, 0},
    {EDIT, IDC_NET_NETSCAPE_VERSION, nullptr, 206, 182, 44, 13, 0, 11},
    {RADIO, IDC_NET_CUSTOM, "&Use this identification:", 14, 200, 100, 10, 0, 0},
    {EDIT, IDC_NET_CUSTOM_TEXT, nullptr, 114, 198, 258, 13, 0, 79},
};

// ---- Advanced ----
const CtlRes kAdvanced[] = {
    {GROUP, S, "Project Automation", 6, 4, 372, 102, CS_GROUP, 0},
    {CHECK, IDC_ADV_START_ON_OPEN, "Automatically begin &running this project when opened", 14, 18, 356, 10, CS_GROUP,
     0},
    {CHECK, IDC_ADV_TIME_LIMIT_ON, "Run for no &more than", 14, 34, 86, 10, 0, 0},
    {EDIT, IDC_ADV_TIME_LIMIT, nullptr, 100, 32, 36, 13, 0, 0},
    {LABEL, S, "minutes", 140, 34, 60, 10, 0, 0},
    {CHECK, IDC_ADV_CONTINUOUSLY, "Run &continuously; when project stops, run again after waiting", 14, 50, 356, 10,
     CS_GROUP, 0},
    {EDIT, IDC_ADV_RESTART_DELAY, nullptr, 26, 63, 36, 13, 0, 0},
    {LABEL, S, "seconds.", 66, 65, 60, 10, 0, 0},
    {CHECK, IDC_ADV_EXIT, "E&xit program when this project stops running", 14, 86, 356, 10, CS_GROUP, 0},
    {GROUP, S, "Content-based Source File Matching", 6, 112, 372, 62, CS_GROUP | CS_HIDDEN | CS_DISABLED, 0},
    {CHECK, IDC_ADV_MATCH_PROJECT, "Match file contents within this project", 14, 126, 356, 10,
     CS_GROUP | CS_HIDDEN | CS_DISABLED, 0},
    {CHECK, IDC_ADV_MATCH_FOLDER, "Match file contents against the files in this folder:", 14, 140, 356, 10,
     CS_HIDDEN | CS_DISABLED, 0},
    {EDIT, IDC_ADV_MATCH_FOLDER_PATH, nullptr, 26, 154, 344, 13, CS_HIDDEN | CS_DISABLED, 255},
};

// ---- Edit File Type ----
const CtlRes kFileType[] = {
    {LABEL, S, "&Description:", 7, 9, 50, 8, 0, 0},
    {EDIT, IDC_FT_DESCRIPTION, nullptr, 60, 7, 70, 13, CS_GROUP, 12},
    {LABEL, S, "Enter one or more DOS-style filename &patterns, separated by semicolons:", 7, 26, 280, 8, 0, 0},
    {EDIT, IDC_FT_PATTERNS, nullptr, 7, 38, 280, 13, CS_GROUP, 50},
    {LABEL, S, "Mi&nimum size (KB):", 7, 60, 74, 8, 0, 0},
    {EDIT, IDC_FT_MIN, nullptr, 82, 58, 44, 13, CS_GROUP, 0},
    {LABEL, S, "Ma&ximum size (KB):", 164, 60, 78, 8, 0, 0},
    {EDIT, IDC_FT_MAX, nullptr, 243, 58, 44, 13, CS_GROUP, 0},
    {CtlKind::DefPushButton, IDOK, "OK", 182, 82, 50, 14, CS_GROUP, 0},
    {BUTTON, IDCANCEL, "Cancel", 237, 82, 50, 14, 0, 0},
};

// ---- New Project Wizard ----
const int16_t WIZ_W = 280;
// The tallest content is the address list of step 2, which ends at 76 + 110 = 186 and leaves 10
// units below it. The four steps share one size, so a change made for one applies to the others.
const int16_t WIZ_H = 196;

// The six radio buttons form one choice: only the first carries CS_GROUP, and the others follow it
// directly. Their ids are counted up from IDC_WIZ_KIND, so that id and the five after it must stay
// free for them. The offset, from 0 for the browsable copy to 5 for the keyword search, tells the
// kinds apart; changing it gives a tick another meaning to code that goes by the id.
const CtlRes kWizStep1[] = {
    {LABEL, IDC_WIZ_HEADING, "Welcome to the New Project Wizard!", 10, 8, 262, 12, 0, 0},
    {LABEL, S,
     "The New Project Wizard makes it easy for you to set up and run a Tarnwick Quarn project.\n\nWhat do you want "
     "Tarnwick Quarn to do?",
     10, 28, 262, 40, 0, 0},
    {RADIO, IDC_WIZ_KIND, "&Create a browsable copy of a website on my hard drive", 20, 74, 252, 10, CS_GROUP, 0},
    {RADIO, IDC_WIZ_KIND + 1, "&Duplicate a website, including directory structure", 20, 89, 252, 10, 0, 0},
    {RADIO, IDC_WIZ_KIND + 2, "&Search a website for files of a certain type", 20, 104, 252, 10, 0, 0},
    {RADIO, IDC_WIZ_KIND + 3, "&Explore every site linked from a central site", 20, 119, 252, 10, 0, 0},
    {RADIO, IDC_WIZ_KIND + 4, "&Retrieve one or more files at known addresses", 20, 134, 252, 10, 0, 0},
    {RADIO, IDC_WIZ_KIND + 5, "Search a website for &keywords", 20, 149, 252, 10, 0, 0},
};

// Two layouts lie on top of each other. The single address and the depth question are visible from
// the start; the note and multi-line box for a list of addresses begin hidden. The list box covers
// y 76 to 186 and so overlaps the address box at 84 and the depth rows from 110 to 139: showing
// one layout requires hiding the other. The depth sentence is made of three controls, the number
// box and the labels before and after it, which have to be shown and hidden together.
const CtlRes kWizStep2[] = {
    {LABEL, IDC_WIZ_HEADING, "Starting Address", 10, 8, 262, 12, 0, 0},
    {LABEL, IDC_WIZ_ADDRESS_NOTE,
     "Enter the address at which Tarnwick Quarn should start, for example:\n\n    http://www.example.com/\n    "
     "http://www.example.org/docs/index.html\n    ftp://ftp.example.net/pub/",
     10, 28, 262, 52, 0, 0},
    {EDIT, IDC_WIZ_ADDRESS, nullptr, 10, 84, 262, 13, CS_GROUP, 0},
    {LABEL, IDC_WIZ_LIST_NOTE,
     "Enter the address of each file to retrieve, one address per line, for example:\n\n    "
     "http://www.example.com/files/report.pdf\n    ftp://ftp.example.net/pub/archive.zip",
     10, 28, 262, 44, CS_HIDDEN, 0},
    {EDIT, IDC_WIZ_LIST, nullptr, 10, 76, 262, 110, CS_GROUP | CS_MULTILINE | CS_HIDDEN, 0},
    {LABEL, IDC_WIZ_DEPTH_QUESTION, "How deeply would you like Tarnwick to explore?", 10, 110, 262, 10, 0, 0},
    {LABEL, IDC_WIZ_DEPTH_BEFORE, "Up to", 20, 128, 24, 10, 0, 0},
    {EDIT, IDC_WIZ_DEPTH, nullptr, 44, 126, 32, 13, CS_GROUP, 0},
    {LABEL, IDC_WIZ_DEPTH_AFTER, "links from this starting point", 80, 128, 180, 10, 0, 0},
};

// The area from y 42 holds alternatives: four radio buttons, the file type list with its buttons,
// or the keyword box. The radio buttons are visible but have empty texts, so their captions and
// heading must be set before the step is seen; the others begin hidden. The delete button has
// IDC_WIZ_CAT_DELETE where the Retrieval page uses IDC_CAT_DELETE, though list, Add and Edit share
// their ids, so a category editor on this step has to be given the wizard's id.
const CtlRes kWizStep3[] = {
    {LABEL, IDC_WIZ_HEADING, "Project Configuration", 10, 8, 262, 12, 0, 0},
    {LABEL, IDC_WIZ_CHOICE_HEADING, "", 10, 28, 262, 10, 0, 0},
    {RADIO, IDC_WIZ_CHOICE, "", 20, 42, 240, 10, CS_GROUP, 0},
    {RADIO, IDC_WIZ_CHOICE + 1, "", 20, 56, 240, 10, 0, 0},
    {RADIO, IDC_WIZ_CHOICE + 2, "", 20, 70, 240, 10, 0, 0},
    {RADIO, IDC_WIZ_CHOICE + 3, "", 20, 84, 240, 10, 0, 0},
    {CtlKind::ListView, IDC_CAT_LIST, nullptr, 10, 42, 206, 82, CS_GROUP | CS_HIDDEN, 0},
    {BUTTON, IDC_CAT_ADD, "&Add...", 222, 42, 50, 14, CS_HIDDEN, 0},
    {BUTTON, IDC_CAT_EDIT, "&Edit...", 222, 60, 50, 14, CS_HIDDEN, 0},
    {BUTTON, IDC_WIZ_CAT_DELETE, "&Delete", 222, 78, 50, 14, CS_HIDDEN, 0},
    {EDIT, IDC_WIZ_KEYWORDS, nullptr, 10, 42, 262, 13, CS_GROUP | CS_HIDDEN, 0},
    {LABEL, IDC_WIZ_NAMES_NOTE,
     "Note that the Wizard will create a project that retrieves only filenames.  If you want to retrieve the actual "
     "files, uncheck this option on the Project Properties, Retrieval page.",
     10, 100, 262, 28, CS_HIDDEN, 0},
    {LABEL, S, "If the site asks for an account and password, enter them here:", 10, 136, 262, 10, 0, 0},
    {LABEL, S, "A&ccount:", 10, 153, 36, 8, 0, 0},
    {EDIT, IDC_WIZ_ACCOUNT, nullptr, 48, 151, 86, 13, CS_GROUP, 62},
    {LABEL, S, "&Password:", 142, 153, 40, 8, 0, 0},
    {EDIT, IDC_WIZ_PASSWORD, nullptr, 184, 151, 88, 13, CS_GROUP | CS_PASSWORD, 62},
};

// Nothing is entered here. The gap between the parentheses in the last text is meant for the Start
// icon, whose own row gives only 0, 0 as its position; rewording the text before the gap, or
// moving the line break, moves the gap.
const CtlRes kWizStep4[] = {
    {LABEL, IDC_WIZ_HEADING, "Congratulations!", 10, 8, 262, 12, 0, 0},
    {LABEL, S, "You've just created a Tarnwick Quarn project!", 10, 28, 262, 10, 0, 0},
    {LABEL, S,
     "When you press Finish, you will be asked to save the project.  Choose a name for it in the Save dialog "
     "box.\n\nTarnwick Quarn will save the project, then create a folder, named after your project, in which it will "
     "store any retreived files.",
     10, 46, 262, 56, 0, 0},
    {LABEL, S,
     "When you're ready to run the project, press the Start (      )\nbutton on the toolbar, or select Start from the "
     "Project menu.",
     10, 102, 262, 24, 0, 0},
    {CtlKind::Icon, IDC_WIZ_START_ICON, nullptr, 0, 0, 10, 9, 0, ID_PROJECT_START},
};

// The first column is the level: "add" at 0 is the popup and the rows at 1 are its items. In a
// preset the name stands before the tab and the patterns after it, separated by semicolons as in
// the Edit File Type dialog: Executable has "*.exe" and "*.com". The user defined item has no tab
// because it brings no patterns.
const MenuItemRes kCategoryMenu[] = {
    {0, 0, "add"},
    {1, ID_CATEGORY_GRAPHICS, "Graphics\t*.jpg; *.jpe; *.jpeg; *.gif; *.xbm; *.png; *.bmp"},
    {1, ID_CATEGORY_TEXT, "Text\t*.htm; *.html; *.txt; *.shtm; *.shtml; *.asp"},
    {1, ID_CATEGORY_EXECUTABLE, "Executable\t*.exe; *.com"},
    {1, ID_CATEGORY_ARCHIVE, "Archive\t*.zip; *.arj; *.arc; *.lzh; *.rar"},
    {1, ID_CATEGORY_AUDIO, "Audio\t*.mp3; *.wav; *.mid; *.au; *.aif; *.ra; *.ram; *.wma"},
    {1, ID_CATEGORY_VIDEO, "Video\t*.avi; *.mov; *.mpg; *.mpe; *.mpeg; *.asf; *.asx; *.wmv"},
    {1, ID_CATEGORY_USER, "User defined..."},
};

// The captions and the numbers are two labels with the same top, 30, and height, 52, so their five
// lines stand side by side. A line added to one needs its partner in the other and in
// SummaryCountsText.
const DialogRes kSummaryRes = {"Summary", PAGE_W, PAGE_H, kSummary, Count(kSummary)};
const DialogRes kRetrievalRes = {"File Retrieval", PAGE_W, PAGE_H, kRetrieval, Count(kRetrieval)};
// The frame around the links for unretrieved files has its own id because CPropPage6 greys it
// together with the radio buttons inside it; the outer frame stays as it is.
const DialogRes kBrowsingRes = {"Browsing/Mirroring", PAGE_W, PAGE_H, kBrowsing, Count(kBrowsing)};
// Several sentences have number boxes in them, placed by hand: "Launch up to" runs from 12 to 62,
// the box from 62 to 84, and the rest starts at 88. A longer text means moving everything to its
// right.
const DialogRes kExplorationRes = {"Exploration", PAGE_W, PAGE_H, kExploration, Count(kExploration)};
const DialogRes kExclusionsRes = {"Exclusions", PAGE_W, PAGE_H, kExclusions, Count(kExclusions)};
// The identity radio buttons are interleaved with the boxes that belong to them. CPropPage7
// recognises the buttons by an id range, so their ids have to stay within it whatever the row
// order.
const DialogRes kNetiquetteRes = {"Netiquette", PAGE_W, PAGE_H, kNetiquette, Count(kNetiquette)};
// The content matching rows are hidden and disabled but still exist as controls: CPropPage5 asks
// for the tick of one and enables another by it. Enabling does not show a control, so they stay
// out of sight.
const DialogRes kAdvancedRes = {"Advanced", PAGE_W, PAGE_H, kAdvanced, Count(kAdvanced)};
// A dialog of its own, so it does not use the page size: its buttons end at 287 across and 96
// down, which leaves 7 units at the right and bottom, the same as at the left.
const DialogRes kFileTypeRes = {"Edit File Type", 294, 103, kFileType, Count(kFileType)};
// The captions state the step and the total as plain text, so adding or removing a step means
// editing all four.
const DialogRes kWizStep1Res = {"New Project Wizard - Step 1 of 4", WIZ_W, WIZ_H, kWizStep1, Count(kWizStep1)};
const DialogRes kWizStep2Res = {"New Project Wizard - Step 2 of 4", WIZ_W, WIZ_H, kWizStep2, Count(kWizStep2)};
const DialogRes kWizStep3Res = {"New Project Wizard - Step 3 of 4", WIZ_W, WIZ_H, kWizStep3, Count(kWizStep3)};
const DialogRes kWizStep4Res = {"New Project Wizard - Step 4 of 4", WIZ_W, WIZ_H, kWizStep4, Count(kWizStep4)};
// Like the dialog records above, this refers to an array of static lifetime, so it stays valid for
// the whole run.
const MenuRes kCategoryMenuRes = {kCategoryMenu, Count(kCategoryMenu)};

} // namespace

// Ties each record to the id by which a page or dialog asks for it; the seven page ids are those
// that the page constructors pass to CSettingsPage. The table therefore has to be filled before
// the first of these windows is created. A new dialog needs its rows, a record with title, size
// and count, and a line here. A wrong pairing still compiles, since the dialog records share one
// type, and would put one page's controls under another page's class.
void AddPropertyResources(CResourceTable& table)
{
    table.AddDialog(IDD_PAGE_SUMMARY, kSummaryRes);
    table.AddDialog(IDD_PAGE_RETRIEVAL, kRetrievalRes);
    table.AddDialog(IDD_PAGE_BROWSING, kBrowsingRes);
    table.AddDialog(IDD_PAGE_EXPLORATION, kExplorationRes);
    table.AddDialog(IDD_PAGE_EXCLUSIONS, kExclusionsRes);
    table.AddDialog(IDD_PAGE_NETIQUETTE, kNetiquetteRes);
    table.AddDialog(IDD_PAGE_ADVANCED, kAdvancedRes);
    table.AddDialog(IDD_FILE_TYPE, kFileTypeRes);
    table.AddDialog(IDD_WIZ_STEP1, kWizStep1Res);
    table.AddDialog(IDD_WIZ_STEP2, kWizStep2Res);
    table.AddDialog(IDD_WIZ_STEP3, kWizStep3Res);
    table.AddDialog(IDD_WIZ_STEP4, kWizStep4Res);
    table.AddMenu(IDR_CATEGORY_MENU, kCategoryMenuRes);
}
