// U_Nota_entrada_Detalhe_Documento_Referenciados_Novo.cpp - the referenced
// document editor: its five tabs, the tabs shown by the row and the
// invoice's kind, the lookups (every filter value bound) and the field
// exits, each acting only when its field changed since it was entered.
#include "entry_invoice/U_Nota_entrada_Detalhe_Documento_Referenciados_Novo.h"

#include "core/RotinasBanco.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/CriaControle.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/Captions.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TQuery;

// Null until an editor is first shown; FormShow sets it and the destructor clears it.
TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo* F_Nota_entrada_Detalhe_Documento_Referenciados_Novo = nullptr;

// Owns the two lookup queries and the data source of the model list. The form's Q_BuscaNota,
// Q_modeloDocumentoFiscal and DS_DocumentoFiscal only point into it, so they live no longer than
// the form.
struct TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::Impl {
  TQuery buscaNota, modelos;
  platform::db::TDataSource dsModelos{&modelos};
};

namespace {

// The supplier with the header's party code: its entity, or the party code as a customer.
constexpr const char* kDoFornecedor =
    "(SELECT F.ID_ENTIDADE FROM TALVO_MAT.FORNECEDOR F WHERE F.CODIGO_FORNECEDOR = :PARTE)";

// A bracketed predicate over a ROMANEIO aliased R, with :PARTE left to bind. It holds when the
// load's carrier is the party's entity, or when some exit invoice on the load went to the party as
// a customer. The search list and the check on a typed number both use it, so they accept the same
// loads.
std::string romaneioDaParte() {
  return std::string(
             "(EXISTS (SELECT 1 FROM TALVO_VEN.TRANSPORTADORA T\n"
             "          WHERE T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA\n"
             "            AND T.ID_ENTIDADE = ") +
         kDoFornecedor +
         ")\n"
         "  OR EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_SAIDA S, TALVO_FIN.CLIENTE C\n"
         "              WHERE S.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO\n"
         "                AND C.CODIGO_CLIENTE = S.CODIGO_CLIENTE\n"
         "                AND (C.ID_ENTIDADE = " +
         kDoFornecedor + " OR C.CODIGO_CLIENTE = :PARTE)))";
}

template <class T>
T* novo(TComponent* owner, TWinControl* parent, const char* nome, int x, int y, int w = 90, int h = 21) {
  return CriaControle<T>(owner, parent, nome, x, y, w, h);
}

// Disables the control as well as colouring it: a disabled field cannot take the focus, so its
// enter and exit handlers do not run from the keyboard or mouse.
void lendo(TWinControl* c, bool somenteLeitura) {
  c->SetEnabled(!somenteLeitura);
  c->SetColor(somenteLeitura ? clMenu : clWindow);
}

}  // namespace

