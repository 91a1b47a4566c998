// A fixture for the layering check, never compiled: the command line must not
// depend on the window, so the check has to reject this include.
#include "ui/CMainFrame.h"
