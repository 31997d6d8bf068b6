// U_Nota_Entrada_DE_PARA_Produtos_V2_Novo.h - the generation-2 supplier-XML
// import form: an NF-e 3.10, or a CT-e of layout 2.00 or later read through
// the CT-e 2.00 binding, checked and bound by ExecutaWS and read into the
// frame's tables by the load that FormShow runs (header, issuer entity and
// tax profile, installments or the carrier's automatic freight titles, and
// the CT-e's related documents).
//
// Refusals are message boxes that abort silently: the missing issuer
// ("Entidade não cadastrada"), a title supplier that is not registered
// (" - Fornecedor não existe!", caption "Títulos") and a document value that
// does not convert (naming its element). Each is found before any table is
// touched. Once loaded, a CFOP or tax situation typed or mapped into the
// item grid is checked (a box and a silent abort) and decides its rate
// columns (RegrasGrade.cpp). The form stays alive when closed; its opener
// releases it.
//
// The save (B_GravaClick, GravacaoV2.cpp) checks the dates and the category
// before any write, then writes the invoice, its items grouped by material
// (each checked for its warehouse's stock and its unit), the distribution
// rows and the document text in one transaction under the guard; after the
// commit it opens the new invoice in the list's editor.
#pragma once

#include "xml_import/U_ImportacaoXML.h"

#include <functional>
#include <memory>
#include <string>

namespace documents::nfe310 {
class TXMLTNfeProc;
}
namespace documents::cte200 {
class TXMLCteProc;
class TXMLImp;
}  // namespace documents::cte200
namespace platform::db {
class TQuery;
}
namespace platform::xml {
class TXMLDocument;
class TXMLNode;
}  // namespace platform::xml

namespace xml_import::generation2 {

class TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo : public TF_ImportacaoXML {
 public:
  explicit TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo(platform::vcl::TComponent* owner = nullptr);
  ~TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo() override;
  VCL_CLASS(TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo, TF_ImportacaoXML)

  documents::nfe310::TXMLTNfeProc* DocXML = nullptr;
  documents::cte200::TXMLCteProc* DocXMLCTe = nullptr;
  platform::xml::TXMLDocument& XMLDocument1();

  platform::db::TQuery *Q_ParametrosMateriais, *Q_VerificaTransportadora, *Q_BuscaNfe;

  /// Checks the XML (Triagem.h) and binds it: "NFE" an NF-e 3.10, any other text a CT-e.
  /// A refused text raises EImportacaoXML with the message for the user.
  void ExecutaWS(const std::string& sEspecie) override;
  /// The document load (run by FormShow); its refusals are boxes and a silent abort.
  void CarregaDadosNotaFiscal() override;
  /// The DANFE of the NF-e from the document manager.
  void btnPreviewClick(platform::vcl::TObject* Sender);
  /// The save: checks, then the invoice, its items and distribution in one transaction
  /// (a savepoint inside a caller's); a failure rolls back whole and raises
  /// "Importação não realizada!" + CR + CR + the first message. After the commit the
  /// new invoice is opened; a failure there names the imported document.
  void B_GravaClick(platform::vcl::TObject* Sender) override;
  /// The invoice key of the last save that committed (0 before).
  double UltimaNotaImportada = 0;

  // ---- the category and the mapping of the items (CategoriaEntradaV2.cpp) ----
  platform::db::TQuery *q_CategoriaEntrada, *Q_MaterialFornecedor, *Q_NatOperacao, *Q_STIcmsPara, *Q_IPIPara,
      *Q_PISCofinsPara, *Q_BuscaParametroImport, *Q_parametros_cte;
  /// The category exit: on the first positive exit the category is checked (an unknown one is a box
  /// and a silent abort) and taken, and the items are mapped; every positive exit proposes a CT-e's titles.
  void edt_CategoriaEntradaExit(platform::vcl::TObject* Sender) override;
  /// The document's items into the item table under the typed category (manual: the category's
  /// DE-PARA tables; automatic: the entry-tax rules, a missing rule shown and the form closed).
  /// An NF-e item's xPed joins the order table.
  void buscaDeParaCategoria();
  /// A CT-e's titles: the carrier's installment rules (locked), else one title per fat.
  void geraTitulosAutomaticos();
  void sbInserirTituloClick(platform::vcl::TObject* Sender);
  void sbExcluirTituloClick(platform::vcl::TObject* Sender);
  /// The current row's material: name, units, factor, warehouse and direct application; an unknown or
  /// blocked material is cleared with a box.
  void rxmDataProdutoChange();
  /// The factor of the material's conversion to `UnidadeDANFE` (as written), when there is one.
  void AtualizaFatorConversao(double CodigoMaterial, const std::string& UnidadeDANFE);
  /// ordemCompraDireta by the memo's first order that exists.
  void verificaOrdemCompraDireta();

