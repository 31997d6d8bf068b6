// U_Nota_Entrada_Detalhe_Item_Novo_Patrimonio.cpp - the fixed assets an item
// brings in: the asset step of the item save (GerarBem for a new item,
// atualizaDadosBemPatrimonio for a changed one), the depreciation base and
// life, and the hand-out of the item's assets to its locations at close.
//
// Rules:
//   1. both save steps run in the item save's transaction: a code another
//      editor stored meanwhile fails the save whole (the register holds a
//      code once per company);
//   2. an item of operation A or T with asset data gets its assets from the
//      code entered (or, when another item holds it, the next free one), at
//      its first save or, when it was stored before its asset data, at the
//      first save that has them;
//   3. a changed item updates every asset it created; an empty general cost
//      object keeps what the hand-out gave each;
//   4. the hand-out gives each location as many assets as its quantity
//      (none for 0), in one transaction;
//   5. the locations grid writes each post and each delete at once; its
//      footer warns of a sum above the purchase quantity once per change of
//      the sum, and the close compares the sum the footer last showed.
#include "entry_invoice/items/U_Nota_Entrada_Detalhe_Item_Novo_p.h"

#include "core/RotinasBanco.h"
#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/cxGrid.h"

#include <cmath>
#include <vector>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TQuery;

namespace {

constexpr const char* kProximoCodigo =
    "SELECT /*PRG #1757*/ DECODE(COUNT(CODIGO_BEM),0,1,MAX(TO_NUMBER(CODIGO_BEM))+1) PROXIMO FROM TALVO_FIS.BEM";

std::unique_ptr<TQuery> consulta(const std::string& sql, const std::vector<std::pair<const char*, Variant>>& params) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  for (const auto& [nome, valor] : params) q->ParamByName(nome).SetValue(valor);
  q->Open();
  return q;
}

void executa(const std::string& sql, const std::vector<std::pair<const char*, Variant>>& params) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  for (const auto& [nome, valor] : params) q->ParamByName(nome).SetValue(valor);
  q->ExecSQL();
}

std::string textoCodigo(double v) { return std::to_string(static_cast<long long>(std::llround(v))); }

}  // namespace

// ---- construction -----------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::montaPatrimonio() {
  auto rotulo = [this](const char* nome, const char* texto, int x, int y) {
    item_editor::novo<TLabel>(this, TabSheet11, nome, x, y, 110, 13)->SetCaption(texto);
  };
  auto edit = [this](const char* nome, const char* campo, int x, int y, int w) {
    return item_editor::Liga(d->liga, item_editor::novo<TDBEdit>(this, TabSheet11, nome, x, y, w, 21), campo);
  };
  rotulo("Label_CodigoBem", "Código do Bem", 8, 5);
  DBEdit34 = edit("DBEdit34", "CODIGO_BEM_INICIAL", 8, 20, 90);
  rotulo("Label_DescricaoBem", "Descrição", 110, 5);
  DBEdit21 = edit("DBEdit21", "DESCRICAO_BEM", 110, 20, 400);
  rotulo("Label_TaxaAnual", "Taxa Anual", 520, 5);
  DBEdit31 = edit("DBEdit31", "TAXA_DEPRECIACAO_BEM", 520, 20, 70);
  rotulo("Label_VidaUtil", "Vida Útil", 600, 5);
  DBEdit27 = edit("DBEdit27", "VIDA_UTIL_BEM", 600, 20, 70);
  DBEdit34->OnEnter = [this](TObject* s) { DBEdit34Enter(s); };
  DBEdit34->OnExit = [this](TObject* s) { DBEdit34Exit(s); };
  DBEdit31->OnExit = [this](TObject* s) { DBEdit31Exit(s); };
  montaLocalizacao();
  GerarBem = [this] { return GeraBensItem(); };
  atualizaDadosBemPatrimonio = [this] { AtualizaBensItem(); };
  Base_Depreciacao_Bem = [this] { BaseDepreciacaoBem(); };
}

