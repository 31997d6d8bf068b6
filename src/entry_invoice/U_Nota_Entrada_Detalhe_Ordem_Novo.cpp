// U_Nota_Entrada_Detalhe_Ordem_Novo.cpp - the delivered purchase order's link editor.
#include "entry_invoice/U_Nota_Entrada_Detalhe_Ordem_Novo.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/vcl/Captions.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

namespace sql_vinculos {

// `o` is a table alias pasted into the text, so it must be a fixed name from the caller's FROM
// list: "O" gives O.ANO_PROCESSO_COMPRA. MIN reduces several quoted conditions to one value and
// yields null when there is none, which is what lets NVL move on to the order's own payment forms.
std::string PrazoPagamento(const char* o) {
  const std::string a(o);
  return "NVL(SUBSTR((SELECT MIN(CP.DESCRICAO)\n"
         "               FROM TALVO_MAT.COTACAO_COMPRA CC, TALVO_MAT.COTACAO_COMPRA_FORNECEDOR CF,\n"
         "                    TALVO_MAT.CONDICAO_PAGAMENTO_COMPRA CP\n"
         "              WHERE CC.ANO_PROCESSO_COMPRA = " + a + ".ANO_PROCESSO_COMPRA\n"
         "                AND CC.NUMERO_PROCESSO_COMPRA = " + a + ".NUMERO_PROCESSO_COMPRA\n"
         "                AND CF.ID_COTACAO_COMPRA = CC.ID_COTACAO_COMPRA\n"
         "                AND CF.CODIGO_FORNECEDOR = " + a + ".CODIGO_FORNECEDOR\n"
         "                AND CP.CODIGO_CONDICAO_PAGAMENTO = CF.CODIGO_CONDICAO_PAGAMENTO), 1, 40),\n"
         "    SUBSTR(TALVO_MAT.PKG_ORDEM_COMPRA.CONCATENA_FORMA_PAGAMENTO(" + a + ".NUMERO_ORDEM_COMPRA, " + a +
         ".ANO_ORDEM_COMPRA), 1, 40))";
}

// :fornecedor is compared with CGC, so it must hold a CGC and not a supplier code. Take a head
// office M with branches A and B. Key A finds A by the first test, B by the third (same
// CGC_MATRIZ) and M by the fourth; key M finds itself by the first and both branches by the
// second. A supplier with no head office and no branches finds just itself.
std::string DaFamilia(const char* o) {
  return std::string(o) +
         ".CODIGO_FORNECEDOR IN (SELECT FF.CODIGO_FORNECEDOR FROM TALVO_MAT.FORNECEDOR FF\n"
         "   WHERE FF.CGC = :fornecedor OR FF.CGC_MATRIZ = :fornecedor\n"
         "      OR FF.CGC_MATRIZ IN (SELECT FM.CGC_MATRIZ FROM TALVO_MAT.FORNECEDOR FM WHERE FM.CGC = :fornecedor)\n"
         "      OR FF.CGC IN (SELECT FM.CGC_MATRIZ FROM TALVO_MAT.FORNECEDOR FM WHERE FM.CGC = :fornecedor))";
}

// The result is multiplied into order values, where a null would blank the amount and a 0 would
// wipe it out. With a factor of 5.2 an order of 100 becomes 520; with 0 or null it stays 100. A
// statement using this must bind :data_emissao.
std::string FatorIndice(const char* o) {
  const std::string v = std::string("TALVO_FIN.VALOR_INDICE(") + o + ".CODIGO_INDICE, :data_emissao)";
  return "DECODE(NVL(" + v + ", 0), 0, 1, " + v + ")";
}

// One approved item with a balance is enough: 4 received of 10 keeps the order open, 10 of 10 does
// not, and a null received quantity counts as 0. Items not approved are ignored. The text is a
// plain chain of AND conditions, so it can be appended after another AND without brackets.
std::string Aberta(const char* o) {
  const std::string a(o);
  return a + ".ENVIADA = 1 AND " + a + ".APROVADO = 'S' AND " + a + ".DATA_BAIXA IS NULL\n"
         "   AND EXISTS (SELECT 1 FROM TALVO_MAT.ITEM_COMPRA IA\n"
         "                WHERE IA.ANO_ORDEM_COMPRA = " + a + ".ANO_ORDEM_COMPRA\n"
         "                  AND IA.NUMERO_ORDEM_COMPRA = " + a + ".NUMERO_ORDEM_COMPRA\n"
         "                  AND IA.APROVADO = 1 AND NVL(IA.QUANTIDADE_RECEBIDA, 0) < IA.QUANTIDADE)";
}

// Joins the fragments above on alias O and needs :fornecedor, :data_emissao and :codigo_empresa.
// Column order matters, since b_pesquisaClick takes its result from the second column. "Atraso" is
// the days past the expected delivery, or 0 when it is not past or not set. "Vr.Pendente" values
// just the open balance: 10 ordered, 4 received at 5.00 gives 30.00 times the factor. An order
// linked to an invoice whose SITUACAO is not 'F' is left out, with null read as 'A'.
std::string PesquisaOrdens() {
  const std::string fator = FatorIndice("O");
  return "SELECT SUBSTR(O.ANO_ORDEM_COMPRA || '/' || O.NUMERO_ORDEM_COMPRA, 1, 12) \"Ordem Compra\",\n"
         "       O.NUMERO_ORDEM \"Documento\", O.DATA_EMISSAO \"Data\", O.ID_INTEGRACAO \"Cód. NIMBI\",\n"
         "       DECODE(O.NUMERO_PROCESSO_COMPRA, NULL, NULL,\n"
         "              SUBSTR(O.ANO_PROCESSO_COMPRA || '/' || O.NUMERO_PROCESSO_COMPRA, 1, 12)) \"Processo Compra\",\n"
         "       O.PREVISAO_ENTREGA \"Previsão Entrega\",\n"
         "       CASE WHEN TRUNC(SYSDATE) - TRUNC(O.PREVISAO_ENTREGA) > 0\n"
         "            THEN TRUNC(SYSDATE) - TRUNC(O.PREVISAO_ENTREGA) ELSE 0 END \"Atraso\",\n"
         "       TO_CHAR(O.VALOR_TOTAL * " + fator + ", '999G999G999G999D99') \"Valor\",\n"
         "       TO_CHAR((SELECT SUM((I.QUANTIDADE - NVL(I.QUANTIDADE_RECEBIDA, 0)) * I.VALOR_UNITARIO)\n"
         "                  FROM TALVO_MAT.ITEM_COMPRA I\n"
         "                 WHERE I.ANO_ORDEM_COMPRA = O.ANO_ORDEM_COMPRA AND I.NUMERO_ORDEM_COMPRA = O.NUMERO_ORDEM_COMPRA\n"
         "                   AND I.APROVADO = 1 AND NVL(I.QUANTIDADE_RECEBIDA, 0) < I.QUANTIDADE) * " + fator +
         ", '999G999G999G999D99') \"Vr.Pendente\",\n"
         "       IX.DESCRICAO \"Índice\", O.VALOR_TOTAL \"Valor Índice\",\n"
         "       " + PrazoPagamento("O") + " \"Prazo Pagamento\"\n"
         "  FROM TALVO_MAT.ORDEM_COMPRA O, TALVO_FIN.INDICE IX\n"
         " WHERE IX.CODIGO_INDICE(+) = O.CODIGO_INDICE\n"
         "   AND " + DaFamilia("O") + "\n"
         "   AND O.CODIGO_EMPRESA = :codigo_empresa\n"
         "   AND " + Aberta("O") + "\n"
         "   AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE E, TALVO_MAT.NOTA_ENTRADA N\n"
         "                    WHERE E.ANO_ORDEM_COMPRA = O.ANO_ORDEM_COMPRA AND E.NUMERO_ORDEM_COMPRA = O.NUMERO_ORDEM_COMPRA\n"
         "                      AND N.SEQUENCIAL_NOTA_ENTRADA = E.SEQUENCIAL_NOTA_ENTRADA\n"
         "                      AND NVL(N.SITUACAO, 'A') <> 'F')\n"
         " ORDER BY O.ANO_ORDEM_COMPRA, O.NUMERO_ORDEM_COMPRA";
}

}  // namespace sql_vinculos

