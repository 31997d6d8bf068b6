// Captions.h - which controls hold a value a person types or reads, and the
// words that name each: what both renderers draw and what the legibility
// checks ask of every form.
//
// A data control's caption is, in order: its own DataCaption, the text of a
// label of the form that points at it (FocusControl), or the text of a label
// of the same parent that stands just above it or just left of it (the way
// the forms were laid out), or the title of a group box it is the only data
// control of. Check boxes, radio buttons and radio groups carry
// their caption in their text; a data text (TDBText) is the description
// shown beside a code and is read with it.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

namespace platform::vcl {

class TControl;

/// Edits, memos, masked and date edits, combos, lookup combos, list boxes, date pickers and the
/// cx editors but the check box and radio group.
bool IsDataControl(const TControl& c);

/// Where a data control's caption comes from.
enum class CaptionSource { None, Own, Label };

struct ControlCaption {
  std::string text;
  CaptionSource source = CaptionSource::None;
};

/// The control's caption (see above); source None and "" when it has none.
ControlCaption CaptionFor(const TControl& c);

/// Each control's DataCaption, in one list beside the form's layout.
void SetDataCaptions(std::initializer_list<std::pair<TControl*, const char*>> captions);

}  // namespace platform::vcl
