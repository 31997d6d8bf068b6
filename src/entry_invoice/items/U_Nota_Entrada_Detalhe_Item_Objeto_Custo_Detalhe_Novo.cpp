// U_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo.cpp - the line editor
// of an item's cost distribution: layout, show, the code exits and look-ups.
//
// The note is the item editor's header row, the item its MainTable, the line
// this form's MainTable (the item editor's Q_Objeto_Custo_Empenho). Look-ups go
// through the shared F_PesquisaGlobal with the typed text as :WordSearch; the
// other values of a statement are bound too.
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/CriaControle.h"
#include "entry_invoice/items/SqlDistribuicao.h"
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;
namespace dist = distribuicao;

namespace {

// Goes right after SELECT in this form's statements, except the one in Referenciada, which has its
// own. The database reads it as a comment, so it changes no result.
constexpr const char* kTag = "/*PRG# 5049*/";

// Null and a stored 0 come out the same. Where the difference matters, callers test IsNull on the
// field first, as DBEdit4Exit does for the asset code.
double numero(const Variant& v) { return v.IsClear() ? 0 : v.AsFloat(); }

// Ends the running handler: Abort raises a silent exception, so nothing after the call runs and
// the checks below need no else branch. Fields already written to the row keep their values. A
// null `foco`, or one that is hidden or disabled, leaves the focus where it is.
[[noreturn]] void recusa(const std::string& texto, TMsgDlgType tipo, TWinControl* foco) {
  MessageDlg(texto, tipo, mbOK);
  if (foco && foco->CanFocus()) foco->SetFocus();
  platform::Abort();
}

using Params = std::vector<std::pair<const char*, Variant>>;

/// The statement opened with the parameters it names.
std::unique_ptr<TQuery> consulta(const std::string& sql, const Params& params) {
  // The text has to be set before the parameters are looked up, because the parameter list comes
  // from the statement.
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  // A name that the statement lacks is skipped rather than refused. Callers can therefore pass one
  // list to every variant of a generated statement: DBEdit2Exit hands over MATERIAL in all three
  // modes although just the 'A' text names it.
  for (const auto& [nome, valor] : params)
    if (platform::db::TParam* p = q->Params().FindParam(nome)) p->SetValue(valor);
  q->Open();
  return q;
}

/// The shared look-up over `sql` (filtered by :WordSearch); column `resultado` of the chosen row, or Null.
Variant pesquisa(const std::string& sql, int resultado, const Params& params) {
  // The pointer is dereferenced on the next line, so this path counts on Indisponivel not
  // returning.
  if (!core::F_PesquisaGlobal) core::Indisponivel("A pesquisa");
  core::TF_PesquisaGlobal& p = *core::F_PesquisaGlobal;
  // The look-up form is shared, so the previous caller's statement is closed and removed before
  // this one goes in, and the parameters are bound after the text that declares them. :WordSearch
  // is not in the callers' lists; it is left to the form, which is told so by WordSearch = true.
  p.Query->Close();
  p.Query->SQL.Clear();
  p.Query->SQL.Add(sql);
  for (const auto& [nome, valor] : params)
    if (platform::db::TParam* q = p.Query->Params().FindParam(nome)) q->SetValue(valor);
  // Columns count from 1. The commitment statement selects description, then code, so 2 returns
  // the code; the order look-ups select the order number first and pass 1.
  p.ResultField = resultado;
  p.WordSearch = true;
  return p.Open();
}

/// The companies of the note's company family: itself, its branches, its head offices and their branches.
std::string familia(const std::string& alias) {
  // Say company 1 is the head office of 2 and 3. For a note of company 1, the first term matches 1
  // and the second matches 2 and 3. For a note of company 2, the first matches 2, the third
  // matches 1 and the fourth matches 2 and 3. The outer parentheses let callers join the result
  // with AND; without them the ORs would swallow the other conditions. The alias is pasted into
  // the text, so pass a literal, and bind :EMPRESA.
  return "(" + alias + ".CODIGO_EMPRESA = :EMPRESA" +
         " OR " + alias + ".CODIGO_EMPRESA IN (SELECT FI.CODIGO_EMPRESA_FILIAL FROM TALVO_FIS.FILIAL FI WHERE FI.CODIGO_EMPRESA = :EMPRESA)" +
         " OR " + alias + ".CODIGO_EMPRESA IN (SELECT FI.CODIGO_EMPRESA FROM TALVO_FIS.FILIAL FI WHERE FI.CODIGO_EMPRESA_FILIAL = :EMPRESA)" +
         " OR " + alias + ".CODIGO_EMPRESA IN (SELECT F2.CODIGO_EMPRESA_FILIAL FROM TALVO_FIS.FILIAL F1, TALVO_FIS.FILIAL F2" +
         " WHERE F1.CODIGO_EMPRESA_FILIAL = :EMPRESA AND F2.CODIGO_EMPRESA = F1.CODIGO_EMPRESA))";
}

// Locks by disabling, which also keeps the edit from taking the focus. The exit handlers test
// CanFocus first, so a locked code is not validated again. This is separate from the ReadOnly
// state that verifica_conta_contabil sets on DBEdit1.
void trava(TDBEdit& e, bool travado) {
  e.SetEnabled(!travado);
  e.SetColor(travado ? clMenu : clWhite);
  e.Font().Color = travado ? clNavy : clBlack;
  e.Font().Style = travado ? fsBold : 0;
}

}  // namespace

// Owns the queries behind the form's public Q_ pointers, so those pointers are valid exactly as
// long as the form is.
struct TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::Impl {
  TQuery informarEquipamento, objCusto, contaContabil;
  /// ID_BEM of the asset last validated.
  Variant idBem;
};

// ---- construction -----------------------------------------------------------------------------------

TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo(
    TF_Nota_Entrada_Detalhe_Item_Novo& item)
    : TF_DetailGrid2(&item), d(std::make_unique<Impl>()), m_item(item) {
  // The layout is built in code, and what is placed here is the starting position; FormShow moves,
  // hides and resizes parts of it for each line. The item editor owns the form and must outlive
  // it, since the handlers read its note, its item row and its queries through m_item.
  SetName("F_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo");
  SetCaption("Detalhes da Distribuição Financeira");
  BorderStyle = TFormBorderStyle::bsSingle;
  SetBounds(0, 0, 560, 276);
  // The edits write straight into the item editor's cost distribution row through this source. The
  // two totals at the top use DS_Total_Custo instead, which is why the `texto` builder takes its
  // source as an argument while `edit` does not.
  platform::db::TDataSource* ds = item.DS_Objeto_Custo_Empenho;
  auto rotulo = [this](TWinControl* p, const char* nome, const char* texto, int x, int y) {
    auto* l = CriaControle<TLabel>(this, p, nome, x, y, 100, 13);
    l->SetCaption(texto);
    return l;
  };
  auto edit = [&](TWinControl* p, const char* nome, const char* campo, int x, int y, int w = 90) {
    return CriaCampo<TDBEdit>(this, p, nome, ds, campo, x, y, w, 21);
  };
  auto texto = [&](TWinControl* p, const char* nome, platform::db::TDataSource* fonte, const char* campo, int x,
                   int y) { return CriaCampo<TDBText>(this, p, nome, fonte, campo, x, y, 300, 17); };
  auto lupa = [&](TWinControl* p, const char* nome, int x, int y) {
    return CriaControle<TSpeedButton>(this, p, nome, x, y, 23, 22);
  };
  PNtopo = CriaControle<TPanel>(this, this, "PNtopo", 0, 40, 560, 90);
  rotulo(PNtopo, "Label5", "Distribuído R$ ", 8, 8);
  DBText3 = texto(PNtopo, "DBText3", item.DS_Total_Custo, "VALOR_DISTRIBUIDO", 100, 8);
  DBText3->Font().Color = clNavy;
  DBText3->Font().Style = fsBold;
  rotulo(PNtopo, "Label6", "A Distribuir R$ ", 280, 8);
  DBText4 = texto(PNtopo, "DBText4", item.DS_Total_Custo, "A_DISTRIBUIR", 372, 8);
  DBText4->Font().Color = clRed;
  DBText4->Font().Style = fsBold;
  DBText3->SetWidth(170);  // each total up to the next one's caption
  // The builder's 300 pixels would run DBText3 from 100 to 400, over the caption at 280. With 170
  // it stops at 270, and DBText4 at 372 + 180 = 552 stays inside the 560 wide panel.
  DBText4->SetWidth(180);
  rotulo(PNtopo, "Label3", "Valor", 8, 40);
  DBEdit3 = edit(PNtopo, "DBEdit3", "VALOR", 8, 56, 120);

  GroupBox1 = CriaControle<TGroupBox>(this, this, "GroupBox1", 4, 130, 550, 110);
  GroupBox1->SetCaption("Destino");
  // Rows are 30 pixels apart, with captions at 20, 50 and 80, edits 4 above the caption and
  // buttons 5 above it. FormShow uses the same offsets when it moves the cost object row, so
  // change both together.
  Label2 = rotulo(GroupBox1, "Label2", "Conta Contábil", 8, 20);
  DBEdit2 = edit(GroupBox1, "DBEdit2", "CODIGO_EMPENHO", 100, 16);
  b_empenho = lupa(GroupBox1, "b_empenho", 192, 15);
  DBText2 = texto(GroupBox1, "DBText2", ds, "DESCRICAO_EMPENHO", 220, 20);
  Label4 = rotulo(GroupBox1, "Label4", "Bem", 8, 50);
  DBEdit4 = edit(GroupBox1, "DBEdit4", "CODIGO_BEM", 100, 46);
  b_equipamento = lupa(GroupBox1, "b_equipamento", 192, 45);
  DBText5 = texto(GroupBox1, "DBText5", ds, "DESCRICAO_BEM", 220, 50);
  Label1 = rotulo(GroupBox1, "Label1", "Objeto Custo", 8, 80);
  DBEdit1 = edit(GroupBox1, "DBEdit1", "CODIGO_OBJETO_CUSTO", 100, 76);
  b_objeto_custo = lupa(GroupBox1, "b_objeto_custo", 192, 75);
  DBText1 = texto(GroupBox1, "DBText1", ds, "DESCRICAO_OBJETO_CUSTO", 220, 80);
  Label2->FocusControl = DBEdit2;
  Label1->FocusControl = DBEdit1;

  // This group and the two below start at the same top, 245. They would cover each other if shown
  // as placed; FormShow decides which appear and moves the order group below the fuel group when
  // both do.
  gpbFrotas = CriaControle<TGroupBox>(this, this, "gpbFrotas", 4, 245, 550, 70);
  gpbFrotas->SetCaption("Frotas");
  rotulo(gpbFrotas, "Label7", "Quantidade", 8, 18);
  edtQuantidadeComb = edit(gpbFrotas, "edtQuantidadeComb", "QUANTIDADE_COMBUSTIVEL", 8, 34);
  rotulo(gpbFrotas, "Label8", "KM Atual", 120, 18);
  edtKMAtual = edit(gpbFrotas, "edtKMAtual", "KM_ATUAL", 120, 34);

  // This group and gpOrdemServicoFrotas edit the same QUANTIDADE_OS_MANUTENCAO and show the same
  // DESC_ORDEM_SERVICO, but keep the order number in different columns. FormShow shows at most one
  // of them, so the shared columns have one visible editor at a time.
  grpManutencaoIndustrial = CriaControle<TGroupBox>(this, this, "grpManutencaoIndustrial", 4, 245, 550, 70);
  grpManutencaoIndustrial->SetCaption("Manutenção Industrial");
  rotulo(grpManutencaoIndustrial, "Label9", "Quantidade", 8, 18);
  DBEditQTOS = edit(grpManutencaoIndustrial, "DBEditQTOS", "QUANTIDADE_OS_MANUTENCAO", 8, 34);
  rotulo(grpManutencaoIndustrial, "Label10", "Ordem Serviço", 120, 18);
  DBEditNROS = edit(grpManutencaoIndustrial, "DBEditNROS", "NUM_OS_MANUTENCAO_INDUSTRIAL", 120, 34);
  b_pesquisaOrdemServicoFrotas = lupa(grpManutencaoIndustrial, "b_pesquisaOrdemServicoFrotas", 212, 33);
  DBTextDescOS = texto(grpManutencaoIndustrial, "DBTextDescOS", ds, "DESC_ORDEM_SERVICO", 240, 38);

  gpOrdemServicoFrotas = CriaControle<TGroupBox>(this, this, "gpOrdemServicoFrotas", 4, 245, 550, 70);
  gpOrdemServicoFrotas->SetCaption("Ordem de Serviço Frotas");
  rotulo(gpOrdemServicoFrotas, "Label11", "Quantidade", 8, 18);
  DBEdit5 = edit(gpOrdemServicoFrotas, "DBEdit5", "QUANTIDADE_OS_MANUTENCAO", 8, 34);
  rotulo(gpOrdemServicoFrotas, "Label12", "Ordem Serviço", 120, 18);
  DBEdit6 = edit(gpOrdemServicoFrotas, "DBEdit6", "NUM_OS_FROTAS", 120, 34);
  b_OrdemServicoFrotas = lupa(gpOrdemServicoFrotas, "b_OrdemServicoFrotas", 212, 33);
  DBText6 = texto(gpOrdemServicoFrotas, "DBText6", ds, "DESC_ORDEM_SERVICO", 240, 38);

  // Until the first show: no asset line, no group (the line checks read what is shown).
  for (TControl* c : std::initializer_list<TControl*>{Label4, DBEdit4, b_equipamento, DBText5, gpbFrotas,
                                                      grpManutencaoIndustrial, gpOrdemServicoFrotas})
    c->SetVisible(false);

  // Aliases for the queries held in Impl. The table below gives each its name and text; nothing is
  // opened here, because the parameters depend on the line being shown.
  Q_INFORMAR_EQUIPAMENTO = &d->informarEquipamento;
  Q_ObjCusto = &d->objCusto;
  Q_ContaContabil = &d->contaContabil;
  const std::pair<TQuery*, std::pair<const char*, std::string>> qs[] = {
      {Q_INFORMAR_EQUIPAMENTO,
       {"Q_INFORMAR_EQUIPAMENTO",
        std::string("SELECT ") + kTag + " NVL(C.INFORMAR_EQUIPAMENTO_ITEM, 0) INFORMAR_EQUIPAMENTO,\n" +
            "       NVL(C.EXIGE_OS_MNT_APLICACAO_DIRETA, 0) EXIGE_OS_MNT_APLICACAO_DIRETA, C.TIPO_OS_APLICACAO_DIRETA\n" +
            "  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.CATEGORIA_NOTA_ENTRADA C\n" +
            " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n" +
            "   AND C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA"}},
      {Q_ObjCusto,
       {"Q_ObjCusto", std::string("SELECT ") + kTag + " CODIGO_OBJETO_CUSTO FROM TALVO_FIS.BEM WHERE ID_BEM = :ID_BEM"}},
      {Q_ContaContabil, {"Q_ContaContabil", dist::SqlContaContabil(kTag)}},
  };
  // No statement runs in this loop. FormShow opens the category query, verifica_conta_contabil the
  // account query and DBEdit4Exit the asset's cost object query, each closing it first and binding
  // fresh parameters.
  for (const auto& [q, def] : qs) {
    q->Name = def.first;
    q->DatabaseName = "Data_Base";
    q->SQL.SetText(def.second);
  }

  // Leaving any of these edits re-reads the totals through one handler, which ignores its sender.
  for (TDBEdit* e : {DBEdit3, edtQuantidadeComb, edtKMAtual, DBEditQTOS, DBEdit5})
    e->OnExit = [this](TObject* s) { DBEdit3Exit(s); };
  DBEdit2->OnExit = [this](TObject* s) { DBEdit2Exit(s); };
  DBEdit4->OnExit = [this](TObject* s) { DBEdit4Exit(s); };
  DBEdit1->OnExit = [this](TObject* s) { DBEdit1Exit(s); };
  DBEditNROS->OnExit = [this](TObject* s) { DBEditNROSExit(s); };
  DBEdit6->OnExit = [this](TObject* s) { DBEdit6Exit(s); };
  b_empenho->OnClick = [this](TObject* s) { b_empenhoClick(s); };
  b_equipamento->OnClick = [this](TObject* s) { b_equipamentoClick(s); };
  b_objeto_custo->OnClick = [this](TObject* s) { b_objeto_custoClick(s); };
  b_pesquisaOrdemServicoFrotas->OnClick = [this](TObject* s) { b_pesquisaOrdemServicoFrotasClick(s); };
  b_OrdemServicoFrotas->OnClick = [this](TObject* s) { b_OrdemServicoFrotasClick(s); };
  const std::pair<TDBEdit*, TSpeedButton*> f3[] = {{DBEdit2, b_empenho},
                                                   {DBEdit4, b_equipamento},
                                                   {DBEditNROS, b_pesquisaOrdemServicoFrotas},
                                                   {DBEdit6, b_OrdemServicoFrotas}};
  // The button is copied through an init capture because a structured binding cannot portably be
  // captured by name before C++20. A copy is also needed because the loop variable is gone when
  // the key arrives.
  for (auto [e, b] : f3)
    e->OnKeyDown = [b = b](TObject*, WORD& k, TShiftState) {
      if (k == VK_F3) b->Click();
    };
  // Kept out of the list above because of the Enabled test. verifica_conta_contabil can disable
  // this button while DBEdit1 stays enabled and read-only, so the edit still receives F3, and
  // without the test the key would open a look-up that the account does not allow.
  DBEdit1->OnKeyDown = [this](TObject*, WORD& k, TShiftState) {
    if (k == VK_F3 && b_objeto_custo->Enabled()) b_objeto_custo->Click();
  };
}

