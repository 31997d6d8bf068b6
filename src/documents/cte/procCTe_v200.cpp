// procCTe_v200.cpp - accessors, registrations and directory of CT-e 2.00.
//
// Everything here is expanded from procCTe_v200.def; the only hand-written
// code is the root entry GetcteProc.
#include "documents/cte/procCTe_v200.h"

#include <iterator>

namespace documents::cte200 {

#define DOCUMENTS_TABLE "documents/cte/procCTe_v200.def"
#define DOCUMENTS_LAYOUT_NAME "procCTe_v200"
#include "documents/BindingImpl.inc"
#undef DOCUMENTS_LAYOUT_NAME
#undef DOCUMENTS_TABLE

IXMLCteProc* GetcteProc(platform::xml::IXMLDocument& doc) {
  return platform::xml::Supports<TXMLCteProc>(doc.GetDocBinding("cteProc", TXMLCteProc::kClass, kCTeNamespace));
}

const LayoutInfo& Layout() { return DocumentsLayout_; }

}  // namespace documents::cte200