namespace {

/// The exit of one of the editor's fields, when the editor has it and it has one.
void saida(TForm& f, const char* nome) {
  // Values written by code do not make the user leave a field, so the handler is called directly.
  // A name that matches no window control is passed over without a message.
  if (auto* c = dynamic_cast<TWinControl*>(f.FindComponent(nome)); c && c->OnExit) c->OnExit(c);
}

}  // namespace

// The editor is kept by reference and must outlive this form. DBEdit1 is bound to the editor's own
// link data source, so typing here changes the editor's row directly. Edit1, Edit2 and Edit4 are
// bound to nothing; DBEdit1Exit fills them from the order it finds.
TF_Nota_Entrada_Detalhe_Ordem_Novo::TF_Nota_Entrada_Detalhe_Ordem_Novo(TF_Nota_Entrada_Detalhe_Novo& editor)
    : TF_DetailGrid2(nullptr), m_editor(editor) {
  SetName("F_Nota_Entrada_Detalhe_Ordem_Novo");
  SetCaption("Detalhes Ordem Compra");
  SetBounds(0, 0, 420, 160);
  auto* rotulo = new TLabel(this);
  rotulo->SetParent(this);
  rotulo->SetCaption("Ordem Compra");
  rotulo->SetBounds(8, 44, 90, 16);
  DBEdit1 = new TDBEdit(this);
  DBEdit1->SetName("DBEdit1");
  DBEdit1->SetParent(this);
  DBEdit1->SetBounds(8, 60, 120, 21);
  DBEdit1->SetDataSource(editor.DS_Ordem_Compra_Entregue);
  DBEdit1->SetDataField("NUMERO_ORDEM");
  DBEdit1->OnExit = [this](TObject* s) { DBEdit1Exit(s); };
  DBEdit1->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_F3) b_pesquisa->Click();
  };
  PopupMenu3 = new TPopupMenu(this);
  PopupMenu3->SetName("PopupMenu3");
  Enter1 = new TMenuItem(this);
  Enter1->SetName("Enter1");
  Enter1->Caption = "Enter";
  Enter1->Visible = false;
  Enter1->OnClick = [this](TObject* s) { Enter1Click(s); };
  PopupMenu3->Items().Add(Enter1);
  DBEdit1->SetPopupMenu(PopupMenu3);
  b_pesquisa = new TSpeedButton(this);
  b_pesquisa->SetName("b_pesquisa");
  b_pesquisa->SetParent(this);
  b_pesquisa->SetBounds(130, 60, 23, 22);
  b_pesquisa->OnClick = [this](TObject* s) { b_pesquisaClick(s); };
  // The table holds the addresses of the member pointers, so the loop can both create each box and
  // assign it to its member.
  const std::pair<TEdit**, std::pair<const char*, int>> rotulos[] = {
      {&Edit1, {"Edit1", 160}}, {&Edit2, {"Edit2", 244}}, {&Edit4, {"Edit4", 332}}};
  for (const auto& [e, def] : rotulos) {
    *e = new TEdit(this);
    (*e)->SetName(def.first);
    (*e)->SetParent(this);
    (*e)->SetBounds(def.second, 60, 80, 21);  // each as wide as "Processo Compra"
    (*e)->SetReadOnly(true);
  }
  Edit4->SetAlignment(TAlignment::taRightJustify);
  SetDataCaptions({{Edit1, "Data"}, {Edit2, "Processo Compra"}, {Edit4, "Valor"}});
}