// Defined here, where Impl is complete, because the unique_ptr that holds it needs the full type
// to delete it.
TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::~TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo() =
    default;

// ---- readers ----------------------------------------------------------------------------------------

namespace {

// A null dataset, a missing column and a null value all give 0, so a misspelled column name raises
// no error here and simply reads as 0. Codes read this way are bound as doubles, which hold whole
// numbers exactly up to 2^53.
double campo(const platform::db::TDataSet* ds, const char* nome) {
  const platform::db::TField* f = ds ? ds->FindField(nome) : nullptr;
  return f ? numero(f->Value()) : 0;
}

}  // namespace

// This and the next two answer from the visibility that FormShow sets from the note's category.
// There is no separate flag, so hiding one of these controls for another reason would change the
// answer too.
bool TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::MostraBem() const { return DBEdit4->Visible(); }
bool TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::MostraFrotas() const { return gpbFrotas->Visible(); }
bool TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::MostraManutencao() const {
  return grpManutencaoIndustrial->Visible();
}

// Asks the database at each call, and sqlEmpenhos calls it whenever it builds an 'A' or 'B'
// statement. No row or a null result counts as 0. The number is passed on to CondicaoReferenciada,
// which turns it into a condition.
int TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::Referenciada() const {
  auto q = consulta("SELECT /*PRG #1757*/ TALVO_MAT.PKG_NOTA_ENTRADA.VERIFICANOTAREFERENCIADA(:NOTA) FROM DUAL",
                    {{"NOTA", Variant(campo(m_item.Nota.Cabecalho, "SEQUENCIAL_NOTA_ENTRADA"))}});
  return q->IsEmpty() ? 0 : static_cast<int>(numero(q->Fields(0).Value()));
}

// Chooses the rule set for commitments. The item's application box wins over the configuration:
// ticked gives 'A' whatever the plan; unticked gives 'C' for plan 0 and 'B' for any other value.
// It relies on plano_contas_unificado, which FormShow reads again at each show.
char TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::modo() const {
  if (m_item.cbTipoAplicacao->Checked()) return 'A';
  return plano_contas_unificado != 0 ? 'B' : 'C';
}

