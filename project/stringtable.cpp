// The main program's string table: message texts (7000 on), the texts of the platform's ids the
// program replaces, and each command's status-bar prompt and tool tip ("prompt\ntip").
#include "project/stringtable.h"

#include <cstring>

#include "project/runstrings.h"

namespace
{

// Answers lookups of fixed texts by number from one constant array that does not change while the
// program runs. A plain lookup goes through the halving search in the header. The two command
// functions make that plain lookup first and then cut its result at the first line break, so an id
// without a row ends as an empty text on each of these paths. The listing of ids walks the array
// from front to back and does not search. The functions share no state but the array, so they may
// be called in any order; the lookups rest on the rows staying sorted by id.
struct StringEntry {
    // The search key. Ids must rise strictly from row to row, though gaps are fine: 7024 is
    // followed by 7026, and 7025 simply has no text. With two rows of the same id, a lookup would
    // return whichever one the halving met first, while the listing would report the id twice.
    // Some ids are also named in the header's enum, such as 7036 for IDS_CONVERTING_FORMAT, so
    // renumbering a row means changing its constant too.
    UINT id;
    // Points at a string literal, so it lives as long as the program and nobody frees it. Long
    // texts are written as adjacent literals that the language joins without adding anything, so
    // the blank between two words must stand inside one of the pieces: "Clear " and "Project
    // Database" give "Clear Project Database". Several texts hold conversions such as %s or %i;
    // whoever formats one must pass arguments of matching number, order and type, so rewording a
    // row must keep its conversions as they are.
    const char* text;
};

// Sorted by id (QuarnString searches it by halves).
const StringEntry g_strings[] = {
    {128, "Tarnwick Quarn\n\nquarn\nTarnwick Quarn Project (*.kvd)\n.kvd\nquarn.Document\nTarnwick Quarn Project"},
    {1078, "Deletes all files and clears all information from the database, except for starting addresses\nClear "
           "Project Database"},
    {7002, "Wizard"},
    {7003, "Starting Address"},
    {7004, "Files to Retrieve"},
    {7005, "You must enter a valid starting address to continue."},
    {7006, "Category"},
    {7007, "File Patterns"},
    {7008, "Min"},
    {7009, "Max"},
    {7010, "Just text"},
    {7011, "Text and graphics"},
    {7012, "Text, graphics, and sound"},
    {7013, "Everything"},
    {7014, "Text"},
    {7015, "Graphics"},
    {7016, "Text and Graphics"},
    {7017, "When creating the local website, retrieve:"},
    {7018, "When duplicating the website, copy these files:"},
    {7019, "Search for the types and sizes of files listed below:"},
    {7020, "When exploring remote sites, look for these files:"},
    {7021, "Look for these keywords (separate with semicolons):"},
    {7022, "You must enter at least one file type to retrieve."},
    {7023, "You cannot add more file type categories to the project."},
    {7024, "Version %s"},
    {7026, "Warning:  If you change this project setting, Tarnwick Quarn will not be able accurately to find files "
           "already loaded for this project, and will not be able accurately to reconstruct file links.  You should "
           "clear the project database after altering this parameter.  Are you sure you want to do this?"},
    {7027, "NOTE:  The Robot Exclusion Standard is designed to prevent automated agents from accessing files that "
           "handle voting, hit-counting, and other sensitive data.  Following the RES does not slow down Tarnwick "
           "Quarn or affect any of its functions.  You really should leave Tarnwick Quarn's RES system enabled, unless "
           "you have a very good reason for wanting Tarnwick Quarn to gather files from restricted areas."},
    {7028, "You must enter a port number for the proxy.  Common port numbers are 80 and 8080.  If you are unsure of "
           "the port number, check your proxy documentation, or with your system administrator."},
    {7029,
     "The proxy address must be a computer name or an ip number, such as 'proxy' or '192.168.0.1'.  If you are unsure "
     "what to use as the proxy address, check your proxy documentation, or with your system administrator."},
    {7035, "Project Properties"},
    {7036, "Converting to new project format..."},
    {7037, "Project Aborted:  The total size of files saved exceeded the project maximum (%s %s)."},
    {7038, "Project Aborted:  The total size of files in the project folder exceeded the project maximum (%s bytes)."},
    {7039, "The project file you have specified is corrupted or invalid and cannot be loaded."},
    {7040, "Converting older project file..."},
    {7041, "Loading project database..."},
    {7043, "This file was not retrieved by %s, because"},
    {7046, "Project Stopped:  Your Internet connection was severed, and Tarnwick Quarn could not reconnect it."},
    {7047, "Tarnwick Quarn would like to disconnect your computer from the Internet.  Is this OK?"},
    {7048, "Updating HTML links..."},
    {7049, "Parsing HTML files (%i) ..."},
    {7050, "Project Aborted:  Tarnwick Quarn cannot connect to the Internet.  If you are on a corporate intranet or "
           "LAN, make sure that your Proxy settings are correct.  Otherwise, be sure that your network connection "
           "is working, and that your host server is operating properly.  Finally, if you "
           "have not set up a default dial-up connection, try connecting manually and then rerunning the project."},
    {7051, "Project Stopped:  This project has exceeded the maximum database size of %s URLs.  Try breaking the "
           "project into smaller pieces to avoid reaching this limit.  Note that the database size includes not only "
           "addresses of explored and retrieved files, but also ALL other addresses that Tarnwick Quarn encounters "
           "while exploring the Internet."},
    {7054, "Project Completed:  Restarting in %s seconds."},
    {7056, "Project Aborted by User:"},
    {7057, "Project Stopped by User:"},
    {7058, "Tarnwick Quarn was unable to save your project file; this project cannot be run.  Make sure that you have "
           "write access on the drive where you've saved this project."},
    {7060, "Project Completed:  No files were read during this session.  Since this project appears to have run "
           "successfully in the past, it is likely that the remote server was down.  Alternatively, there could be an "
           "error in your connection to the Internet, or the project's Starting Address(es) are invalid."},
    {7061, "Project Completed:  No files were read during this session.  It is likely that there is an error in your "
           "connection to the Internet, or that the project's Starting Address(es) are invalid, or that the remote "
           "server(s) were down."},
    {7062, "Project Completed:  %s files were read, but no new files matching this project's retrieval specifications "
           "were found, and no old files were updated."},
    {7063, "Project Stopped:  The time limit (%s min) was reached."},
    {7064, "Project Stopped:  The free space on your hard drive fell below the requested minimum (%s MB)."},
    {7065, "Project Completed:"},
    {7066, "Warning:  This action will delete the retrieved files from your hard disk for every selected address, and "
           "addresses owned by them.  It will also permanently disable these addresses, so that Tarnwick Quarn will "
           "not get these files again.  Are you sure you want to do this?"},
    {7067, "Project saved..."},
    {7068, "Project %s"},
    {7069, "This project was last run on %m/%d/%Y"},
    {7070, "This project has never been run."},
    {7071, "Filename settings have changed; renaming project files..."},
    {7072, "Scanning the project database for files to retrieve or update..."},
    {7073,
     "Tarnwick Quarn has detected that your computer connects to the Internet through the following proxy "
     "server:\n\n%s:%s\n\nYou may wish to verify the proxy server setup using the File menu, Proxy Server... command."},
    {7075, "Project Not Started:  There were no files to retrieve or update, given the current project configuration.  "
           "You must change the project retrieval or update specifications, or add new addresses, before the Start "
           "command can do anything."},
    {7078, "Project Aborted:  The autodial connection did not respond, or is incorrectly configured.  Please check "
           "that the line is not busy, that there are no other interfering connections, and that the autodial entry "
           "(password, account, and number) is set up correctly."},
    {7079, "Idle"},
    {7080, "Aborting"},
    {7081, "Stopping"},
    {7082, "Paused"},
    {7083, "Updating"},
    {7084, "Running"},
    {7085, "The address you attempted to add was invalid.  Please try using a different address."},
    {7086, "The address you added was already present in the project database.  The address has been promoted to "
           "Starting Address status."},
    {7087, "Project Configurations"},
    {7088, "Save Project Configuration"},
    {7089, "Warning:  Loading a new project configuration will overwrite your current project's configuration.  Are "
           "you sure you want to do this?"},
    {7090, "All Files"},
    {7091, "Load Project Configuration"},
    {7092, "Warning:  Clearing the project database will remove everything in the project except your starting pages "
           "and the project configuration, and will also delete every file in the Project Folder.  Are you sure you "
           "want to do this?"},
    {7095, "Relinking all HTML files in the project..."},
    {7098, "Network sockets initialization failed."},
    {7100, "Dial-up networking is not available on this system, so Tarnwick Quarn's automatic connection services "
           "cannot be used.  Tarnwick Quarn will still function normally, however, using your default Internet "
           "connection system."},
    {7104, "Tarnwick Quarn was unable to allocate a system timer.  Some timeout functions may not work properly.  You "
           "may want to wait  until other applications are closed, and then try running this project again."},
    {7105, "Tarnwick Quarn cannot find this file in the project folder.  The file was read by Tarnwick Quarn, but "
           "possibly not saved to disk because your Project Properties did not require it at that time.  Would you "
           "like to open this file instead from its Internet address?"},
    {7106, "Projects"},
    {7107, "Open %s Project"},
    {7111, "  %s files were requested, %s were received, and %s were saved to disk"},
    {7112, "  No files were read or saved to disk."},
    {7125, "Thread Bar"},
    {7126, "%s requested"},
    {7127, "%s files queued"},
    {7129, "%s bytes/sec"},
    {7130, "Thread %s: %s"},
    {7131, "Parsing HTML files..."},
    {7132, "Establishing connection via %s; please wait..."},
    {7133, "Connecting to %s"},
    {7134, "Checking %s"},
    {7135, "Pinging %s"},
    {7136, "Requesting %s"},
    {7137, "Receiving %s"},
    {7138, "Updating %s: %s bytes"},
    {7139, "Receiving %s: %s bytes"},
    {7140, "Updating %s: %s bytes (%s%%)"},
    {7141, "Receiving %s: %s bytes (%s%%)"},
    {7143, "The system is out of memory or resources, and cannot open this file."},
    {7145, "This file no longer exists in the Project folder, or is unavailable and cannot be opened."},
    {7146, "The program normally used to open this file is invalid or cannot be run."},
    {7147, "The association between this filename and the program used to open it is missing or invalid."},
    {7148, "The DDE system normally used to open this document is busy or cannot be used to access this document."},
    {7149, "Could not reconnect!  Project will be aborted."},
    {7150, "it was deleted using Tarnwick Quarn's Delete command."},
    {7151, "it is disabled, or it is linked from an item that is disabled, in Tarnwick Quarn's database."},
    {7152, "your proxy server requires authentication. Be sure to enter your account and password in Tarnwick Quarn's "
           "Proxy Settings setup dialog."},
    {7153, "it is addressed using an unsupported protocol (e.g., gopher)."},
    {7154, "The Project Folder cannot be opened at this time."},
    {7161, "Filename"},
    {7162, "Type"},
    {7163, "Size"},
    {7164, "Date"},
    {7165, "Url"},
    {7166, "Do you want to open it from the server?"},
    {7167, "it is addressed on a path excluded by the site's Robot Exclusion parameters.  (Tarnwick Quarn's compliance "
           "with this system is optional; see the Project Properties, Netiquette page.)"},
    {7168, "Tarnwick Quarn could not connect to its server."},
    {7169, "the server reports that the item is unavailable."},
    {7170, "the server reports that an error occurred that prevented retrieval."},
    {7171, "the server reports that you need a password to access this file."},
    {7172, "the server reports that access to this item requires payment."},
    {7173, "the server reports that access to this file is forbidden."},
    {7174, "the server reports that this file cannot be found."},
    {7175, "the server reports that the request method used for this file is not allowed."},
    {7176, "the server reports that no acceptable file for this address can be found."},
    {7177,
     "Tarnwick Quarn cannot find your browser, or cannot open it at this time.  Try opening it directly from your "
     "desktop's menu, and then enter this address--\n\n"},
    {7178, "the server timed out before it could send the file."},
    {7179, "Tarnwick Quarn cannot find your mail program, or cannot open it to send mail at this time.  Try opening it "
           "directly from your desktop's menu, and then mail us at "},
    {7180, "it did not meet the project's file type specifications."},
    {7181, "it is a Java class, and Java retrieval was diabled."},
    {7182, "it is a frame file address, and frames exploration was disabled."},
    {7183, "it is a form address, and forms exploration was disabled."},
    {7184, "it is an embedded graphic, sound, or plug-in file, and embedded file retrieval was disabled."},
    {7185, "it is a background graphic, and background graphics retrieval was disabled."},
    {7186, "it is linked too far away from its Starting Address. If you increase the in-domain depth setting for the "
           "Starting Address, this file will be queued for retrieval."},
    {7187, "it lies on an external domain, and is linked too far away from its Gateway Address. If you increase the "
           "external domain depth setting for the Starting Address, this file will be queued for retrieval."},
    {7188, "it is addressed on a domain or path outside the boundaries set for its Starting Address."},
    {7189, "it is of a type excluded from retrieval by the project's Exclusions Properties."},
    {7190, "it is addressed on a domain or path excluded from retrieval by the project's Exclusions properties."},
    {7191, "is is a server map, and server map exploration was disabled."},
    {7192, "it is addressed on a domain external to an external domain."},
    {7193, "NOTE:  In some versions of Windows 95 (especially Windows 95 with only the first Service Pack installed), "
           "Internet applications (like Tarnwick Quarn) are unable to read your default login account and password "
           "from the system registry.  If you find that Tarnwick Quarn is unable to connect to the Internet, it may be "
           "for this reason.  In such a case, please enter explicitly your account and password in Tarnwick Quarn's "
           "Connections dialog box."},
    {7194, "it was larger than the project's maximum file size specification for this type of file."},
    {7195, "it was smaller than the project's minimum file size specification for this type of file."},
    {7196, "it contained none of the project's keywords."},
    {7197, "it was linked from a file that contained none of the project's keywords."},
    {7198, "although it is an HTML file, the Always Save HTML option was not enabled, and it did not otherwise meet "
           "the project's file type specifications."},
    {7199, "its content matched that of another file in the project. Links to this file should have been redirected to "
           "point to the other, matched file."},
    {7200, "Tarnwick Quarn cannot retrieve files with the protocol you have specified.  Please try another starting "
           "address."},
    {7201, "it is addressed on a path excluded by the site's KELM Robot Exclusion file."},
    {7202, "it was redirected to an invalid location.  You should report this problem to the site's webmaster."},
    {7203, "it was redirected to itself.  This is an invalid redirection.  You should report this problem to the "
           "site's webmaster."},
    {7204, "of an unknown error. Please send an email to Corvantis at "},
    {7205, "it was unavailable, or its retrieval was aborted, or the project was stopped too soon."},
    {7206, "  The first response from %s said:\r\n\r\n"},
    {7212, "&addresses that begin with "},
    {7213, "addresses that &begin with "},
    {7214, "addresses that &begin with ..."},
    {7215, "a&nywhere within the path of external links"},
    {7216, "&files from the directory "},
    {7217, "&any files on the server "},
    {7218, "&files that begin with "},
    {7219, "files on &drive "},
    {7221, "Populating file list..."},
    {7222, "Delaying consecutive requests to same server..."},
    {7223, "it was deleted in order to comply with a project limit condition."},
    {7226, "OLE initialization failed"},
    {7227, "  No newer versions of any files were found."},
    {7228, "If you add or change server aliases, you should clear the project so that new addresses are properly "
           "converted.  Do you want to clear the project database now?"},
    {7229, "The help file %s cannot be found."},
    {32771, "Shows and changes the properties of this project\nProject Properties"},
    {32772, "Loads a project configuration from disk\nLoad Configuration"},
    {32775, "Starts exploring and retrieving the project's addresses\nStart"},
    {32776, "Stops the project at once, abandoning the files being retrieved\nAbort"},
    {32777, "Pauses the project, or lets a paused project go on\nPause"},
    {32778, "Adds a new starting address to the project\nAdd Starting Address"},
    {32780, "Stops the project once the files being retrieved are done\nStop"},
    {32782, "Shows the files as a list of names\nList View"},
    {32783, "Shows the files with their type, size, date and address\nDetail View"},
    {32846, "Hides the window to the system tray when it is minimized\nMinimize to Tray"},
    {33000, "Displays the exploration properties for this address\nProperties"},
    {33002, "Opens the selected file\nOpen"},
    {33004, "Sets up the proxy server through which the Internet is reached\nProxy Server"},
    {33005, "Saves a project configuration to disk\nSave Configuration"},
    {33006, "Creates a new project step by step\nNew Project Wizard"},
    {33007, "Opens another Tarnwick Quarn window\nNew Window"},
    {33009, "Disables this page or file, preventing it from being retrieved later\nDisable"},
    {33010, "Enables this page or file, allowing it to be retrieved later\nEnable"},
    {33015, "Shows how to reach technical support\nTechnical Support"},
    {33016, "Shows the selected file\nView"},
    {33017, "Selects every file in the File List\nSelect All Files"},
    {33018, "Edits the selected file\nEdit"},
    {33019, "Opens the project folder\nProject Folder"},
    {33020, "Sets up the dial-up connection that projects use\nConnections"},
    {33021, "Deletes this address from the project database\nDelete Address"},
    {33022, "Relinks all HTML files in the project folder\nRelink all files"},
    {33023, "Sets the free disk space below which a project stops\nFree Space Limit"},
    {33024, "Displays only new files (those most recently retrieved) in the File List\nShow Only New"},
    {33028, "Starts the Tarnwick Quarn Scheduler\nSchedule"},
    {33029, "Enables all of the project's Starting Addresses\nEnable All"},
    {33030, "Disables all of the project's Starting Addresses\nDisable All"},
    {57344, "Tarnwick Quarn"},
    {57600, "Creates a new project\nNew Project"},
    {57601, "Opens an existing project\nOpen Project"},
    {57603, "Saves the project\nSave Project"},
    {57604, "Saves the project under a new name\nSave Project As"},
    {57612, "Sends the project by mail\nSend"},
    {57634, "Copies the url of the selected item and puts it on the Clipboard\nCopy Url"},
    {57637, "Inserts a new address from the Clipboard\nPaste"},
    {57664, "Displays program information, version number and copyright\nAbout"},
    {57665, "Quits Tarnwick Quarn; prompts to save the project\nExit"},
    {57666, "Opens the help contents\nHelp"},
    {57680, "Moves to the next pane\nNext Pane"},
    {57681, "Moves to the previous pane\nPrevious Pane"},
    {59392, "Shows or hides the toolbar\nToggle Toolbar"},
    {59393, "Shows or hides the status bar\nToggle Status Bar"},
    {59394, "Shows or hides the ThreadBar\nToggle ThreadBar"},
};

} // namespace