// Clears only the unbound boxes; the link row and its order number are untouched.
void TF_Nota_Entrada_Detalhe_Ordem_Novo::limpaRotulos() {
  for (TEdit* e : {Edit1, Edit2, Edit4}) e->SetText("");
}

// The boxes are blank on opening, even for a link already saved, until DBEdit1Exit looks the order
// up.
void TF_Nota_Entrada_Detalhe_Ordem_Novo::FormShow(TObject* Sender) {
  FirstTabField = DBEdit1;
  TF_DetailGrid2::FormShow(Sender);
  limpaRotulos();
}

// Lets the user pick an open order, then follows the same path as a typed number: the choice goes
// into the row and DBEdit1Exit checks it and fills in the rest.
void TF_Nota_Entrada_Detalhe_Ordem_Novo::b_pesquisaClick(TObject*) {
  if (DBEdit1->CanFocus()) DBEdit1->SetFocus();
  core::TF_PesquisaGlobal* p = core::F_PesquisaGlobal;
  if (!p) core::Indisponivel("A pesquisa de ordens de compra");
  TQuery& nota = *m_editor.MainTable;
  p->Query->Close();
  p->Query->SQL.SetText(sql_vinculos::PesquisaOrdens());
  // DaFamilia compares this key with CGC and CGC_MATRIZ.
  p->Query->ParamByName("fornecedor").SetAsString(m_editor.ChaveFornecedor());
  p->Query->ParamByName("data_emissao").SetValue(nota.FieldByName("DATA_EMISSAO").Value());
  p->Query->ParamByName("codigo_empresa").SetAsFloat(nota.FieldByName("CODIGO_EMPRESA").AsFloat());
  // Columns count from 1, so 2 is "Documento", the NUMERO_ORDEM that is written to the row below.
  p->ResultField = 2;
  p->WordSearch = false;
  p->SetWidth(750);
  const Variant escolha = p->Open();
  // A cleared result means nothing was chosen; the row has not been touched yet.
  if (escolha.IsClear()) return;
  TQuery& q = *m_editor.Q_Ordem_Compra_Entregue;
  // A row being inserted must stay in that state, so Edit is called only from a browsing state.
  if (q.State() != TDataSetState::dsEdit && q.State() != TDataSetState::dsInsert) q.Edit();
  q.FieldByName("NUMERO_ORDEM").SetAsString(escolha.AsString());
  // The box must get the choice as well as the field, because DBEdit1Exit copies the box's text
  // over the field; an older text left there would replace the order just chosen.
  DBEdit1->SetText(escolha.AsString());
  DBEdit1Exit(DBEdit1);
}

