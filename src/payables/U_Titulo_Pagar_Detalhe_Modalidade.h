// U_Titulo_Pagar_Detalhe_Modalidade.h - "Modalidade de Pagamento": one payment
// modality row of a payable title (the payable editor's Q_Titulo_Modalidade),
// edited on the tab of its paying bank.
//
// The thirteen bank tabs, their launch-form sub-tabs and the field panels
// are built from tables (U_Titulo_Pagar_Detalhe_Modalidade.cpp); which of
// them shows follows the row's bank, layout and launch form
// (AjustaTelaModalidade, Modalidade_Regras.cpp, again as tables). The
// tribute payment codes, the GPS code list, the FGTS boxes and the
// Citibank branches are Modalidade_Tributos.cpp. The row stays in the
// payable editor's cached updates until Grava posts (the payable editor's
// before-post rules), applies and commits it in one unit.
//
// The launch-form lists of the nine fixed-list tabs are
// U_Titulo_Pagar_Detalhe_Modalidade_Lancamento.cpp, those of the four
// database-listed banks _Listas.cpp, the bank exits, lookups and the
// supplier update _Favorecido.cpp. The boleto barcodes and their field grid,
// the utility and tribute bills with barcode and the PIX key editors are
// _CodBarras.cpp, the serial barcode reader _Leitor.cpp. The bank registry
// opens through its contract.
#pragma once

#include "core/forms/C_DetailGrid2.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {
class TDataSet;
class TUpdateSQL;
class TDataSource;
class TField;
class TQuery;
}  // namespace platform::db
namespace platform::serial {
class TComDataPacket;
class TComPort;
}  // namespace platform::serial
namespace platform::vcl {
class TCustomRadioGroup;
class TDBCheckBox;
class TDBComboBox;
class TDBEdit;
class TDBMemo;
class TDBRadioGroup;
class TDBText;
class TDBTimeEdit;
class TEdit;
class TLabel;
class TPageControl;
class TPanel;
class TTabSheet;
}  // namespace platform::vcl

namespace payables {

class TF_Titulo_Pagar_Detalhe;
struct TCodBarFEBRABAN;

namespace modalidade {

/// The kinds of launch-form sub-tab of a bank tab.
enum class Sub { Credito, Liquidacao, Tributo, Ipva, ContasBarras, Pix, Doc, Terceiro, ChequeOp, Dda };

/// The kinds of field panel of a bank tab (bits).
enum Painel : unsigned {
  Favorecido = 1u << 0,
  DadosFavorecido = 1u << 1,
  Exercicio = 1u << 2,
  Parcela = 1u << 3,
  Receita = 1u << 4,
  OutrasEntidades = 1u << 5,
  InscricaoEstadual = 1u << 6,
  DividaAtiva = 1u << 7,
  TipoServicoTributo = 1u << 8,
  Fgts = 1u << 9,
  Honorario = 1u << 10,
  CodigoInss = 1u << 11,
  Referencia = 1u << 12,
};

/// One bank tab as built: its sheet, sub-tab page control, sub-tabs and panels.
struct Aba {
  int banco = 0;
  int cnab240 = -1;  ///< 237 only: 1 the CNAB 240 tab, 0 the PagFor tab
  std::string sufixo;
  platform::vcl::TTabSheet* aba = nullptr;
  platform::vcl::TPageControl* paginas = nullptr;
  std::vector<platform::vcl::TTabSheet*> subs;
  std::vector<Sub> tipos;
  std::map<unsigned, platform::vcl::TPanel*> paineis;
  platform::vcl::TLabel* lblExercicio = nullptr;
  /// The reference-number edit of the tribute sub-tab (Real, Santander, Unibanco).
  platform::vcl::TDBEdit* referencia = nullptr;
  platform::vcl::TTabSheet* sub(Sub k) const;
  platform::vcl::TPanel* painel(unsigned k) const;
};

}  // namespace modalidade

class TF_Titulo_Pagar_Detalhe_Modalidade : public core::TF_DetailGrid2 {
 public:
  explicit TF_Titulo_Pagar_Detalhe_Modalidade(TF_Titulo_Pagar_Detalhe& editor);
  ~TF_Titulo_Pagar_Detalhe_Modalidade() override;
  VCL_CLASS(TF_Titulo_Pagar_Detalhe_Modalidade, TF_DetailGrid2)

