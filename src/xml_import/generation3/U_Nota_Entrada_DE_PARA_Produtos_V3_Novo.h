// U_Nota_Entrada_DE_PARA_Produtos_V3_Novo.h - the generation-3 supplier-XML
// import form: an NF-e 4.00, or a CT-e 3.00/4.00 read through the CT-e 2.00
// binding, checked and bound by ExecutaWS and read into the frame's tables
// by CarregaDadosNotaFiscal (header, issuer entity and tax profile, the
// supplier's open advances, installments and the CT-e's related documents).
//
// The category exit (CategoriaEntradaV3.cpp) checks the entry category,
// maps the items once per form (buscaDeParaCategoria: the category's
// DE-PARA tables, or the automatic entry-tax rules when the mode is on)
// and applies the category's flags; linked documents chosen so far are
// dropped only when the category changes.
//
// Installments lose the advances taken in due order, none below zero; a
// CT-e's installments are its fat elements only. Each document value that
// does not convert refuses the whole load, naming its element, before any
// table is touched. The form frees itself when closed; ImportaNFe is the
// road of the list's XML tab.
#pragma once

#include "xml_import/U_ImportacaoXML.h"

#include <memory>
#include <string>
#include <vector>

namespace documents::nfe400 {
class TXMLTNfeProc;
}
namespace documents::cte200 {
class TXMLCteProc;
}
namespace platform::db {
class TQuery;
class TDataSource;
}  // namespace platform::db
namespace platform::xml {
class TXMLDocument;
}
namespace platform::vcl {
class TEdit;
}

namespace xml_import::generation3 {

struct ConsultasCategoria;
struct ItemGravacaoV3;

class TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo : public TF_ImportacaoXML {
 public:
  explicit TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo(platform::vcl::TComponent* owner = nullptr);
  ~TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo() override;
  VCL_CLASS(TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo, TF_ImportacaoXML)

  double MultiCte_CONTA = 0, MultiCte_OBJETO_CUSTO = 0;
  std::string MultiCte_DESCR_CONTA_CONTABIL_MC, MultiCte_DESCR_OBJETO_CUSTO_MC;

  documents::nfe400::TXMLTNfeProc* DocXML = nullptr;
  documents::cte200::TXMLCteProc* DocXMLCTe = nullptr;
  platform::xml::TXMLDocument& XMLDocument1();

  double codFornecNf = 0;
  std::string AliquotaICMSReducao, AliquotaICMSReducaoST;
  std::string NumeroTitulo;
  double SeqTituloPagar = 0;
  int solicita_boletim_ocorrencia = 0, contrato_despesa = 0, ordem_compra_animais = 0;
  double ClienteBOCodigo = 0;
  std::string ClienteBOCnpj;
  std::string UFIni, UFFim;
  int vRealizaApontamentoRetornoNotaRemessa = 0, vCategoriaServico = 0, vIdModalidadeTransporte = 0;
  platform::Variant FormatoIcmsStRetido;
  double nValotTotalNF = 0;

  platform::db::TQuery *Q_FormatoST, *Q_ParametrosMateriais, *Q_VerificaTransportadora, *Q_BuscaNfe,
      *Q_Titulo_Adiantamento;
  platform::db::TDataSource* DS_Titulo_Adiantamento;
  /// The category row and the mapping's lookups.
  platform::db::TQuery *q_CategoriaEntrada, *Q_SituacaoTributaria, *Q_MaterialFornecedor, *Q_NatOperacao,
      *Q_STIcmsPara, *Q_IPIPara, *Q_PISCofinsPara, *Q_UltimoLancamento, *Q_BuscaParametroImport, *Q_parametros_cte;

