// Resource ids of the framework test program; shared by the .rc and the tests.
#define IDD_TEST_BASIC 101
#define IDD_TEST_RESIZE 102
#define IDD_TEST_EX_NOIDLE 103
#define IDD_TEST_EX_IDLE 104
#define IDR_TEST_GIF 201

#define IDC_TEST_OTHER 1001
#define IDC_TEST_MULTILINE 1002
#define IDC_TEST_SINGLE 1003
#define IDC_TEST_LABEL 1004

#define IDC_ANCHOR_STRETCH 2001
#define IDC_ANCHOR_MOVE 2002
#define IDC_ANCHOR_CENTER 2003
#define IDC_ANCHOR_FIXED 2004
#define IDC_ANCHOR_DOWN 2005
#define IDR_TEST_TIFF 202