// Hands out the table's own pointer without copying, so the caller may keep it but must not write
// through it or free it. The result is never null. Conversions, line breaks and the & marks in
// rows such as 7213 come back exactly as stored; expanding or splitting them is left to the
// caller. The array holds only constants, so it is filled in before any constructor of a global
// object runs, and a lookup from such a constructor already works.
const char* QuarnString(UINT id)
{
    // The array must be passed as an array, not as a pointer, because the template takes the
    // number of rows from its type; adding a row therefore needs no count to be updated. The order
    // of rows decides whether a text is found. With rows 128, 1078, 7002, a search for 7002 looks
    // at 1078, moves up and hits. Were they 128, 7002, 1078, a search for 1078 would look at 7002,
    // go down to 128 and end with null although the row is there.
    const char* text = FindStringText(g_strings, id);
    // Turns the search's null into an empty text, which lets the command functions below give the
    // result to strchr and CString without a test of their own. Id 7025, for example, yields "".
    // Since no row holds an empty text, an empty result means that the id was not found; adding a
    // row with an empty text would end that distinction.
    return text ? text : "";
}

// Copies the ids out in row order, so the ascending order promised in the header comes from the
// table itself and not from a sort here. A row put in the wrong place would show up as a drop in
// the returned sequence, which makes the list a way to check the order that the halving search
// needs. As the table stands, it starts with 128 and ends with 59394.
std::vector<UINT> QuarnStringIds()
{
    // A fresh list is built on each call and belongs to the caller, who may change it without
    // affecting the table or later calls. It grows as ids are added, so a call can allocate memory
    // more than once and can throw when none is left; a caller that needs the ids repeatedly does
    // better to keep the result.
    std::vector<UINT> ids;
    // Goes over every row, command prompts and message texts alike, whether or not the header has
    // a constant for the id. The loop takes its bounds from the array, so new rows are included
    // without a change here. Binding by reference reads each row in place.
    for (const StringEntry& entry : g_strings)
        ids.push_back(entry.id);
    // Each id returned here finds its own row again through QuarnString as long as the table is
    // sorted and free of duplicates, so an empty text for one of them would point to a misplaced
    // row.
    return ids;
}

