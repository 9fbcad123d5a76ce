// The window's controls with a place on screen, made from one table: each row gives a control's
// class (by the member it fills), name, parent, place, text and look. Rows are made in order,
// which is also their stacking order; a control's objectName is its member's name, by which the
// language files address it.
#pragma once

namespace clipmint {

class TFrmVideoToGif;

// Makes every row's control in `window` and fills its member.
void MakeWindowControls(TFrmVideoToGif& window);

}  // namespace clipmint