// Turns the document number into the order's real key, ANO_ORDEM_COMPRA and NUMERO_ORDEM_COMPRA,
// and shows the order's data. It does nothing unless the row is being edited or inserted, so
// leaving the field while browsing changes nothing.
void TF_Nota_Entrada_Detalhe_Ordem_Novo::DBEdit1Exit(TObject*) {
  TQuery& q = *m_editor.Q_Ordem_Compra_Entregue;
  if (!q.Active()) return;
  if (q.State() != TDataSetState::dsEdit && q.State() != TDataSetState::dsInsert) return;
  // Enter1 can run this while the cursor is still in the field, so the text is written to the row
  // before the check. An empty box leaves the field as it is, and the null test that follows
  // decides whether there is anything to look up.
  if (!DBEdit1->Text().empty()) q.FieldByName("NUMERO_ORDEM").SetAsString(DBEdit1->Text());
  if (q.FieldByName("NUMERO_ORDEM").IsNull()) return;
  TQuery& nota = *m_editor.MainTable;
  auto c = core::NovaQuery();
  // The number is compared without surrounding blanks and must belong to an open order of the
  // supplier's family. Only the first row is read, so if several orders share the number, the
  // lowest year and then the lowest order number wins.
  c->SQL.SetText("SELECT /*PRG #1754*/ TO_CHAR(O.DATA_EMISSAO, 'DD/MM/YYYY') \"Data\", O.NUMERO_ORDEM_COMPRA,\n"
                 "       O.ANO_ORDEM_COMPRA,\n"
                 "       DECODE(O.NUMERO_PROCESSO_COMPRA, NULL, NULL,\n"
                 "              SUBSTR(O.ANO_PROCESSO_COMPRA || '/' || O.NUMERO_PROCESSO_COMPRA, 1, 12)) \"Processo Compra\",\n"
                 "       TO_CHAR(O.VALOR_TOTAL * " + sql_vinculos::FatorIndice("O") +
                 ", '999G999G999G999D99') \"Valor\"\n"
                 "  FROM TALVO_MAT.ORDEM_COMPRA O\n"
                 " WHERE TRIM(O.NUMERO_ORDEM) = TRIM(:numero)\n"
                 "   AND " + sql_vinculos::DaFamilia("O") + "\n"
                 "   AND " + sql_vinculos::Aberta("O") + "\n"
                 " ORDER BY O.ANO_ORDEM_COMPRA, O.NUMERO_ORDEM_COMPRA");
  c->ParamByName("numero").SetAsString(q.FieldByName("NUMERO_ORDEM").AsString());
  c->ParamByName("fornecedor").SetAsString(m_editor.ChaveFornecedor());
  c->ParamByName("data_emissao").SetValue(nota.FieldByName("DATA_EMISSAO").Value());
  c->Open();
  if (c->IsEmpty()) {
    MessageDlg("Ordem de Compra não cadastrada ou já baixada!", TMsgDlgType::mtWarning, mbOK);
    // Both the field and the box are emptied. The null field is what makes B_GravaClick refuse the
    // link afterwards, and a text left in the box would be copied back by the next exit.
    q.FieldByName("NUMERO_ORDEM").Clear();
    DBEdit1->SetText("");
    return;
  }
  Edit1->SetText(c->FieldByName("Data").AsString());
  Edit2->SetText(c->FieldByName("Processo Compra").AsString());
  // TO_CHAR pads the amount with blanks on the left to the width of its mask.
  Edit4->SetText(platform::Trim(c->FieldByName("Valor").AsString()));
  // These two fields are the key that item generation and the totals work with; the typed number
  // serves only to find them.
  q.FieldByName("ANO_ORDEM_COMPRA").SetValue(c->FieldByName("ANO_ORDEM_COMPRA").Value());
  q.FieldByName("NUMERO_ORDEM_COMPRA").SetValue(c->FieldByName("NUMERO_ORDEM_COMPRA").Value());
}