// ---- reading ----------------------------------------------------------------------------------------

std::string TF_Nota_Entrada_Detalhe_Item_Novo::ProximoCodigoBem() {
  return textoCodigo(item_editor::Numero(consulta(kProximoCodigo, {})->FieldByName("PROXIMO").Value()));
}

double TF_Nota_Entrada_Detalhe_Item_Novo::BuscaIdBem(double CodigoBem, double Empresa) {
  auto q = consulta("SELECT /*PRG #1757*/ ID_BEM FROM TALVO_FIS.BEM\n"
                    " WHERE CODIGO_EMPRESA = :EMPRESA AND CODIGO_BEM = :CODIGO_BEM",
                    {{"EMPRESA", Variant(Empresa)}, {"CODIGO_BEM", Variant(textoCodigo(CodigoBem))}});
  return q->IsEmpty() ? 0 : item_editor::Numero(q->FieldByName("ID_BEM").Value());
}

bool TF_Nota_Entrada_Detalhe_Item_Novo::temDadosBem() const {
  TQuery* i = itemCiap();
  if (!i) return false;
  for (const char* c : {"DESCRICAO_BEM", "ID_CATEGORIA_BEM", "CODIGO_MARCA_BEM", "CODIGO_MODELO_BEM"})
    if (platform::db::TField* f = i->FindField(c); f && !f->IsNull() && !f->AsString().empty()) return true;
  return colunaCiap("GERAR_CIAP_BEM") == 1;
}

// ---- the save's steps -------------------------------------------------------------------------------