  // ---- the purchase-order memo (OrdensCompraV2.cpp) ----
  platform::vcl::TSpeedButton *B_OrdemCompra, *B_LimpaOC;
  /// The picker: the chosen order's number becomes a memo line and every item's material is resolved again.
  void B_OrdemCompraClick(platform::vcl::TObject* Sender);
  /// Empties the memo.
  void B_LimpaOCClick(platform::vcl::TObject* Sender);
  /// The grid rules of every row again, from the first (the position kept): a row whose material is empty,
  /// gone or blocked is cleared with its box; a direct-application material gets its distribution from the
  /// orders when the order table has rows. Nothing when the current row has no material.
  void atualizaMateriaisItens();
  /// The show, then the memo's buttons follow the memo (an NF-e shows them, a CT-e not).
  void FormShow(platform::vcl::TObject* Sender) override;

 protected:
  /// After the commit: the list reopened on the new invoice, the editor prepared for it
  /// (NotaImportadaXML, SequenceNotaEntradaImportacao) and, when an item credits a tax,
  /// the items' unit costs recomputed by the editor.
  virtual void AbreNotaImportada(double chave);
  /// The document text as the opener loaded it into the invoice's ARQUIVO_XML.
  void GravaXMLNotaEntrada(double chave);

 private:
  double GravaNota();
  double categoriaAtual() const;
  std::unique_ptr<platform::db::TQuery> NovaInsercaoItem();
  void GravaItem(platform::db::TQuery& insercao, double chave, const std::function<void(platform::db::TQuery&)>& preenche);
  void mapeiaNFe(double categoria);
  void mapeiaCTe(double categoria);
  void ligaRegrasGrade();
  void almoxarifadoMaterial(double material);
  void criaOrdensCompra();
  struct Impl;
  std::unique_ptr<Impl> d;
  struct Mapeamento;
  std::unique_ptr<Mapeamento> m_mapeamento;
};

/// The form while an opener holds it.
extern TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo* F_Nota_Entrada_DE_PARA_Produtos_V2_Novo;
/// "NFe" or "CTe", set by the load.
extern std::string TipoDocumentoXML;

// ---- tax readers: every output emptied, then the first group with a situation ----
/// det/imposto/ICMS of an NF-e item.
void leICMSNFe(platform::xml::TXMLNode& icms, std::string& Aliquota, std::string& AliquotaST, std::string& Base,
               std::string& BaseST, std::string& Valor, std::string& ValorST, std::string& CST);
/// infCte/imp of a CT-e.
void leICMSCTe(documents::cte200::TXMLImp& imp, std::string& Aliquota, std::string& AliquotaST, std::string& Base,
               std::string& BaseST, std::string& Valor, std::string& ValorST, std::string& CST);
/// det/imposto/IPI, COFINS and PIS of an NF-e item.
void leIPI(platform::xml::TXMLNode& ipi, std::string& Aliquota, std::string& Base, std::string& Valor,
           std::string& CST);
void leCOFINS(platform::xml::TXMLNode& cofins, std::string& Aliquota, std::string& Base, std::string& Valor,
              std::string& CST);
void lePIS(platform::xml::TXMLNode& pis, std::string& Aliquota, std::string& Base, std::string& Valor,
           std::string& CST);

/// What the list's multi-CT-e import hands over for one CT-e of layout 4.00.
struct TImportacaoCTe {
  double CodigoEmpresa = 0;
  std::string UfEmpresa;
  std::string ChaveAcesso;
  std::string Xml;
};
/// The multi-CT-e road up to the load: creates the form (owner `owner`), binds
/// the CT-e and runs FormShow without showing. The caller sets the dates and the
/// category, runs the category exit and the save, and releases the form.
/// A refused document raises EImportacaoXML and leaves no form.
TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo* CarregaCTe(platform::vcl::TComponent* owner, const TImportacaoCTe& cte);

}  // namespace xml_import::generation2