// Builds the whole form in code, with no dataset of its own for the row: the fields are bound to
// the editor's ds_DocumentosRelacionados, and the handlers read the row and the header through the
// editor. The editor must therefore outlive this form.
TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo(
    TF_Nota_Entrada_Detalhe_Novo& editor)
    : TF_DetailGrid5(nullptr), d(std::make_unique<Impl>()), m_editor(editor) {
  SetName("F_Nota_entrada_Detalhe_Documento_Referenciados_Novo");
  SetCaption("Detalhes Documentos Relacionados");
  SetBounds(0, 0, 640, 300);
  platform::db::TDataSource* ds = editor.ds_DocumentosRelacionados;
  Q_BuscaNota = &d->buscaNota;
  Q_modeloDocumentoFiscal = &d->modelos;
  DS_DocumentoFiscal = &d->dsModelos;
  Q_BuscaNota->Name = "Q_BuscaNota";
  Q_BuscaNota->DatabaseName = "Data_Base";
  // Finds an invoice by number and the party's CGC, whether the party is a customer or a supplier.
  // It leaves out the invoice being edited and those already related to it, so neither a
  // self-reference nor a duplicate can be typed in. edt_numero_nota_neExit binds the three
  // parameters and opens it.
  Q_BuscaNota->SQL.SetText(
      "SELECT * FROM (\n"
      "SELECT N.NOTA_ENTRADA \"Número Documento\", N.SERIE \"Série\", N.ESPECIE \"Espécie\",\n"
      "       C.RAZAO_SOCIAL \"Fornecedor/Cliente\", N.SEQUENCIAL_NOTA_ENTRADA \"Sequencial\"\n"
      "  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_FIN.CLIENTE C\n"
      " WHERE C.CODIGO_CLIENTE = N.CODIGO_CLIENTE AND C.CGC = :CGC\n"
      "UNION\n"
      "SELECT N.NOTA_ENTRADA, N.SERIE, N.ESPECIE, F.RAZAO_SOCIAL, N.SEQUENCIAL_NOTA_ENTRADA\n"
      "  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.FORNECEDOR F\n"
      " WHERE F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR AND F.CGC = :CGC) X,\n"
      "       TALVO_MAT.NOTA_ENTRADA N\n"
      " WHERE N.SEQUENCIAL_NOTA_ENTRADA = X.\"Sequencial\"\n"
      "   AND N.NOTA_ENTRADA = :NOTA_ENTRADA\n"
      "   AND N.SITUACAO NOT IN ('R', 'C')\n"
      "   AND N.SEQUENCIAL_NOTA_ENTRADA <> :SEQUENCIAL_NOTA_ENTRADA\n"
      "   AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS D\n"
      "                    WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
      "                      AND D.NOTA_ENTRADA_RELACIONADA = N.SEQUENCIAL_NOTA_ENTRADA)");
  Q_modeloDocumentoFiscal->Name = "Q_modeloDocumentoFiscal";
  Q_modeloDocumentoFiscal->DatabaseName = "Data_Base";
  // A fixed list selected from DUAL. The first column is an internal code, not the fiscal model:
  // model 55 is stored as 5 and model 01 as 6. DBLookupComboBox1CloseUp branches on these codes,
  // so the two must change together.
  Q_modeloDocumentoFiscal->SQL.SetText(
      "SELECT 1 MODELO_DOCUMENTO_FISCAL, '1B - Nota Fiscal Avulsa' DESCRICAO_DOCUMENTO_FISCAL FROM DUAL UNION ALL\n"
      "SELECT 4, '04 - Nota Fiscal de Produtor' FROM DUAL UNION ALL\n"
      "SELECT 5, '55 - Nota Fiscal Eletrônica' FROM DUAL UNION ALL\n"
      "SELECT 6, '01 - Nota Fiscal Modelo 1' FROM DUAL UNION ALL\n"
      "SELECT 7, 'GTA - Guia Trânsito Animal' FROM DUAL");
  DS_DocumentoFiscal->Name = "DS_DocumentoFiscal";

  pc_Notas = novo<TPageControl>(this, this, "pc_Notas", 0, 37, 640, 260);
  auto aba = [&](TTabSheet*& t, const char* nome, const char* caption) {
    t = new TTabSheet(this);
    t->SetName(nome);
    t->SetCaption(caption);
    t->SetPageControl(pc_Notas);
  };
  aba(ts_nota_entrada, "ts_nota_entrada", "Nota Entrada");
  aba(ts_nota_saida, "ts_nota_saida", "Nota Saída");
  aba(TabNFP, "TabNFP", "Recebimento de Gado");
  aba(TabNP, "TabNP", "Nota Fiscal Produtor");
  aba(TabCTe, "TabCTe", "CT-e");
  pc_Notas->OnChange = [this](TObject* s) { pc_NotasChange(s); };

  // Binds an edit to a field of the related-document row. With leitura set the user cannot type in
  // it, and it is filled by the exit handlers from the document that was found.
  auto campo = [&](TWinControl* p, const char* nome, const char* field, int x, int y, bool leitura = false,
                   int w = 90) {
    auto* e = novo<TDBEdit>(this, p, nome, x, y, w);
    e->SetDataSource(ds);
    e->SetDataField(field);
    if (leitura) lendo(e, true);
    return e;
  };
  auto texto = [&](TWinControl* p, const char* nome, const char* field, int x, int y) {
    auto* t = novo<TDBText>(this, p, nome, x, y, 300, 17);
    t->SetDataSource(ds);
    t->SetDataField(field);
    return t;
  };
  // The handler is a pointer to a member function, copied into the closure along with this, so it
  // outlives the local lambda that received it.
  auto botao = [&](TWinControl* p, const char* nome, int x, int y, auto handler) {
    auto* b = novo<TSpeedButton>(this, p, nome, x, y, 23, 22);
    b->OnClick = [this, handler](TObject* s) { (this->*handler)(s); };
    return b;
  };
  using Self = TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo;
  // Enter and exit handlers work in pairs: the first remembers the field's value, the second
  // compares against it and reloads the dependent fields if it changed.
  auto entra = [this](TDBEdit* e, void (Self::*h)(TObject*)) { e->OnEnter = [this, h](TObject* s) { (this->*h)(s); }; };
  auto sai = [this](TDBEdit* e, void (Self::*h)(TObject*)) { e->OnExit = [this, h](TObject* s) { (this->*h)(s); }; };

  // entry invoice
  edt_fornecedor_cliente_ne = campo(ts_nota_entrada, "edt_fornecedor_cliente_ne", "CODIGO_FORNECEDOR", 8, 40, false, 130);
  b_fornecedor_cliente_ne = botao(ts_nota_entrada, "b_fornecedor_cliente_ne", 140, 40, &Self::b_fornecedor_cliente_neClick);
  DBTextFornClienteEntrada = texto(ts_nota_entrada, "DBTextFornClienteEntrada", "CLIENTE_FORNECEDOR", 168, 42);
  edt_numero_nota_ne = campo(ts_nota_entrada, "edt_numero_nota_ne", "NUMERO_DOCUMENTO", 8, 80);
  b_numero_nota_ne = botao(ts_nota_entrada, "b_numero_nota_ne", 100, 80, &Self::b_numero_nota_neClick);
  edt_serie_ne = campo(ts_nota_entrada, "edt_serie_ne", "SERIE", 130, 80, true, 40);
  edt_especie_ne = campo(ts_nota_entrada, "edt_especie_ne", "ESPECIE", 176, 80, true, 50);
  DBEditChaveAcessoNE = campo(ts_nota_entrada, "DBEditChaveAcessoNE", "CHAVE_ACESSO", 232, 80, true, 330);
  DBTextDataEntrada = texto(ts_nota_entrada, "DBTextDataEntrada", "DATA_ENTRADA", 8, 120);
  lblValorRateio = novo<TLabel>(this, ts_nota_entrada, "lblValorRateio", 8, 150, 80, 16);
  lblValorRateio->SetCaption("Valor Rateio");
  // Shown only for an invoice whose RATEIO_MANUAL is 1; FormShow decides that when the kind is
  // "NE".
  DBEditValorRateio = campo(ts_nota_entrada, "DBEditValorRateio", "VALOR_RATEIO", 8, 166);
  entra(edt_fornecedor_cliente_ne, &Self::edt_fornecedor_cliente_neEnter);
  sai(edt_fornecedor_cliente_ne, &Self::edt_fornecedor_cliente_neExit);
  entra(edt_numero_nota_ne, &Self::edt_numero_nota_neEnter);
  sai(edt_numero_nota_ne, &Self::edt_numero_nota_neExit);

  // exit invoice or romaneio
  edt_romaneio_ns = campo(ts_nota_saida, "edt_romaneio_ns", "SEQUENCIAL_ROMANEIO", 8, 40);
  b_romaneio_ns = botao(ts_nota_saida, "b_romaneio_ns", 100, 40, &Self::b_romaneio_nsClick);
  edt_numero_nota_ns = campo(ts_nota_saida, "edt_numero_nota_ns", "NUMERO_DOCUMENTO", 8, 80);
  b_numero_nota_ns = botao(ts_nota_saida, "b_numero_nota_ns", 100, 80, &Self::b_numero_nota_nsClick);
  txt_numero_documento_ns = texto(ts_nota_saida, "txt_numero_documento_ns", "CLIENTE_FORNECEDOR", 128, 82);
  edt_serie_ns = campo(ts_nota_saida, "edt_serie_ns", "SERIE", 8, 120, true, 40);
  edt_especie_ns = campo(ts_nota_saida, "edt_especie_ns", "ESPECIE", 54, 120, true, 50);
  dbeditChaveAcessoNS = campo(ts_nota_saida, "dbeditChaveAcessoNS", "CHAVE_ACESSO", 110, 120, true, 330);
  entra(edt_romaneio_ns, &Self::edt_romaneio_nsEnter);
  sai(edt_romaneio_ns, &Self::edt_romaneio_nsExit);
  entra(edt_numero_nota_ns, &Self::edt_numero_nota_nsEnter);
  sai(edt_numero_nota_ns, &Self::edt_numero_nota_nsExit);

  // cattle receipt
  edtforn = campo(TabNFP, "edtforn", "CODIGO_FORNECEDOR", 8, 40);
  B_FORN = botao(TabNFP, "B_FORN", 100, 40, &Self::B_FORNClick);
  DBTextFornecedor = texto(TabNFP, "DBTextFornecedor", "DESCRICAO_FORNECEDOR", 128, 42);
  EDTnfp = campo(TabNFP, "EDTnfp", "ID_NOTA_FISCAL_PRODUTOR", 8, 80);
  BT_NFP = botao(TabNFP, "BT_NFP", 100, 80, &Self::BT_NFPClick);
  DBTextNotaFP = texto(TabNFP, "DBTextNotaFP", "DESCRICAO_NOTA", 128, 82);
  edtRecebimento = campo(TabNFP, "edtRecebimento", "ID_RECEBIMENTO_GADO", 8, 120);
  b_recebimento = botao(TabNFP, "b_recebimento", 100, 120, &Self::b_recebimentoClick);
  edtSerie = campo(TabNFP, "edtSerie", "SERIE", 8, 160, true, 40);
  // Read-only: EDTnfpExit fills VALOR_TOTAL with the receipt's freight.
  Editvalor = campo(TabNFP, "Editvalor", "VALOR_TOTAL", 54, 160, true);
  DBTextValor = texto(TabNFP, "DBTextValor", "VALOR_FRETE", 150, 162);
  SetDataCaptions({{edt_fornecedor_cliente_ne, "Fornecedor/Cliente"},
                   {edt_numero_nota_ne, "Número Nota"},
                   {edt_serie_ne, "Série"},
                   {edt_especie_ne, "Espécie"},
                   {DBEditChaveAcessoNE, "Chave de Acesso"},
                   {edt_romaneio_ns, "Romaneio"},
                   {edt_numero_nota_ns, "Número Nota"},
                   {edt_serie_ns, "Série"},
                   {edt_especie_ns, "Espécie"},
                   {dbeditChaveAcessoNS, "Chave de Acesso"},
                   {edtforn, "Fornecedor"},
                   {EDTnfp, "Nota Fiscal Produtor"},
                   {edtRecebimento, "Recebimento Gado"},
                   {edtSerie, "Série"},
                   {Editvalor, "Valor Total"}});
  sai(edtforn, &Self::edtfornExit);
  sai(EDTnfp, &Self::EDTnfpExit);
  sai(edtRecebimento, &Self::edtRecebimentoExit);

  // producer invoice typed in
  DBLookupComboBox1 = novo<TDBLookupComboBox>(this, TabNP, "DBLookupComboBox1", 8, 40, 220);
  DBLookupComboBox1->SetDataSource(ds);
  DBLookupComboBox1->SetDataField("NP_MODELO_DOCUMENTO_FISCAL");
  DBLookupComboBox1->ListSource = DS_DocumentoFiscal;
  DBLookupComboBox1->KeyField = "MODELO_DOCUMENTO_FISCAL";
  DBLookupComboBox1->ListField = "DESCRICAO_DOCUMENTO_FISCAL";
  // Choosing a model and leaving the box run the same handler, so the species and the access key's
  // state follow the model either way. Running it twice gives the same result.
  DBLookupComboBox1->OnClick = [this](TObject* s) { DBLookupComboBox1CloseUp(s); };
  DBLookupComboBox1->OnExit = [this](TObject* s) { DBLookupComboBox1CloseUp(s); };
  DBComboBox1 = novo<TDBComboBox>(this, TabNP, "DBComboBox1", 236, 40, 60);
  DBComboBox1->SetDataSource(ds);
  DBComboBox1->SetDataField("ESPECIE");
  for (const char* e : {"NF", "NFe", "NFP"}) DBComboBox1->Items().Add(e);
  // Not for typing: the species follows from the chosen model.
  DBComboBox1->SetEnabled(false);
  DBEdit10ChaveAcesso = campo(TabNP, "DBEdit10ChaveAcesso", "CHAVE_ACESSO", 304, 40, false, 320);
  DBEdit1 = campo(TabNP, "DBEdit1", "NUMERO_DOCUMENTO", 8, 80);
  DBEdit1->MaxLength = 9;
  DBEdit8 = novo<TDBEdit>(this, TabNP, "DBEdit8", 104, 80, 50);
  DBEdit8->SetCharCase(TEditCharCase::ecUpperCase);  // before the binding: setting it rewrites the text
  DBEdit8->SetDataSource(ds);
  DBEdit8->SetDataField("SERIE");
  DBEdit2 = campo(TabNP, "DBEdit2", "CODIGO_ENTIDADE", 8, 120);
  SpeedButton3 = botao(TabNP, "SpeedButton3", 100, 120, &Self::SpeedButton3Click);
  SpeedButton3->SetHint("Pesquisa Proprietários");
  DBText1 = texto(TabNP, "DBText1", "CLIENTE_FORNECEDOR", 128, 122);
  DBEdit3 = campo(TabNP, "DBEdit3", "NP_ID_PROPRIEDADE_RURAL", 8, 160);
  SpeedButton12 = botao(TabNP, "SpeedButton12", 100, 160, &Self::SpeedButton12Click);
  SpeedButton12->SetHint("Pesquisa Propriedades Rurais");
  DBText2 = texto(TabNP, "DBText2", "DESC_PROPRIEDADE_RURAL", 128, 162);
  AdrockDBDateTimeEdit2 = novo<TDBDateEdit>(this, TabNP, "AdrockDBDateTimeEdit2", 8, 200, 100);
  AdrockDBDateTimeEdit2->SetDataSource(ds);
  AdrockDBDateTimeEdit2->SetDataField("DATA_EMISSAO");
  entra(DBEdit2, &Self::DBEdit2Enter);
  sai(DBEdit2, &Self::DBEdit2Exit);
  sai(DBEdit3, &Self::DBEdit3Exit);

  // CT-e
  edtNumeroCTe = campo(TabCTe, "edtNumeroCTe", "ID_CTE", 8, 40);
  spbBuscaCTe = botao(TabCTe, "spbBuscaCTe", 100, 40, &Self::spbBuscaCTeClick);
  edtEspecieCTe = campo(TabCTe, "edtEspecieCTe", "ESPECIE", 8, 80, true, 50);
  edtSerieCTe = campo(TabCTe, "edtSerieCTe", "SERIE", 64, 80, true, 40);
  edtChaveAcessoCTe = campo(TabCTe, "edtChaveAcessoCTe", "CHAVE_ACESSO", 110, 80, true, 330);
  dbTextDataEmissao = texto(TabCTe, "dbTextDataEmissao", "DATA_EMISSAO", 8, 120);
  entra(edtNumeroCTe, &Self::edtNumeroCTeEnter);
  sai(edtNumeroCTe, &Self::edtNumeroCTeExit);

  // F3 clicks the field's search button
  for (auto [e, b] : {std::pair{edt_fornecedor_cliente_ne, b_fornecedor_cliente_ne},
                      std::pair{edt_numero_nota_ne, b_numero_nota_ne}, std::pair{edt_romaneio_ns, b_romaneio_ns},
                      std::pair{edt_numero_nota_ns, b_numero_nota_ns}, std::pair{edtforn, B_FORN},
                      std::pair{EDTnfp, BT_NFP}, std::pair{edtRecebimento, b_recebimento},
                      std::pair{DBEdit2, SpeedButton3}, std::pair{DBEdit3, SpeedButton12},
                      std::pair{edtNumeroCTe, spbBuscaCTe}})
    e->OnKeyDown = [b = b](TObject*, WORD& key, TShiftState) {
      // Honours the button's state, so F3 cannot open a search that FormShow or EDTnfpExit has
      // switched off.
      if (key == VK_F3 && b->Enabled()) b->Click();
    };
}

TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::~TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo() {
  // Another instance may have been shown since and taken the pointer; it is cleared only if it
  // still refers to this one.
  if (F_Nota_entrada_Detalhe_Documento_Referenciados_Novo == this)
    F_Nota_entrada_Detalhe_Documento_Referenciados_Novo = nullptr;
}

// ---- small readers ---------------------------------------------------------------------

namespace {

// Both datasets belong to the editor. They are looked up on each call, so the handlers work on
// whichever row is current at that moment.
TDataSet& linha(TF_Nota_Entrada_Detalhe_Novo& e) { return *e.q_DocumentosRelacionados; }
TDataSet& cabecalho(TF_Nota_Entrada_Detalhe_Novo& e) { return *e.MainTable; }

// A dataset accepts field values only in edit or insert state. A row being inserted is left alone,
// so it stays an insert.
void editando(TDataSet& q) {
  if (q.State() != TDataSetState::dsEdit && q.State() != TDataSetState::dsInsert) q.Edit();
}
// The handlers write single fields through here, so none of them has to check the dataset's state
// first.
void poe(TDataSet& q, const char* campo, const Variant& v) {
  editando(q);
  q.FieldByName(campo).SetValue(v);
}
// Clears to null rather than to an empty text or zero, which the IsNull tests in the handlers rely
// on.
void limpa(TDataSet& q, std::initializer_list<const char*> campos) {
  editando(q);
  for (const char* c : campos) q.FieldByName(c).Clear();
}

/// The first row of a statement with its binds; nullptr when none.
std::unique_ptr<TQuery> primeira(const std::string& sql,
                                 const TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::Binds& b) {
  // The caller owns the returned query, which is open on its first row; field values must be read
  // while it is alive. Where several rows match, the statement's ORDER BY decides which one
  // counts. Each bind must name a parameter present in the statement.
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  for (const auto& [n, v] : b) q->ParamByName(n).SetValue(v);
  q->Open();
  if (q->IsEmpty()) return nullptr;
  return q;
}

// The party code from the invoice header, read through the editor's own control. Without a bound
// field it is 0.
double parte(TF_Nota_Entrada_Detalhe_Novo& e) { return e.DBEdit1->Field() ? e.DBEdit1->Field()->AsFloat() : 0; }

}  // namespace

// ---- show and tabs ----------------------------------------------------------------------

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::FormShow(TObject* Sender) {
  TF_DetailGrid5::FormShow(Sender);
  F_Nota_entrada_Detalhe_Documento_Referenciados_Novo = this;
  OnCommit = [this](bool exclusao) {
    // The whole-romaneio road posted a row without an exit invoice: only it goes, by its key.
    if (exclusao || chaveProvisoria.IsClear()) return;
    // The key alone would be enough to find the row; the extra test on NOTA_SAIDA_RELACIONADA
    // keeps one that does carry an exit invoice from being deleted.
    auto q = core::NovaQuery();
    q->SQL.SetText(
        "DELETE FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS\n"
        " WHERE ID_NOTA_ENTRADA_DOCUMENTOS = :ID AND NVL(NOTA_SAIDA_RELACIONADA, 0) = 0");
    q->ParamByName("ID").SetValue(chaveProvisoria);
    q->ExecSQL();
  };
  TDataSet& row = linha(m_editor);
  TDataSet& nota = cabecalho(m_editor);
  // The form can be shown again for another row, so it starts with every tab hidden and then
  // reveals what this row and invoice kind need.
  for (int i = 0; i < pc_Notas->PageCount(); ++i) pc_Notas->Pages(i)->SetTabVisible(false);
  auto mostra = [&](TTabSheet* t) {
    t->SetTabVisible(true);
    pc_Notas->SetActivePage(t);
  };
  // A link counts as missing when it is null or zero.
  auto nulo = [&](const char* c) { return row.FieldByName(c).IsNull() || row.FieldByName(c).AsFloat() == 0; };
  const std::string tipo = nota.FieldByName("TIPO_DOCUMENTOS_RELACIONADOS").AsString();
  // An existing row shows the tab of its one filled link. With NOTA_SAIDA_RELACIONADA = 812 and
  // the other two null or zero, that is the exit invoice tab; with two links filled, none of the
  // first three branches applies.
  if (row.State() == TDataSetState::dsEdit) {
    if (!nulo("ID_NOTA_FISCAL_PRODUTOR") && nulo("NOTA_SAIDA_RELACIONADA") && nulo("NOTA_ENTRADA_RELACIONADA")) {
      mostra(TabNFP);
      B_Grava->SetEnabled(true);
      B_Novo->SetEnabled(true);
    } else if (!nulo("NOTA_SAIDA_RELACIONADA") && nulo("NOTA_ENTRADA_RELACIONADA") &&
               nulo("ID_NOTA_FISCAL_PRODUTOR")) {
      mostra(ts_nota_saida);
      // A stored exit invoice link is for viewing: saving, adding, both inputs and both searches
      // are switched off.
      B_Grava->SetEnabled(false);
      B_Novo->SetEnabled(false);
      for (TWinControl* c : {static_cast<TWinControl*>(edt_romaneio_ns), static_cast<TWinControl*>(edt_numero_nota_ns)})
        lendo(c, true);
      b_romaneio_ns->SetEnabled(false);
      b_numero_nota_ns->SetEnabled(false);
    } else if (!nulo("NOTA_ENTRADA_RELACIONADA") && nulo("NOTA_SAIDA_RELACIONADA") &&
               nulo("ID_NOTA_FISCAL_PRODUTOR")) {
      mostra(ts_nota_entrada);
      // Here just the fields that identify the invoice are locked, together with adding a new row;
      // DBEditValorRateio is not touched.
      B_Novo->SetEnabled(false);
      for (TWinControl* c : {static_cast<TWinControl*>(edt_fornecedor_cliente_ne),
                             static_cast<TWinControl*>(edt_numero_nota_ne)})
        lendo(c, true);
      b_fornecedor_cliente_ne->SetEnabled(false);
      b_numero_nota_ne->SetEnabled(false);
    } else if (tipo == "NP") {
      mostra(TabNP);
      B_Grava->SetEnabled(true);
      B_Novo->SetEnabled(true);
    }
  } else {
    // For a new row the tabs and inputs are opened again, because an earlier show for a stored row
    // may have locked them.
    for (TTabSheet* t : {ts_nota_entrada, ts_nota_saida, TabNFP}) t->SetTabVisible(true);
    pc_Notas->SetActivePage(ts_nota_entrada);
    B_Grava->SetEnabled(true);
    B_Novo->SetEnabled(true);
    for (TWinControl* c : {static_cast<TWinControl*>(edt_fornecedor_cliente_ne),
                           static_cast<TWinControl*>(edt_numero_nota_ne), static_cast<TWinControl*>(edt_romaneio_ns),
                           static_cast<TWinControl*>(edt_numero_nota_ns), static_cast<TWinControl*>(DBEditValorRateio)})
      lendo(c, false);
    for (TSpeedButton* b : {b_fornecedor_cliente_ne, b_numero_nota_ne, b_romaneio_ns, b_numero_nota_ns})
      b->SetEnabled(true);
    // These fields are shared between the tabs, so a new row starts without values left by another
    // kind of document.
    limpa(row, {"ID_NOTA_FISCAL_PRODUTOR", "NUMERO_DOCUMENTO", "SEQUENCIAL_ROMANEIO", "CODIGO_FORNECEDOR", "SERIE",
                "CHAVE_ACESSO", "ESPECIE"});
  }
  // Overrides the tabs chosen above: once the invoice's kind is known, just its own tab remains.
  // The enabled or locked state set by the branches above is kept.
  auto so = [&](TTabSheet* t) {
    for (int i = 0; i < pc_Notas->PageCount(); ++i) pc_Notas->Pages(i)->SetTabVisible(pc_Notas->Pages(i) == t);
    pc_Notas->SetActivePage(t);
  };
  // The header's kind decides the tab. A value other than these five leaves the tabs as the row's
  // state set them.
  if (tipo == "NE") {
    so(ts_nota_entrada);
    const bool manual = nota.FieldByName("RATEIO_MANUAL").AsInteger() == 1;
    lblValorRateio->SetVisible(manual);
    DBEditValorRateio->SetVisible(manual);
  } else if (tipo == "NS") {
    so(ts_nota_saida);
  } else if (tipo == "RG") {
    so(TabNFP);
  } else if (tipo == "NP") {
    so(TabNP);
    // Closed and opened again so the model list is loaded each time the form is shown for this
    // kind.
    Q_modeloDocumentoFiscal->Close();
    Q_modeloDocumentoFiscal->Open();
    // Zero makes the first non-zero code count as a change in DBEdit2Exit, which then proposes a
    // property.
    vPecuaristaOld = 0;
    if (row.State() == TDataSetState::dsInsert) {
      // The three defaults fit together: model 4 gives "NFP" in DBLookupComboBox1CloseUp too, and
      // with it the access key stays locked. The date is the server's, with the time cut off.
      poe(row, "DATA_EMISSAO", Variant::FromDate(platform::DateOf(core::BuscaDataServidor())));
      poe(row, "ESPECIE", Variant("NFP"));
      poe(row, "NP_MODELO_DOCUMENTO_FISCAL", Variant(4));
      lendo(DBEdit10ChaveAcesso, true);
    } else {
      // The access key can be typed only for an "NFe", the same rule the model box applies.
      lendo(DBEdit10ChaveAcesso, row.FieldByName("ESPECIE").AsString() != "NFe");
      editando(row);
    }
  } else if (tipo == "CT") {
    so(TabCTe);
  }
  // Puts the cursor in the active tab's first input. Locked fields are skipped, so a stored entry
  // or exit link gets no focus here, nor do the producer and CT-e tabs, which are not listed.
  for (auto [t, e] : {std::pair{ts_nota_entrada, static_cast<TWinControl*>(edt_fornecedor_cliente_ne)},
                      std::pair{ts_nota_saida, static_cast<TWinControl*>(edt_romaneio_ns)},
                      std::pair{TabNFP, static_cast<TWinControl*>(edtforn)}})
    if (t->TabVisible() && pc_Notas->ActivePage() == t && e->Enabled() && e->CanFocus()) {
      e->SetFocus();
      break;
    }
}

