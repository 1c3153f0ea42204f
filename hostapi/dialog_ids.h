// The settings dialog's template and control ids, shared by the template,
// the effect and hosts; plain macros so that the resource compiler reads
// them too. The radio button of channel c is IDC_RED_CHANNEL + c.
#pragma once

#define IDD_SETTINGS 101
#define IDC_RED_CHANNEL 1001
#define IDC_GREEN_CHANNEL 1002
#define IDC_BLUE_CHANNEL 1003
#define IDC_PROCESSING_LABEL 1004
