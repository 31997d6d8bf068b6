// ImportacaoDocumento.h - what the list's import tabs hand the supplier-XML
// import forms (the generation-3 form: NF-e 4.00 and CT-e 3.00; the
// generation-2 form: CT-e 4.00 of the multi-CT-e tab).
//
// The forms belong to the XML import area, which registers these entries;
// until it does, the tabs log that the import is not available yet.
#pragma once

#include "core/forms/Contratos.h"
#include "platform/SysUtils.h"

#include <functional>
#include <memory>
#include <string>

namespace platform::xml {
class TXMLDocument;
}

namespace entry_invoice {

class TF_Nota_Entrada_Novo;

/// One stored document as the list hands it over.
struct TDocumentoImportacao {
  double CodigoEmpresa = 0;
  std::string UfEmpresa;
  std::string ChaveAcesso;
  std::string Especie;  ///< "NFE" or "CTE"
  std::string Xml;      ///< the stored text, whole
  /// Xml as the layout's check left it (checked as a CT-e and parsed), for the form to take
  /// over instead of parsing it again; nullptr: the form checks and parses Xml itself.
  std::shared_ptr<platform::xml::TXMLDocument> Lido;
};

/// What the multi-CT-e import fills in on the form besides the document.
struct TDadosMultiCTe {
  platform::TDateTime Emissao = 0;  ///< the emission and entry dates
  double Categoria = 0;
  double Conta = 0, ObjetoCusto = 0;  ///< the distribution's ledger account and cost object
  std::string DescricaoConta, DescricaoObjetoCusto;
};

/// The layout version (the cteProc's "versao") of a stored CT-e, after the import's check of
/// the text; a refused text raises, its message the reason. Given a document, the checked
/// text is left parsed in it, unchanged by the read.
core::TContrato<std::string(const std::string& xml, platform::xml::TXMLDocument* lido)>& VersaoLayoutCTe();

/// The unattended import of one CT-e: the form created with the list as owner, filled in the
/// import's order (ImportacaoMultiCTe set once the form exists), saved by its B_GravaClick and
/// released; what the form refuses raises. The generation-3 form takes layout 3.00, the
/// generation-2 form layout 4.00.
using TImportaMultiCTe =
    core::TContrato<void(TF_Nota_Entrada_Novo& lista, const TDocumentoImportacao& doc, const TDadosMultiCTe& dados)>;
TImportaMultiCTe& ImportaMultiCTeV3();
TImportaMultiCTe& ImportaMultiCTeV2();

/// The XML tab's generation of one document on the generation-3 form: created with the list
/// as owner into its global, loaded and bound (ExecutaWS); `fornecedor` is given the issuer's
/// CNPJ and answers the supplier's code, or stops the generation by raising; then the form is
/// shown modally for the user to map and save. Released in every case. A refused document
/// raises "Erro ao importar XML: ..." with its key.
core::TContrato<void(TF_Nota_Entrada_Novo& lista, const TDocumentoImportacao& doc,
                     const std::function<double(const std::string& cnpjEmitente)>& fornecedor)>&
GeraEntradaV3();

}  // namespace entry_invoice
