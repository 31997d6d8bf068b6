// U_Nota_Entrada_Detalhe_Item_RegrasImposto.cpp - the rules window.
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_RegrasImposto.h"

#include "entry_invoice/CriaControle.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxVGrid.h"

#include <initializer_list>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;

// Builds and runs a modal window that shows up to three tax rules, fetched by id. The constructor
// lays out three group boxes, each holding a vertical grid bound to its own data source, and
// stores the SQL without running it. ChamaTela then saves the ids in members and shows the form;
// the show event copies those ids into the query parameters and opens the queries, and each
// AfterOpen handler sets the number formats of its result. Control returns to ChamaTela when the
// modal loop ends, and it closes the queries. The constructor does not set this global pointer,
// but the destructor clears it.
TF_Nota_Entrada_Detalhe_Item_RegrasImposto* F_Nota_Entrada_Detalhe_Item_RegrasImposto = nullptr;

namespace {

constexpr const char* kData = "dd/mm/yyyy hh:mm";
// The part before the semicolon formats positive values and the part after it negative ones. Both
// group thousands and keep two decimals, so 7.5 shows 7.50 with the locale's separators.
constexpr const char* kPercentual = ",0.00;-,0.00";

// One grid row: its caption and the query column it displays. Both pointers refer to string
// literals, so nothing is owned or freed.
struct Linha {
  const char* titulo;  ///< nullptr: a hidden row
  const char* campo;
};

// Appends to the SQL without clearing it first, so it must run once per query; a second call would
// leave two statements in the same text. Nothing is sent to the database here.
void prepara(platform::db::TQuery& q, const char* nome, const char* sql) {
  q.Name = nome;
  q.DatabaseName = "data_base";
  q.SQL.Add(sql);
}

// Sets a two-decimal format on the named fields of an open dataset. A name missing from the result
// is skipped silently, so a renamed SELECT column loses its format without an error.
void formata(TDataSet& ds, std::initializer_list<const char*> campos) {
  for (const char* c : campos)
    if (platform::db::TField* f = ds.FindField(c)) f->DisplayFormat = "#,0.00";
}

}  // namespace

