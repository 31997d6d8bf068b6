// Vencimentos.cpp - the entry-invoice editor's due-date actions, registered
// with its AcaoVencimento contract when the library loads.
//
// Each action creates a payable list (never shown), opens its title record
// and drives the record editor, then frees the list, also on failure:
//   "Adiciona"  the one title the editor worked out (its tituloProposto):
//               the list's insert defaults, then the invoice's creditor,
//               local company, base due date, value and index; shown modally
//   "Modifica"  the title of the grid's current row, through the list's
//               change action; an empty list means the user may not see it
//   "Exclui"    the grid's current title deleted through the record editor
#include "payables/U_Titulo_Pagar.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/utils/Valores.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_p.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <memory>

namespace payables {

using namespace platform::vcl;
using platform::Variant;
using detalhe::busca;
using detalhe::valorDe;

namespace {

/// The list created and its record opened on `chave` (1 before an insert).
TF_Titulo_Pagar* abreLista(const Variant& chave) {
  TF_Titulo_Pagar* lista = nullptr;
  Application->CreateForm(lista);
  lista->SQL_INICIAL_Filtro = lista->Q_TituloPagar->SQL.Text();
  lista->Q_Empresa->Open();
  platform::db::TQuery& q = *lista->Q_TituloPagar;
  q.Close();
  q.ParamByName("CHAVE").SetValue(chave);
  q.ParamByName("EMPRESA").SetAsInteger(0);
  q.ParamByName("USUARIO").SetAsString(core::BuscaUsuarioBanco());
  for (const char* p : {"ABERTO", "LIQUIDADO", "VENCIDO"}) q.ParamByName(p).SetAsString("S");
  q.Open();
  return lista;
}

/// The base due date: the invoice's entry date, or the company's minimum days after it.
Variant vencimentoBase(const Variant& empresa, const Variant& entrada) {
  auto q = core::NovaQuery();
  q->SQL.SetText("SELECT /*PRG #1754*/ DIAS_MINIMO_VENCIMENTO, :data_entrada + NVL(DIAS_MINIMO_VENCIMENTO, 0) "
                 "DATA_VENCIMENTO FROM TALVO_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :codigo_empresa");
  q->ParamByName("data_entrada").SetValue(entrada);
  q->ParamByName("codigo_empresa").SetValue(empresa);
  q->Open();
  if (!q->IsEmpty() && !q->Fields(0).IsNull() && q->Fields(0).AsFloat() > 0) return q->Fields(1).Value();
  return entrada;
}

/// The title and its cost rows deleted, in one transaction.
void removeTitulo(const Variant& chave) {
  platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
  for (const char* sql : {"DELETE /*PRG #1754*/ FROM TALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :t",
                          "DELETE /*PRG #1754*/ FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :t"}) {
    auto q = core::NovaQuery();
    q->SQL.SetText(sql);
    q->ParamByName("t").SetValue(chave);
    q->ExecSQL();
  }
  tx.Commit();
}

/// The new title saved at once and reopened in edit; its cost row from a delivered purchase order when the
/// invoice is of the cost system. Returns the title's key.
Variant insereAutomatico(platform::db::TQuery& t, platform::db::TQuery& cab) {
  auto N = [&](const char* c) { return cab.FieldByName(c).Value(); };
  const Variant chave = t.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value();
  // The record editor's save stores the title (and the cost rows it makes from the invoice) and commits;
  // when what follows fails, the title goes again with its cost rows, so a failure leaves neither.
  F_Titulo_Pagar_Detalhe->Grava();
  try {
    const Variant custoNE = core::BuscaConfiguracao("DATA_SISTEMA_CUSTO_NE");
    const Variant entrada = N("DATA_ENTRADA");
    if (!custoNE.IsClear() && !entrada.IsClear() && entrada.AsDateTime() >= custoNE.AsDateTime() &&
        valorDe(N("VALOR_TOTAL")) > 0) {
      auto q = core::NovaQuery();
      q->SQL.SetText(
          "INSERT /*PRG #1754*/ INTO TALVO_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, "
          "CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR)\n"
          "SELECT TALVO_FIN.SQ_CUSTO_TITULO_PAGAR.NEXTVAL, T.SEQUENCIAL_TITULO_PAGAR, E.CODIGO_OBJETO_CUSTO, "
          "OC.CODIGO_EMPENHO,\n"
          "       ROUND(OC.VALOR_TOTAL * DECODE(NVL(TALVO_FIN.VALOR_INDICE(OC.CODIGO_INDICE, N.DATA_EMISSAO), 0), 0, 1,\n"
          "             TALVO_FIN.VALOR_INDICE(OC.CODIGO_INDICE, N.DATA_EMISSAO)) / N.VALOR_TOTAL * T.VALOR, 2)\n"
          "  FROM TALVO_FIN.TITULO_PAGAR T, TALVO_FIS.EMPRESA E, TALVO_MAT.NOTA_ENTRADA N,\n"
          "       TALVO_MAT.ORDEM_COMPRA_ENTREGUE OE, TALVO_MAT.ORDEM_COMPRA OC\n"
          " WHERE T.SEQUENCIAL_TITULO_PAGAR = :titulo AND E.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
          "   AND E.CODIGO_OBJETO_CUSTO IS NOT NULL AND N.SEQUENCIAL_NOTA_ENTRADA = :nota\n"
          "   AND OE.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND OC.ANO_ORDEM_COMPRA = OE.ANO_ORDEM_COMPRA\n"
          "   AND OC.NUMERO_ORDEM_COMPRA = OE.NUMERO_ORDEM_COMPRA AND OC.CODIGO_EMPENHO IS NOT NULL\n"
          "   AND ROWNUM = 1");
      q->ParamByName("titulo").SetValue(chave);
      q->ParamByName("nota").SetValue(N("SEQUENCIAL_NOTA_ENTRADA"));
      q->ExecSQL();
    }
    if (t.State() != platform::db::TDataSetState::dsBrowse) t.Cancel();
    t.Close();
    t.ParamByName("CHAVE").SetValue(chave);
    t.Open();
    t.Edit();
  } catch (...) {
    removeTitulo(chave);
    throw;
  }
  return chave;
}

void editorDaNota(TF_Titulo_Pagar_Detalhe& editor) {
  editor.B_Novo->SetVisible(false);
  editor.Novo1->Visible = false;
  editor.Novo1->Enabled = false;
  editor.RG_Origem->ReadOnly = true;
  editor.RG_Origem->SetEnabled(false);
}

void adiciona(entry_invoice::TF_Nota_Entrada_Detalhe_Novo& nota, TF_Titulo_Pagar*& lista) {
  const auto& proposto = nota.tituloProposto;
  platform::db::TQuery& cab = *nota.MainTable;
  auto N = [&](const char* c) { return cab.FieldByName(c).Value(); };
  nota.InsereDataVencimentoTitulo.clear();
  lista = abreLista(Variant(1));
  lista->titulo = true;
  platform::db::TQuery& t = *lista->Q_TituloPagar;
  t.Insert();
  auto F = [&](const char* c) -> platform::db::TField& { return t.FieldByName(c); };
  F("SEQUENCIAL_NOTA_ENTRADA").SetValue(N("SEQUENCIAL_NOTA_ENTRADA"));
  F("CODIGO_EMPRESA").SetValue(N("CODIGO_EMPRESA"));
  F("CODIGO_EMPRESA_LOCAL").SetValue(proposto.empresaLocal);
  Variant vence = vencimentoBase(F("CODIGO_EMPRESA").Value(), N("DATA_ENTRADA"));
  // the payment terms' date, when later than the base one (marked even when it is not)
  if (!proposto.dataProposta.empty()) {
    nota.InsereDataVencimentoTitulo = "S";
    platform::TDateTime d = 0;
    if (!platform::TryStrToDate(proposto.dataProposta, d)) d = platform::Date();
    if (vence.IsClear() || d > vence.AsDateTime()) vence = Variant(d);
  }
  // the commercial agreement's discount of the return reports' sales orders
  double desconto = 0, taxa = 0;
  if (valorDe(busca("SELECT GERA_DESC_TIT_ACORDO_COMERCIAL FROM TALVO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :e",
                    {{"e", N("CODIGO_EMPRESA")}})) == 1) {
    taxa = valorDe(busca(
        "SELECT /*PRG #1754*/ MAX(NVL(IP.DESCONTO_CONTRATUAL, 0)) DESCONTO_CONTRATUAL\n"
        "  FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV B, TALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM BI, TALVO_VEN.ITEM_PEDIDO IP\n"
        " WHERE B.SEQUENCIAL_NOTA_ENTRADA = :nota AND BI.ID_BOLETIM_OCORRENCIA_DEV = B.ID_BOLETIM_OCORRENCIA_DEV\n"
        "   AND IP.SEQUENCIAL_PEDIDO = B.SEQUENCIAL_PEDIDO AND IP.CODIGO_PRODUTO = BI.CODIGO_PRODUTO",
        {{"nota", N("SEQUENCIAL_NOTA_ENTRADA")}}));
    desconto = core::TruncaDecimais(valorDe(N("VALOR_TOTAL")) * taxa / 100, 2);
  }
  if (!proposto.credor.IsClear()) F("CODIGO_FORNECEDOR").SetValue(proposto.credor);
  F("DATA_EMISSAO").SetValue(N("DATA_ENTRADA"));
  F("DATA_VENCIMENTO_ORIGINAL").SetValue(vence);
  F("DATA_VENCIMENTO").SetValue(vence);
  F("ORIGEM").SetAsString("M");
  F("VALOR").SetAsFloat(proposto.restante - proposto.retido);
  F("NUMERO_TITULO_BANCO").SetAsString(".");
  F("CODIGO_EMPENHO").SetValue(proposto.empenho);
  F("CODIGO_INDICE").SetValue(N("CODIGO_INDICE"));
  if (desconto > 0) {
    F("DESCONTO").SetAsFloat(taxa);
    F("DESC_TIPO_DESCONTO").SetAsString("%");
    const platform::TDateTime hoje = platform::DateOf(core::BuscaDataServidor());
    F("DATA_DESCONTO").SetValue(!vence.IsClear() && vence.AsDateTime() >= hoje ? vence : Variant(hoje));
  }
  F("NUMERO_TITULO").SetAsString(nota.NumeroTituloComplemento());
  if (!F("CODIGO_FORNECEDOR").IsNull())
    F("RAZAO_SOCIAL_FORNECEDOR").SetValue(core::BuscaValorCampo("TALVO_MAT.FORNECEDOR", "RAZAO_SOCIAL",
                                                                "CODIGO_FORNECEDOR", "", F("CODIGO_FORNECEDOR").Value()));
  t.MarkNewRecordValues();
  Variant gravado;  // the title the automatic insertion saved
  if (valorDe(core::BuscaConfiguracao("INSERE_TITULO_AUTOMATICO_NF")) == 1) {
    if (valorDe(F("VALOR").Value()) <= 0) {
      t.Cancel();
      return;
    }
    gravado = insereAutomatico(t, cab);
  }
  TF_Titulo_Pagar_Detalhe& editor = *F_Titulo_Pagar_Detalhe;
  editor.AtivaOuDesativa = true;
  editorDaNota(editor);
  editor.ShowModal();
  // a title saved before its editor opened goes again, with its cost row, when the editor was left unsaved
  if (!gravado.IsClear() && editor.nao_gravou) removeTitulo(gravado);
}

void acao(entry_invoice::TF_Nota_Entrada_Detalhe_Novo& nota, const std::string& qual) {
  struct Libera {
    TF_Titulo_Pagar* l;
    ~Libera() {
      if (l) l->Free();
    }
  } libera{nullptr};
  if (qual == "Adiciona") return adiciona(nota, libera.l);
  platform::db::TQuery& titulos = *nota.Q_Titulo_Pagar;
  if (!titulos.Active() || titulos.IsEmpty()) return;
  const Variant chave = titulos.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value();
  if (qual == "Exclui") {
    TF_Titulo_Pagar* lista = libera.l = abreLista(chave);
    if (lista->Q_TituloPagar->IsEmpty()) {
      MessageDlg("Usuário não possui direitos para excluir este vencimento !", TMsgDlgType::mtInformation, mbOK);
      return;
    }
    lista->v_origem = "O";
    F_Titulo_Pagar_Detalhe->ExcluiRegistro(*lista->Q_TituloPagar);
    return;
  }
  TF_Titulo_Pagar* lista = libera.l = abreLista(chave);
  if (lista->Q_TituloPagar->IsEmpty()) {
    MessageDlg("Usuário não possui direitos para alterar este vencimento !", TMsgDlgType::mtInformation, mbOK);
    return;
  }
  TF_Titulo_Pagar_Detalhe& editor = *F_Titulo_Pagar_Detalhe;
  editorDaNota(editor);
  const std::string sit = nota.MainTable && nota.MainTable->Active() ? nota.MainTable->FieldByName("SITUACAO").AsString() : "";
  if (!sit.empty() && (sit[0] == 'C' || sit[0] == 'F' || sit[0] == 'R')) {
    editor.v_nota_entrada_fechado = true;
  } else {
    auto q = core::NovaQuery();
    q->SQL.SetText("SELECT /*PRG #1754*/ CASE WHEN NVL(C.FRETE, 0) = 1 AND NVL(T.ID_TRANSP_PARAMETROS_REGRAS, 0) > 0 "
                   "AND NVL(CT.UTILIZA_FECHAMENTO_FIN_FRETE, 0) = 1 THEN 1 ELSE 0 END "
                   "FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.CATEGORIA_NOTA_ENTRADA C, TALVO_MAT.FORNECEDOR F, "
                   "TALVO_VEN.TRANSPORTADORA T, TALVO.CONFIG_TALVO CT WHERE N.SEQUENCIAL_NOTA_ENTRADA = :nota "
                   "AND C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
                   "AND F.CODIGO_FORNECEDOR(+) = N.CODIGO_FORNECEDOR AND T.ID_ENTIDADE(+) = F.ID_ENTIDADE");
    q->ParamByName("nota").SetValue(titulos.FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value());
    q->Open();
    editor.v_nota_entrada_fechado = !q->IsEmpty() && !q->Fields(0).IsNull() && q->Fields(0).AsInteger() == 1;
  }
  editor.AtivaOuDesativa = true;
  lista->B_Altera->Click();
}

}  // namespace

static const bool kRegistrado = entry_invoice::AcaoVencimento().Registra(&acao);

bool VencimentosRegistrados() { return kRegistrado && entry_invoice::AcaoVencimento().Disponivel(); }

}  // namespace payables