  /// The paying bank's electronic-payment layout ("CNAB 240" picks the Bradesco CNAB 240 tab).
  std::string leiaute_pagfor;
  /// The boleto bank for which a barcode type was last proposed.
  double NovoCodBanco = 0;

  // the paying bank above the bank tabs
  platform::vcl::TPanel* pnlBanco;
  platform::vcl::TDBEdit* DBEdit2;  ///< CODIGO_BANCO_MODALIDADE
  platform::vcl::TSpeedButton *SpeedButton6, *SpeedButton7;  ///< "Pesquisa Banco", "Cadastrar Bancos"
  platform::vcl::TDBText* DBText2;  ///< BANCO_MODALIDADE
  platform::vcl::TSpeedButton *B_AtualizaCadForn, *B_Leitor;
  platform::vcl::TPageControl* PageControl1;
  // Bradesco PagFor
  platform::vcl::TPageControl* PageControl2;
  platform::vcl::TTabSheet *TabSheet_cc, *TabSheet_doc, *TabSheet_terceiro, *TabSheet_ChequeOp, *TabDDA;
  platform::vcl::TDBEdit* DBEdit1;  ///< VALOR (read by the payable editor's value rule)
  platform::vcl::TDBComboBox* DBComboBox1;  ///< DESCRICAO_MODALIDADE (read by the boleto rule)
  platform::vcl::TDBEdit *DBEdit19, *edBanco;  ///< CODIGO_BANCO_FORNECEDOR of the credit and third-party pages
  platform::vcl::TEdit* Edit1;                  ///< INSTRUCAO
  platform::vcl::TDBRadioGroup *AdrockRadioGroup5, *AdrockRadioGroup2, *AdrockRadioGroup3, *AdrockRadioGroup4;
  platform::vcl::TLabel *lblTipoDocumento, *lblHoraConsultaSaldo, *lblHoraConsultaSaldoDoc;
  platform::vcl::TDBTimeEdit *dtHoraConsultaSaldo, *dtHoraConsultaSaldoDoc;  ///< HORA_CONSULTA_SALDO
  platform::vcl::TPanel* Panel14;
  // HSBC
  platform::vcl::TPageControl* PageControl3;
  platform::vcl::TTabSheet *TabSheet1, *TabSheet2;
  platform::vcl::TDBComboBox* DBComboBox2;
  platform::vcl::TDBEdit *DBEdit3, *DBEdit7, *DBEdit8, *DBEdit9, *DBEdit10, *DBEdit11, *DBEdit13;
  platform::vcl::TLabel* lblCodigoInssHSBC;
  platform::vcl::TSpeedButton* SpeedButton9;
  platform::vcl::TDBText* DBTextInssHSBC;
  platform::vcl::TDBRadioGroup* AdrockDBRadioGroup12;
  // the tribute codes
  platform::vcl::TDBEdit *dbtCodigoPagamentoItau, *dbtCodigoPagamentoBradesco, *Edt_CodigoPagamentoSicoob,
      *edtSofisaTributoCodPagamento, *edtBanrisulTributoCodPagamento;
  platform::vcl::TDBEdit *dbeCodReceitaUnb, *dbeTipoDocUnb, *dbeFilialCitiBank;
  platform::vcl::TSpeedButton *psqCodPagGPSUnb, *psqTipoDocUnb, *psqFilialCitiBank;
  platform::vcl::TLabel* lblFilialCitiBank;
  platform::vcl::TDBCheckBox *ckPagFGTSBB, *ckPagFGTSReal, *CkBPgtoFGTSSicoob, *cxDBCheckBox1, *cxDBCheckBox2;
  // PIX and clearing house
  platform::vcl::TDBRadioGroup *rgpBanrisulCamaraCompensacao, *ckb_Banrisul_tipo_chave_pix;
  platform::vcl::TDBMemo* edt_Banrisul_chave_pix;
  platform::vcl::TPanel *pnlPagadorItau, *pnlObservacao;

