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

// ---- Photo, lineage, junction, find and edit-text dialogs

// Photo dialog and the pictures of its slots (resource type "GIF"; 212 is
// also the banner's id, under the type BITMAP).
#define IDD_PHOTO 195
#define IDG_PHOTO_EMPTY 208
#define IDG_PHOTO_KEPT 212
#define IDG_PHOTO_TWO_INCH 268
#define IDC_PHOTO_LOAD1 2015
#define IDC_PHOTO_CLEAR1 2016
#define IDC_PHOTO_LOAD2 2017
#define IDC_PHOTO_CLEAR2 2018
#define IDC_PHOTO_PICTURE1 2035
#define IDC_PHOTO_PICTURE2 2036
#define IDC_PHOTO_KEEP1 2037
#define IDC_PHOTO_KEEP2 2068

// Lineage dialog.
#define IDD_LINEAGE 239
#define IDC_LINEAGE_NAME 20
#define IDC_LINEAGE_SIDE_TITLE 21
#define IDC_LINEAGE_TOP_TITLE 22
#define IDC_LINEAGE_START 23
#define IDC_LINEAGE_DESCRIPTION 24
#define IDC_LINEAGE_RESIDENCE 25
#define IDC_LINEAGE_PREFIX 26
#define IDC_LINEAGE_SUFFIX 27
#define IDC_LINEAGE_START_LABEL 2150

// Junction dialog.
#define IDD_JUNCTION 179
#define IDC_JUNCTION_GENERATION1 20
#define IDC_JUNCTION_PREDECESSOR 21
#define IDC_JUNCTION_GENERATION2 22

// Find dialog.
#define IDD_FIND 131
#define IDC_FIND_TEXT 20
#define IDC_FIND_NEXT 2196
