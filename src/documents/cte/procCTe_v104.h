// procCTe_v104.h - typed bindings of the processed CT-e document (cteProc),
// layout 1.04.
//
// One class TXML<Type> (alias IXML<Type>) per element type, generated from
// procCTe_v104.def. Getters return the document's text unchanged; with the
// document creating nodes on demand an absent member reads as "" or as an
// empty element that can be written and read back, and an absent list has
// count 0. Pointers stay valid while the document keeps its current text.
#pragma once

#include "documents/Binding.h"
#include "documents/cte/CteNamespace.h"

namespace documents::cte104 {

#define DOCUMENTS_TABLE "documents/cte/procCTe_v104.def"
#include "documents/BindingDecl.inc"
#undef DOCUMENTS_TABLE

using cte::kCTeNamespace;

/// Binds the document element cteProc (CT-e namespace; its versao is not
/// looked at) and returns it, parsing the document first when it is not
/// active; an empty document gets an empty cteProc. Another root raises
/// EIntfCastError, text that does not parse EDOMParseError.
IXMLCteProc* GetcteProc(platform::xml::IXMLDocument& doc);

/// The layout's type directory (95 types), for tools and tests.
const LayoutInfo& Layout();

}  // namespace documents::cte104
