// procNFe_v400.cpp - accessors, registrations and directory of NF-e 4.00.
//
// Everything here is expanded from procNFe_v400.def; the only hand-written
// code is the root entry GetnfeProc.
#include "documents/nfe400/procNFe_v400.h"

#include <iterator>

namespace documents::nfe400 {

#define DOCUMENTS_TABLE "documents/nfe400/procNFe_v400.def"
#define DOCUMENTS_LAYOUT_NAME "procNFe_v400"
#include "documents/BindingImpl.inc"
#undef DOCUMENTS_LAYOUT_NAME
#undef DOCUMENTS_TABLE

IXMLTNfeProc* GetnfeProc(platform::xml::IXMLDocument& doc) {
  return platform::xml::Supports<TXMLTNfeProc>(doc.GetDocBinding("nfeProc", TXMLTNfeProc::kClass, kNFeNamespace));
}

const LayoutInfo& Layout() { return DocumentsLayout_; }

}  // namespace documents::nfe400