void TF_Nota_Entrada_Detalhe_Ordem_Novo::Enter1Click(TObject*) { DBEdit1Exit(DBEdit1); }

// Shared by GeraItemEntrada and B_NovoClick, so both ways of saving follow the same condition.
bool TF_Nota_Entrada_Detalhe_Ordem_Novo::geraAtivo() const {
  return m_editor.GERAR_ITEM_ENTRADA == 1 && m_editor.TabSheetItens->TabVisible();
}

void TF_Nota_Entrada_Detalhe_Ordem_Novo::B_GravaClick(TObject*) {
  ExecutaOnExit();
  limpaRotulos();
  // A null number covers two cases: nothing was typed, or DBEdit1Exit cleared a number it did not
  // find. The form stays open for another try.
  if (m_editor.Q_Ordem_Compra_Entregue->FieldByName("NUMERO_ORDEM").IsNull()) {
    MessageDlg("Ordem de Compra inválida!", TMsgDlgType::mtInformation, mbOK);
    return;
  }
  // If the save or the generation raises an error, Close is not reached and the form stays open.
  GeraItemEntrada();
  Close();
}

// Calls the database package that creates the invoice's items from one order. An error is rolled
// back and raised again, so the caller stops before it reloads items or recomputes totals.
void TF_Nota_Entrada_Detalhe_Ordem_Novo::geraItens(const Variant& nota, const Variant& ano, const Variant& ordem) {
  auto b = core::NovaQuery();
  b->SQL.Add("BEGIN");
  b->SQL.Add("  talvo_mat.pkg_item_entrada.gera_item_entrada(:sequencial_nota, :ano, :ordem);");
  // The block commits by itself, which ends the session's transaction. Whatever was pending before
  // the call is committed with the items and can no longer be rolled back.
  b->SQL.Add("  COMMIT; ");
  b->SQL.Add("END;");
  b->ParamByName("sequencial_nota").SetValue(nota);
  b->ParamByName("ano").SetValue(ano);
  b->ParamByName("ordem").SetValue(ordem);
  platform::db::TDatabase* db = b->Database();
  // A transaction is started only when none is open; an open one is joined as it is.
  const bool propria = db && !db->InTransaction();
  if (propria) db->StartTransaction();
  try {
    b->ExecSQL();
  } catch (...) {
    if (db && db->InTransaction()) db->Rollback();
    throw;
  }
}

