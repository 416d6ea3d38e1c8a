// Ids of the sheet frame's own template and controls (the pages, icons and
// the About dialog use the ids of config/page_ids.h). Plain macros: the
// resource compiler reads this file too.
#pragma once

#define TNV_IDD_SHEET 200
#define TNV_IDC_PAGE_TREE 201
#define TNV_IDC_PAGE_CAPTION 202
#define TNV_IDC_PAGE_AREA 203
#define TNV_IDC_EMPTY_PAGE 204
#define TNV_IDC_APPLY 0x3021
