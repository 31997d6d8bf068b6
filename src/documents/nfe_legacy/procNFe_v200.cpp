// procNFe_v200.cpp - accessors, registrations and directory of NF-e 2.00.
//
// Everything here is expanded from procNFe_v200.def; the only hand-written
// code is the root entry GetnfeProc.
#include "documents/nfe_legacy/procNFe_v200.h"

#include <iterator>

namespace documents::nfe200 {

#define DOCUMENTS_TABLE "documents/nfe_legacy/procNFe_v200.def"
#define DOCUMENTS_LAYOUT_NAME "procNFe_v200"
#include "documents/BindingImpl.inc"
#undef DOCUMENTS_LAYOUT_NAME
#undef DOCUMENTS_TABLE

IXMLTNfeProc* GetnfeProc(platform::xml::IXMLDocument& doc) {
  return platform::xml::Supports<TXMLTNfeProc>(doc.GetDocBinding("nfeProc", TXMLTNfeProc::kClass, kNFeNamespace));
}

const LayoutInfo& Layout() { return DocumentsLayout_; }

}  // namespace documents::nfe200
