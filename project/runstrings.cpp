// The texts of a run: its messages, states and the reasons why a file was not retrieved.
#include "project/runstrings.h"

const char QUARN_PRODUCT_NAME[] = "Tarnwick Quarn";
const char QUARN_SUPPORT_ADDRESS[] = "support@corvantis.example";

namespace
{

struct RunString {
    UINT id;
    const char* text;
};

// Sorted by id.
const RunString g_runStrings[] = {
    {7043, "This file was not retrieved by %s, because"},
    {7046, "Project Stopped:  Your Internet connection was severed, and Tarnwick Quarn could not reconnect it."},
    {7047, "Tarnwick Quarn would like to disconnect your computer from the Internet.  Is this OK?"},
    {7048, "Updating HTML links..."},
    {7049, "Parsing HTML files (%i) ..."},
    {7050, "Project Aborted:  Tarnwick Quarn cannot connect to the Internet.  If you are on a corporate intranet or "
           "LAN, make sure that your Proxy settings are correct.  Otherwise, be sure you are using a 32-bit (or "
           "compatible 16-bit) winsock connection, and that your host server is operating properly.  Finally, if you "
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
    {7072, "Scanning the project database for files to retrieve or update..."},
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
    {7095, "Relinking all HTML files in the project..."},
    {7150, "it was deleted using Tarnwick Quarn's Delete command."},
    {7151, "it is disabled, or it is linked from an item that is disabled, in Tarnwick Quarn's database."},
    {7152, "your proxy server requires authentication. Be sure to enter your account and password in Tarnwick Quarn's "
           "Proxy Settings setup dialog."},
    {7153, "it is addressed using an unsupported protocol (e.g., gopher)."},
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
    {7178, "the server timed out before it could send the file."},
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
    {7194, "it was larger than the project's maximum file size specification for this type of file."},
    {7195, "it was smaller than the project's minimum file size specification for this type of file."},
    {7196, "it contained none of the project's keywords."},
    {7197, "it was linked from a file that contained none of the project's keywords."},
    {7198, "although it is an HTML file, the Always Save HTML option was not enabled, and it did not otherwise meet "
           "the project's file type specifications."},
    {7199, "its content matched that of another file in the project. Links to this file should have been redirected to "
           "point to the other, matched file."},
    {7201, "it is addressed on a path excluded by the site's KELM Robot Exclusion file."},
    {7202, "it was redirected to an invalid location.  You should report this problem to the site's webmaster."},
    {7203, "it was redirected to itself.  This is an invalid redirection.  You should report this problem to the "
           "site's webmaster."},
    {7204, "of an unknown error. Please send an email to Corvantis at "},
    {7205, "it was unavailable, or its retrieval was aborted, or the project was stopped too soon."},
    {7222, "Delaying consecutive requests to same server..."},
    {7223, "it was deleted in order to comply with a project limit condition."},
};

} // namespace

const char* QuarnRunString(UINT id)
{
    return FindStringText(g_runStrings, id);
}