bool TF_Nota_Entrada_Detalhe_Item_Novo::GeraBensItem() {
  const std::string op = operacaoCiap();
  TQuery* item = itemCiap();
  if ((op != "A" && op != "T") || !item || !temDadosBem()) return true;
  const Variant chave(colunaCiap("SEQUENCIAL_ITEM_ENTRADA"));
  executa("BEGIN /*PRG #1757*/\n"
          "  TALVO_MAT.PKG_ITEM_ENTRADA.GERA_ITEM_ENTRADA_BEM(:SEQUENCIAL_ITEM_ENTRADA, :QUANTIDADE_NEW);\n"
          "END;",
          {{"SEQUENCIAL_ITEM_ENTRADA", chave}, {"QUANTIDADE_NEW", Variant(colunaCiap("QUANTIDADE_UND"))}});
  executa("BEGIN /*PRG #1757*/\n"
          "  TALVO_MAT.PKG_ITEM_ENTRADA.EXCLUIR_BEM(:SEQUENCIAL_ITEM_ENTRADA);\n"
          "END;",
          {{"SEQUENCIAL_ITEM_ENTRADA", chave}});
  // The code entered or accepted is the item's; without one, the next free code.
  platform::db::TField* inicial = item->FindField("CODIGO_BEM_INICIAL");
  codBemNew = inicial && !inicial->IsNull() && !inicial->AsString().empty() ? inicial->AsString()
                                                                               : ProximoCodigoBem();
  const bool tomado = !consulta("SELECT /*PRG #1757*/ ID_BEM FROM TALVO_FIS.BEM\n"
                                " WHERE CODIGO_BEM = :CODIGO_BEM AND NVL(SEQUENCIAL_ITEM_ENTRADA, -1) <> :ITEM",
                                {{"CODIGO_BEM", Variant(codBemNew)}, {"ITEM", chave}})
                           ->IsEmpty();
  if (tomado) codBemNew = ProximoCodigoBem();
  auto texto = [&](const char* c) {
    platform::db::TField* f = item->FindField(c);
    return Variant(f && !f->IsNull() ? f->AsString() : std::string());
  };
  auto numero = [&](const char* c) { return Variant(colunaCiap(c)); };
  executa("BEGIN /*PRG #1757*/\n"
          "  TALVO_MAT.PKG_ITEM_ENTRADA.INCLUIR_BEM(:SEQUENCIAL_NOTA_ENTRADA, :QUANTIDADE, :SEQUENCIAL_ITEM_ENTRADA,\n"
          "    :DESCRICAO_BEM, :COMPLEMENTO_BEM, :ID_CATEGORIA_BEM, :ID_MARCA_BEM, :ID_MODELO_BEM, :VALOR_TOTAL,\n"
          "    :VALOR_BASE_DEPRECIACAO_BEM, :VIDA_UTIL_BEM, :TAXA_DEPRECIACAO_BEM, :VALOR_DEPRECIACAO_ACUMULADA,\n"
          "    :CODIGO_OBJETO_CUSTO_BEM, :ID_LOCAL_BEM, :RESPONSAVEL_BEM, :ID_BEM, :OBSERVACAO_LOCAL_BEM,\n"
          "    :CODIGO_BEM_INICIAL, :VALOR_BASE_CIAP, :CREDITA_PIS, :ALIQUOTA_PIS, :CREDITA_COFINS, :ALIQUOTA_COFINS,\n"
          "    :ID_AGREGADO, :NUMERO_PARCELA_CIAP_BEM, :VALOR_ORIGINAL_CIAP_BEM);\n"
          "END;",
          {{"SEQUENCIAL_NOTA_ENTRADA", numero("SEQUENCIAL_NOTA_ENTRADA")},
           {"QUANTIDADE", numero("QUANTIDADE_UND")},
           {"SEQUENCIAL_ITEM_ENTRADA", chave},
           {"DESCRICAO_BEM", texto("DESCRICAO_BEM")},
           {"COMPLEMENTO_BEM", texto("COMPLEMENTO_BEM")},
           {"ID_CATEGORIA_BEM", numero("ID_CATEGORIA_BEM")},
           {"ID_MARCA_BEM", numero("ID_MARCA_BEM")},
           {"ID_MODELO_BEM", numero("ID_MODELO_BEM")},
           {"VALOR_TOTAL", numero("VALOR_UNITARIO_ITEM")},
           {"VALOR_BASE_DEPRECIACAO_BEM", numero("VALOR_BASE_DEPRECIACAO_BEM")},
           {"VIDA_UTIL_BEM", numero("VIDA_UTIL_BEM")},
           {"TAXA_DEPRECIACAO_BEM", numero("TAXA_DEPRECIACAO_BEM")},
           {"VALOR_DEPRECIACAO_ACUMULADA", numero("VALOR_DEPRECIACAO_ACUMULADA")},
           {"CODIGO_OBJETO_CUSTO_BEM", texto("CODIGO_OBJETO_CUSTO_BEM")},
           {"ID_LOCAL_BEM", texto("ID_LOCAL_BEM")},
           {"RESPONSAVEL_BEM", texto("RESPONSAVEL_BEM")},
           {"ID_BEM", numero("ID_BEM")},
           {"OBSERVACAO_LOCAL_BEM", texto("OBSERVACAO_LOCAL_BEM")},
           {"CODIGO_BEM_INICIAL", Variant(codBemNew)},
           {"VALOR_BASE_CIAP", numero("VALOR_BASE_CIAP_BEM")},
           {"CREDITA_PIS", numero("CREDITA_PIS")},
           {"ALIQUOTA_PIS", numero("ALIQUOTA_PIS")},
           {"CREDITA_COFINS", numero("CREDITA_COFINS")},
           {"ALIQUOTA_COFINS", numero("ALIQUOTA_COFINS")},
           {"ID_AGREGADO", texto("ID_AGREGADO")},
           {"NUMERO_PARCELA_CIAP_BEM", numero("NUMERO_PARCELA_CIAP_BEM")},
           {"VALOR_ORIGINAL_CIAP_BEM", numero("VALOR_ORIGINAL_CIAP_BEM")}});
  if (item->State() == TDataSetState::dsEdit || item->State() == TDataSetState::dsInsert)
    item->FieldByName("CODIGO_BEM_INICIAL").SetAsString(codBemNew);
  return true;
}

