// The application's commands that open the small windows (About, Technical Support, Proxy Server,
// Connections, Free Space Limit): each window preset from the application's fields and, on OK,
// its values handed back.
#pragma once

struct CQuarnDialogs;

void InstallQuarnDialogs(CQuarnDialogs& dialogs);