  /// The GPS payment codes, the Citibank branches and the barcode-field template (built at creation).
  const std::string& SQL_TipoDocUnb() const { return m_sqlTipoDocUnb; }
  const std::string& SQL_FilialCitiBank() const { return m_sqlFilialCitiBank; }
  const std::string& SQL_Boleto() const { return m_sqlBoleto; }

  /// The bank tabs in their order on PageControl1.
  const std::vector<modalidade::Aba>& Abas() const { return m_abas; }
  /// The tab of `banco` (237: by the layout); nullptr for a bank without one.
  const modalidade::Aba* AbaDoBanco(int banco) const;
  /// A control of the form by name; throws when there is none.
  platform::vcl::TControl& Controle(std::string_view nome) const;

  void FormCreate(platform::vcl::TObject* Sender) override;
  void FormShow(platform::vcl::TObject* Sender) override;
  /// The Banrisul PIX checks, then the base save.
  void Grava() override;
  void B_GravaClick(platform::vcl::TObject* Sender) override;
  /// Only the tab of the row's paying bank, then the field rules.
  void MostraTabBanco();
  /// The sub-tabs, panels and options of the bank tab for the row's launch form; the favoured, payer
  /// and drawer defaults.
  void AjustaTelaModalidade();
  /// The barcode-field grid's values into the row (all, or the current field).
  void SetaValorCampoBoleto(bool todosCampos);
  void PageControl1Change(platform::vcl::TObject* Sender);
  /// The bank page control's font is bold; these groups' captions turn regular when their page shows.
  void TabBrasilShow(platform::vcl::TObject* Sender);
  void TabRealShow(platform::vcl::TObject* Sender);
  void TabCreditoCCBBShow(platform::vcl::TObject* Sender);
  /// The typed paying bank: a number, its layout and name read, the tab chosen again.
  void DBEdit2Exit(platform::vcl::TObject* Sender);

  // tribute payment codes (Modalidade_Tributos.cpp)
  /// The code looked up in TALVO_RH.PARAMETRO_PAGAMENTO_INSS: key and description, or the message.
  void CodigoPagamentoExit(platform::vcl::TObject* Sender);
  /// HSBC: the description and key by the code, no message; an unknown code clears both.
  void DBEdit11Exit(platform::vcl::TObject* Sender);
  /// The lookup of the six code edits (F3); a chosen code runs the edit's exit.
  void CodigoPagamentoClick(platform::vcl::TDBEdit* edit, bool estrito);
  void psqCodPagGPSUnbClick(platform::vcl::TObject* Sender);
  void psqTipoDocUnbClick(platform::vcl::TObject* Sender);
  void psqFilialCitiBankClick(platform::vcl::TObject* Sender);
  /// The branch name of CODIGO_FILIAL shown (empty for a code not in the list).
  void dbeFilialCitiBankExit(platform::vcl::TObject* Sender);
  /// "Pagamento de FGTS": a new row ticked gets TIPO_CONTRIBUINTE 2; the field rules again.
  void PagamentoFgtsClick(platform::vcl::TObject* Sender);

 private:
  TF_Titulo_Pagar_Detalhe& m_editor;
  std::vector<modalidade::Aba> m_abas;
  std::string m_sqlTipoDocUnb, m_sqlFilialCitiBank, m_sqlBoleto, V_ModalidadePagamento;
  platform::db::TDataSource* ds() const;
  platform::db::TQuery& row() const;
  void monta();
  void montaTributos();
  /// The show's PagFor and HSBC sub-tab set-up.
  void montaPagFor(const std::string& codigo);
  void montaHSBC(const std::string& codigo);
  /// The Banrisul clearing house and PIX key checks; false when the save must stop.
  bool pixBanrisulPermite();