// The order of steps matters: the link is saved, the server generates the items, the item list is
// reloaded and the header totals are recomputed last.
void TF_Nota_Entrada_Detalhe_Ordem_Novo::GeraItemEntrada() {
  if (!geraAtivo()) return;
  TQuery& q = *m_editor.Q_Ordem_Compra_Entregue;
  if (q.State() == TDataSetState::dsEdit || q.State() == TDataSetState::dsInsert) {
    // A refused save stops here with its message: no items of an order that is not linked.
    Grava();
    // Puts the saved row back into editing, the state DBEdit1Exit requires before it will check a
    // number.
    q.Edit();
  }
  geraItens(q.FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value(), q.FieldByName("ANO_ORDEM_COMPRA").Value(),
            q.FieldByName("NUMERO_ORDEM_COMPRA").Value());
  TQuery& itens = *m_editor.Q_Item_Entrada;
  // The items were created on the server, so the open query does not show them until it is closed
  // and run again for this invoice.
  itens.Close();
  itens.ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(
      m_editor.MainTable->FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat());
  itens.Open();
  atualizaDados();
}

void TF_Nota_Entrada_Detalhe_Ordem_Novo::B_NovoClick(TObject* Sender) {
  ExecutaOnExit();
  limpaRotulos();
  TQuery& q = *m_editor.Q_Ordem_Compra_Entregue;
  // The key of the current link is copied before the base method runs, because that method moves
  // on to a new row and the generator needs the order just left.
  const Variant nota = q.FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value();
  const Variant ano = q.FieldByName("ANO_ORDEM_COMPRA").Value();
  const Variant ordem = q.FieldByName("NUMERO_ORDEM_COMPRA").Value();
  TF_DetailGrid2::B_NovoClick(Sender);
  // An editing row without a number means the base method got as far as a fresh row, so the
  // previous link was saved. If the number is still there, no new row was started and no items are
  // generated.
  if ((q.State() == TDataSetState::dsEdit || q.State() == TDataSetState::dsInsert) &&
      q.FieldByName("NUMERO_ORDEM").IsNull() && geraAtivo())
    geraItens(nota, ano, ordem);
  // Reopening drops the blank row, so atualizaDados walks through the stored links only. That walk
  // moves the cursor, which is why the new row is inserted after it and not before.
  q.Close();
  q.Open();
  atualizaDados();
  q.Insert();
}

