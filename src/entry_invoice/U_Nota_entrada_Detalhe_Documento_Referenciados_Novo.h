// U_Nota_entrada_Detalhe_Documento_Referenciados_Novo.h - the modal editor of
// one referenced document of an entry invoice ("Detalhes Documentos
// Relacionados"), a generation-5 record editor on the record editor's
// q_DocumentosRelacionados.
//
// One tab per kind of reference; the lookups and the field exits fill the
// row, and the save posts it, which runs the record editor's checks. Those
// checks read this form: the active tab, the typed numbers, the two keys
// chosen here (nota_entrada_relacionada, nota_saida_relacionada) and the
// romaneio placeholder key, removed inside the save's transaction.
//
// Life: created without owner for each add or modify into the global
// below, shown through NovoRegistro / AlteraRegistro, freed afterwards.
#pragma once

#include "core/forms/C_DetailGrid5.h"
#include "platform/Variant.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform::db {
class TQuery;
class TDataSource;
}  // namespace platform::db
namespace platform::vcl {
class TDBComboBox;
class TDBDateEdit;
class TDBEdit;
class TDBLookupComboBox;
class TDBText;
class TLabel;
class TPageControl;
class TTabSheet;
}  // namespace platform::vcl

namespace entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;

class TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo : public core::TF_DetailGrid5 {
 public:
  explicit TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo(TF_Nota_Entrada_Detalhe_Novo& editor);
  ~TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo() override;
  VCL_CLASS(TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo, TF_DetailGrid5)

  using TDBEdit = platform::vcl::TDBEdit;
  using TSpeedButton = platform::vcl::TSpeedButton;
  using TDBText = platform::vcl::TDBText;
  using TTabSheet = platform::vcl::TTabSheet;

  platform::vcl::TPageControl* pc_Notas;
  TTabSheet *ts_nota_entrada, *ts_nota_saida, *TabNFP, *TabNP, *TabCTe;
  // entry invoice
  TDBEdit *edt_fornecedor_cliente_ne, *edt_numero_nota_ne, *edt_serie_ne, *edt_especie_ne, *DBEditChaveAcessoNE,
      *DBEditValorRateio;
  TSpeedButton *b_fornecedor_cliente_ne, *b_numero_nota_ne;
  TDBText *DBTextFornClienteEntrada, *DBTextDataEntrada;
  platform::vcl::TLabel* lblValorRateio;
  // exit invoice or romaneio
  TDBEdit *edt_romaneio_ns, *edt_numero_nota_ns, *edt_serie_ns, *edt_especie_ns, *dbeditChaveAcessoNS;
  TSpeedButton *b_romaneio_ns, *b_numero_nota_ns;
  TDBText* txt_numero_documento_ns;
  // cattle receipt
  TDBEdit *edtforn, *EDTnfp, *edtRecebimento, *edtSerie, *Editvalor;
  TSpeedButton *B_FORN, *BT_NFP, *b_recebimento;
  TDBText *DBTextFornecedor, *DBTextNotaFP, *DBTextValor;
  // producer invoice typed in
  platform::vcl::TDBLookupComboBox* DBLookupComboBox1;
  platform::vcl::TDBComboBox* DBComboBox1;
  TDBEdit *DBEdit10ChaveAcesso, *DBEdit1, *DBEdit8, *DBEdit2, *DBEdit3;
  TSpeedButton *SpeedButton3, *SpeedButton12;
  TDBText *DBText1, *DBText2;
  platform::vcl::TDBDateEdit* AdrockDBDateTimeEdit2;
  // CT-e
  TDBEdit *edtNumeroCTe, *edtEspecieCTe, *edtSerieCTe, *edtChaveAcessoCTe;
  TSpeedButton* spbBuscaCTe;
  TDBText* dbTextDataEmissao;

  platform::db::TQuery *Q_BuscaNota, *Q_modeloDocumentoFiscal;
  platform::db::TDataSource* DS_DocumentoFiscal;

  platform::Variant nota_entrada_relacionada, nota_saida_relacionada, result;
  std::string seq_anterior, seq_atual, cgc_anterior, cgc_atual, rom_anterior, rom_atual, sql_busca;
  double vPecuaristaOld = 0;
  /// The row a whole-romaneio reference posts: removed by the save, inside its transaction.
  platform::Variant chaveProvisoria;

  void FormShow(platform::vcl::TObject* Sender) override;
  void pc_NotasChange(platform::vcl::TObject* Sender);
  void limparCampos();
  using Binds = std::vector<std::pair<std::string, platform::Variant>>;
  /// The lookup over sql_busca with its bound values; the choice lands in the edit's field and its exit runs.
  void b_pesquisaClick(TDBEdit* Edit, const Binds& Valores, platform::vcl::TObject* Sender, int ResultField);
  void B_NovoClick(platform::vcl::TObject* Sender) override;
  void B_GravaClick(platform::vcl::TObject* Sender) override;

  void edt_fornecedor_cliente_neEnter(platform::vcl::TObject* Sender);
  void edt_fornecedor_cliente_neExit(platform::vcl::TObject* Sender);
  void b_fornecedor_cliente_neClick(platform::vcl::TObject* Sender);
  void edt_numero_nota_neEnter(platform::vcl::TObject* Sender);
  void edt_numero_nota_neExit(platform::vcl::TObject* Sender);
  void b_numero_nota_neClick(platform::vcl::TObject* Sender);
  void edt_romaneio_nsEnter(platform::vcl::TObject* Sender);
  void edt_romaneio_nsExit(platform::vcl::TObject* Sender);
  void b_romaneio_nsClick(platform::vcl::TObject* Sender);
  void edt_numero_nota_nsEnter(platform::vcl::TObject* Sender);
  void edt_numero_nota_nsExit(platform::vcl::TObject* Sender);
  void b_numero_nota_nsClick(platform::vcl::TObject* Sender);
  void edtfornExit(platform::vcl::TObject* Sender);
  void B_FORNClick(platform::vcl::TObject* Sender);
  void EDTnfpExit(platform::vcl::TObject* Sender);
  void BT_NFPClick(platform::vcl::TObject* Sender);
  void edtRecebimentoExit(platform::vcl::TObject* Sender);
  void b_recebimentoClick(platform::vcl::TObject* Sender);
  void DBLookupComboBox1CloseUp(platform::vcl::TObject* Sender);
  void DBEdit2Enter(platform::vcl::TObject* Sender);
  void DBEdit2Exit(platform::vcl::TObject* Sender);
  void SpeedButton3Click(platform::vcl::TObject* Sender);
  void DBEdit3Exit(platform::vcl::TObject* Sender);
  void SpeedButton12Click(platform::vcl::TObject* Sender);
  void edtNumeroCTeEnter(platform::vcl::TObject* Sender);
  void edtNumeroCTeExit(platform::vcl::TObject* Sender);
  void spbBuscaCTeClick(platform::vcl::TObject* Sender);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  TF_Nota_Entrada_Detalhe_Novo& m_editor;
};

/// The editor while an add or modify runs; nil otherwise.
extern TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo* F_Nota_entrada_Detalhe_Documento_Referenciados_Novo;

}  // namespace entry_invoice
