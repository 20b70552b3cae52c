// Identifiers of the setup program's resources and controls, shared by the
// resource script and the code. Plain defines: the resource compiler reads
// them too.
#pragma once

// Every resource carries the language Chinese (PRC).
#define SETUP_RESOURCE_LANGUAGE 2052

// Dialog templates, one per page.
#define IDD_WELCOME 109
#define IDD_LICENCE 101
#define IDD_FOLDER 102
#define IDD_SHORTCUT 103
#define IDD_PROGRESS 104
#define IDD_FINISH 105

// Icon groups.
#define IDI_SHORTCUT 106
#define IDI_FOLDER 107
#define IDI_SETUP 110  // also every page's own icon

#define IDR_LICENCE 113  // type "RTF": the licence agreement
#define IDR_PAYLOAD 114  // type "DAT": the product's files
#define IDR_PAYLOAD_DIGEST 115  // type "DAT": SHA-256 of resource 114, 32 bytes

// Controls.
#define IDC_BROWSE 3
#define IDC_LICENCE_TEXT 1001
#define IDC_LAUNCH 1002
#define IDC_BACK 1003
#define IDC_NEXT 1004
#define IDC_INSTALL 1006
#define IDC_STATUS 1007
#define IDC_PROGRESS 1008
#define IDC_AGREE 1010
#define IDC_PATH_EDIT 1011
#define IDC_DESKTOP_ICON 1012
#define IDC_NONE -1  // controls no procedure addresses