  // ---- launch forms, database-listed banks, favoured bank and supplier data -------------------
  // (U_Titulo_Pagar_Detalhe_Modalidade_Lancamento.cpp, _Listas.cpp, _Favorecido.cpp)
 public:
  /// The per-bank lists of the database-listed banks (Banrisul, Safra, Sofisa, Sicoob).
  std::unique_ptr<platform::db::TQuery> Q_ModalidadePagFor, Q_FinalidadeDocPagto, Q_CompTipoServicoPagto,
      Q_FinalidadeTedPagto;
  std::unique_ptr<platform::db::TDataSource> DS_ModalidadePagFor, DS_FinalidadeDocPagto, DS_CompTipoServicoPagto,
      DS_FinalidadeTedPagto;
  /// Banco do Brasil: the launch form's code and columns by the combo's position; nothing for another bank.
  void SetaModalidadeBB();
  /// The fixed lists: Bradesco PagFor and HSBC arrange their own sub-tabs; the others run the field rules.
  void DBComboBox1Change(platform::vcl::TObject* Sender);
  void DBComboBox2Change(platform::vcl::TObject* Sender);
  void dbFormaLancamentoChange(platform::vcl::TObject* Sender);
  /// The supplier's bank proposed, the credit notice, the note warning of a mode that does not carry it.
  void dbFormaLancamentoSantanderChange(platform::vcl::TObject* Sender);
  /// The four lists reopened for the row's paying bank.
  void AbreListasBanco();
  void MostraTabModalidadeBanrisul();
  void MostraTabModalidadeSafra();
  void MostraTabModalidadeSofisa();
  void MostraTabModalidadeSicoob();
  /// The column defaults of a new row by its launch form; nothing once the row is posted.
  void IniciaCamposModalidadeBanrisul();
  void IniciaCamposModalidadeSafra();
  void IniciaCamposModalidadeSofisa();
  void IniciaCamposModalidadeSicoob();
  /// Banrisul's (and Safra's) clearing house: the PIX panel by the choice; PIX outside "45" refused.
  void rgpBanrisulCamaraCompensacaoClick(platform::vcl::TObject* Sender);
  /// "Atualizar Fornecedor": the row's PIX key, or its bank account, into the supplier's registry.
  void B_AtualizaCadFornClick(platform::vcl::TObject* Sender);
  /// The bank account update of the supplier, in a transaction of its own; false when no row changed.
  bool AtualizaContaFornecedor();
  /// The favoured bank's exit kinds: the name only, with the DDA panel, cleared when empty, Banco do Brasil's,
  /// with a box for an unknown bank, refusing an unknown bank.
  enum class Saida { Silenciosa, Dda, Simples, BB, Aviso, Estrita };

 private:
  void montaLancamentos();
  /// Real, Unibanco, Citibank, Itaú and Bradesco CNAB 240: preamble, item, tail, field rules.
  void lancaFixo(int banco);
  void montaListas();
  void montaFavorecido();
  /// The Banrisul, Safra, Sofisa and Sicoob arrangements of the field rules (sub-tab, then defaults).
  void arranjaBancoLista(int banco);
  void contaBanrisul(const std::string& codigo);
  void pixBanrisul(bool habilita);
  void mostraSofisaSicoob(const modalidade::Aba& a);
  /// A database-listed bank's favoured bank, agency and account edits and bank search released or locked.
  void contaFavorecidoLivre(const modalidade::Aba& a, bool libera);
  /// The favoured bank's exit of the account sub-tab, when the row has a bank.
  void bancoCreditoSaida(const modalidade::Aba& a);
  /// A database-listed bank's bills sub-tab: the entry mode of its layout choice.
  void leiauteContasLista(const modalidade::Aba& a);
  void tituloBancoLista(const modalidade::Aba& a);
  void tributoBancoLista(const modalidade::Aba& a, const std::string& codigo);
  void rotulosTitulo(const modalidade::Aba& a);
  /// Banrisul's, Sofisa's and Sicoob's insert defaults of the account, title and tribute modes; false when
  /// the row is not new.
  bool iniciaLista(int aba);
  /// Banrisul's key-type choice when the field rules began (before the new row's key type is cleared).
  int m_tipoChaveEscolhido = -1;
  void saidaCredito(platform::vcl::TDBEdit* edit, Saida tipo);
  void saidaBoleto(platform::vcl::TDBEdit* edit, platform::vcl::TLabel* rotulo, const char* tipoCodBar, bool aviso);
  void pesquisaBanco(platform::vcl::TDBEdit* edit, bool pagador);

