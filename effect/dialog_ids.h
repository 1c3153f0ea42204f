// Ids shared by the dialog template and the code; plain macros so that the
// resource compiler reads them too.
#pragma once

#define IDD_SETTINGS 101
#define IDC_RED_CHANNEL 1001
#define IDC_GREEN_CHANNEL 1002
#define IDC_BLUE_CHANNEL 1003
#define IDC_PROCESSING_LABEL 1004
