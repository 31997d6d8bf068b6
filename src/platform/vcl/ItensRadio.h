// ItensRadio.h - radio-group items enabled one by one.
//
// Every item of a radio group is enabled until it is disabled here; a
// person cannot choose a disabled item (UserSelect refuses it), the console
// renderer marks it "(-)" and the window renderer greys it. The state goes
// with the group: it is dropped when the group is freed.
#pragma once

namespace platform::vcl {

class TCustomRadioGroup;

bool ItemEnabled(const TCustomRadioGroup& group, int index);
void SetItemEnabled(TCustomRadioGroup& group, int index, bool on);

}  // namespace platform::vcl