void TF_Nota_Entrada_Detalhe_Item_Novo::AtualizaBensItem() {
  const std::string op = operacaoCiap();
  TQuery* item = itemCiap();
  if (!item || op.empty()) return;
  const Variant chave(colunaCiap("SEQUENCIAL_ITEM_ENTRADA"));
  const bool temBens = !consulta("SELECT /*PRG #1757*/ ID_BEM FROM TALVO_FIS.BEM WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM",
                                 {{"ITEM", chave}})
                            ->IsEmpty();
  // Stored before its asset data: its assets come now.
  if (!temBens && (op == "A" || op == "T")) {
    if (temDadosBem()) GeraBensItem();
    return;
  }
  auto texto = [&](const char* c) {
    platform::db::TField* f = item->FindField(c);
    return f && !f->IsNull() ? Variant(f->AsString()) : Variant::Null();
  };
  auto numero = [&](const char* c) { return Variant(colunaCiap(c)); };
  const std::vector<std::pair<const char*, Variant>> valores = {
      {"DESCRICAO", texto("DESCRICAO_BEM")},
      {"COMPLEMENTO", texto("COMPLEMENTO_BEM")},
      {"ID_CATEGORIA", numero("ID_CATEGORIA_BEM")},
      {"ID_MARCA_BEM", numero("ID_MARCA_BEM")},
      {"ID_MODELO_BEM", numero("ID_MODELO_BEM")},
      {"VALOR_AQUISICAO", numero("VALOR_UNITARIO_ITEM")},
      {"VALOR_BASE_DEPRECIACAO", numero("VALOR_BASE_DEPRECIACAO_BEM")},
      {"VALOR_DEPRECIACAO_ACUMULADA", numero("VALOR_DEPRECIACAO_ACUMULADA")},
      {"VIDA_UTIL", numero("VIDA_UTIL_BEM")},
      {"TAXA_DEPRECIACAO", numero("TAXA_DEPRECIACAO_BEM")},
      {"CODIGO_OBJETO_CUSTO", texto("CODIGO_OBJETO_CUSTO_BEM")},
      {"ID_LOCAL", texto("ID_LOCAL_BEM")},
      {"RESPONSAVEL", texto("RESPONSAVEL_BEM")},
      {"OBSERVACAO_LOCAL", texto("OBSERVACAO_LOCAL_BEM")},
      {"VALOR_BASE_CIAP", numero("VALOR_BASE_CIAP_BEM")},
      {"CREDITA_PIS", numero("CREDITA_PIS")},
      {"ALIQUOTA_PIS", numero("ALIQUOTA_PIS")},
      {"CREDITA_COFINS", numero("CREDITA_COFINS")},
      {"ALIQUOTA_COFINS", numero("ALIQUOTA_COFINS")},
      {"NUMERO_PARCELA_CIAP", numero("NUMERO_PARCELA_CIAP_BEM")},
      {"VALOR_ORIGINAL_CIAP", numero("VALOR_ORIGINAL_CIAP_BEM")},
  };
  std::string sql = "UPDATE /*PRG #1757*/ TALVO_FIS.BEM SET ";
  bool primeiro = true;
  for (const auto& [coluna, valor] : valores) {
    (void)valor;
    sql += std::string(primeiro ? "" : ", ") + coluna + " = " +
           (std::string(coluna) == "CODIGO_OBJETO_CUSTO" ? "NVL(:CODIGO_OBJETO_CUSTO, CODIGO_OBJETO_CUSTO)"
                                                         : std::string(":") + coluna);
    primeiro = false;
  }
  std::vector<std::pair<const char*, Variant>> params = valores;
  if (temBens) {
    sql += "\n WHERE SEQUENCIAL_ITEM_ENTRADA = :ITEM";
    params.emplace_back("ITEM", chave);
  } else {
    // An asset the item refers to by its initial code only.
    sql += "\n WHERE ID_BEM = :ID_BEM";
    params.emplace_back("ID_BEM", Variant(BuscaIdBem(colunaCiap("CODIGO_BEM_INICIAL"), colunaCiap("CODIGO_EMPRESA"))));
  }
  executa(sql, params);
}