// The order matters: the group box pointers have no initial value, so the boxes are created before
// the resize handler is attached and before the closing call to FormResize uses them.
TF_Nota_Entrada_Detalhe_Item_RegrasImposto::TF_Nota_Entrada_Detalhe_Item_RegrasImposto(TComponent* owner)
    : TForm(owner) {
  SetName("F_Nota_Entrada_Detalhe_Item_RegrasImposto");
  SetCaption("Regras de Impostos de Entrada");
  Position = TPosition::poScreenCenter;
  SetBounds(0, 0, 1008, 561);
  auto* barra = CriaControle<TToolBar>(this, this, "ToolBar1", 0, 0, 1008, 37);
  B_Sair = CriaControle<TSpeedButton>(this, barra, "B_Sair", 0, 2, 60, 33);
  B_Sair->SetCaption("&Sair");
  B_Sair->SetHint("Fechar a janela");
  B_Sair->SetShowHint(true);
  // Setting a modal result ends the ShowModal call in ChamaTela, which ignores the value and goes
  // on to close the queries.
  B_Sair->OnClick = [this](TObject*) { SetModalResult(mrCancel); };

  // Builds one tax column: a group box with a bound grid inside. The grid comes back through the
  // reference to the member pointer, and the box is the return value. The data source's address is
  // kept by the grid, so it must be a member of the form, not a local.
  auto grupo = [this](const char* nome, const char* titulo, const char* nomeGrade, TcxDBVerticalGrid*& grade,
                      platform::db::TDataSource& ds, std::initializer_list<Linha> linhas) {
    // The position and size are provisional; FormResize replaces them at the end of the
    // constructor.
    auto* g = CriaControle<TGroupBox>(this, this, nome, 0, 45, 300, 500);
    g->SetCaption(titulo);
    grade = CriaControle<TcxDBVerticalGrid>(this, g, nomeGrade, 4, 16, 292, 480);
    grade->DataController.DataSource = &ds;
    grade->OptionsData = {false, false, false, false};
    for (const Linha& l : linhas) {
      // A row without a caption is still added and bound to its column, but with an empty title
      // and the visible flag off.
      TcxVerticalGridRow& r = grade->AddRow(l.titulo ? l.titulo : "", l.campo, l.titulo != nullptr);
      const std::string campo = l.campo;
      // The format is picked from the column name, first match wins. DATA_INICIAL begins with
      // DATA_ and gets the date format; ALIQUOTA_PIS contains ALIQUOTA and PERC_ST_MVA begins with
      // PERC_, so both get the percentage format. CREDITO_PRESUMIDO fits neither pattern and is
      // tested by its full name. ID_ENTIDADE matches nothing and keeps the default. A new rate
      // column with another kind of name needs its own test here.
      if (campo.rfind("DATA_", 0) == 0) r.DisplayFormat = kData;
      else if (campo.find("ALIQUOTA") != std::string::npos || campo.rfind("PERC_", 0) == 0 ||
               campo == "CREDITO_PRESUMIDO")
        r.DisplayFormat = kPercentual;
    }
    return g;
  };
  // Rows appear in list order, and each column name must exist in the SELECT of Q_ICMS. The
  // numeric codes of nature and classification are hidden rows; the visible ones show the text
  // that the SELECT derives from them.
  GroupBox3 = grupo("GroupBox3", " ICMS ", "GridICMS", GridICMS, DS_ICMS,
                    {{nullptr, "SELECIONADO"},
                     {"Código Regra", "ID_PARAMETRO_IMP_ENT_ICMS"},
                     {"Código Categoria", "SEQUENCIAL_CATEGORIA_ENTRADA"},
                     {"Categoria", "DESCRICAO_CATEGORIA_ENTRADA"},
                     {"UF Origem", "UF_ORIGEM"},
                     {"UF Destino", "UF_DESTINO"},
                     {nullptr, "NATUREZA_ESTABELECIMENTO"},
                     {"Natureza", "DESCRICAO_NATUREZA"},
                     {nullptr, "ENQUADRAMENTO_ESTABELECIMENTO"},
                     {"Enquadramento", "DESCRICAO_ENQUADRAMENTO"},
                     {"NCM", "CODIGO_NCM"},
                     {"Data Inicial", "DATA_INICIAL"},
                     {"Data Final", "DATA_FINAL"},
                     {"CFOP", "CODIGO_NATUREZA_OPERACAO"},
                     {"CST", "CODIGO_SITUACAO_TRIBUTARIA"},
                     {"Alíquota", "ALIQUOTA"},
                     {"Redução", "ALIQUOTA_REDUCAO"},
                     {"ST Interna", "PERC_ST_INTERNO"},
                     {"ST MVA", "PERC_ST_MVA"},
                     {"ST Redução", "PERC_ST_REDUCAO"},
                     {"Alíquota Diferimento", "ALIQUOTA_DIFERIMENTO"},
                     {"Usuário Criação", "USUARIO_CRIACAO"},
                     {"Data Criação", "DATA_CRIACAO"},
                     {"Usuário Alteração", "USUARIO_ALTERACAO"},
                     {"Data Alteração", "DATA_ALTERACAO"},
                     {nullptr, "ID_CLASSIFICACAO_FISCAL"},
                     {"Alíquota Origem", "ALIQUOTA_ORIGEM"},
                     {"Alíq. ICMS Interno", "ALIQUOTA_ICMS_INTERNO"},
                     {"Alíquota Diferencial", "ALIQUOTA_DIFERENCIAL"},
                     {"Forma Cálculo", "DESCRICAO_DIFAL_FORMA_CALCULO"}});
  // The supplier rows come from an outer join, so they stay blank for a rule that names no
  // supplier.
  GroupBox2 = grupo("GroupBox2", " IPI ", "GridIPI", GridIPI, DS_IPI,
                    {{nullptr, "SELECIONADO"},
                     {"Código Regra", "ID_PARAMETRO_IMP_ENT_IPI"},
                     {"Código Categoria", "SEQUENCIAL_CATEGORIA_ENTRADA"},
                     {"Categoria", "DESCRICAO_CATEGORIA_ENTRADA"},
                     {"Fornecedor", "ID_ENTIDADE"},
                     {"CNPJ", "CGC"},
                     {"Razão Social", "RAZAO_SOCIAL"},
                     {"NCM", "CODIGO_NCM"},
                     {"Data Inicial", "DATA_INICIAL"},
                     {"Data Final", "DATA_FINAL"},
                     {"CST", "CODIGO_SITUACAO_TRIBUTARIA"},
                     {"Alíquota", "ALIQUOTA"},
                     {"Usuário Criação", "USUARIO_CRIACAO"},
                     {"Data Criação", "DATA_CRIACAO"},
                     {"Usuário Alteração", "USUARIO_ALTERACAO"},
                     {"Data Alteração", "DATA_ALTERACAO"},
                     {nullptr, "ID_CLASSIFICACAO_FISCAL"}});
  GroupBox1 = grupo("GroupBox1", " PIS/COFINS ", "GridPISCOFINS", GridPISCOFINS, DS_PISCOFINS,
                    {{nullptr, "SELECIONADO"},
                     {"Código Regra", "ID_PARAMETRO_IMP_ENT_PISCOFINS"},
                     {"Código Categoria", "SEQUENCIAL_CATEGORIA_ENTRADA"},
                     {"Categoria", "DESCRICAO_CATEGORIA_ENTRADA"},
                     {"Fornecedor", "ID_ENTIDADE"},
                     {"CNPJ", "CGC"},
                     {"Razão Social", "RAZAO_SOCIAL"},
                     {nullptr, "ENQUADRAMENTO_ESTABELECIMENTO"},
                     {"Enquadramento", "DESCRICAO_ENQUADRAMENTO"},
                     {"NCM", "CODIGO_NCM"},
                     {"Data Inicial", "DATA_INICIAL"},
                     {"Data Final", "DATA_FINAL"},
                     {"Base de Crédito", "CODIGO_BASE_CREDITO"},
                     {"Tipo de Crédito", "CODIGO_TIPO_CREDITO"},
                     {"CST", "CODIGO_SITUACAO_TRIBUTARIA"},
                     {"Alíquota PIS", "ALIQUOTA_PIS"},
                     {"Alíquota COFINS", "ALIQUOTA_COFINS"},
                     {"Crédito Presumido", "CREDITO_PRESUMIDO"},
                     {"Usuário Criação", "USUARIO_CRIACAO"},
                     {"Data Criação", "DATA_CRIACAO"},
                     {"Usuário Alteração", "USUARIO_ALTERACAO"},
                     {"Data Alteração", "DATA_ALTERACAO"},
                     {nullptr, "ID_CLASSIFICACAO_FISCAL"}});

  // The category join is an inner one: a rule whose category row is missing gives an empty grid.
  // The fiscal classification is outer-joined, so a rule without one still shows, with a blank
  // NCM. A nature code outside 1 to 4 decodes to null, while any DIFAL_FORMA_CALCULO other than
  // 'D', null included, reads as "Base Única (Por Fora)".
  prepara(Q_ICMS, "Q_ICMS",
          "SELECT /*PRG #1757*/ 0 SELECIONADO, R.ID_PARAMETRO_IMP_ENT_ICMS, R.SEQUENCIAL_CATEGORIA_ENTRADA,\n"
          "       C.DESCRICAO DESCRICAO_CATEGORIA_ENTRADA, R.UF_ORIGEM, R.UF_DESTINO, R.NATUREZA_ESTABELECIMENTO,\n"
          "       DECODE(R.NATUREZA_ESTABELECIMENTO, 1, 'Distribuidor', 2, 'Fabricante', 3, 'Operador Logístico',\n"
          "              4, 'Importador', NULL) DESCRICAO_NATUREZA,\n"
          "       R.ENQUADRAMENTO_ESTABELECIMENTO,\n"
          "       DECODE(R.ENQUADRAMENTO_ESTABELECIMENTO, 1, 'Consumidor', 2, 'Simples Nacional', NULL)\n"
          "         DESCRICAO_ENQUADRAMENTO,\n"
          "       CF.CODIGO_NCM, R.DATA_INICIAL, R.DATA_FINAL, R.CODIGO_NATUREZA_OPERACAO,\n"
          "       R.CODIGO_SITUACAO_TRIBUTARIA, R.ALIQUOTA, R.ALIQUOTA_REDUCAO, R.PERC_ST_INTERNO, R.PERC_ST_MVA,\n"
          "       R.PERC_ST_REDUCAO, R.ALIQUOTA_DIFERIMENTO, R.USUARIO_CRIACAO, R.DATA_CRIACAO, R.USUARIO_ALTERACAO,\n"
          "       R.DATA_ALTERACAO, R.ID_CLASSIFICACAO_FISCAL, R.ALIQUOTA_ORIGEM, R.ALIQUOTA_ICMS_INTERNO,\n"
          "       R.ALIQUOTA_DIFERENCIAL,\n"
          "       CASE WHEN R.DIFAL_FORMA_CALCULO = 'D' THEN 'Base Dupla (Por Dentro)'\n"
          "            ELSE 'Base Única (Por Fora)' END DESCRICAO_DIFAL_FORMA_CALCULO\n"
          "  FROM TALVO_FIS.PARAMETRO_IMP_ENT_ICMS R, TALVO_MAT.CATEGORIA_NOTA_ENTRADA C,\n"
          "       TALVO_FIS.CLASSIFICACAO_FISCAL CF\n"
          " WHERE R.ID_PARAMETRO_IMP_ENT_ICMS = :id_parametro_imp_ent_icms\n"
          "   AND C.SEQUENCIAL_CATEGORIA_ENTRADA = R.SEQUENCIAL_CATEGORIA_ENTRADA\n"
          "   AND CF.ID_CLASSIFICACAO_FISCAL (+) = R.ID_CLASSIFICACAO_FISCAL");
  prepara(Q_IPI, "Q_IPI",
          "SELECT /*PRG #1757*/ 0 SELECIONADO, R.ID_PARAMETRO_IMP_ENT_IPI, R.SEQUENCIAL_CATEGORIA_ENTRADA,\n"
          "       C.DESCRICAO DESCRICAO_CATEGORIA_ENTRADA, R.ID_ENTIDADE, F.CGC, F.RAZAO_SOCIAL, CF.CODIGO_NCM,\n"
          "       R.DATA_INICIAL, R.DATA_FINAL, R.CODIGO_SITUACAO_TRIBUTARIA, R.ALIQUOTA, R.USUARIO_CRIACAO,\n"
          "       R.DATA_CRIACAO, R.USUARIO_ALTERACAO, R.DATA_ALTERACAO, R.ID_CLASSIFICACAO_FISCAL\n"
          "  FROM TALVO_FIS.PARAMETRO_IMP_ENT_IPI R, TALVO_MAT.CATEGORIA_NOTA_ENTRADA C,\n"
          "       TALVO_FIS.CLASSIFICACAO_FISCAL CF, TALVO_MAT.FORNECEDOR F\n"
          " WHERE R.ID_PARAMETRO_IMP_ENT_IPI = :id_parametro_imp_ent_ipi\n"
          "   AND C.SEQUENCIAL_CATEGORIA_ENTRADA = R.SEQUENCIAL_CATEGORIA_ENTRADA\n"
          "   AND CF.ID_CLASSIFICACAO_FISCAL (+) = R.ID_CLASSIFICACAO_FISCAL\n"
          "   AND F.ID_ENTIDADE (+) = R.ID_ENTIDADE");
  // The ENQUADRAMENTO_ESTABELECIMENTO codes are decoded differently from the ICMS query: 1 is
  // "Pessoa Jurídica" here and "Consumidor" there, so the two DECODE lists can't be shared.
  prepara(Q_PISCOFINS, "Q_PISCOFINS",
          "SELECT /*PRG #1757*/ 0 SELECIONADO, R.ID_PARAMETRO_IMP_ENT_PISCOFINS, R.SEQUENCIAL_CATEGORIA_ENTRADA,\n"
          "       C.DESCRICAO DESCRICAO_CATEGORIA_ENTRADA, R.ID_ENTIDADE, F.CGC, F.RAZAO_SOCIAL,\n"
          "       R.ENQUADRAMENTO_ESTABELECIMENTO,\n"
          "       DECODE(R.ENQUADRAMENTO_ESTABELECIMENTO, 1, 'Pessoa Jurídica', 2, 'Pessoa Física',\n"
          "              3, 'Consumidor Final', NULL) DESCRICAO_ENQUADRAMENTO,\n"
          "       CF.CODIGO_NCM, R.DATA_INICIAL, R.DATA_FINAL, R.CODIGO_BASE_CREDITO, R.CODIGO_TIPO_CREDITO,\n"
          "       R.CODIGO_SITUACAO_TRIBUTARIA, R.ALIQUOTA_PIS, R.ALIQUOTA_COFINS, R.CREDITO_PRESUMIDO,\n"
          "       R.USUARIO_CRIACAO, R.DATA_CRIACAO, R.USUARIO_ALTERACAO, R.DATA_ALTERACAO,\n"
          "       R.ID_CLASSIFICACAO_FISCAL\n"
          "  FROM TALVO_FIS.PARAMETRO_IMP_ENT_PISCOFINS R, TALVO_MAT.CATEGORIA_NOTA_ENTRADA C,\n"
          "       TALVO_FIS.CLASSIFICACAO_FISCAL CF, TALVO_MAT.FORNECEDOR F\n"
          " WHERE R.ID_PARAMETRO_IMP_ENT_PISCOFINS = :id_parametro_imp_ent_piscofins\n"
          "   AND C.SEQUENCIAL_CATEGORIA_ENTRADA = R.SEQUENCIAL_CATEGORIA_ENTRADA\n"
          "   AND CF.ID_CLASSIFICACAO_FISCAL (+) = R.ID_CLASSIFICACAO_FISCAL\n"
          "   AND F.ID_ENTIDADE (+) = R.ID_ENTIDADE");
  Q_ICMS.AfterOpen = [this](TDataSet& ds) { Q_ICMSAfterOpen(ds); };
  Q_IPI.AfterOpen = [this](TDataSet& ds) { Q_IPIAfterOpen(ds); };
  Q_PISCOFINS.AfterOpen = [this](TDataSet& ds) { Q_PISCOFINSAfterOpen(ds); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnResize = [this](TObject* s) { FormResize(s); };
  FormResize(this);
}

TF_Nota_Entrada_Detalhe_Item_RegrasImposto::~TF_Nota_Entrada_Detalhe_Item_RegrasImposto() {
  // Another instance may be the one registered in the global, so it is cleared only when it points
  // to this object; destroying a second window leaves the first one reachable.
  if (F_Nota_Entrada_Detalhe_Item_RegrasImposto == this) F_Nota_Entrada_Detalhe_Item_RegrasImposto = nullptr;
}

void TF_Nota_Entrada_Detalhe_Item_RegrasImposto::ChamaTela(double ID_ParametroICMS, double ID_ParametroIPI,
                                                           double ID_ParametroPISCOFINS) {
  // The ids must be stored before ShowModal, because FormShow reads them while the window is being
  // shown.
  vID_ParametroICMS = ID_ParametroICMS;
  vID_ParametroIPI = ID_ParametroIPI;
  vID_ParametroPISCOFINS = ID_ParametroPISCOFINS;
  ShowModal();
  for (platform::db::TQuery* q : {&Q_ICMS, &Q_IPI, &Q_PISCOFINS}) q->Close();
}

void TF_Nota_Entrada_Detalhe_Item_RegrasImposto::FormShow(TObject*) {
  // Pairs each query with its parameter name and id. The names must match the bind variables in
  // the constructor's SQL.
  const std::pair<platform::db::TQuery*, std::pair<const char*, double>> consultas[] = {
      {&Q_ICMS, {"id_parametro_imp_ent_icms", vID_ParametroICMS}},
      {&Q_IPI, {"id_parametro_imp_ent_ipi", vID_ParametroIPI}},
      {&Q_PISCOFINS, {"id_parametro_imp_ent_piscofins", vID_ParametroPISCOFINS}}};
  for (const auto& [q, p] : consultas) {
    // Opening a query that is already active would not run it again, so it is closed first;
    // otherwise a second showing could keep the previous rule on screen.
    q->Close();
    q->ParamByName(p.first).SetValue(Variant(p.second));
    q->Open();
  }
}

void TF_Nota_Entrada_Detalhe_Item_RegrasImposto::FormResize(TObject*) {
  // Integer division drops the remainder: at the initial width of 1008, 908 / 3 gives 302. The
  // boxes then start at x = 8, 318 and 628, and the last ends at 930.
  const int largura = (Width() - 100) / 3;
  int x = 8;
  for (TGroupBox* g : {GroupBox3, GroupBox2, GroupBox1}) {
    // The top of 45 is the toolbar's 37 plus a gap of 8, and 53 adds another 8 below: a height of
    // 561 gives boxes 508 high, ending at 553.
    g->SetBounds(x, 45, largura, Height() - 53);
    x += largura + 8;
  }
}

void TF_Nota_Entrada_Detalhe_Item_RegrasImposto::Q_ICMSAfterOpen(TDataSet& DataSet) {
  // These are the same columns that receive the percentage format in the ICMS grid; a new rate has
  // to be added here as well as to the SELECT and the row list.
  formata(DataSet, {"ALIQUOTA", "ALIQUOTA_REDUCAO", "PERC_ST_INTERNO", "PERC_ST_MVA", "PERC_ST_REDUCAO",
                    "ALIQUOTA_DIFERIMENTO", "ALIQUOTA_DIFERENCIAL", "ALIQUOTA_ORIGEM", "ALIQUOTA_ICMS_INTERNO"});
}

void TF_Nota_Entrada_Detalhe_Item_RegrasImposto::Q_IPIAfterOpen(TDataSet& DataSet) { formata(DataSet, {"ALIQUOTA"}); }

void TF_Nota_Entrada_Detalhe_Item_RegrasImposto::Q_PISCOFINSAfterOpen(TDataSet& DataSet) {
  formata(DataSet, {"ALIQUOTA_PIS", "ALIQUOTA_COFINS", "CREDITO_PRESUMIDO"});
}

}  // namespace entry_invoice
