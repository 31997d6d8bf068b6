// U_ImportacaoXML.h - the frame both supplier-XML import forms share.
//
// A generation's form (V2: NF-e 3.10 and CT-e 2.00; V3: NF-e 4.00 and CT-e
// 3.00/4.00) derives from TF_ImportacaoXML and adds its binding (ExecutaWS)
// and its document load (CarregaDadosNotaFiscal). The frame holds what the
// generations have in common: the opener's members, the header controls,
// the nine memory tables (the V3 fields only where the generation asks for
// them), creation, show and close, the lookups behind the grid-column
// buttons (pesquisaCodigo, abrePesquisa), the column buttons and F3, the
// purchase-order memo refresh, the cost distribution seeded from purchase
// orders, and the divergence report of the hidden "new" button (answered
// by the form itself on Ins, since a hidden menu item answers no shortcut).
//
// States (the generation's operations):
//   1. created     FormCreate: Confere, ExisteRegraCTE, ExisteRegraNFE false;
//                  the form owns its entry-tax rules window
//   2. bound       ExecutaWS: the text checked (Triagem.h), then bound; a
//                  refused text raises EImportacaoXML and binds nothing
//   3. loaded      CarregaDadosNotaFiscal: header, advances, installments and
//                  related documents; Confere true
//   4. closed      FormClose: the generation says whether the form frees itself
// Typed codes and memo lines reach the database only as bound values or as
// numbers: the lookups' statements are built from numbers and fixed text.
#pragma once

#include "core/forms/C_DetailGrid5.h"
#include "platform/Variant.h"
#include "xml_import/Triagem.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::db {
class TField;
class TRxMemoryData;
class TDataSource;
}  // namespace platform::db
namespace platform::xml {
class TXMLDocument;
}
namespace platform::vcl {
class TGroupBox;
class TLabel;
class TMemo;
class TPanel;
class TSpeedButton;
class TcxDateEdit;
class TcxGrid;
class TcxGridColumn;
class TcxGridDBBandedTableView;
class TcxGridDBTableView;
}  // namespace platform::vcl
namespace platform::print {
class TppReport;
}
namespace core {
class TNumEdit;
}
namespace entry_invoice {
class TF_Nota_Entrada_Detalhe_Item_RegrasImposto;
}

namespace xml_import {

enum class Geracao { V1, V2, V3 };

/// A CT-e component as its item was written: what the next CT-e of the category is mapped with.
struct ParametroCte {
  std::string ProdutoDescricao;  ///< the component's name as the grid holds it
  double CodigoMaterial = 0;
  std::string UnidadeMedida, CstIcms;
  double AliquotaIcms = 0;
  std::string CstIpi;
  double AliquotaIpi = 0;
  std::string CstPisCofins;
  double AliquotaPis = 0, AliquotaCofins = 0;
};

/// q named nome, on "Data_Base", with the lines of its statement.
void DefineSql(platform::db::TQuery& q, const char* nome, std::initializer_list<const char*> linhas);
/// The queries the generation-2 and -3 forms share: the company's material parameters
/// (Q_ParametrosMateriais), the carrier's installment rules for a supplier and category
/// (Q_VerificaTransportadora) and the company's NF-e of an access key (Q_BuscaNfe).
void DefineConsultasTransportadora(platform::db::TQuery& parametrosMateriais,
                                   platform::db::TQuery& verificaTransportadora, platform::db::TQuery& buscaNfe);

/// Numbers a lookup statement is built from (never typed text).
struct ContextoPesquisa {
  double CodigoEmpresa = 0;
  double Material = 0;         ///< the current item's material, 0 when not a number
  double CodigoFornecedor = 0;  ///< kind 1: the issuer's supplier; kind 10: codigo_fornecedor
  std::string UfFornecedor;     ///< kind 1: the issuer's state ("RO" lists every code)
  bool ComOrdens = false;       ///< kind 0: the memo's orders are in TALVO.CLAUSULA_IN set 97
  double ContaContabil = 0;     ///< kind 9: codigo_conta_contabil of the distribution row's account
  double PossuiObjetoCusto = 0;  ///< kind 9: the account's possui_objeto_custo
};

/// The IN-list set that carries the purchase-order memo's lines to the lookups.
inline constexpr int kClausulaOrdensMemo = 97;

/// The statement and default search column of a lookup kind; "" for an unknown kind.
struct SqlPesquisa {
  std::string sql;
  int campoPadrao = 2;
};
/// Kinds 0 and 2 to 10; kind 1 needs the form (DefineRegraCFOP) and is built by it.
SqlPesquisa MontaSqlPesquisa(int tipo, const ContextoPesquisa& c);
/// Kind 1 without a restricting rule: the entry codes, of type DE or FE unless the state is "RO".
std::string SqlNaturezaOperacaoEntrada(const ContextoPesquisa& c);

/// The purchase-order picker's statement (parameters codigo_empresa, fornecedor, data_emissao).
std::string SqlPesquisaOrdensCompra();

class TF_ImportacaoXML : public core::TF_DetailGrid5 {
 public:
  TF_ImportacaoXML(platform::vcl::TComponent* owner, Geracao geracao);
  ~TF_ImportacaoXML() override;
  VCL_CLASS(TF_ImportacaoXML, TF_DetailGrid5)