// Builds the look-up and the validation from the same text, so the two stay in step. `um` ends it
// with a test on one code instead of :WordSearch. `pesquisa` matters in mode 'A' alone, where it
// limits the list to groups of type D or I; the validation in that mode does not apply that limit.
std::string TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::sqlEmpenhos(bool um, bool pesquisa) const {
  const char m = modo();
  // Mode 'C' has no referenced-note condition, so the database call is spared there.
  const int referenciada = m == 'C' ? 0 : Referenciada();
  // Appended last in all three statements, so each must end inside its WHERE clause, with no ORDER
  // BY.
  const std::string filtro = um ? "\n   AND E.CODIGO_EMPENHO = :CODIGO_EMPENHO" : "\n   AND UPPER(E.DESCRICAO) LIKE :WordSearch";
  // Description first and code second is a contract with b_empenhoClick, which asks for column 2.
  // DISTINCT is needed because the joins can repeat a commitment, for instance once per cost
  // object of the user in mode 'C'.
  const std::string colunas = std::string("SELECT ") + kTag + " DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"" +
                              (m == 'C' ? "Código Empenho" : "Conta Contábil") + "\"\n";
  // The material's group decides what is allowed. With PERMITE_TODAS_CONTAS_CONSUMO at 1, any
  // active commitment passes. With it at 0 or null, a group that has its own CODIGO_EMPENHO, say
  // 310, accepts just 310, and a group without one accepts those listed for it in
  // GRUPO_OBJETO_EMPENHO.
  if (m == 'A') {
    // the referenced-note condition on the commitment's own account
    std::string condicao = dist::CondicaoReferenciada(referenciada, ":NOTA", ":EMPRESA");
    // This statement has no CC table, so the column is redirected to E. The 24 is the length of
    // the searched text and must change with it. The loop ends because the replacement does not
    // contain "CC.", so each pass removes one occurrence.
    for (std::size_t p; (p = condicao.find("CC.CODIGO_CONTA_CONTABIL")) != std::string::npos;)
      condicao.replace(p, 24, "E.CODIGO_CONTA_CONTABIL");
    return colunas + "  FROM TALVO_GER.EMPENHO E, TALVO_MAT.MATERIAL M, TALVO_MAT.GRUPO G" +
           (pesquisa ? ", TALVO_GER.GRUPO_EMPENHO GE" : "") + "\n" +
           " WHERE M.CODIGO_MATERIAL = :MATERIAL\n"
           "   AND G.CODIGO_FAMILIA = M.CODIGO_FAMILIA AND G.CODIGO_GRUPO = M.CODIGO_GRUPO\n"
           "   AND E.ATIVO = 1\n"
           "   AND ((G.CODIGO_EMPENHO IS NOT NULL AND E.CODIGO_EMPENHO = G.CODIGO_EMPENHO\n"
           "         AND NVL(G.PERMITE_TODAS_CONTAS_CONSUMO, 0) = 0)\n"
           "     OR (G.CODIGO_EMPENHO IS NULL AND NVL(G.PERMITE_TODAS_CONTAS_CONSUMO, 0) = 0\n"
           "         AND EXISTS (SELECT 1 FROM TALVO_MAT.GRUPO_OBJETO_EMPENHO GO WHERE GO.CODIGO_FAMILIA = G.CODIGO_FAMILIA\n"
           "                        AND GO.CODIGO_GRUPO = G.CODIGO_GRUPO AND GO.CODIGO_EMPENHO = E.CODIGO_EMPENHO))\n"
           "     OR NVL(G.PERMITE_TODAS_CONTAS_CONSUMO, 0) = 1)" +
           (pesquisa ? "\n   AND GE.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO AND GE.TIPO IN ('D', 'I')" : "") +
           condicao + filtro;
  }
  // Under the unified plan the commitment code is matched to an account number, CC.CONTA. The
  // account must have no child accounts and belong to the note's company or its branches as
  // EmpresaOuFilial defines them. An account without a commitment group fits any group.
  if (m == 'B')
    return colunas + "  FROM TALVO_GER.EMPENHO E, TALVO_GER.GRUPO_EMPENHO G, TALVO_FIS.CONTA_CONTABIL CC\n" +
           " WHERE E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1\n"
           "   AND G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I')\n"
           "   AND CC.CONTA = E.CODIGO_EMPENHO\n"
           "   AND (CC.CODIGO_GRUPO_EMPENHO IS NULL OR CC.CODIGO_GRUPO_EMPENHO = G.CODIGO_GRUPO_EMPENHO)\n"
           "   AND " + dist::EmpresaOuFilial("CC", ":EMPRESA") +
           "\n   AND TALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0" +
           dist::CondicaoReferenciada(referenciada, ":NOTA", ":EMPRESA") + filtro;
  // Here the right to use a commitment comes through cost objects: it must be linked, in the
  // note's company, to one that is assigned to the employee whose USERNAME is the database
  // session's USER.
  return colunas +
         "  FROM TALVO_GER.EMPENHO E, TALVO_GER.GRUPO_EMPENHO G, TALVO_GER.EMPENHO_CONTA EC,\n"
         "       TALVO_GER.OBJETO_CUSTO_FUNCIONARIO OFU, TALVO_RH.FUNCIONARIO F\n"
         " WHERE E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1\n"
         "   AND G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I')\n"
         "   AND EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO AND EC.CODIGO_EMPRESA = :EMPRESA\n"
         "   AND OFU.CODIGO_OBJETO_CUSTO = EC.CODIGO_OBJETO_CUSTO\n"
         "   AND F.CODIGO_FUNCIONARIO = OFU.CODIGO_FUNCIONARIO AND F.USERNAME = USER" +
         filtro;
}

// The base list is the active cost objects assigned to the session's user; the branches below
// narrow it by plan. As in sqlEmpenhos, the code is column 2, and `um` switches from look-up to
// validation of one code.
std::string TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::sqlObjetosCusto(bool um) const {
  std::string sql = std::string("SELECT ") + kTag + " DISTINCT O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Código\"\n" +
                    "  FROM TALVO_GER.OBJETO_CUSTO O, TALVO_GER.OBJETO_CUSTO_FUNCIONARIO OFU, TALVO_RH.FUNCIONARIO F\n" +
                    " WHERE O.ATIVO = 1 AND OFU.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO\n" +
                    "   AND F.CODIGO_FUNCIONARIO = OFU.CODIGO_FUNCIONARIO AND F.USERNAME = USER";
  // Plan 0 wants a link between the object, the line's commitment and the company. Otherwise the
  // account row in Q_ContaContabil decides: with POSSUI_OBJETO_CUSTO at 3, the list is cut to the
  // objects linked to that account; at 0 or 1 no condition is added. Callers must therefore have
  // refreshed that query for the current commitment before calling this.
  if (plano_contas_unificado == 0)
    sql += "\n   AND EXISTS (SELECT 1 FROM TALVO_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO"
           " AND EC.CODIGO_EMPENHO = :CODIGO_EMPENHO AND EC.CODIGO_EMPRESA = :EMPRESA)";
  else if (Q_ContaContabil->Active() && !Q_ContaContabil->IsEmpty() &&
           Q_ContaContabil->FieldByName("POSSUI_OBJETO_CUSTO").AsInteger() > 1)
    sql += "\n   AND EXISTS (SELECT 1 FROM TALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO WHERE CO.CODIGO_OBJETO_CUSTO ="
           " O.CODIGO_OBJETO_CUSTO AND CO.CODIGO_CONTA_CONTABIL = :CONTA)";
  return sql + (um ? "\n   AND O.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO" : "\n   AND UPPER(O.DESCRICAO) LIKE :WordSearch");
}

// ---- show -------------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::Atualiza_Valores() { m_item.ReabreTotalCusto(); }

