// Placing the plug-in's dialogs and sizing their list boxes, built on the platform's window
// services so that it runs on both builds (on Linux the stand-in's placement in dialog units).
#ifndef TAMARIND_PLATFORM_DIALOG_LAYOUT_H_
#define TAMARIND_PLATFORM_DIALOG_LAYOUT_H_

#include <initializer_list>

#include "platform/platform.h"

namespace tamarind::platform {

// Moves `dialog` so that it stands centred on its owner window (on the work area when it has
// no owner) and, when the system tells the work area, wholly inside it.
void CentreOnOwner(HWND dialog);

// Gives list box `listId` a client area of exactly `rows` whole rows (LB_GETITEMHEIGHT each).
// The list grows or shrinks at its bottom edge; the controls in `below` move by as much, and
// those in `around` and the dialog itself grow by as much, so that the layout keeps its
// margins. The list box must not have an integral height of its own (LBS_NOINTEGRALHEIGHT).
void FitListToRows(HWND dialog, int listId, int rows, std::initializer_list<int> around,
                   std::initializer_list<int> below);

// The number of whole rows nearest to what list box `listId` now shows (its client height
// divided by its row height, rounded), at least `minRows`.
int RowsInList(HWND dialog, int listId, int minRows);

}  // namespace tamarind::platform

#endif  // TAMARIND_PLATFORM_DIALOG_LAYOUT_H_