  Geracao Versao() const { return m_geracao; }

  // ---- set by the openers ----
  double CodigoEmpresa = 0;
  std::string UfEmpresa;
  std::string nChaveAcesso;
  std::string nEspecie;       ///< "NFE" or "CTE"
  double codigo_fornecedor = 0;
  std::string CNPJEmitente;   ///< written by ExecutaWS
  std::string TipoAmbiente;   ///< nothing sets or reads it
  /// The entry category chosen (Null until then).
  const platform::Variant& SeqCategoriaEntrada() const { return FSeqCategoriaEntrada; }
  void SetSeqCategoriaEntrada(const platform::Variant& Value) { FSeqCategoriaEntrada = Value; }

  // ---- state of one import ----
  bool ExisteRegraCTE = false, ExisteRegraNFE = false;
  std::string SQLRegraCFOPCTE, SQLRegraCFOPNFE;
  bool Confere = false;
  double CodigoProdutoAux = 0, codFornec = 0, IdEntidade = 0;
  std::string UF, ChaveAcessoNFe, DataEmissao, NumeroNota, Serie, Especie;
  std::string DespesasAcessorias, ValorTotal, Descontos, TotalProdutos, valorServico, ValorIPINota, ValorFrete,
      SubstituicaoICMS, PlacaTransporte, UFTransportadora, PesoBruto, PesoLiquido, EspVol;
  std::string CstICMS, CstIPI, CstCOFINS, CstPIS, ValorICMS, ValorICMSST, ValorIPI, ValorCOFINS, ValorPIS;
  std::string AliquotaICMS, AliquotaICMSST, AliquotaIPI, AliquotaCOFINS, AliquotaPIS, BaseICMS, BaseICMSST, BaseIPI,
      BaseCOFINS, BasePIS;
  int ordemCompraDireta = 0;
  bool geraCustoMedio = false;
  std::string CNPJDestinatario;
  std::string UfDestinatario;  ///< V3: the company's UF, written by the load
  std::string nNF;             ///< nothing fills it; prefixes some messages
  double old_Categoria = 0, calcula_qtd = 0;
  std::string cMunicipioOrigem, cMunicipioDestino;
  int EnquadramentoFornecedor = 0, EnquadramentoCliente = 0, NaturezaEstabelecimento = 0;
  std::string EnquadramentoFornecedorDescricao, EnquadramentoClienteDescricao, NaturezaEstabelecimentoDescricao;
  int IdClassificacaoFiscal = 0;
  bool vImpostoEntradaAutomatico = false;
  bool permiteAlterarAliqPISCOFINS = false;  ///< V3: the category lets the PIS/COFINS rates be typed
  platform::Variant vDataImpostoEntradaAutomatico;