// Covers the value, the codes and the fuel edits; the service order edits are left alone. FormShow
// first calls it with false, because the form is reused and the previous line may have left
// everything locked.
void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::travaDespesa(bool travada) {
  for (TSpeedButton* b : {b_empenho, b_equipamento, b_objeto_custo}) b->SetEnabled(!travada);
  for (TDBEdit* e : {DBEdit1, DBEdit2, DBEdit3, DBEdit4, edtQuantidadeComb, edtKMAtual}) trava(*e, travada);
}

// The order of the steps matters. The configuration comes first because the later rules read it,
// and the inherited show runs before the row's state is tested. Locks are lifted before the trip
// expense test sets them again. DBEdit2Exit comes last: it restores the cost object lock that step
// 7 lifted, does nothing when step 9 has disabled DBEdit2, and if it refuses the commitment, the
// abort finds the layout already done.
void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::FormShow(TObject* Sender) {
  TQuery& linha = *MainTable;
  // 1.
  const Variant plano = core::BuscaConfiguracao("plano_contas_unificado");
  // An unset configuration counts as 0, the plan where commitments are linked to cost objects
  // through EMPENHO_CONTA.
  plano_contas_unificado = plano.IsClear() ? 0 : static_cast<int>(plano.AsFloat());
  // 2.
  FirstTabField = DBEdit3;
  // FirstTabField is assigned beforehand so that it is already in place when the inherited show
  // runs.
  TF_DetailGrid2::FormShow(Sender);
  Atualiza_Valores();
  // 3.
  Q_INFORMAR_EQUIPAMENTO->Close();
  Q_INFORMAR_EQUIPAMENTO->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetValue(linha.FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value());
  Q_INFORMAR_EQUIPAMENTO->Open();
  // A note whose category is not found yields Null, which the tests below read as 0: no asset line
  // and no service order group.
  auto categoria = [&](const char* c) { return Q_INFORMAR_EQUIPAMENTO->IsEmpty() ? Variant() : Q_INFORMAR_EQUIPAMENTO->FieldByName(c).Value(); };
  const bool equipamento = numero(categoria("INFORMAR_EQUIPAMENTO")) == 1;
  // 4. Asset line.
  for (TControl* c : std::initializer_list<TControl*>{Label4, DBEdit4, b_equipamento, DBText5}) c->SetVisible(equipamento);
  // Without an asset the cost object row moves up into the gap, from 80 to 50, and the group
  // shrinks by the same 30 pixels.
  const int yObjeto = equipamento ? 80 : 50;
  Label1->SetTop(yObjeto);
  DBEdit1->SetTop(yObjeto - 4);
  b_objeto_custo->SetTop(yObjeto - 5);
  DBText1->SetTop(yObjeto);
  GroupBox1->SetHeight(equipamento ? 110 : 80);
  // The tab order follows the rows on screen: commitment, then asset when shown, then cost object.
  DBEdit2->SetTabOrder(0);
  if (equipamento) DBEdit4->SetTabOrder(1);
  DBEdit1->SetTabOrder(equipamento ? 2 : 1);
  // 5.
  if (linha.State() == TDataSetState::dsEdit && plano_contas_unificado == 1)
    verifica_conta_contabil(numero(linha.FieldByName("CODIGO_EMPENHO").Value()));
  // 6. Fuel.
  const bool frotas = m_item.MaterialFamiliaCombustivel() && equipamento;
  gpbFrotas->SetVisible(frotas);
  if (frotas) gpbFrotas->SetTop(equipamento ? 245 : 215);
  // Sets an absolute height at every show. Step 8 adds to the current height, so without this
  // reset the form would grow by another 70 each time it was shown with an order group.
  SetHeight(frotas ? 352 : 276);
  // 7. Every lock lifted.
  travaDespesa(false);
  // 8. Maintenance orders.
  grpManutencaoIndustrial->SetVisible(false);
  // Both groups are hidden before one is chosen, since the previous line may have shown the other.
  gpOrdemServicoFrotas->SetVisible(false);
  if (numero(categoria("EXIGE_OS_MNT_APLICACAO_DIRETA")) == 1) {
    const std::string tipo = categoria("TIPO_OS_APLICACAO_DIRETA").IsClear() ? "" : categoria("TIPO_OS_APLICACAO_DIRETA").AsString();
    // A type other than M or F shows no group, even when the category demands an order.
    TGroupBox* grupo = tipo == "M" ? grpManutencaoIndustrial : tipo == "F" ? gpOrdemServicoFrotas : nullptr;
    if (grupo) {
      // The 31 is the space between the last group's top and the form's height. Without fuel the
      // group lands at 276 - 31 = 245 and the form becomes 346 high; with fuel it lands at 352 -
      // 31 = 321, just under the fuel group that ends at 315, and the form becomes 422 high.
      grupo->SetTop(Height() - 31);
      grupo->SetVisible(true);
      SetHeight(Height() + grupo->Height());
    }
    // Just a new line is prefilled, with the item's converted quantity and the first order found,
    // so that editing a stored line does not overwrite what the user entered.
    if (tipo == "M" && linha.State() == TDataSetState::dsInsert) {
      TQuery& ordens = *m_item.Q_VerificaOrdemServicoIndustrial;
      ordens.Close();
      ordens.ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetValue(Variant(campo(m_item.MainTable, "SEQUENCIAL_NOTA_ENTRADA")));
      ordens.ParamByName("SEQUENCIAL_ORDEM_SERVICO").SetValue(Variant(0));
      ordens.Open();
      if (!ordens.IsEmpty()) {
        linha.FieldByName("QUANTIDADE_OS_MANUTENCAO").SetValue(Variant(campo(m_item.MainTable, "QUANTIDADE_CONVERSAO")));
        linha.FieldByName("NUM_OS_MANUTENCAO_INDUSTRIAL").SetValue(ordens.FieldByName("SEQUENCIAL_ORDEM_SERVICO").Value());
        // Called directly because assigning a field fires no exit event. It fills in the order's
        // description, or clears the number if no such order exists.
        DBEditNROSExit(DBEditNROS);
      }
    }
  }
  // 9. A line from a trip expense.
  TQuery& despesa = *m_item.Q_Viagem_Despesa;
  // The expense query is read again for an existing line, so that the lock reflects the database
  // now. A line still being inserted skips both the read and the lock.
  if (linha.State() != TDataSetState::dsInsert) {
    despesa.Close();
    despesa.Open();
  }
  if (linha.State() != TDataSetState::dsInsert && !despesa.IsEmpty()) travaDespesa(true);
  // 10.
  DBEdit2Exit(DBEdit2);
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::B_NovoClick(TObject* Sender) {
  // Both conditions are needed. With 100 distributed and 0 left, a new line is refused; with 0
  // distributed and 0 left, as for an item that has no value yet, it is allowed. Totals that are
  // closed or empty do not block.
  TQuery& totais = *m_item.Q_Total_Custo;
  if (totais.Active() && !totais.IsEmpty() && numero(totais.FieldByName("A_DISTRIBUIR").Value()) == 0 &&
      numero(totais.FieldByName("VALOR_DISTRIBUIDO").Value()) > 0)
    recusa("Não há mais Saldo a ser Distribuído!!!", TMsgDlgType::mtWarning, nullptr);
  TF_DetailGrid2::B_NovoClick(Sender);
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::DBEdit3Exit(TObject*) {
  // The test is on DBEdit3 whichever edit was left, so the totals are not re-read while a trip
  // expense keeps the value locked.
  if (DBEdit3->CanFocus()) Atualiza_Valores();
}

// ---- the account of a commitment --------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::verifica_conta_contabil(double CodigoEmpenho) {
  // Lets the account of a commitment rule the line's cost object, with three outcomes: the account
  // has one and it is imposed, the user chooses, or none is allowed. It puts the row into edit
  // state if needed and writes to it. It also leaves Q_ContaContabil open on this commitment,
  // which sqlObjetosCusto and its callers depend on.
  TQuery& linha = *MainTable;
  // 1.
  Q_ContaContabil->Close();
  Q_ContaContabil->ParamByName("CODIGO_EMPENHO").SetAsFloat(CodigoEmpenho);
  Q_ContaContabil->ParamByName("CODIGO_EMPRESA").SetAsFloat(campo(m_item.Nota.Cabecalho, "CODIGO_EMPRESA"));
  Q_ContaContabil->Open();
  // 2.
  if (linha.State() != TDataSetState::dsEdit && linha.State() != TDataSetState::dsInsert) linha.Edit();
  const bool achou = !Q_ContaContabil->IsEmpty();
  // A commitment without an account counts as one without a cost centre and ends in step 5, where
  // the cost object is cleared.
  const int centro = achou ? Q_ContaContabil->FieldByName("POSSUI_CENTRO_CUSTO").AsInteger() : 0;
  // 3.
  if (centro == 1 && Q_ContaContabil->FieldByName("POSSUI_OBJETO_CUSTO").AsInteger() == 1) {
    linha.FieldByName("CODIGO_OBJETO_CUSTO").SetValue(Q_ContaContabil->FieldByName("CODIGO_OBJETO_CUSTO").Value());
    linha.FieldByName("DESCRICAO_OBJETO_CUSTO").SetValue(Q_ContaContabil->FieldByName("DESCRICAO").Value());
    b_objeto_custo->SetEnabled(false);
    // Read-only rather than disabled, so DBEdit1 can still take the focus and its exit check still
    // runs. DBEdit1Exit and DBEdit4Exit read this flag to know that the user cannot change the
    // cost object.
    DBEdit1->SetReadOnly(true);
    return;
  }
  // 4.
  if (centro != 0) {
    // Reached, for example, with a cost centre and 3 cost objects. The lock has to be undone
    // explicitly because the previous commitment may have set it.
    b_objeto_custo->SetEnabled(true);
    DBEdit1->SetReadOnly(false);
    return;
  }
  // 5.
  linha.FieldByName("CODIGO_OBJETO_CUSTO").Clear();
  // Code and description are cleared together, so that no description is left beside an empty
  // code.
  linha.FieldByName("DESCRICAO_OBJETO_CUSTO").Clear();
  b_objeto_custo->SetEnabled(false);
  DBEdit1->SetReadOnly(true);
}

// ---- commitment or account --------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::b_empenhoClick(TObject*) {
  // A speed button does not take the focus, so it is moved by hand. This also runs the exit of the
  // edit being left before the look-up opens.
  if (DBEdit2->CanFocus()) DBEdit2->SetFocus();
  const Variant v = pesquisa(sqlEmpenhos(false, true), 2,
                             {{"MATERIAL", Variant(campo(m_item.MainTable, "CODIGO_MATERIAL"))},
                              {"EMPRESA", Variant(campo(m_item.Nota.Cabecalho, "CODIGO_EMPRESA"))},
                              {"NOTA", Variant(campo(m_item.Nota.Cabecalho, "SEQUENCIAL_NOTA_ENTRADA"))}});
  // Null means nothing was chosen, and the row stays as it was.
  if (v.IsClear()) return;
  MainTable->FieldByName("CODIGO_EMPENHO").SetValue(v);
  DBEdit2Exit(DBEdit2);
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::DBEdit2Exit(TObject*) {
  // A hidden or locked edit is not validated, nor is an empty one, so tabbing through a blank
  // commitment raises no message.
  if (!DBEdit2->CanFocus() || platform::Trim(DBEdit2->Text()).empty()) return;
  TQuery& linha = *MainTable;
  // 1.
  if (plano_contas_unificado == 1) verifica_conta_contabil(numero(linha.FieldByName("CODIGO_EMPENHO").Value()));
  // 2.
  const char m = modo();
  // The look-up's own rules, cut down to the typed code. Typing a code therefore cannot bypass the
  // material, account or user conditions of the current mode.
  auto q = consulta(sqlEmpenhos(true, false), {{"CODIGO_EMPENHO", linha.FieldByName("CODIGO_EMPENHO").Value()},
                                               {"MATERIAL", Variant(campo(m_item.MainTable, "CODIGO_MATERIAL"))},
                                               {"EMPRESA", Variant(campo(m_item.Nota.Cabecalho, "CODIGO_EMPRESA"))},
                                               {"NOTA", Variant(campo(m_item.Nota.Cabecalho, "SEQUENCIAL_NOTA_ENTRADA"))}});
  // The text depends on the mode because each one rejects for different reasons. The code stays in
  // the row and the focus goes back to it for correction; the description is not updated, since
  // the abort skips step 3.
  if (q->IsEmpty())
    recusa(m == 'A'   ? "Esta conta contábil pode não estar cadastrada, pode não estar ativa ou pode não estar no grupo "
                        "famila deste material! Verifique o cadastro de Conta Contábil!"
           : m == 'B' ? "Esta conta contábil pode não estar cadastrada, pode não estar ativa ou não estar marcada como "
                        "visível para o módulo financeiro! Verifique o cadastro de Conta Contábil!"
                      : "Este empenho pode não estar cadastrado ou então não permitido para o usuário, pode não estar "
                        "ativo ou não ser um empenho financeiro! Verifique no cadastro de empenho!",
           TMsgDlgType::mtWarning, DBEdit2);
  // 3.
  linha.FieldByName("DESCRICAO_EMPENHO")
      .SetValue(core::BuscaValorCampo("TALVO_GER.EMPENHO", "DESCRICAO", "CODIGO_EMPENHO", "",
                                      linha.FieldByName("CODIGO_EMPENHO").Value()));
}

// ---- cost object ------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::b_objeto_custoClick(TObject*) {
  TQuery& linha = *MainTable;
  // Has to come before sqlObjetosCusto, which reads the account query. It may also have filled or
  // cleared the cost object by the time the look-up opens.
  if (plano_contas_unificado == 1) verifica_conta_contabil(numero(linha.FieldByName("CODIGO_EMPENHO").Value()));
  if (DBEdit1->CanFocus()) DBEdit1->SetFocus();
  // Null when no account is known. That does no harm, because :CONTA is written into the statement
  // just when the account row exists.
  const Variant conta = Q_ContaContabil->Active() && !Q_ContaContabil->IsEmpty()
                            ? Q_ContaContabil->FieldByName("CODIGO_CONTA_CONTABIL").Value()
                            : Variant();
  const Variant v = pesquisa(sqlObjetosCusto(false), 2,
                             {{"CODIGO_EMPENHO", linha.FieldByName("CODIGO_EMPENHO").Value()},
                              {"EMPRESA", Variant(campo(m_item.Nota.Cabecalho, "CODIGO_EMPRESA"))},
                              {"CONTA", conta}});
  if (v.IsClear()) return;
  linha.FieldByName("CODIGO_OBJETO_CUSTO").SetValue(v);
  DBEdit1Exit(DBEdit1);
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::DBEdit1Exit(TObject*) {
  if (!DBEdit1->CanFocus() || platform::Trim(DBEdit1->Text()).empty()) return;
  TQuery& linha = *MainTable;
  // Refreshes the account for the commitment now in the row, which may have changed since the last
  // check. The statement below is built from its result.
  if (plano_contas_unificado == 1) verifica_conta_contabil(numero(linha.FieldByName("CODIGO_EMPENHO").Value()));
  const Variant conta = Q_ContaContabil->Active() && !Q_ContaContabil->IsEmpty()
                            ? Q_ContaContabil->FieldByName("CODIGO_CONTA_CONTABIL").Value()
                            : Variant();
  auto q = consulta(sqlObjetosCusto(true), {{"CODIGO_OBJETO_CUSTO", linha.FieldByName("CODIGO_OBJETO_CUSTO").Value()},
                                            {"CODIGO_EMPENHO", linha.FieldByName("CODIGO_EMPENHO").Value()},
                                            {"EMPRESA", Variant(campo(m_item.Nota.Cabecalho, "CODIGO_EMPRESA"))},
                                            {"CONTA", conta}});
  // A read-only cost object cannot be corrected by the user, so the focus goes to the asset
  // instead. If the asset line is hidden, `recusa` leaves the focus alone.
  if (q->IsEmpty())
    recusa("Objeto Custo não cadastrado ou não permitido para o usuário ou não está Ativo!", TMsgDlgType::mtWarning,
           DBEdit1->ReadOnly() ? static_cast<TWinControl*>(DBEdit4) : DBEdit1);
  linha.FieldByName("DESCRICAO_OBJETO_CUSTO")
      .SetValue(core::BuscaValorCampo("TALVO_GER.OBJETO_CUSTO", "DESCRICAO", "CODIGO_OBJETO_CUSTO", "",
                                      linha.FieldByName("CODIGO_OBJETO_CUSTO").Value()));
}

// ---- asset ------------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::b_equipamentoClick(TObject*) {
  if (DBEdit4->CanFocus()) DBEdit4->SetFocus();
  // Fleet equipment must be active, while industrial objects have no such test and no plate. The
  // outer SELECT lets one :WordSearch filter both halves, and it sees just the first 40 characters
  // of a description. The company family is not applied here; DBEdit4Exit checks it on the chosen
  // code.
  const Variant v = pesquisa(std::string("SELECT ") + kTag +
                                 " * FROM (SELECT SUBSTR(B.DESCRICAO, 1, 40) \"Descrição\", B.CODIGO_BEM \"Código\","
                                 " E.NUMERO_PLACA \"Placa\"\n"
                                 "  FROM TALVO_FIS.BEM B, TALVO_FRO.EQUIPAMENTO E\n"
                                 " WHERE E.ID_BEM = B.ID_BEM AND E.ATIVO_INATIVO = 'A'\n"
                                 "UNION\n"
                                 "SELECT SUBSTR(B.DESCRICAO, 1, 40), B.CODIGO_BEM, NULL\n"
                                 "  FROM TALVO_FIS.BEM B, TALVO_MAN.OBJETO_INDUSTRIA O\n"
                                 " WHERE O.ID_BEM = B.ID_BEM) X\n"
                                 " WHERE UPPER(X.\"Descrição\") LIKE :WordSearch\n"
                                 " ORDER BY 1",
                             2, {});
  if (v.IsClear()) return;
  MainTable->FieldByName("CODIGO_BEM").SetValue(v);
  DBEdit4Exit(DBEdit4);
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::DBEdit4Exit(TObject*) {
  TQuery& linha = *MainTable;
  // Tests the field for null rather than the text for blank, because code 0 is a valid entry with
  // a meaning of its own below.
  if (!DBEdit4->CanFocus() || linha.FieldByName("CODIGO_BEM").IsNull()) return;
  // 1.
  const std::string codigo = platform::Trim(linha.FieldByName("CODIGO_BEM").AsString());
  // Code 0 stands for no asset: it skips the search and the checks, and the validated ID becomes
  // 0.
  if (codigo != "0") {
    // The industrial half returns a constant 'A', so the inactive test below can reject fleet
    // equipment alone. `familia` is applied to both halves, which limits the asset to the note's
    // group of companies. If both halves match, the first row fetched is used.
    const std::string sql =
        std::string("SELECT ") + kTag + " B.ID_BEM, B.DESCRICAO, E.ATIVO_INATIVO\n" +
        "  FROM TALVO_FIS.BEM B, TALVO_FRO.EQUIPAMENTO E\n" +
        " WHERE E.ID_BEM = B.ID_BEM AND B.CODIGO_BEM = :CODIGO AND " + familia("B") + "\n" +
        "UNION ALL\n" +
        "SELECT B.ID_BEM, B.DESCRICAO, 'A'\n" +
        "  FROM TALVO_FIS.BEM B, TALVO_MAN.OBJETO_INDUSTRIA O\n" +
        " WHERE O.ID_BEM = B.ID_BEM AND B.CODIGO_BEM = :CODIGO AND " + familia("B");
    auto q = consulta(sql, {{"CODIGO", Variant(codigo)},
                            {"EMPRESA", Variant(campo(m_item.Nota.Cabecalho, "CODIGO_EMPRESA"))}});
    if (q->IsEmpty()) recusa("ATENÇÃO: O Bem não foi localizado !", TMsgDlgType::mtError, DBEdit4);
    if (q->FieldByName("ATIVO_INATIVO").AsString() != "A")
      recusa("ATENÇÃO: O Bem encontra-se Inativo no sistema. Verifique!", TMsgDlgType::mtError, DBEdit4);
    linha.FieldByName("DESCRICAO_BEM").SetValue(q->FieldByName("DESCRICAO").Value());
    // Stored after both refusals, so a rejected code leaves the previously validated asset here.
    d->idBem = q->FieldByName("ID_BEM").Value();
  } else {
    d->idBem = Variant(0);
  }
  // 2.
  Q_ObjCusto->Close();
  Q_ObjCusto->ParamByName("ID_BEM").SetValue(d->idBem);
  Q_ObjCusto->Open();
  // The account has already fixed or ruled out the cost object, so the asset must not replace it.
  if (DBEdit1->ReadOnly()) return;
  // The asset's own cost object takes the place of whatever was typed, or 0 when it has none, and
  // then passes through the same check as a typed code.
  linha.FieldByName("CODIGO_OBJETO_CUSTO")
      .SetValue(Variant(Q_ObjCusto->IsEmpty() ? 0.0 : numero(Q_ObjCusto->FieldByName("CODIGO_OBJETO_CUSTO").Value())));
  DBEdit1Exit(DBEdit1);
}

// ---- maintenance and fleet orders -------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::b_pesquisaOrdemServicoFrotasClick(TObject*) {
  // Serves the maintenance group despite its name: it reads TALVO_MAN orders and fills
  // NUM_OS_MANUTENCAO_INDUSTRIAL. Fleet orders belong to b_OrdemServicoFrotasClick. The search
  // runs on the order number as text, among orders not yet closed, newest first.
  const Variant v = pesquisa(std::string("SELECT ") + kTag +
                                 " SEQUENCIAL_ORDEM_SERVICO \"Ordem Serviço\", DESCRICAO_ORDEM_SERVICO \"Descrição\","
                                 " DATA_ABERTURA \"Data Abertura\"\n"
                                 "  FROM TALVO_MAN.ORDEM_SERVICO WHERE DATA_ENCERRAMENTO IS NULL\n"
                                 "   AND TO_CHAR(SEQUENCIAL_ORDEM_SERVICO) LIKE :WordSearch\n"
                                 " ORDER BY DATA_ABERTURA DESC",
                             1, {});
  // Done before the Null test, so the user returns to the order edit even after cancelling.
  if (DBEditNROS->CanFocus()) DBEditNROS->SetFocus();
  if (v.IsClear()) return;
  MainTable->FieldByName("NUM_OS_MANUTENCAO_INDUSTRIAL").SetValue(v);
  DBEditNROSExit(DBEditNROS);
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::DBEditNROSExit(TObject*) {
  TQuery& linha = *MainTable;
  const Variant descricao =
      linha.FieldByName("NUM_OS_MANUTENCAO_INDUSTRIAL").IsNull()
          ? Variant()
          : core::BuscaValorCampo("TALVO_MAN.ORDEM_SERVICO", "DESCRICAO_ORDEM_SERVICO", "SEQUENCIAL_ORDEM_SERVICO", "",
                                  linha.FieldByName("NUM_OS_MANUTENCAO_INDUSTRIAL").Value());
  // Existence is asked separately from the description, because a null description could mean
  // either a missing order or an order that has none.
  const bool existe = !linha.FieldByName("NUM_OS_MANUTENCAO_INDUSTRIAL").IsNull() &&
                      !core::BuscaValorCampo("TALVO_MAN.ORDEM_SERVICO", "SEQUENCIAL_ORDEM_SERVICO",
                                             "SEQUENCIAL_ORDEM_SERVICO", "",
                                             linha.FieldByName("NUM_OS_MANUTENCAO_INDUSTRIAL").Value())
                           .IsClear();
  if (existe) {
    linha.FieldByName("DESC_ORDEM_SERVICO").SetValue(descricao);
    return;
  }
  // An unknown order is removed without a message, unlike DBEdit6Exit, which warns. The FormShow
  // prefill also comes through here, so it cannot leave an order number that does not exist.
  linha.FieldByName("DESC_ORDEM_SERVICO").Clear();
  linha.FieldByName("NUM_OS_MANUTENCAO_INDUSTRIAL").Clear();
}

namespace {

// Shared by the look-up and the exit check, so both accept the same orders: open ones of the asset
// in :CODIGO_BEM. It ends inside the WHERE clause, so callers continue with AND.
constexpr const char* kOrdensFrota =
    " FROM TALVO_FRO.ORDEM_SERVICO OS, TALVO_FRO.EQUIPAMENTO E, TALVO_FIS.BEM B\n"
    " WHERE OS.DATA_ENCERRAMENTO IS NULL AND E.CODIGO_EQUIPAMENTO = OS.CODIGO_EQUIPAMENTO\n"
    "   AND B.ID_BEM = E.ID_BEM AND B.CODIGO_BEM = :CODIGO_BEM";

}  // namespace

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::b_OrdemServicoFrotasClick(TObject*) {
  TQuery& linha = *MainTable;
  // The orders are listed per asset, so without an asset code there is nothing to search by.
  if (linha.FieldByName("CODIGO_BEM").IsNull() || platform::Trim(linha.FieldByName("CODIGO_BEM").AsString()).empty())
    recusa("É Necessário Infromar o Bem!", TMsgDlgType::mtWarning, nullptr);
  const Variant v = pesquisa(std::string("SELECT ") + kTag +
                                 " OS.SEQUENCIAL_ORDEM_SERVICO \"Ordem Serviço\", OS.DATA_ABERTURA \"Data Abertura\"\n" +
                                 kOrdensFrota + "\n   AND TO_CHAR(OS.SEQUENCIAL_ORDEM_SERVICO) LIKE :WordSearch\n" +
                                 " ORDER BY OS.DATA_ABERTURA DESC",
                             1, {{"CODIGO_BEM", linha.FieldByName("CODIGO_BEM").Value()}});
  if (DBEdit6->CanFocus()) DBEdit6->SetFocus();
  if (v.IsClear()) return;
  linha.FieldByName("NUM_OS_FROTAS").SetValue(v);
  // The chosen order goes through the same check as a typed one, which also fills in its
  // description.
  DBEdit6Exit(DBEdit6);
}

void TF_Nota_Entrada_Detalhe_Item_Objeto_Custo_Detalhe_Novo::DBEdit6Exit(TObject*) {
  TQuery& linha = *MainTable;
  // Null and 0 both mean that no order was entered, so the asset is not demanded either.
  if (numero(linha.FieldByName("NUM_OS_FROTAS").Value()) == 0) return;
  if (linha.FieldByName("CODIGO_BEM").IsNull() || platform::Trim(linha.FieldByName("CODIGO_BEM").AsString()).empty())
    recusa("É Necessário Infromar o Bem!", TMsgDlgType::mtWarning, nullptr);
  // What comes back is the opening date, formatted as text by the database; it is what the line
  // shows as the order's description.
  auto q = consulta(std::string("SELECT ") + kTag + " TO_CHAR(OS.DATA_ABERTURA, 'DD/MM/YYYY') ABERTURA\n" +
                        kOrdensFrota + "\n   AND OS.SEQUENCIAL_ORDEM_SERVICO = :ORDEM",
                    {{"CODIGO_BEM", linha.FieldByName("CODIGO_BEM").Value()},
                     {"ORDEM", linha.FieldByName("NUM_OS_FROTAS").Value()}});
  if (q->IsEmpty()) {
    // Cleared before the refusal, because `recusa` does not return and the wrong number would
    // otherwise stay in the row.
    linha.FieldByName("NUM_OS_FROTAS").Clear();
    recusa("ATENÇÃO! Ordem de Serviço não localizado. Por favor verifique.", TMsgDlgType::mtWarning, DBEdit6);
  }
  linha.FieldByName("DESC_ORDEM_SERVICO").SetValue(q->FieldByName("ABERTURA").Value());
}

}  // namespace entry_invoice