// The tabs share row fields, so values left by one would show up under another: an exit invoice's
// number would appear as an entry invoice's.
void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::pc_NotasChange(TObject*) { limparCampos(); }

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::limparCampos() {
  limpa(linha(m_editor), {"ID_NOTA_FISCAL_PRODUTOR", "NUMERO_DOCUMENTO", "SEQUENCIAL_ROMANEIO", "CODIGO_FORNECEDOR",
                          "SERIE", "CHAVE_ACESSO", "ESPECIE", "ID_RECEBIMENTO_GADO", "DESCRICAO_FORNECEDOR",
                          "DESCRICAO_NOTA", "VALOR_FRETE", "CLIENTE_FORNECEDOR", "DATA_ENTRADA", "ID_CTE"});
  // The remembered keys go as well; otherwise the invoice found on the tab just left would still
  // be held as the related one.
  nota_entrada_relacionada = Variant::Null();
  nota_saida_relacionada = Variant::Null();
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::b_pesquisaClick(TDBEdit* Edit, const Binds& Valores,
                                                                         TObject* Sender, int ResultField) {
  // Shared by most search buttons. The caller sets sql_busca first, and ResultField is the 1-based
  // column whose value comes back: 2 in the party search is the CNPJ. The dialog is created on
  // first use and then kept for the other forms.
  if (!core::F_PesquisaGlobal2) core::F_PesquisaGlobal2 = Create<core::TF_PesquisaGlobal2>(nullptr);
  core::TF_PesquisaGlobal2& p = *core::F_PesquisaGlobal2;
  // The values are bound on the dialog's query before it wraps the statement: names that remain keep them.
  p.Query->Close();
  p.Query->SQL.SetText(sql_busca);
  for (const auto& [n, v] : Valores) p.Query->ParamByName(n).SetValue(v);
  result = p.Open(sql_busca, ResultField, 1, 1, core::pgStyle::pgWordSearch);
  TDataSet& row = linha(m_editor);
  if (!result.IsNull()) {
    // For some searches this is a record key, not what the field normally shows; the exit handler
    // called next replaces it with the document's number.
    poe(row, Edit->DataField().c_str(), result);
    // Storing the value does not leave the field, so its exit handler is run by hand to load the
    // dependent fields. Sender is the button, which lets the handler tell a picked key from a
    // typed number.
    if (Edit->OnExit) Edit->OnExit(Sender);
  } else {
    // Closing the dialog without a choice empties the field; the value it held before the search
    // is not restored. The exit handler is not run in that case.
    limpa(row, {Edit->DataField().c_str()});
  }
}

// ---- toolbar ------------------------------------------------------------------------------

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::B_NovoClick(TObject* Sender) {
  // The focus moves before the base class starts the new row, so a field being left runs its exit
  // handler on the row it belongs to.
  for (auto [t, e] : {std::pair{ts_nota_entrada, static_cast<TWinControl*>(edt_fornecedor_cliente_ne)},
                      std::pair{ts_nota_saida, static_cast<TWinControl*>(edt_romaneio_ns)},
                      std::pair{TabNFP, static_cast<TWinControl*>(edtforn)}})
    if (t->TabVisible() && e->Enabled() && e->CanFocus()) {
      e->SetFocus();
      break;
    }
  TF_DetailGrid5::B_NovoClick(Sender);
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::B_GravaClick(TObject* Sender) {
  // The romaneio placeholder is removed by OnCommit, inside the save.
  TF_DetailGrid5::B_GravaClick(Sender);
}

// ---- entry invoice ---------------------------------------------------------------------------

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::edt_fornecedor_cliente_neEnter(TObject*) {
  // Remembers the CGC so the exit can tell whether it changed, and drops the result of an earlier
  // search so it is not taken for a new one.
  cgc_anterior = linha(m_editor).FieldByName("CODIGO_FORNECEDOR").AsString();
  result = Variant::Null();
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::edt_fornecedor_cliente_neExit(TObject*) {
  TDataSet& row = linha(m_editor);
  cgc_atual = row.FieldByName("CODIGO_FORNECEDOR").AsString();
  // Leaving the field unchanged must not wipe the invoice already entered below it.
  if (cgc_atual == cgc_anterior) return;
  // A different party makes the invoice fields stale, so they are cleared even if the new CGC is
  // not found.
  limpa(row, {"CLIENTE_FORNECEDOR", "NUMERO_DOCUMENTO", "SERIE", "ESPECIE", "CHAVE_ACESSO", "DATA_ENTRADA"});
  const std::string cgc = platform::Trim(cgc_atual);
  if (!cgc.empty()) {
    // A CGC may belong to a customer and a supplier at once; ORDEM puts the customer's name first,
    // and primeira takes that row.
    auto q = primeira(
        "SELECT RAZAO_SOCIAL FROM (SELECT 1 ORDEM, RAZAO_SOCIAL FROM TALVO_FIN.CLIENTE WHERE CGC = :CGC\n"
        "                          UNION ALL\n"
        "                          SELECT 2, RAZAO_SOCIAL FROM TALVO_MAT.FORNECEDOR WHERE CGC = :CGC)\n"
        " ORDER BY ORDEM",
        {{"CGC", Variant(cgc)}});
    // An unknown CGC leaves the name blank and gives no message.
    if (q) poe(row, "CLIENTE_FORNECEDOR", q->Fields(0).Value());
  }
  // After a search this handler has already run once by hand. Storing the new value makes the real
  // exit a no-op, so an invoice number typed meanwhile is not cleared.
  cgc_anterior = cgc_atual;
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::b_fornecedor_cliente_neClick(TObject* Sender) {
  // Taking the focus first runs the enter handler, so the value from before the search is the one
  // remembered.
  if (edt_fornecedor_cliente_ne->CanFocus()) edt_fornecedor_cliente_ne->SetFocus();
  // Lists all customers, but of the suppliers just those with at least one entry invoice.
  sql_busca =
      "SELECT C.RAZAO_SOCIAL \"Razão Social\", C.CGC \"CNPJ\", C.CODIGO_CLIENTE \"Código\" FROM TALVO_FIN.CLIENTE C\n"
      "UNION\n"
      "SELECT F.RAZAO_SOCIAL, F.CGC, F.CODIGO_FORNECEDOR FROM TALVO_MAT.FORNECEDOR F\n"
      " WHERE EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA N WHERE N.CODIGO_FORNECEDOR = F.CODIGO_FORNECEDOR)";
  // Column 2, the CNPJ, goes into CODIGO_FORNECEDOR, since this tab identifies the party by it and
  // not by the code in column 3.
  b_pesquisaClick(edt_fornecedor_cliente_ne, {}, Sender, 2);
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::edt_numero_nota_neEnter(TObject*) {
  // A null result tells the exit handler that the number was typed and still has to be looked up.
  result = Variant::Null();
  seq_anterior = linha(m_editor).FieldByName("NUMERO_DOCUMENTO").AsString();
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::b_numero_nota_neClick(TObject* Sender) {
  if (edt_numero_nota_ne->CanFocus()) edt_numero_nota_ne->SetFocus();
  // With :CGC null the party filter is off and invoices of all parties are listed. The outer joins
  // keep an invoice that has just a customer or just a supplier. The invoice itself and those
  // already related to it are left out, as in Q_BuscaNota.
  sql_busca =
      "SELECT N.NOTA_ENTRADA \"Número Documento\", N.SERIE \"Série\", N.ESPECIE \"Espécie\",\n"
      "       NVL(C.RAZAO_SOCIAL, F.RAZAO_SOCIAL) \"Fornecedor/Cliente\", N.SEQUENCIAL_NOTA_ENTRADA \"Sequencial\",\n"
      "       N.DATA_ENTRADA \"Data\"\n"
      "  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_FIN.CLIENTE C, TALVO_MAT.FORNECEDOR F\n"
      " WHERE C.CODIGO_CLIENTE(+) = N.CODIGO_CLIENTE\n"
      "   AND F.CODIGO_FORNECEDOR(+) = N.CODIGO_FORNECEDOR\n"
      "   AND (:CGC IS NULL OR C.CGC = :CGC OR F.CGC = :CGC)\n"
      "   AND N.SITUACAO NOT IN ('R', 'C')\n"
      "   AND N.SEQUENCIAL_NOTA_ENTRADA <> :SEQUENCIAL_NOTA_ENTRADA\n"
      "   AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS D\n"
      "                    WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
      "                      AND D.NOTA_ENTRADA_RELACIONADA = N.SEQUENCIAL_NOTA_ENTRADA)";
  const std::string cgc = platform::Trim(linha(m_editor).FieldByName("CODIGO_FORNECEDOR").AsString());
  // Column 5 is the invoice's key, which is unique where the number may repeat between parties. It
  // stands in NUMERO_DOCUMENTO only until the exit handler writes the real number.
  b_pesquisaClick(edt_numero_nota_ne,
                  {{"CGC", cgc.empty() ? Variant::Null() : Variant(cgc)},
                   {"SEQUENCIAL_NOTA_ENTRADA", cabecalho(m_editor).FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value()}},
                  Sender, 5);
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::edt_numero_nota_neExit(TObject*) {
  TDataSet& row = linha(m_editor);
  seq_atual = row.FieldByName("NUMERO_DOCUMENTO").AsString();
  // No key from the dialog, so the typed number is looked up together with the party's CGC. If
  // several invoices match, the first row is taken.
  if (result.IsNull() && !seq_atual.empty()) {
    Q_BuscaNota->Close();
    Q_BuscaNota->ParamByName("SEQUENCIAL_NOTA_ENTRADA")
        .SetValue(cabecalho(m_editor).FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value());
    Q_BuscaNota->ParamByName("CGC").SetAsString(row.FieldByName("CODIGO_FORNECEDOR").AsString());
    Q_BuscaNota->ParamByName("NOTA_ENTRADA").SetAsString(seq_atual);
    Q_BuscaNota->Open();
    if (!Q_BuscaNota->IsEmpty()) result = Q_BuscaNota->FieldByName("Sequencial").Value();
  }
  if (seq_anterior == seq_atual) return;
  // Holds the found key, or null when the number is unknown, so a link to an earlier invoice does
  // not survive a changed number.
  nota_entrada_relacionada = result;
  if (!result.IsNull()) {
    // Reads the invoice by its key. The access key of the linked NOTA_FISCAL comes first, and the
    // one stored on the entry invoice serves where there is none.
    auto q = primeira(
        "SELECT NVL(C.CGC, F.CGC) CGC, NVL(C.RAZAO_SOCIAL, F.RAZAO_SOCIAL) RAZAO_SOCIAL, N.NOTA_ENTRADA,\n"
        "       N.SERIE, N.ESPECIE, NVL(NF.CHAVE_ACESSO, N.CHAVE_ACESSO_NFE) CHAVE_ACESSO, N.DATA_ENTRADA\n"
        "  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_FIN.CLIENTE C, TALVO_MAT.FORNECEDOR F, TALVO_NFE.NOTA_FISCAL NF\n"
        " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :S\n"
        "   AND C.CODIGO_CLIENTE(+) = N.CODIGO_CLIENTE\n"
        "   AND F.CODIGO_FORNECEDOR(+) = N.CODIGO_FORNECEDOR\n"
        "   AND NF.ID_NOTA_FISCAL(+) = N.ID_NOTA_FISCAL",
        {{"S", result}});
    if (q) {
      // The party is written back as well, so an invoice picked without a party filter also fills
      // in whose it is.
      poe(row, "CODIGO_FORNECEDOR", q->FieldByName("CGC").Value());
      poe(row, "CLIENTE_FORNECEDOR", q->FieldByName("RAZAO_SOCIAL").Value());
      // Replaces the key with the number: picking key 9051 of invoice 120 put 9051 in the field,
      // and this turns it into 120.
      poe(row, "NUMERO_DOCUMENTO", q->FieldByName("NOTA_ENTRADA").Value());
      for (const char* c : {"SERIE", "ESPECIE", "CHAVE_ACESSO", "DATA_ENTRADA"}) poe(row, c, q->FieldByName(c).Value());
    }
  } else {
    // The typed number stays visible; just the details of the previous invoice go.
    limpa(row, {"SERIE", "ESPECIE", "CHAVE_ACESSO", "DATA_ENTRADA"});
  }
  seq_anterior = seq_atual;
}

// ---- exit invoice or romaneio ---------------------------------------------------------------

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::edt_romaneio_nsEnter(TObject*) {
  // Kept apart from seq_anterior because the load and the invoice number are on the same tab and
  // are compared separately.
  rom_anterior = linha(m_editor).FieldByName("SEQUENCIAL_ROMANEIO").AsString();
}

// Offers the loads that edt_romaneio_nsExit will accept, newest first. :PARTE is the party code of
// the invoice header, not a value from this row.
void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::b_romaneio_nsClick(TObject* Sender) {
  if (edt_romaneio_ns->CanFocus()) edt_romaneio_ns->SetFocus();
  sql_busca = "SELECT R.SEQUENCIAL_ROMANEIO \"Romaneio\", TRUNC(R.DATA) \"Data\",\n"
              "       R.PLACA_VEICULO || ' / ' || R.UF_PLACA \"Placa / U.F.\"\n"
              "  FROM TALVO_VEN.ROMANEIO R\n"
              " WHERE " + romaneioDaParte() + "\n ORDER BY R.DATA DESC";
  b_pesquisaClick(edt_romaneio_ns, {{"PARTE", Variant(parte(m_editor))}}, Sender, 1);
}

// The load is checked on each exit while a number is present, even if it did not change, because
// the answer also depends on the header's party.
void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::edt_romaneio_nsExit(TObject*) {
  TDataSet& row = linha(m_editor);
  rom_atual = row.FieldByName("SEQUENCIAL_ROMANEIO").AsString();
  if (!platform::Trim(rom_atual).empty()) {
    auto q = primeira("SELECT 1 FROM TALVO_VEN.ROMANEIO R WHERE R.SEQUENCIAL_ROMANEIO = :ROMANEIO AND " +
                          romaneioDaParte(),
                      {{"ROMANEIO", row.FieldByName("SEQUENCIAL_ROMANEIO").Value()}, {"PARTE", Variant(parte(m_editor))}});
    if (!q) {
      MessageDlg("O Romaneio informado não foi transportado pela transportadora informada na nota \r"
                 "ou não possue nenhum nota saída para o fornecedor informado na nota! Por Favor verifique!",
                 TMsgDlgType::mtError, mbOK);
      // The refused number is removed before Abort, so leaving the field again does not repeat the
      // message.
      limpa(row, {"SEQUENCIAL_ROMANEIO"});
      if (edt_romaneio_ns->CanFocus()) edt_romaneio_ns->SetFocus();
      platform::Abort();
    }
  }
  if (rom_anterior != rom_atual) {
    // The invoice chosen before may not be on the new load, so its number and details are dropped.
    limpa(row, {"NUMERO_DOCUMENTO", "SERIE", "ESPECIE", "CLIENTE_FORNECEDOR"});
    rom_anterior = rom_atual;
  }
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::edt_numero_nota_nsEnter(TObject*) {
  seq_anterior = linha(m_editor).FieldByName("NUMERO_DOCUMENTO").AsString();
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::b_numero_nota_nsClick(TObject*) {
  if (edt_numero_nota_ns->CanFocus()) edt_numero_nota_ns->SetFocus();
  TDataSet& row = linha(m_editor);
  // Text typed in the box may not have reached the row yet, so both are checked before the load is
  // taken as missing.
  const bool semRomaneio = row.FieldByName("SEQUENCIAL_ROMANEIO").IsNull() &&
                           platform::Trim(edt_romaneio_ns->Text()).empty();
  std::string onde;
  if (semRomaneio)
    onde = std::string("(EXISTS (SELECT 1 FROM TALVO_VEN.ROMANEIO R, TALVO_VEN.TRANSPORTADORA T\n"
                       "          WHERE R.SEQUENCIAL_ROMANEIO = S.SEQUENCIAL_ROMANEIO\n"
                       "            AND T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA\n"
                       "            AND T.ID_ENTIDADE = ") +
           kDoFornecedor + ")\n       OR C.ID_ENTIDADE = " + kDoFornecedor + " OR C.CODIGO_CLIENTE = :PARTE)";
  else
    onde = "(S.SEQUENCIAL_ROMANEIO = :ROMANEIO OR EXISTS (SELECT 1 FROM TALVO_VEN.ROMANEIO R\n"
           "  WHERE R.SEQUENCIAL_ROMANEIO = S.SEQUENCIAL_ROMANEIO AND R.SEQUENCIAL_ROMANEIO_MESTRE = :ROMANEIO))";
  // The list is narrowed by the load if one is given, otherwise by the header's party. A master
  // load also brings in the invoices of the loads whose SEQUENCIAL_ROMANEIO_MESTRE points to it.
  sql_busca = "SELECT S.NOTA_SAIDA \"Número Documento\", C.RAZAO_SOCIAL \"Cliente\", S.SEQUENCIAL_ROMANEIO \"Romaneio\",\n"
              "       S.SERIE \"Série\", S.ESPECIE \"Espécie\", S.SEQUENCIAL_NOTA_SAIDA \"Sequencial\"\n"
              "  FROM TALVO_MAT.NOTA_SAIDA S, TALVO_FIN.CLIENTE C\n"
              " WHERE C.CODIGO_CLIENTE(+) = S.CODIGO_CLIENTE\n"
              "   AND " + onde + "\n"
              "   AND S.SITUACAO NOT IN ('R', 'C')\n"
              "   AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS D\n"
              "                    WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
              "                      AND D.NOTA_SAIDA_RELACIONADA = S.SEQUENCIAL_NOTA_SAIDA)";
  Binds b{{"SEQUENCIAL_NOTA_ENTRADA", cabecalho(m_editor).FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value()}};
  // Just the parameter that the chosen condition contains is added, because binding the other
  // would name one the statement does not have.
  if (semRomaneio) b.emplace_back("PARTE", Variant(parte(m_editor)));
  else b.emplace_back("ROMANEIO", row.FieldByName("SEQUENCIAL_ROMANEIO").IsNull()
                                      ? Variant(platform::Trim(edt_romaneio_ns->Text()))
                                      : row.FieldByName("SEQUENCIAL_ROMANEIO").Value());
  // The button is passed explicitly as Sender, and column 6 is the invoice's key.
  // edt_numero_nota_nsExit recognises the button and reads the field as a key instead of a number.
  b_pesquisaClick(edt_numero_nota_ns, b, b_numero_nota_ns, 6);
}

// Serves two callers. After a search NUMERO_DOCUMENTO holds the invoice's key and result is
// already set; after typing it holds the invoice number, which becomes result here.
void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::edt_numero_nota_nsExit(TObject* Sender) {
  TDataSet& row = linha(m_editor);
  const bool doBotao = Sender == b_numero_nota_ns;
  seq_atual = row.FieldByName("NUMERO_DOCUMENTO").AsString();
  // A picked key is always processed, even if it happens to equal the old number: key 340 and
  // invoice number 340 are different things.
  if (seq_atual == seq_anterior && !doBotao) return;
  if (!doBotao) result = seq_atual.empty() ? Variant::Null() : row.FieldByName("NUMERO_DOCUMENTO").Value();
  if (result.IsNull()) {
    limpa(row, {"SERIE", "ESPECIE", "CLIENTE_FORNECEDOR"});
    return;
  }
  // Same order as in the search button: the row's value first, then text that has not reached it,
  // otherwise no load.
  const Variant romaneio = !row.FieldByName("SEQUENCIAL_ROMANEIO").IsNull()
                               ? row.FieldByName("SEQUENCIAL_ROMANEIO").Value()
                               : (platform::Trim(edt_romaneio_ns->Text()).empty()
                                      ? Variant::Null()
                                      : Variant(platform::Trim(edt_romaneio_ns->Text())));
  std::string sql =
      "SELECT S.SEQUENCIAL_NOTA_SAIDA, S.NOTA_SAIDA, S.SEQUENCIAL_ROMANEIO, S.SERIE, S.ESPECIE,\n"
      "       NF.CHAVE_ACESSO, C.RAZAO_SOCIAL\n"
      "  FROM TALVO_MAT.NOTA_SAIDA S, TALVO_FIN.CLIENTE C, TALVO_NFE.NOTA_FISCAL NF\n"
      " WHERE C.CODIGO_CLIENTE(+) = S.CODIGO_CLIENTE\n"
      "   AND NF.ID_NOTA_FISCAL(+) = S.ID_NOTA_FISCAL\n";
  // The same bind name serves for both cases, so the list of binds below does not depend on where
  // the value came from.
  sql += doBotao ? "   AND S.SEQUENCIAL_NOTA_SAIDA = :NOTA\n" : "   AND S.NOTA_SAIDA = :NOTA\n";
  Binds b{{"NOTA", result}};
  // Invoice numbers can repeat, so a given load, or a load under that master, narrows the match.
  if (!romaneio.IsNull()) {
    sql += "   AND (S.SEQUENCIAL_ROMANEIO = :ROMANEIO OR EXISTS (SELECT 1 FROM TALVO_VEN.ROMANEIO R\n"
           "        WHERE R.SEQUENCIAL_ROMANEIO = S.SEQUENCIAL_ROMANEIO AND R.SEQUENCIAL_ROMANEIO_MESTRE = :ROMANEIO))";
    b.emplace_back("ROMANEIO", romaneio);
  } else {
    sql += std::string("   AND (EXISTS (SELECT 1 FROM TALVO_VEN.ROMANEIO R, TALVO_VEN.TRANSPORTADORA T\n"
                       "                 WHERE R.SEQUENCIAL_ROMANEIO = S.SEQUENCIAL_ROMANEIO\n"
                       "                   AND T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA\n"
                       "                   AND T.ID_ENTIDADE = ") +
           kDoFornecedor +
           ")\n"
           "        OR EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_SAIDA S2, TALVO_FIN.CLIENTE C2\n"
           "                    WHERE C2.CODIGO_CLIENTE = S2.CODIGO_CLIENTE\n"
           "                      AND (C2.ID_ENTIDADE = " +
           kDoFornecedor + " OR C2.CODIGO_CLIENTE = :PARTE)))";
    b.emplace_back("PARTE", Variant(parte(m_editor)));
  }
  auto q = primeira(sql, b);
  if (!q) return;
  // This key is the link itself; the fields written below are there to be shown.
  nota_saida_relacionada = q->FieldByName("SEQUENCIAL_NOTA_SAIDA").Value();
  // The invoice's own load is written back, so an invoice found without one fills it in; for a
  // master load it becomes the actual load.
  poe(row, "SEQUENCIAL_ROMANEIO", q->FieldByName("SEQUENCIAL_ROMANEIO").Value());
  // Puts the number where a picked key stood: for key 7015 of invoice 340 the field changes from
  // 7015 to 340.
  poe(row, "NUMERO_DOCUMENTO", q->FieldByName("NOTA_SAIDA").Value());
  for (const char* c : {"SERIE", "ESPECIE", "CHAVE_ACESSO"}) poe(row, c, q->FieldByName(c).Value());
  poe(row, "CLIENTE_FORNECEDOR", q->FieldByName("RAZAO_SOCIAL").Value());
  // Remembers the number now shown, not the picked key. The real exit then sees 340 against 340
  // and returns, instead of searching again by number.
  seq_anterior = q->FieldByName("NOTA_SAIDA").AsString();
}

// ---- cattle receipt ------------------------------------------------------------------------------

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::B_FORNClick(TObject* Sender) {
  // Code 0 is an extra row for "all suppliers". Its SELECT comes first because a UNION takes its
  // column names from there, and ordering by the code puts it on top.
  sql_busca = "SELECT 0 \"Código\", '<Todos>' \"Razão Social\", '' \"Fantasia\" FROM DUAL\n"
              "UNION ALL\n"
              "SELECT F.CODIGO_FORNECEDOR, F.RAZAO_SOCIAL, E.FANTASIA\n"
              "  FROM TALVO_MAT.FORNECEDOR F, TALVO_VEN.ENTIDADE E WHERE E.ID_ENTIDADE(+) = F.ID_ENTIDADE\n"
              " ORDER BY 1";
  b_pesquisaClick(edtforn, {}, Sender, 1);
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::edtfornExit(TObject*) {
  TDataSet& row = linha(m_editor);
  const std::string codigo = platform::Trim(row.FieldByName("CODIGO_FORNECEDOR").AsString());
  if (!codigo.empty() && codigo != "0") {
    poe(row, "DESCRICAO_FORNECEDOR",
        core::BuscaValorCampo("TALVO_MAT.FORNECEDOR", "RAZAO_SOCIAL", "CODIGO_FORNECEDOR", "", Variant(codigo)));
  } else {
    poe(row, "CODIGO_FORNECEDOR", Variant("0"));
    poe(row, "DESCRICAO_FORNECEDOR", Variant("<Todos>"));
  }
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::BT_NFPClick(TObject* Sender) {
  TDataSet& row = linha(m_editor);
  // Producer invoice and receipt have no direct link here; they meet through the same purchase
  // order. Each filter drops out by itself: a null receipt accepts any, and supplier 0 accepts
  // all.
  sql_busca = "SELECT P.ID_NOTA_FISCAL_PRODUTOR \"Código\", P.NUMERO \"Número\", TRUNC(P.DATA_EMISSAO) \"Data\",\n"
              "       P.ESPECIE \"Espécie\"\n"
              "  FROM TALVO_PEC.NOTA_FISCAL_PRODUTOR P\n"
              " WHERE EXISTS (SELECT 1 FROM TALVO_PEC.RECEBIMENTO_GADO RG\n"
              "                WHERE RG.ID_ORDEM_COMPRA_GADO = P.ID_ORDEM_COMPRA_GADO\n"
              "                  AND (:RECEBIMENTO IS NULL OR RG.ID_RECEBIMENTO_GADO = :RECEBIMENTO))\n"
              "   AND (NVL(:FORNECEDOR, 0) = 0 OR P.ID_ENTIDADE = (SELECT F.ID_ENTIDADE FROM TALVO_MAT.FORNECEDOR F\n"
              "                                                  WHERE F.CODIGO_FORNECEDOR = :FORNECEDOR))\n"
              " ORDER BY P.DATA_EMISSAO DESC";
  b_pesquisaClick(EDTnfp,
                  {{"RECEBIMENTO", row.FieldByName("ID_RECEBIMENTO_GADO").Value()},
                   {"FORNECEDOR", Variant(row.FieldByName("CODIGO_FORNECEDOR").AsFloat())}},
                  Sender, 1);
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::EDTnfpExit(TObject*) {
  TDataSet& row = linha(m_editor);
  // With no invoice entered the row keeps what it has, including a receipt chosen by itself.
  if (row.FieldByName("ID_NOTA_FISCAL_PRODUTOR").IsNull()) return;
  // The outer join keeps an invoice whose order has no receipt, with freight 0. An order with
  // several receipts gives several rows, and the ORDER BY makes the lowest receipt key the one
  // used.
  auto q = primeira(
      "SELECT P.ID_NOTA_FISCAL_PRODUTOR, P.NUMERO || ' - ' || TO_CHAR(P.DATA_EMISSAO, 'DD/MM/YYYY') DESCRICAO_NOTA,\n"
      "       P.SERIE, NVL(RG.VALOR_FRETE, 0) VALOR_FRETE, RG.ID_RECEBIMENTO_GADO\n"
      "  FROM TALVO_PEC.NOTA_FISCAL_PRODUTOR P, TALVO_PEC.RECEBIMENTO_GADO RG\n"
      " WHERE P.ID_NOTA_FISCAL_PRODUTOR = :ID\n"
      "   AND RG.ID_ORDEM_COMPRA_GADO(+) = P.ID_ORDEM_COMPRA_GADO\n"
      " ORDER BY RG.ID_RECEBIMENTO_GADO",
      {{"ID", row.FieldByName("ID_NOTA_FISCAL_PRODUTOR").Value()}});
  if (!q) return;
  poe(row, "ID_NOTA_FISCAL_PRODUTOR", q->FieldByName("ID_NOTA_FISCAL_PRODUTOR").Value());
  poe(row, "DESCRICAO_NOTA", q->FieldByName("DESCRICAO_NOTA").Value());
  poe(row, "SERIE", q->FieldByName("SERIE").Value());
  // Both fields take the receipt's freight: VALOR_TOTAL feeds the read-only edit and VALOR_FRETE
  // the text beside it.
  poe(row, "VALOR_TOTAL", q->FieldByName("VALOR_FRETE").Value());
  poe(row, "VALOR_FRETE", q->FieldByName("VALOR_FRETE").Value());
  // A receipt the user has already chosen is kept; the one found is just a default.
  if (row.FieldByName("ID_RECEBIMENTO_GADO").IsNull())
    poe(row, "ID_RECEBIMENTO_GADO", q->FieldByName("ID_RECEBIMENTO_GADO").Value());
  edtSerie->SetEnabled(false);
  Editvalor->SetEnabled(false);
  // The receipt has been settled by the invoice, so its search button is closed.
  b_recebimento->SetEnabled(false);
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::b_recebimentoClick(TObject* Sender) {
  // The mirror of BT_NFPClick: lists receipts whose order has a producer invoice, narrowed to the
  // chosen one if the row has it.
  sql_busca = "SELECT RG.ID_RECEBIMENTO_GADO \"Código\", RG.DATA_EMISSAO \"Data Emissão\", RG.VALOR_FRETE \"Valor\"\n"
              "  FROM TALVO_PEC.RECEBIMENTO_GADO RG\n"
              " WHERE EXISTS (SELECT 1 FROM TALVO_PEC.NOTA_FISCAL_PRODUTOR P\n"
              "                WHERE P.ID_ORDEM_COMPRA_GADO = RG.ID_ORDEM_COMPRA_GADO\n"
              "                  AND (:NFP IS NULL OR P.ID_NOTA_FISCAL_PRODUTOR = :NFP))\n"
              " ORDER BY RG.ID_RECEBIMENTO_GADO DESC";
  b_pesquisaClick(edtRecebimento, {{"NFP", linha(m_editor).FieldByName("ID_NOTA_FISCAL_PRODUTOR").Value()}}, Sender,
                  1);
}

// Refreshes the freight shown for the chosen receipt. Without a receipt it leaves the value as it
// is.
void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::edtRecebimentoExit(TObject*) {
  TDataSet& row = linha(m_editor);
  if (row.FieldByName("ID_RECEBIMENTO_GADO").IsNull()) return;
  poe(row, "VALOR_FRETE",
      core::BuscaValorCampo("TALVO_PEC.RECEBIMENTO_GADO", "VALOR_FRETE", "ID_RECEBIMENTO_GADO", "",
                            row.FieldByName("ID_RECEBIMENTO_GADO").Value()));
}

// ---- producer invoice typed in ----------------------------------------------------------------------

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::DBLookupComboBox1CloseUp(TObject*) {
  TDataSet& row = linha(m_editor);
  const int modelo = row.FieldByName("NP_MODELO_DOCUMENTO_FISCAL").AsInteger();
  // Code 5 is the electronic invoice, the one model here with an access key: the box is opened and
  // gets the focus.
  if (modelo == 5) {
    lendo(DBEdit10ChaveAcesso, false);
    poe(row, "ESPECIE", Variant("NFe"));
    if (DBEdit10ChaveAcesso->CanFocus()) DBEdit10ChaveAcesso->SetFocus();
    return;
  }
  // The other models have no access key, so one typed before is removed rather than saved hidden
  // behind a locked box.
  limpa(row, {"CHAVE_ACESSO"});
  lendo(DBEdit10ChaveAcesso, true);
  // Code 6 gives NF and 7 gives GTA; 1, 4 and a model not yet chosen, which reads as 0, give NFP.
  poe(row, "ESPECIE", Variant(modelo == 6 ? "NF" : modelo == 7 ? "GTA" : "NFP"));
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::DBEdit2Enter(TObject*) {
  // Lets the exit propose a property only for a changed code, so one the user chose is not
  // replaced.
  vPecuaristaOld = linha(m_editor).FieldByName("CODIGO_ENTIDADE").AsFloat();
}

namespace {
// Entities that have a relationship of type code 5. The search lists them and DBEdit2Exit checks a
// typed code against the same statement, so both accept the same codes. The quoted alias
// "Entidade" is part of that check and must not be renamed alone.
constexpr const char* kPecuaristas =
    "SELECT E.CODIGO_ENTIDADE \"Entidade\", E.NOME \"Nome\", E.CPF_CNPJ \"CPF/CNPJ\", E.ID_ENTIDADE\n"
    "  FROM TALVO_VEN.ENTIDADE E\n"
    " WHERE EXISTS (SELECT 1 FROM TALVO_VEN.RELACIONAMENTO_ENTIDADE R, TALVO_VEN.TIPO_ENTIDADE T\n"
    "                WHERE R.ID_ENTIDADE = E.ID_ENTIDADE AND T.ID_TIPO_ENTIDADE = R.ID_TIPO_ENTIDADE\n"
    "                  AND T.CODIGO_TIPO_ENTIDADE = 5)";
}

// Does not go through b_pesquisaClick, so closing the dialog without a choice leaves the row
// untouched instead of clearing the code. A choice is completed by calling the exit handler
// directly.
void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::SpeedButton3Click(TObject* Sender) {
  if (!core::F_PesquisaGlobal2) core::F_PesquisaGlobal2 = Create<core::TF_PesquisaGlobal2>(nullptr);
  const Variant escolha = core::F_PesquisaGlobal2->Open(kPecuaristas, 1, 2, 3, core::pgStyle::pgWordSearch);
  if (escolha.IsNull()) return;
  poe(linha(m_editor), "CODIGO_ENTIDADE", escolha);
  DBEdit2Exit(Sender);
}

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::DBEdit2Exit(TObject*) {
  TDataSet& row = linha(m_editor);
  const double codigo = row.FieldByName("CODIGO_ENTIDADE").AsFloat();
  // An empty code reads as 0, and then there is just the old name to remove.
  if (codigo == 0) {
    limpa(row, {"CLIENTE_FORNECEDOR"});
    return;
  }
  auto foca = [this] {
    if (DBEdit2->CanFocus()) DBEdit2->SetFocus();
  };
  // The list statement is wrapped as a subquery so that its alias can be filtered on, with the
  // code bound.
  auto e = primeira(std::string("SELECT * FROM (") + kPecuaristas + ") WHERE \"Entidade\" = :CODIGO",
                    {{"CODIGO", Variant(codigo)}});
  if (e) {
    poe(row, "CLIENTE_FORNECEDOR", e->FieldByName("Nome").Value());
    // The internal key, not the typed code, is what the property search and DBEdit3Exit use to
    // limit properties to this owner.
    poe(row, "NP_ID_ENTIDADE", e->FieldByName("ID_ENTIDADE").Value());
  } else {
    MessageDlg("O Código selecionado não é um pecuarista válido! ", TMsgDlgType::mtInformation, mbOK);
    foca();
    limpa(row, {"CLIENTE_FORNECEDOR"});
  }
  // Only a new row with a changed code gets a proposed property; a stored row keeps its own. Of
  // several properties, the one with the lowest key is proposed.
  if (row.State() == TDataSetState::dsInsert && codigo != vPecuaristaOld) {
    auto p = primeira(
        "SELECT P.ID_PROPRIEDADE_RURAL, P.DESCRICAO FROM TALVO_PEC.PROPRIEDADE_RURAL P, TALVO_VEN.ENTIDADE E\n"
        " WHERE P.ID_ENTIDADE = E.ID_ENTIDADE AND E.CODIGO_ENTIDADE = :CODIGO ORDER BY P.ID_PROPRIEDADE_RURAL",
        {{"CODIGO", Variant(codigo)}});
    if (p) {
      poe(row, "NP_ID_PROPRIEDADE_RURAL", p->FieldByName("ID_PROPRIEDADE_RURAL").Value());
      poe(row, "DESC_PROPRIEDADE_RURAL", p->FieldByName("DESCRICAO").Value());
    } else {
      MessageDlg("Não existe Propriedade Rural cadastrada para o Pecuarista! ", TMsgDlgType::mtInformation, mbOK);
      foca();
      // Without a property the owner's name goes too, and any property of a previous owner is
      // removed with it.
      limpa(row, {"CLIENTE_FORNECEDOR", "DESC_PROPRIEDADE_RURAL", "NP_ID_PROPRIEDADE_RURAL"});
    }
    // Stored after the proposal, so leaving the field again with the same code does not overwrite
    // a property picked since.
    vPecuaristaOld = codigo;
  }
}

// Lists the properties of the owner in NP_ID_ENTIDADE, which DBEdit2Exit fills, so the owner has
// to be entered first. As in b_pesquisaClick, the value is bound before the dialog opens the
// statement.
void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::SpeedButton12Click(TObject* Sender) {
  sql_busca = "SELECT P.ID_PROPRIEDADE_RURAL \"Propriedade Rural\", P.INSCRICAO_PRODUTOR \"Inscrição Produtor\",\n"
              "       P.CEP \"Cep\", P.CNPJ_PROPRIEDADE \"CNPJ\", P.ENDERECO || ' ' || P.NUMERO \"Endereço\",\n"
              "       P.TELEFONE \"Telefone\"\n"
              "  FROM TALVO_PEC.PROPRIEDADE_RURAL P WHERE P.ID_ENTIDADE = :ENTIDADE";
  if (!core::F_PesquisaGlobal2) core::F_PesquisaGlobal2 = Create<core::TF_PesquisaGlobal2>(nullptr);
  core::TF_PesquisaGlobal2& p = *core::F_PesquisaGlobal2;
  p.Query->Close();
  p.Query->SQL.SetText(sql_busca);
  p.Query->ParamByName("ENTIDADE").SetValue(linha(m_editor).FieldByName("NP_ID_ENTIDADE").Value());
  const Variant escolha = p.Open(sql_busca, 1, 2, 3, core::pgStyle::pgWordSearch);
  if (escolha.IsNull()) return;
  poe(linha(m_editor), "NP_ID_PROPRIEDADE_RURAL", escolha);
  DBEdit3Exit(Sender);
}

// The property is looked up together with its owner. One that belongs to somebody else finds no
// row, and its description is set to null instead of showing a wrong name.
void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::DBEdit3Exit(TObject*) {
  TDataSet& row = linha(m_editor);
  if (row.FieldByName("NP_ID_PROPRIEDADE_RURAL").IsNull()) return;
  auto p = primeira("SELECT DESCRICAO FROM TALVO_PEC.PROPRIEDADE_RURAL\n"
                    " WHERE ID_PROPRIEDADE_RURAL = :ID AND ID_ENTIDADE = :ENTIDADE",
                    {{"ID", row.FieldByName("NP_ID_PROPRIEDADE_RURAL").Value()},
                     {"ENTIDADE", row.FieldByName("NP_ID_ENTIDADE").Value()}});
  poe(row, "DESC_PROPRIEDADE_RURAL", p ? p->Fields(0).Value() : Variant::Null());
}

// ---- CT-e ------------------------------------------------------------------------------------------------

namespace {
// One statement for the search and for a typed key, so both accept the same documents. The party
// may be in any of five roles. A CT-e used by another entry invoice is left out, but one used by
// this invoice still qualifies, so a stored row can be read again.
std::string cteDaParte() {
  return "SELECT CT.ID_CTE \"CTE\", CT.NUMERO_DOCUMENTO \"Número Documento\", CT.SERIE \"Série\",\n"
         "       CT.ESPECIE \"Espécie\", E.NOME \"Fornecedor/Cliente\", CT.DATA_EMISSAO \"Data Emissão\",\n"
         "       CT.CHAVE_ACESSO \"Chave Acesso\"\n"
         "  FROM TALVO_FIS.CTE CT, TALVO_VEN.ENTIDADE E\n"
         " WHERE E.ID_ENTIDADE = :ENTIDADE\n"
         "   AND E.ID_ENTIDADE IN (CT.EMITENTE_ID_ENTIDADE, CT.REMETENTE_ID_ENTIDADE, CT.DESTINATARIO_ID_ENTIDADE,\n"
         "                         CT.TOMADOR_ID_ENTIDADE, CT.EXPEDIDOR_ID_ENTIDADE)\n"
         "   AND CT.SITUACAO = 'A'\n"
         "   AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS D\n"
         "                    WHERE D.ID_CTE = CT.ID_CTE AND D.SEQUENCIAL_NOTA_ENTRADA <> :SEQUENCIAL_NOTA_ENTRADA)";
}

// The entity behind the header's party, for the CT-e statement. A supplier code above zero decides
// the matter; the customer is tried just when there is none.
Variant entidadeDaParte(TDataSet& nota) {
  auto de = [&](const char* campo, const char* tabela, const char* chave) -> Variant {
    // A null or zero code is not looked up at all.
    if (nota.FieldByName(campo).AsFloat() <= 0) return Variant::Null();
    return core::BuscaValorCampo(tabela, "ID_ENTIDADE", chave, "", nota.FieldByName(campo).Value());
  };
  Variant e = de("CODIGO_FORNECEDOR", "TALVO_MAT.FORNECEDOR", "CODIGO_FORNECEDOR");
  // Tests the code, not the result: a supplier without an entity does not fall back to the
  // customer.
  if (nota.FieldByName("CODIGO_FORNECEDOR").AsFloat() <= 0) e = de("CODIGO_CLIENTE", "TALVO_FIN.CLIENTE", "CODIGO_CLIENTE");
  // Zero instead of null, so the :ENTIDADE parameter always gets a number.
  return e.IsNull() ? Variant(0) : e;
}
}  // namespace

void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::edtNumeroCTeEnter(TObject*) {
  // seq_anterior is shared with the invoice number fields of the other tabs, so it must be set on
  // entering before the exit compares it.
  seq_anterior = linha(m_editor).FieldByName("ID_CTE").AsString();
}

// Column 1, the CT-e's key, goes into ID_CTE, so unlike the invoice searches nothing has to be
// swapped for a number afterwards.
void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::spbBuscaCTeClick(TObject* Sender) {
  sql_busca = cteDaParte();
  TDataSet& nota = cabecalho(m_editor);
  b_pesquisaClick(edtNumeroCTe,
                  {{"ENTIDADE", entidadeDaParte(nota)},
                   {"SEQUENCIAL_NOTA_ENTRADA", nota.FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value()}},
                  Sender, 1);
}

// Loads the CT-e's details into the row after a pick or a typed key, if the key changed.
void TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo::edtNumeroCTeExit(TObject*) {
  TDataSet& row = linha(m_editor);
  seq_atual = row.FieldByName("ID_CTE").AsString();
  if (seq_atual == seq_anterior) return;
  // Stored before the lookup, so after a pick, where this handler has already run by hand, the
  // real exit finds no change and returns.
  seq_anterior = seq_atual;
  if (platform::Trim(seq_atual).empty()) {
    // TIPO is cleared with the details because it is set below only for a CT-e that was found.
    limpa(row, {"SERIE", "ESPECIE", "CHAVE_ACESSO", "DATA_EMISSAO", "TIPO"});
    return;
  }
  TDataSet& nota = cabecalho(m_editor);
  // Filtering the list statement by key means a typed key is accepted under the same rules as a
  // picked one: party, SITUACAO and not used elsewhere.
  auto q = primeira("SELECT * FROM (" + cteDaParte() + ") WHERE \"CTE\" = :CTE",
                    {{"ENTIDADE", entidadeDaParte(nota)},
                     {"SEQUENCIAL_NOTA_ENTRADA", nota.FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value()},
                     {"CTE", row.FieldByName("ID_CTE").Value()}});
  if (!q) return;
  poe(row, "CLIENTE_FORNECEDOR", q->FieldByName("Fornecedor/Cliente").Value());
  poe(row, "NUMERO_DOCUMENTO", q->FieldByName("Número Documento").Value());
  // Taken as text, whatever type the column has, unlike the fields around it, which are copied as
  // they are.
  poe(row, "SERIE", Variant(q->FieldByName("Série").AsString()));
  poe(row, "ESPECIE", q->FieldByName("Espécie").Value());
  poe(row, "CHAVE_ACESSO", q->FieldByName("Chave Acesso").Value());
  poe(row, "DATA_EMISSAO", q->FieldByName("Data Emissão").Value());
  poe(row, "TIPO", Variant("C"));
}

}  // namespace entry_invoice