  /// Checks the XML (Triagem.h) and binds it: "NFE" an NF-e 4.00, any other text a CT-e.
  /// A refused text raises EImportacaoXML with the message for the user.
  void ExecutaWS(const std::string& sEspecie) override;
  /// Raises "Entidade não cadastrada" without an issuer entity, EImportacaoXML for a bad value.
  void CarregaDadosNotaFiscal() override;
  /// The frame's creation; the multi-CT-e flag is cleared (its import sets it afterwards).
  void FormCreate(platform::vcl::TObject* Sender) override;
  /// Checks the category ("Categoria de entrada não cadastrada"), maps the items the first time,
  /// applies the category's flags and decides the automatic mode again.
  void edt_CategoriaEntradaExit(platform::vcl::TObject* Sender) override;
  /// Appends one row per NF-e item or CT-e component, mapped under the category's text.
  /// A rule not found in automatic mode raises; a document number that does not convert names its element.
  void buscaDeParaCategoria();
  /// The "Nota Remessa" column follows vRealizaApontamentoRetornoNotaRemessa.
  void MostraColunaNotaRemessa();
  /// Drops the chosen orders, B.O., cattle orders and contract.
  void LimpaDocumentosVinculados();
  /// CT-e only: the titles proposed again, by the carrier's installment rules (locked) or from the fat element.
  void geraTitulosAutomaticos();
  /// CT-e only: a title of 0 for the supplier, due on the emission date.
  void sbInserirTituloClick(platform::vcl::TObject* Sender);
  /// CT-e only: the current title deleted.
  void sbExcluirTituloClick(platform::vcl::TObject* Sender);
  /// The title's supplier name; a code that does not exist raises "Fornecedor não existe!".
  void RxMTitulosfornecedorChange();
  // ---- grid rules (GradeItensV3.cpp) ----
  /// The material of the current row: name, units, factors, warehouse; an unknown or blocked one is cleared and
  /// refused ("Material não existe ou está bloqueado!").
  void rxmDataProdutoChange();
  /// FatorConversao of the current row from the material's conversion to `UnidadeDANFE` (upper-cased), when any.
  void AtualizaFatorConversao(double CodigoMaterial, const std::string& UnidadeDANFE);
  /// The material resolution on every row with a material; the current row is kept.
  void atualizaMateriaisItens();
  // ---- linked documents (DocumentosVinculadosV3.cpp) ----
  platform::vcl::TGroupBox *gbOrdemCompra, *gbBoletimOcorrencia, *gbOrdemCompraAnimais, *gbContratoDespesas,
      *GRB_RegraFinanceira;
  /// ordemCompraDireta from the memo's first line that names an order (0 when none does).
  void verificaOrdemCompraDireta();
  /// The order's NUMERO_ORDEM for "year/number"; "" when there is none.
  void BuscaNumeroOrdemCompra(const std::string& Ordem, std::string& Numero);
  bool CategoriaExigeOrdemCompra(double Categoria);
  /// The boxes and switches of the category row: returns, contract, purchase orders (NF-e) or cattle orders.
  void ConfiguraDocumentosCategoria();
  bool NovaDevolucaoFinanceira();
  bool BOPedidoVendaCartao(double Nota);
  double SomaTitulosAdiantamento() { return TotalAdiantamentos(); }
  /// Called by the save: one NOTA_ENTRADA_DOCUMENTOS row per referenced document, when the category relates them.
  void GravaDocumentosReferenciados(double Nota);
  // ---- the save (GravacaoV3.cpp) ----
  /// Checks 1 to 10 (raised with their texts, nothing written), then everything in one transaction; a failure
  /// rolls it back and raises "Erro ao importar nota " + number + " - " + the message. After the commit the
  /// invoice is closed and opened in the editor; a failure there raises "Documento " + number +
  /// " - Importado com inconsistências!" and its message, the invoice kept.
  void B_GravaClick(platform::vcl::TObject* Sender) override;
  /// The invoice's key; the writes in their order.
  double GravaNota();
  double GravaCabecalho(bool devolucao, double codigoCliente);
  void GravaVinculosAnimaisBO(double chave);
  void GravaItens(double chave, std::vector<ItemGravacaoV3>& itens);
  /// ARQUIVO_XML := the document as the opener loaded it, whole.
  void GravaXMLNotaEntrada(double chave);
  // ---- the cost distribution (DistribuicaoV3.cpp) ----
  platform::vcl::TSpeedButton *BIncluirDistribuicao, *BExcluirDistribuicao;
  /// A row of value 0 for the current item's material and warehouse.
  void BIncluirDistribuicaoClick(platform::vcl::TObject* Sender);
  void BExcluirDistribuicaoClick(platform::vcl::TObject* Sender);
  /// Direct-application materials' rows from the listed orders, while the distribution is empty.
  void geraDistribuicaoOrdemCompra();
  /// Multi-CT-e mode: a row of the list's account and cost object for the first item.
  void geraDistribuicaoMultiCte();
  /// A freight category: a row of its freight account and cost object for the items' net total.
  void geraDistribuicaoFrete();
  void CompletaImportacao(double chave, platform::vcl::TObject* Sender);
  /// Frees the form.
  void FormClose(platform::vcl::TObject* Sender, platform::vcl::TCloseAction& Action) override;
  /// Sum of Valor over the advance rows of RxMTitulos.
  double TotalAdiantamentos();

