// xml_import_fuzz.cpp - libFuzzer target: any bytes through the check, the
// binding and the reads of the generation-3 import, as an NF-e and as a
// CT-e, the way the form's ExecutaWS and load take a document.
//
// A refused text ends the round; after an accepted check only the XML
// runtime's errors (a leaf that is not a single text node) may end a read.
// Crashes, sanitizer reports and other exceptions are faults.
#include "documents/cte/procCTe_v200.h"
#include "documents/nfe400/procNFe_v400.h"
#include "platform/xml/XMLDocument.h"
#include "xml_import/Triagem.h"
#include "xml_import/generation3/LeituraDocumento.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace xml_import;
using namespace xml_import::generation3;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view texto(reinterpret_cast<const char*>(data), size);
  for (TipoDocumento tipo : {TipoDocumento::NFe, TipoDocumento::CTe}) {
    platform::xml::TXMLDocument doc;
    if (!Triagem(doc, texto, tipo)) continue;
    try {
      DocumentoLido lido;
      if (tipo == TipoDocumento::NFe) {
        auto* raiz = documents::nfe400::GetnfeProc(doc);
        if (LeDocumentoNFe(*raiz, lido)) DeduzAdiantamentos(lido.Parcelas, lido.nValotTotalNF / 2);
        LeItensNFe(*raiz);
      } else {
        auto* raiz = documents::cte200::GetcteProc(doc);
        if (LeDocumentoCTe(*raiz, lido)) DeduzAdiantamentos(lido.Parcelas, 1);
        retornaICMSCTe(*raiz->Get_CTe()->Get_infCte()->Get_imp());
      }
    } catch (const platform::xml::EXMLDocError&) {
    }
  }
  return 0;
}
