// procNFe_v200.h - typed bindings of the authorised NF-e 2.00 document.
//
// One class TXML<Type> (alias IXML<Type>) per element type of the processed
// document nfeProc, generated from procNFe_v200.def; the names are those of
// the other NF-e layouts, in a namespace of their own, so a node of one
// layout never passes for another's. Getters return the document's text
// unchanged; with the document creating nodes on demand an absent member
// reads as "" or as an empty element, and an absent list has count 0.
// The issue date reads from dEmi (the layout has no dhEmi); the item's IPI group binds to TXMLIPI.
// Pointers stay valid while the document keeps its current text.
#pragma once

#include "documents/Binding.h"

namespace documents::nfe200 {

#define DOCUMENTS_TABLE "documents/nfe_legacy/procNFe_v200.def"
#include "documents/BindingDecl.inc"
#undef DOCUMENTS_TABLE

/// Namespace of the NF-e documents.
inline constexpr const char* kNFeNamespace = "http://www.portalfiscal.inf.br/nfe";
/// Namespace of the enveloped XML signature.
inline constexpr const char* kDSigNamespace = "http://www.w3.org/2000/09/xmldsig#";

/// Binds the document element nfeProc (NF-e namespace, any letter case) and
/// returns it, whatever its versao; an empty document gets an empty nfeProc.
/// Another root raises EIntfCastError, text that does not parse EDOMParseError.
IXMLTNfeProc* GetnfeProc(platform::xml::IXMLDocument& doc);

/// The layout's type directory (103 types), for tools and tests.
const LayoutInfo& Layout();

}  // namespace documents::nfe200