  // ---- memory tables ----
  platform::db::TRxMemoryData* RxMemoryData;
  platform::db::TRxMemoryData* RxMemoryDataAux;
  platform::db::TRxMemoryData* RxMTitulos;
  platform::db::TRxMemoryData* RxMemoryDocRelacionados;
  platform::db::TRxMemoryData* RxMDistribuicaoCusto;
  platform::db::TRxMemoryData* RxMDistribuicaoCustoAux;
  platform::db::TRxMemoryData* RxMemoryOrdemCompra;
  platform::db::TRxMemoryData* RxMemoryBO;         ///< V3 only (the V2 form leaves it closed)
  platform::db::TRxMemoryData* RxMemoryOcAnimais;  ///< V3 only

  // ---- controls ----
  platform::vcl::TLabel *L_Documento, *L_Remetente, *L_Valor, *lbPreenchimento, *lblCategoria;
  platform::vcl::TcxDateEdit *edt_DataEmi, *edt_Data;
  core::TNumEdit* edt_CategoriaEntrada;
  platform::vcl::TSpeedButton *b_Pesquisa, *btnPreview, *btnVisualizaRegrasImpostos, *sbInserirTitulo,
      *sbExcluirTitulo;
  platform::vcl::TMemo* Memo_OrdemCompra;
  platform::vcl::TPanel *pTituloPagar, *pnlGerandoNota;
  platform::vcl::TGroupBox *grpDocReferenciados, *grpTituloPagar, *GBDistribuicao;
  platform::vcl::TcxGrid *cxGrid1, *cxGrid2, *cxGridDocumentos, *cxGridDBDistribuicaoFinanceira;
  platform::vcl::TcxGridDBBandedTableView* cxGrid1DBBandedTableView1;
  platform::vcl::TcxGridDBTableView *cxGrid2DBTableView1, *cxGridDocumentosDBTableView1, *cxGridDistribuicaoView;
  platform::print::TppReport* ppRDivergencia;
  /// The rules window of this import, owned by the form.
  entry_invoice::TF_Nota_Entrada_Detalhe_Item_RegrasImposto* RegrasImposto() const;

  /// The column of the item grid bound to `campo`; nullptr when none.
  platform::vcl::TcxGridColumn* ColunaItem(const std::string& campo) const;

  // ---- the generation's operations ----
  /// Checks and binds the loaded XML for the kind ("NFE": NF-e; anything else: CT-e).
  virtual void ExecutaWS(const std::string& sEspecie) = 0;
  /// Reads the bound document into the form.
  virtual void CarregaDadosNotaFiscal() = 0;
  /// The form's XML text as the opener loaded it.
  void CarregaXML(const std::string& texto);
  /// The same with the text as a check already left it: checked as a CT-e and parsed in
  /// `lido`, which ExecutaWS takes over instead of parsing the text again.
  void CarregaXML(const std::string& texto, std::shared_ptr<platform::xml::TXMLDocument> lido);
  const std::string& TextoXML() const;

  // ---- handlers ----
  void FormCreate(platform::vcl::TObject* Sender) override;
  void FormShow(platform::vcl::TObject* Sender) override;
  /// Ins runs the divergence report (B_Novo and Novo1 are hidden).
  virtual void FormKeyDown(platform::vcl::TObject* Sender, platform::vcl::WORD& Key, platform::vcl::TShiftState Shift);
  /// The divergence report of today's imports of the company.
  void B_NovoClick(platform::vcl::TObject* Sender) override;
  /// The save is a later step: says so.
  void B_GravaClick(platform::vcl::TObject* Sender) override;
  /// The category field's exit: the generation checks the category and maps the items (the frame does nothing).
  virtual void edt_CategoriaEntradaExit(platform::vcl::TObject* Sender);
  /// The category search (ordered by description); a choice becomes the field's text and runs the exit.
  void b_PesquisaClick(platform::vcl::TObject* Sender);
  /// The hint stays visible while the entry date or a non-zero category is missing.
  void AtualizaPreenchimento();
  /// The entry date's value changed: the hint and the automatic mode are decided again.
  void edt_DataPropertiesEditValueChanged(platform::vcl::TObject* Sender);
  /// The automatic entry-tax mode, by the entry date; the rules button and the tax columns follow it.
  virtual void HabilitaDesabilitaImpostoEntradaAutomatico();
  void HabilitaDesabilitaColunasImpostoAuto();