  // ---- barcodes, bills with barcode, PIX keys (U_Titulo_Pagar_Detalhe_Modalidade_CodBarras.cpp) -------
 public:
  /// The barcode-field grid: one row per field of the row's barcode layout, never written to the database.
  std::unique_ptr<platform::db::TQuery> Q_Grid;
  std::unique_ptr<platform::db::TUpdateSQL> Upd_Grid;
  std::unique_ptr<platform::db::TDataSource> DS_Grid;
  /// The current boleto tab's barcode split into the row by the layout of its type, then the grid rebuilt.
  /// A failing split puts the layout's columns back as they were.
  void SetarCodBarraBoleto();
  /// The grid rebuilt from the layout of the row's barcode type and the tab's layout choice.
  void MontaGridCampoBoleto();
  /// The bank's default barcode type; 0 when it has none.
  double BuscaTipoCodBarPadrao(double CodigoBanco);
  /// The 44-digit barcode of a 47-digit payment line.
  std::string LinhaDigitavelParaCodBarra(const std::string& Linha);
  /// A utility barcode decoded against the title's issue date; the message and a silent abort when refused.
  void ConverteCodBarFEBRABAN(const std::string& Codigo, TCodBarFEBRABAN& Dados);
  bool TemVencimentoCodBarFEBRABAN(const std::string& Codigo);
  /// The current bank's bills tab: barcode input ("B") or payment-line input (any other).
  void SetaLeiauteContasTributos(const std::string& Tipo);
  /// The PIX key exit of the Bradesco CNAB 240 memo (also run by the save and the supplier update).
  void DBM_chave_pixExit(platform::vcl::TObject* Sender);

 private:
  void montaCodBarras();
  void montaContasTributos();
  void montaPix();
  /// The boleto tab of the row's paying bank (its index in the barcode table); -1 for none.
  int boletoAtual() const;
  void saidaCodBarra(int tab);
  void enterCodBarra(int tab);
  void saidaTipoCodBar(int tab);
  void pesquisaTipoCodBar(int tab);
  void saidaContaCodBarra(int tab);
  void saidaBloco(int tab, int bloco);
  /// The title sub-tab's barcode edit emptied and the grid closed (the insert defaults of sets A and C).
  void limpaCodBarraTitulo(const modalidade::Aba& a);
  platform::db::TDataSource* dsGrid() const { return DS_Grid.get(); }
  bool m_gravandoGrade = false;

  // ---- the serial barcode reader (U_Titulo_Pagar_Detalhe_Modalidade_Leitor.cpp) -------------------------
 public:
  std::unique_ptr<platform::serial::TComPort> ComPortLeitor;
  std::unique_ptr<platform::serial::TComDataPacket> ComDataPacketLeitor;
  /// The company's and workstation's reader parameters (TALVO_PCP.PARAMETRO_BALANCA).
  std::unique_ptr<platform::db::TQuery> Q_ParametroPerifericos;
  /// The port (re)opened with the workstation's parameters; the message when it cannot be.
  void AbreLeitorCodBar();
  /// A code read: into the barcode field of the row's bank (the split waits for Enter or the exit).
  void ComDataPacketLeitorPacket(platform::vcl::TObject* Sender, const std::string& Str);
  /// The port's setup dialog for this showing; its failures are ignored.
  void B_LeitorClick(platform::vcl::TObject* Sender);

 private:
  void montaLeitor();
  void fechaLeitor();
  /// The port's descriptor watched by the application while it is open.
  void vigiaLeitor();
  int m_vigiaLeitor = 0;
};

extern TF_Titulo_Pagar_Detalhe_Modalidade* F_Titulo_Pagar_Detalhe_Modalidade;

}  // namespace payables