  std::string PesquisaCodigoDePara(int Tipo) { return pesquisaCodigo(Tipo); }
  /// Valor := the chosen row's first column, "" when cancelled.
  void AbrePesquisaDePara(const std::string& SQL, platform::Variant& Valor, int CampoPadrao);
  void GeraDistribuicaoOrdemCompraItem(double CodigoMaterial) { carregaDistribuicaoOrdemCompra(CodigoMaterial); }
  /// The memo from the order table: year "/" number of each row, in order (after each post and delete).
  void AtualizaMemoOrdemCompra();
  // ---- the pickers (DocumentosVinculadosV3.cpp) ----
  platform::vcl::TSpeedButton *b_add_ordem, *b_exclui_ordem, *btnAdicionaBO, *btnExcluiBO, *btnAdicionaOcAnimais,
      *btnExcluiOcAnimais, *btnContrato, *btnParcela;
  platform::vcl::TcxGrid* grd_OrdCompAnimais;
  platform::vcl::TEdit *edtContrato, *edtParcela;
  platform::vcl::TLabel *txtContrato, *txtValor;
  platform::vcl::TcxDateEdit* edtDataVencimento;
  /// An open, approved, sent order of the issuer's supplier family, by its year/number, into the order table.
  void b_add_ordemClick(platform::vcl::TObject* Sender);
  void b_exclui_ordemClick(platform::vcl::TObject* Sender);
  /// A sales return of the issuer as a customer not yet tied to an invoice ("Cliente não encontrado! " without one).
  void btnAdicionaBOClick(platform::vcl::TObject* Sender);
  void btnExcluiBOClick(platform::vcl::TObject* Sender);
  void btnAdicionaOcAnimaisClick(platform::vcl::TObject* Sender);
  void btnExcluiOcAnimaisClick(platform::vcl::TObject* Sender);
  /// The supplier's contracts with a pending value; a choice runs the contract's exit.
  void btnContratoClick(platform::vcl::TObject* Sender);
  void edtContratoExit(platform::vcl::TObject* Sender);
  void edtContratoKeyDown(platform::vcl::TObject* Sender, platform::vcl::WORD& Key, platform::vcl::TShiftState Shift);
  /// The contract's open installments; a choice runs the installment's exit.
  void btnParcelaClick(platform::vcl::TObject* Sender);
  /// The installment by its number: due date, value and the list's v_numero_titulo.
  void edtParcelaExit(platform::vcl::TObject* Sender);
  void edtParcelaKeyDown(platform::vcl::TObject* Sender, platform::vcl::WORD& Key, platform::vcl::TShiftState Shift);
  /// A contract installment due before the entry date is refused.
  void edtDataVencimentoExit(platform::vcl::TObject* Sender);
  /// The DANFE of the NF-e from the document manager, opened only when complete and a PDF.
  void btnPreviewClick(platform::vcl::TObject* Sender);

 private:
  void ligaRegrasGrade();
  void criaDocumentosVinculados();
  void criaPickers();
  void ligaRegrasDistribuicao();
  void limpaContrato();
  /// Rule 7: warehouse and direct application of the current row's material.
  void almoxarifadoMaterial(double material);
  void mapeiaNFe(double categoria);
  void mapeiaCTe(double categoria);
  struct Impl;
  std::unique_ptr<Impl> d;
  std::unique_ptr<ConsultasCategoria> m_consultas;
};

/// The form while an opener holds it; read by the supplier-advance picker.
extern TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo* F_Nota_Entrada_DE_PARA_Produtos_V3_Novo;
/// "NFe" or "CTe", set by the load.
extern std::string TipoDocumentoXML;

/// What the list's XML tab hands over for one NF-e.
struct TImportacaoNFe {
  double CodigoEmpresa = 0;
  std::string UfEmpresa;
  std::string ChaveAcesso;
  std::string Xml;
};
/// The XML tab's road: creates the form (owner `owner`), binds the NF-e, finds
/// the supplier by the issuer's CNPJ, shows the form modally and releases it.
/// A refused document raises EImportacaoXML ("Erro ao importar XML: ...") and shows nothing.
void ImportaNFe(platform::vcl::TComponent* owner, const TImportacaoNFe& nota);

}  // namespace xml_import::generation3
