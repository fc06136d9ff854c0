#pragma once
// Ids of the program's resources and of the controls its code uses; read by
// the resource script and by the dialogs alike, so plain #defines only.

// Build settings (string table).
#define IDS_BOOK_TITLE 1
#define IDS_OWNER 2
#define IDS_LAOPU_MODE 3
#define IDS_SUSHI_MODE 4
#define IDS_GENERATIONS_PER_LINEAGE 5

// Dialog templates.
#define IDD_START 1000
#define IDD_INPUT 1003
// The entry dialogs, chosen by the build settings.
#define IDD_SIMPLE_ENTRY_LAOPU 1001
#define IDD_SIMPLE_ENTRY 111
#define IDD_TREE_ENTRY_LIMITED 1004
#define IDD_TREE_ENTRY 1005
#define IDD_TREE_ENTRY_LAOPU 1006

// Images.
#define IDI_APP 1
#define IDB_BANNER 212

// The embedded theme module, of resource type "SKIN".
#define IDR_THEME_MODULE 217

// Start dialog.
#define IDC_DATA_FILE 2038
#define IDC_NEW_DATA_FILE 2010
#define IDC_VOLUME 2237
#define IDC_NEW_VOLUME 2011
#define IDC_RENAME_VOLUME 2012
#define IDC_BANNER 10001

// Input dialog.
#define IDC_INPUT_LABEL 10000
#define IDC_INPUT_TEXT 20
