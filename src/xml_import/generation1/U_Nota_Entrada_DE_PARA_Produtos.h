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

#include <functional>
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
class TcxGridColumn;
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
  platform::vcl::TSpeedButton *B_OrdemCompra, *B_LimpaOC;

  /// Checks the XML (Triagem.h) and binds it: "NFE" an NF-e 2.00, any other text a CT-e 1.04.
  /// A refused text raises EImportacaoXML with the message for the user and binds nothing.
  void ExecutaWS(const std::string& sEspecie) override;
  /// The load of the show: "Entidade não cadastrada" (a box, then a silent abort) without an
  /// issuing entity; EImportacaoXML for a value that does not convert.
  void CarregaDadosNotaFiscal() override;

  // ---- entry category and item mapping ----
  platform::db::TQuery *q_CategoriaEntrada, *Q_MaterialFornecedor, *Q_NatOperacao, *Q_STIcmsPara, *Q_IPIPara,
      *Q_PISCofinsPara, *Q_BuscaParametroImport;
  /// The category typed: its name in lblCategoria; the first accepted one loads and maps the items
  /// (once per form); every positive one rebuilds the CT-e titles.
  /// (The frame's b_PesquisaClick and F3 in the field lead here.)
  void edt_CategoriaEntradaExit(platform::vcl::TObject* Sender) override;
  /// The document's items (NF-e det, CT-e Comp or one "FRETE") into RxMemoryData, mapped by the category.
  /// Every number is converted before a row is inserted; one that does not convert names its element.
  void buscaDeParaCategoria();

  // ---- lookups and the material ----
  /// Kinds 0 to 7 of the grid's buttons; "" when cancelled or for another kind.
  std::string PesquisaCodigoDePara(int Tipo);
  /// Valor := the chosen row's first column, "" when cancelled.
  void AbrePesquisaDePara(const std::string& SQL, platform::Variant& Valor);
  /// Name, unit, warehouse and factor of the current row's ProdutoPara, read in one statement, then the row
  /// posted ("Material não existe ou está bloqueado!" clears it). FatorConversao is the material's
  /// conversion of the supplier's unit, kept when there is none.
  void preencheDadosMaterial();
  /// ordemCompraDireta from the memo's first order.
  void verificaOrdemCompraDireta();
  /// A lookup button of the item grid's column bound to `campo`: ProdutoPara (0) and
  /// CodigoAlmoxarifado (5) leave the row in edit state; CfopPara (1), IcmsPara (2), IpiPara (3),
  /// CofinsPara (4) and UnidadeMaterial (7) post it. A cancelled lookup changes nothing.
  void BotaoColunaItem(const std::string& campo);
  /// F3 on an NF-e's code column (ProdutoPara, CfopPara, IcmsPara, IpiPara, CofinsPara): its lookup.
  void cxGrid1DBBandedTableView1EditKeyDown(platform::vcl::TcxGridColumn* coluna, platform::vcl::WORD& Key);

  // ---- purchase orders (NF-e) ----
  platform::db::TQuery* qryItensCompra;
  /// The supplier's open orders; a choice becomes a memo line, then the material handler and the items.
  void B_OrdemCompraClick(platform::vcl::TObject* Sender);
  /// Empties the memo and the order items.
  void B_LimpaOCClick(platform::vcl::TObject* Sender);
  /// IN-list key 0 from the memo's lines, then qryItensCompra reopened.
  void atualizaItensCompra();
  /// The DANFE of the NF-e from the document manager, opened only when complete and a PDF.
  void btnPreviewClick(platform::vcl::TObject* Sender);

  /// Ins in the titles grid adds a title (its popup's "&Adiciona"); anywhere else it runs the divergence report.
  void FormKeyDown(platform::vcl::TObject* Sender, platform::vcl::WORD& Key, platform::vcl::TShiftState Shift) override;

  /// CT-e: rebuilds the titles, from the carrier's rules or from the document's fat elements.
  void geraTitulosAutomaticos();
  /// CT-e: a hand-made title of 0 due on the issue date.
  void sbInserirTituloClick(platform::vcl::TObject* Sender);
  /// The titles grid's supplier lookup (kind 6): a chosen code goes into Fornecedor, the row left in edit state.
  void cxGrid2DBTableView1FornedeorPropertiesButtonClick(platform::vcl::TObject* Sender);
  /// CT-e: deletes the current title.
  void sbExcluirTituloClick(platform::vcl::TObject* Sender);

  // ---- the save ----
  /// Refusals as boxes before any write; then everything in one transaction (a savepoint inside a
  /// caller's), the document text included; only after the commit the boxes, AoImportar, the close
  /// and the unit costs of the new invoice. A failure inside rolls back whole and is raised unchanged.
  void B_GravaClick(platform::vcl::TObject* Sender) override;
  /// False, after its box, when the warehouse may not hold the material (TALVO_MAT.ESTOQUE).
  bool validaAlmoxarifadoMaterial(double Almoxarifado, double Material);
  /// A box and a silent abort when the unit is not registered.
  void validaUnidadeMedida(const std::string& unidade_medida);
  /// The documents the CT-e refers to, when the category relates documents.
  void gravaDocumentosRelacionados(double SequencialNota);
  /// The text as the opener loaded it, whole, on the invoice.
  void gravaArquivoXML(double SequencialNota);
  /// The unit costs of the new invoice's items through the entry-invoice editor (nothing without it).
  void atualizaDadosCustoMedioUnitario(double SQ_NotaEntrada);
  std::function<void()> AoImportar;  ///< run after the commit (the XML data dialog clears its key)
  double UltimaNotaImportada = 0;     ///< the key of the invoice the last save committed

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  void insereTitulo(const platform::Variant& valor, const std::string& numero, const platform::Variant& vencimento,
                    const std::string& razaoSocial, int sequencial, int aprovado);
  void RxMTitulosfornecedorChange(platform::db::TField& campo);
  void criaConsultasMapeamento();
  void criaOrdensCompra();
  void ligaEventosItens();
  /// The memo's lines into IN-list key 0; false when there are none.
  bool ordensNaClausula();
  platform::db::TQuery* m_material = nullptr;
  double fornecedorDoEmitente();
  // the save's steps
  double gravaCabecalho(bool devolucao, double cliente);
  void gravaItens(double chave, bool comOrdens, bool& aplicacaoDireta);
  void gravaRateioCusto(double chave, const std::string& material, double almoxarifado, double valor, double desconto,
                        double despesas, double frete);
  void gravaOrdensCompra(double chave);
  void gravaTitulos(double chave);
  std::unique_ptr<platform::db::TQuery> m_estoque, m_unidade;  ///< the item checks, prepared once
  bool m_notaComplemento = false, m_relacionaDocumentos = false;
  double m_fornecedorCodigos = 0;  ///< the supplier the supplier codes are learned for (0: none)
  double m_fornecedorTitulos = 0;  ///< the issuer's supplier code (its entity id when it is no supplier)
};

/// The statement of lookup kind `tipo` (0, 2 to 7) from numbers and fixed text only: kind 0 lists the
/// orders of IN-list key 0 when `comOrdens`; "" for kind 1 (built by the form) and unknown kinds.
std::string SqlPesquisaDePara(int tipo, double empresa, double material, bool comOrdens);
/// The IN-list key of the purchase-order memo's lines.
inline constexpr int kClausulaOrdens = 0;

/// The form while an opener holds it.
extern TF_Nota_Entrada_DE_PARA_Produtos* F_Nota_Entrada_DE_PARA_Produtos;
/// "NFe" or "CTe", set by the load.
extern std::string TipoDocumentoXML;

}  // namespace xml_import::generation1
