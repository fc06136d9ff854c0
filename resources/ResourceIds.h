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
#define IDG_PHOTO_UNREADABLE 269   // a stored photo that cannot be shown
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

// Tree-entry dialog (templates 1004, 1005, 1006).
#define IDC_TREE 2143
#define IDC_TREE_PREVIEW 21
#define IDC_TREE_EXPAND_ALL 2199
#define IDC_TREE_FIND 2196
#define IDC_TREE_EDIT 2083
#define IDC_TREE_DELETE 3
#define IDC_TREE_GENERATION 2198
#define IDC_TREE_MOVE_UP 2110
#define IDC_TREE_MOVE_DOWN 2111
#define IDC_TREE_LEVEL_UP 2200
#define IDC_TREE_LEVEL_DOWN 2201
#define IDC_TREE_DETACH 2197
#define IDC_TREE_SAVE_MOVES 2243
#define IDC_ENTRY_LINEAGE 2038
#define IDC_ENTRY_LINEAGE_LABEL 2239
#define IDC_ENTRY_ADD_LINEAGE 2085
#define IDC_ENTRY_NAME 26
#define IDC_ENTRY_REAL_NAME 27
#define IDC_ENTRY_FATHER 25
#define IDC_ENTRY_NAME_LABEL 2240
#define IDC_ENTRY_NAME_HINT 2261
#define IDC_ENTRY_REAL_NAME_LABEL 2262
#define IDC_ENTRY_REAL_NAME_HINT 2263
#define IDC_ENTRY_FATHER_LABEL 2264
#define IDC_ENTRY_FATHER_HINT 2265
#define IDC_ENTRY_TEXT_GROUP 2150
#define IDC_ENTRY_TEXT 1000
#define IDC_ENTRY_NO_SPACES 2159
#define IDC_ENTRY_DIGITS 2158
#define IDC_ENTRY_OTHER_GROUP 2151
#define IDC_ENTRY_BRANCH_LABEL 2152
#define IDC_ENTRY_BRANCH 22
#define IDC_ENTRY_HOUSE_LABEL 2228
#define IDC_ENTRY_HOUSE 24
#define IDC_ENTRY_SIDE_TITLE_LABEL 2231
#define IDC_ENTRY_SIDE_TITLE 23
#define IDC_ENTRY_NOTES_LABEL 2238
#define IDC_ENTRY_NOTES 20
#define IDC_ENTRY_PHOTO 2010
#define IDC_ENTRY_ADD_ROOT 2011
#define IDC_ENTRY_ADD_SIBLING 4
// IDOK (1) is 添加为子女项, IDCANCEL (2) 关闭.

// The tree's item image and the icons of its tool buttons.
#define IDB_TREE_ITEM 225
#define IDI_TREE_FIND 102
#define IDI_TREE_EDIT 215
#define IDI_TREE_SAVE_MOVES 218
#define IDI_TREE_DELETE 219
#define IDI_TREE_MOVE_UP 220
#define IDI_TREE_MOVE_DOWN 221
#define IDI_TREE_DETACH 278
#define IDI_TREE_LEVEL_UP 279
#define IDI_TREE_LEVEL_DOWN 280
#define IDI_TREE_GENERATION 281
#define IDI_TREE_EXPAND_ALL 289

// Edit-text dialog: one template per entry dialog and mode.
#define IDD_EDIT_TEXT 213                // tree dialog, not old-book mode
#define IDD_EDIT_TEXT_LAOPU 1002         // tree dialog, old-book mode without a generation limit
#define IDD_EDIT_TEXT_LIMITED 1007       // tree dialog, lineage-limited mode, a person with a parent
#define IDD_EDIT_TEXT_LIMITED_TOP 1008   // tree dialog, lineage-limited mode, a top-level person
#define IDD_EDIT_TEXT_SIMPLE_LAOPU 1009  // simple dialog, old-book mode
#define IDD_EDIT_TEXT_SIMPLE 1010        // simple dialog, not old-book mode
#define IDC_EDIT_TEXT_TEXT 20
#define IDC_EDIT_TEXT_NOTES 21
#define IDC_EDIT_TEXT_NAME 22
#define IDC_EDIT_TEXT_REAL_NAME 23
#define IDC_EDIT_TEXT_FATHER 24
#define IDC_EDIT_TEXT_HOUSE 42
#define IDC_EDIT_TEXT_BRANCH 43
#define IDC_EDIT_TEXT_SIDE_TITLE 44
#define IDC_EDIT_TEXT_PHOTO 2010
#define IDC_EDIT_TEXT_EDIT_BROKEN 2011
#define IDC_EDIT_TEXT_MAKE_NORMAL 2012
#define IDC_EDIT_TEXT_MAKE_BROKEN 2013
#define IDC_EDIT_TEXT_LINEAGE 2038
#define IDC_EDIT_TEXT_ADD_LINEAGE 2085
#define IDC_EDIT_TEXT_DIGITS 2158
#define IDC_EDIT_TEXT_NO_SPACES 2159

// ---- Simple-entry dialog (templates IDD_SIMPLE_ENTRY and IDD_SIMPLE_ENTRY_LAOPU)
#define IDC_SIMPLE_TEXT 1000          // the genealogy text (RichEdit)
#define IDC_SIMPLE_NOTES 20           // 吊线式世系图附加说明 (说明)
#define IDC_SIMPLE_PREVIEW 21         // 谱文预览
#define IDC_SIMPLE_BRANCH_LINE 22     // 支下简称 (支下)
#define IDC_SIMPLE_SIDE_TITLE 23      // 侧边标题 (侧边)
#define IDC_SIMPLE_BRANCH_HOUSE 24    // 房系
#define IDC_SIMPLE_SET_PHOTO 2010
#define IDC_SIMPLE_EDIT 2011
#define IDC_SIMPLE_SHOW_ALL 2012
#define IDC_SIMPLE_FIND 2013
#define IDC_SIMPLE_LINEAGE 2038       // old-book mode only
#define IDC_SIMPLE_RECENT 2051
#define IDC_SIMPLE_ADD_LINEAGE 2085   // old-book mode only
#define IDC_SIMPLE_DIGITS 2158        // 录入时数字转汉字
#define IDC_SIMPLE_NO_SPACES 2159     // 录入时不允许录入空格
#define IDC_SIMPLE_ADD_BROKEN 2194    // 添加为断代谱文