// Gives the part before the first line break, as a CString because the stored text has no
// terminator at that point and a bare pointer would run on into the tip. Nothing checks that the
// id belongs to a command: a message text without a line break, such as 7002, comes back whole,
// and one with breaks, such as 7073, is cut at its first one.
CString QuarnCommandPrompt(UINT id)
{
    // The pointer is kept because the length below is measured from it; both it and the line break
    // found in it must refer to the same text. For an id without a row this is the empty text, in
    // which no break is found, so the prompt is empty as well.
    const char* text = QuarnString(id);
    // Only the first break counts. Row 128 has several, and its prompt is just "Tarnwick Quarn".
    // In row 7206 the break is written \r\n, so the carriage return stands before the cut and
    // stays at the end of the prompt.
    const char* nl = std::strchr(text, '\n');
    // The distance to the break is the prompt's length, with the break itself left out. For 57601,
    // "Opens an existing project\nOpen Project", the break is at offset 25, so the first 25
    // characters, "Opens an existing project", are taken. The cast narrows a pointer difference to
    // the int length passed to CString, which is ample for texts of this size.
    return nl ? CString(text, static_cast<int>(nl - text)) : CString(text);
}

// The counterpart of QuarnCommandPrompt, cutting at the same first break, so prompt, break and tip
// together make up the stored text again. The two differ when there is no break: the whole text
// then counts as prompt and the tip is empty. A new command row that lacks the break would
// therefore have a prompt but no tip.
CString QuarnCommandTip(UINT id)
{
    // Searches the looked-up text directly, which relies on QuarnString giving an empty text
    // rather than null for an unknown id, since strchr must not be given null. The break found
    // lies inside the table's literal, not in a temporary, so the pointer is still valid on the
    // next line.
    const char* nl = std::strchr(QuarnString(id), '\n');
    // One past the break is where the tip starts, and it runs to the end of the literal, so no
    // length is needed: 57601 gives "Open Project". Later breaks stay in the result. For row 128,
    // where two breaks follow each other, it begins with a line break, so a text of more than two
    // parts needs its own splitting.
    return nl ? CString(nl + 1) : CString();
}