// ---- show and the initial code ------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::mostraPatrimonio() {
  TQuery& item = *MainTable;
  platform::db::TField* inicial = item.FindField("CODIGO_BEM_INICIAL");
  codBemOld = codBemNew = inicial ? inicial->AsString() : std::string();
  const std::string& op = vOperacaoControlePatrimonial;
  mostraLocalizacao();
  if (controle_patrimonial != 1 || (op != "A" && op != "T" && op != "R")) return;
  DBEdit34->SetVisible(op != "R");
  item_editor::Habilita(*DBEdit34, op != "R" && (!inicial || inicial->IsNull()));
  DBEdit21->SetReadOnly(op == "R");
  DBEdit21->SetColor(op == "R" ? clMenu : clWindow);
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit34Enter(TObject*) {
  TQuery& item = *MainTable;
  if (DBEdit34->Text().empty() &&
      (item.State() == TDataSetState::dsEdit || item.State() == TDataSetState::dsInsert))
    item.FieldByName("CODIGO_BEM_INICIAL").SetAsString(ProximoCodigoBem());
  codBemNew = item.FieldByName("CODIGO_BEM_INICIAL").AsString();
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit34Exit(TObject*) {
  TQuery& item = *MainTable;
  codBemNew = item.FieldByName("CODIGO_BEM_INICIAL").AsString();
  auto q = consulta("SELECT /*PRG #1757*/ COUNT(*) QTDE FROM TALVO_FIS.BEM\n"
                    " WHERE CODIGO_BEM = :CODIGO_BEM AND NVL(SEQUENCIAL_ITEM_ENTRADA, -1) <> :ITEM\n"
                    "   AND CODIGO_EMPRESA = :EMPRESA",
                    {{"CODIGO_BEM", Variant(codBemNew)},
                     {"ITEM", Variant(colunaCiap("SEQUENCIAL_ITEM_ENTRADA"))},
                     {"EMPRESA", Variant(h("CODIGO_EMPRESA"))}});
  if (item_editor::Numero(q->FieldByName("QTDE").Value()) > 0) {
    MessageDlg("O Código do Bem informado já existe! Por favor verifique", TMsgDlgType::mtInformation, mbOK);
    item_editor::Foca(DBEdit34);
    platform::Abort();
  }
  if (codBemOld != codBemNew && item.State() == TDataSetState::dsEdit) GravaItemSemEventos(false);
}

// ---- depreciation -----------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Item_Novo::BaseDepreciacaoBem() {
  if (controle_patrimonial != 1 || !MainTable) return;
  TQuery& item = *MainTable;
  const double base = colunaCiap("VALOR_BASE_DEPRECIACAO_BEM");
  if (base != 0 && valor_unitario_Old == valor_unitario_new && quantidade_Old == quantidade_new &&
      valorBaseCiapOld == valorBaseCiapNew && Custo_medio_unit_old == Custo_medio_unit_new)
    return;
  if (item.State() != TDataSetState::dsEdit && item.State() != TDataSetState::dsInsert) return;
  item.FieldByName("VALOR_BASE_DEPRECIACAO_BEM")
      .SetAsFloat(colunaCiap("VALOR_UNITARIO") - colunaCiap("VALOR_BASE_CIAP_BEM"));
}

void TF_Nota_Entrada_Detalhe_Item_Novo::DBEdit31Exit(TObject*) {
  TQuery& item = *MainTable;
  if (item.State() != TDataSetState::dsEdit && item.State() != TDataSetState::dsInsert) return;
  const double taxa = colunaCiap("TAXA_DEPRECIACAO_BEM");
  item.FieldByName("VIDA_UTIL_BEM").SetAsFloat(taxa == 0 ? 0 : 100 / taxa);
}

}  // namespace entry_invoice