  /// Runs the shared lookup; the chosen row's first column, "" when cancelled.
  platform::Variant abrePesquisa(const std::string& SQL, int CampoPadrao = 2);
  /// The lookup of a kind (0 to 10), the chosen code as text ("" when cancelled or unknown).
  std::string pesquisaCodigo(int Tipo);
  /// Kind 1's rule for the current item: entry CFOPs of the scope of its CfopDe (NF-e; V2 any document).
  void DefineRegraCFOP();
  /// Refuses a CfopPara out of the current item's scope: V3 raises, V2 warns and aborts.
  /// A CfopDe or CfopPara that is not a number raises the conversion error.
  void ValidaCFOPPara();
  /// A button of the item grid's column bound to `campo` (CfopPara, IcmsPara, IpiPara, CofinsPara, ProdutoPara, NotaRemessa).
  void BotaoColunaItem(const std::string& campo);
  /// F3 on the item grid with `coluna` focused: its button, for an NF-e outside the automatic mode.
  void cxGrid1DBBandedTableView1EditKeyDown(platform::vcl::TcxGridColumn* coluna, platform::vcl::WORD& Key);
  /// "% Redução" typed on the current item: only on an ICMS "PARA" of 020 or 070 (empty always passes).
  /// A refusal shows its text, clears the value and aborts; during a multi-CT-e import it raises.
  void ValidaReducaoIcms(const platform::Variant& valor);
  /// The purchase-order picker's lookup: the issuer's family's open orders of the company, valued at the
  /// entry date; the chosen order's NUMERO_ORDEM, Clear when nothing is chosen.
  platform::Variant pesquisaOrdemCompra();
  /// Merges the memo's orders with the order table's (sets 98 and 99), distinct, then refills the memo.
  void atualizaOrdensCompra();
  /// Seeds the distribution of `CodigoMaterial` from the memo's purchase orders, once.
  void carregaDistribuicaoOrdemCompra(double CodigoMaterial);

  // ---- steps the generation-2 and -3 saves share, in their transaction (GravacaoComum.cpp) ----
  /// The header parameters both generations bind alike: key, party (the customer for a return), company,
  /// number, series, species, dates, password, user, state, the document's amounts as numbers, transport
  /// and the access key without "NFe".
  void PreencheCabecalho(platform::db::TQuery& q, double chave, bool devolucao, double codigoCliente);
  /// The supplier's code of each own material (codFornec's), as written; a code without digits learns nothing.
  void AprendeCodigosFornecedor();
  /// The document unit's conversion of each row (V3 refuses a missing one, V2 learns it) and, for rows not
  /// marked "Agrupar Qtde", the category's four DE-PARA pairs; `ordem` the rows in their order.
  void AprendeMapeamentos(const std::vector<int>& ordem);
  /// ORDEM_COMPRA_ENTREGUE for each order of the memo, received by the invoice unless closes receive them.
  void GravaOrdensCompra(double chave);
  /// The titles in due-date order, numbered NumeroNota-1, -2 ..., with their cost rows and approval; an advance
  /// row (V3) links its title to the invoice.
  void GravaTitulos(double chave);
  /// One NOTA_ENTRADA_DOCUMENTOS row per referenced document, when the category relates documents: an access
  /// key found among the company's NF-e (`buscaNfe`, Q_BuscaNfe) names it, else "I" with its key; a paper or
  /// producer note by its own value only (a value that is not a number names none).
  void GravaDocumentosRelacionados(double chave, platform::db::TQuery& buscaNfe);
  /// The items' box quantities.
  void AtualizaQuantidadeCaixa(double chave);
  /// Called by the save, inside its transaction, after each CT-e item is written: a component the category
  /// does not remember yet is remembered with that item's values (upper-cased name); a rolled-back save leaves
  /// nothing, so the next one learns it again. V1 finds a remembered name as stored and only while its
  /// material is registered, V3 in any letter case.
  void gravaParametrosCte(const ParametroCte& item);