// Sums all linked orders and overwrites the header's totals; it does not add to the old ones, so
// running it twice gives the same result. Orders with goods of 100 and 250 set TOTAL_PRODUTOS to
// 350. The header is left in editing, not saved, and the link query ends past its last row.
void TF_Nota_Entrada_Detalhe_Ordem_Novo::atualizaDados() {
  TQuery& q = *m_editor.Q_Ordem_Compra_Entregue;
  TQuery& nota = *m_editor.MainTable;
  double desconto = 0, ipi = 0, acrescimo = 0, produtos = 0, servicos = 0;
  auto c = core::NovaQuery();
  // Materials of type 'S' count as services and the others, including those with no type, as
  // goods. The discount counts only if the company's CONSIDERA_DESC_OC_NE is 1; the outer join
  // keeps an order whose company has no parameter row, with a discount of 0.
  c->SQL.SetText(
      "SELECT /*PRG #1754*/ DECODE(P.CONSIDERA_DESC_OC_NE, 1, NVL(N.VALOR_DESCONTOS, 0), 0) DESCONTO,\n"
      "       NVL(N.IPI, 0) VALOR_IPI, NVL(N.VALOR_ACRESCIMOS, 0) ACRESCIMO,\n"
      "       NVL((SELECT SUM(I.VALOR_TOTAL) FROM TALVO_MAT.ITEM_COMPRA I, TALVO_MAT.MATERIAL M\n"
      "             WHERE I.ANO_ORDEM_COMPRA = N.ANO_ORDEM_COMPRA AND I.NUMERO_ORDEM_COMPRA = N.NUMERO_ORDEM_COMPRA\n"
      "               AND M.CODIGO_MATERIAL = I.CODIGO_MATERIAL AND NVL(M.TIPO_MATERIAL, ' ') <> 'S'), 0) VALOR_TOTAL,\n"
      "       NVL((SELECT SUM(I.VALOR_TOTAL) FROM TALVO_MAT.ITEM_COMPRA I, TALVO_MAT.MATERIAL M\n"
      "             WHERE I.ANO_ORDEM_COMPRA = N.ANO_ORDEM_COMPRA AND I.NUMERO_ORDEM_COMPRA = N.NUMERO_ORDEM_COMPRA\n"
      "               AND M.CODIGO_MATERIAL = I.CODIGO_MATERIAL AND M.TIPO_MATERIAL = 'S'), 0) VALOR_SERVICO\n"
      "  FROM TALVO_MAT.ORDEM_COMPRA N, TALVO_MAT.PARAMETRO_MATERIAIS P\n"
      " WHERE N.ANO_ORDEM_COMPRA = :ano AND N.NUMERO_ORDEM_COMPRA = :numero\n"
      "   AND P.CODIGO_EMPRESA(+) = N.CODIGO_EMPRESA");
  for (q.First(); !q.Eof(); q.Next()) {
    c->Close();
    c->ParamByName("ano").SetValue(q.FieldByName("ANO_ORDEM_COMPRA").Value());
    c->ParamByName("numero").SetValue(q.FieldByName("NUMERO_ORDEM_COMPRA").Value());
    c->Open();
    // A link whose key finds no order adds nothing.
    if (c->IsEmpty()) continue;
    desconto += c->FieldByName("DESCONTO").AsFloat();
    ipi += c->FieldByName("VALOR_IPI").AsFloat();
    acrescimo += c->FieldByName("ACRESCIMO").AsFloat();
    produtos += c->FieldByName("VALOR_TOTAL").AsFloat();
    servicos += c->FieldByName("VALOR_SERVICO").AsFloat();
  }
  if (nota.State() != TDataSetState::dsEdit && nota.State() != TDataSetState::dsInsert) nota.Edit();
  nota.FieldByName("TOTAL_PRODUTOS").SetAsFloat(produtos);
  nota.FieldByName("VALOR_SERVICO").SetAsFloat(servicos);
  nota.FieldByName("VALOR_IPI").SetAsFloat(ipi);
  // Read back from the header, so the tests below use the values as the fields hold them.
  const double totalProdutos = nota.FieldByName("TOTAL_PRODUTOS").AsFloat();
  const double valorServico = nota.FieldByName("VALOR_SERVICO").AsFloat();
  // A discount is written when there are goods to apply it to, or whenever there are services,
  // even if it is 0. Services of 500 and no discount set DESCONTOS to 0; a discount of 10 with
  // neither goods nor services leaves the header's value alone.
  if ((desconto > 0 && totalProdutos > 0) || valorServico > 0) {
    nota.FieldByName("DESCONTOS").SetAsFloat(desconto);
    // Runs the editor's own exit handler for the field, as if the user had typed the discount and
    // moved on.
    saida(m_editor, "DBEdit8");
  }
  // Same rule as for the discount, with the surcharges going to DESPESAS_ACESSORIAS.
  if ((acrescimo > 0 && totalProdutos > 0) || valorServico > 0) {
    nota.FieldByName("DESPESAS_ACESSORIAS").SetAsFloat(acrescimo);
    saida(m_editor, "DBEdit9");
  }
}

}  // namespace entry_invoice
