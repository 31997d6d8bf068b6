// U_Nota_Entrada_DE_PARA_Produtos.h - the generation-1 supplier-XML import
// form: an NF-e 2.00 or a CT-e 1.04, checked and bound by ExecutaWS and read
// into the frame's tables when shown (header, issuing entity, transport,
// titles and the CT-e's related documents).
//
// The opener (the XML data dialog) sets nEspecie ("NFE" or "CTE"),
// CodigoEmpresa and codigo_fornecedor, loads the text (CarregaXML), calls
// ExecutaWS, reads CNPJDestinatario and shows the form. Every document
// value that does not convert refuses the whole load, naming its element,
// before any table is touched. The one write into the document (a later
// layout's ide/toma3/toma copied into ide/toma03/toma) goes into the parsed
// tree only; TextoXML() keeps the text as loaded.
//
// CT-e titles: from the document's fat elements, or, for a freight category
// of a carrier with installment rules, from those rules over the total (the
// last installment takes the remainder); every exit of the entry category
// with a positive value rebuilds them.
#pragma once

#include "xml_import/U_ImportacaoXML.h"

#include <memory>
#include <string>

namespace documents::nfe200 {
class TXMLTNfeProc;
}
namespace documents::cte104 {
class TXMLCteProc;
}
namespace platform::db {
class TField;
class TQuery;
}  // namespace platform::db
namespace platform::xml {
class TXMLDocument;
}
namespace platform::vcl {
class TLabel;
class TSpeedButton;
}  // namespace platform::vcl

namespace xml_import::generation1 {

class TF_Nota_Entrada_DE_PARA_Produtos : public TF_ImportacaoXML {
 public:
  explicit TF_Nota_Entrada_DE_PARA_Produtos(platform::vcl::TComponent* owner = nullptr);
  ~TF_Nota_Entrada_DE_PARA_Produtos() override;
  VCL_CLASS(TF_Nota_Entrada_DE_PARA_Produtos, TF_ImportacaoXML)

  documents::nfe200::TXMLTNfeProc* DocXML = nullptr;
  documents::cte104::TXMLCteProc* DocXMLCTe = nullptr;
  platform::xml::TXMLDocument& XMLDocument1();

  std::string CNPJEmitenteCTe, CNPJTipoCTe;  ///< the CT-e's paying party and its role word
  std::string GValorIPI;                      ///< the document's IPI total

  platform::db::TQuery *Q_ParametrosMateriais, *Q_VerificaTransportadora, *Q_BuscaNfe;
  platform::vcl::TLabel* lblCategoria;
  platform::vcl::TSpeedButton *B_OrdemCompra, *B_LimpaOC;

  /// Checks the XML (Triagem.h) and binds it: "NFE" an NF-e 2.00, any other text a CT-e 1.04.
  /// A refused text raises EImportacaoXML with the message for the user and binds nothing.
  void ExecutaWS(const std::string& sEspecie) override;
  /// The load of the show: "Entidade não cadastrada" (a box, then a silent abort) without an
  /// issuing entity; EImportacaoXML for a value that does not convert.
  void CarregaDadosNotaFiscal() override;

  /// CT-e: rebuilds the titles, from the carrier's rules or from the document's fat elements.
  void geraTitulosAutomaticos();
  /// CT-e: a hand-made title of 0 due on the issue date.
  void sbInserirTituloClick(platform::vcl::TObject* Sender);
  /// CT-e: deletes the current title.
  void sbExcluirTituloClick(platform::vcl::TObject* Sender);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  void insereTitulo(const platform::Variant& valor, const std::string& numero, const platform::Variant& vencimento,
                    const std::string& razaoSocial, int sequencial, int aprovado);
  void RxMTitulosfornecedorChange(platform::db::TField& campo);
};

/// The form while an opener holds it.
extern TF_Nota_Entrada_DE_PARA_Produtos* F_Nota_Entrada_DE_PARA_Produtos;
/// "NFe" or "CTe", set by the load.
extern std::string TipoDocumentoXML;

}  // namespace xml_import::generation1