  // ---- item checks the saves call (RegrasGrade.cpp) ----
  /// The warehouse stocks the material; otherwise says so and returns false (V3 raises it during the
  /// multi-CT-e import).
  bool verificaAlmoxarifadoMaterial(double Almoxarifado, double Material);
  /// An unknown unit refused with "Unidade de Medida informada não existe! Por Favor verifique!" (V3 looks it
  /// up upper-cased and raises; V2 as written, a box captioned "Nota Entrada" and abort).
  void validaUnidadeMedida(const std::string& unidade_medida);
  /// The auxiliary quantity: the purchase factor × the quantity, or the converted quantity when the category asks.
  double retornaQtd(const std::string& unidade, double codigoMaterial, double produtoQtde, double qtdeConvertida);

 protected:
  /// The loaded text checked as the kind (Triagem) and parsed into doc; a tree handed over
  /// by CarregaXML for the same text, kind and options is taken over as it stands.
  TriagemResult TriaXML(platform::xml::TXMLDocument& doc, TipoDocumento tipo);
  /// The item grid's CFOP and tax-situation rules (RegrasGrade.cpp): the checks of a typed CfopPara,
  /// IcmsPara, IpiPara and CofinsPara once Confere is set, and the rate columns a situation's change
  /// decides; `tipoDocumento` the generation's "NFe"/"CTe" of the loaded document.
  void LigaRegrasSituacoes(const std::string& tipoDocumento);
  /// The grid rules' query of the statement `sql` (one per statement text, kept with the form), closed.
  platform::db::TQuery* consultaRegra(const char* sql);
  /// The same for a statement built at run time, kept by its text.
  platform::db::TQuery* consultaRegra(const std::string& sql);
  /// The item grid's column of a rate field, looked up once.
  platform::vcl::TcxGridColumn* colunaAliquota(const char* campo);
  /// A rule's refusal: V3 raises `texto`; V2 shows nNF + " - " + texto captioned `caption` and aborts.
  [[noreturn]] void recusaRegra(const std::string& texto, const char* caption);
  /// The memo's non-blank lines into IN-list set kClausulaOrdensMemo; false when there are none.
  bool ordensDoMemoNaClausula();
  ContextoPesquisa contextoPesquisa() const;
  /// A field of the item table by a literal name, looked up once: the table's fields are defined at its
  /// creation and live as long as the form.
  platform::db::TField& campoItem(const char* nome) {
    platform::db::TField*& f = m_camposItem[nome];
    if (!f) f = &itemPorNome(nome);
    return *f;
  }

 private:
  platform::db::TField& itemPorNome(const char* nome) const;
  std::unordered_map<const char*, platform::db::TField*> m_camposItem;
  struct Impl;
  std::unique_ptr<Impl> d;
  Geracao m_geracao;
  platform::Variant FSeqCategoriaEntrada;
  std::map<const void*, std::unique_ptr<platform::db::TQuery>> m_regras;
  std::map<std::string, std::unique_ptr<platform::db::TQuery>> m_regrasTexto;
  std::map<std::string, platform::vcl::TcxGridColumn*> m_colunasAliquota;
};

}  // namespace xml_import
