#pragma once
// Identifiers shared by the resource script and the code; plain defines so that
// the resource compiler reads them too.
#define IDS_SAVER_NAME 1
#define IDI_SAVER 100
#define IDD_ABOUT 104
#define IDR_ABOUT_RTF 108
#define IDR_ABOUT_HTML 110
#define IDD_CONFIGURE 2003

#define IDC_DRAW 1004
#define IDC_SAVE 1005
#define IDC_IMAGE_NUMBER 1006
#define IDC_ABOUT_TEXT 1007
#define IDC_RANDOM_IMAGE 1009
