#pragma once
// Resource ids of the skin tests.
#define IDD_SKIN_DIALOG 300
#define IDD_SKIN_PAGE 301
#define IDD_SKIN_INNER 302
