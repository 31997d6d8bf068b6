// U_Titulo_Pagar_Detalhe.cpp - the payable record editor: layout, show,
// enabling by state, approval and origin, the origin group, the header
// exits, the values of the Document tab, the payment history and the save.
//
// The save runs in one transaction: the title's cached change, the cost
// rows regenerated from its invoice after the post, and the unlinking of
// its invoices when the user chose "Outras Despesas" during this show. A
// failure anywhere leaves the database as it was and the title in edit with
// the user's values. Exports the form class only; the net value arithmetic
// is ValorTitulo.h.
#include "payables/U_Titulo_Pagar_Detalhe.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/RotinasTela.h"
#include "core/forms/CriaControle.h"
#include "core/forms/Gravacao.h"
#include "core/forms/Montagem.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "payables/U_GerarParcelasContasPagar.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe_Anexos.h"
#include "payables/U_Titulo_Pagar_Detalhe_Custo.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payables/U_Titulo_Pagar_Detalhe_Ocorrencia.h"
#include "payables/U_Titulo_Pagar_Detalhe_p.h"
#include "payables/U_Titulo_Pagar_p.h"
#include "payables/ValorTitulo.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace payables {

using namespace aba;

namespace {

/// The origin items: value and caption; "Acadêmico" only with the academic module.
struct Origem {
  // Code stored in TITULO_PAGAR.ORIGEM. FormCreate copies it to RG_Origem->Values beside the
  // caption, so an item's position in the group gives back its code.
  const char* valor;
  const char* caption;
};
// The order counts: RG_OrigemClick, desabilita_origem_avulso and habilita_origem_previsao address
// items by position, with 0 = M, 1 = T, 2 = A, 3 = D and 4 = P. From position 5 on the index
// depends on the academic module: with it C, O, L sit at 5, 6, 7; without it O, L sit at 5, 6. A
// new origin therefore belongs at the end, and O and L are better found with posicao.
constexpr Origem kOrigens[] = {{"M", "Notas de Entradas"}, {"T", "Contratos"}, {"A", "Adiantamento"},
                               {"D", "Outras Despesas"},   {"P", "Previsões"}, {"C", "Acadêmico"},
                               {"O", "Conversão"},         {"L", "Folha Pagamento"}};


// Paints only; whether the control accepts input is set apart. FormShow calls it for the header
// edits after its last enabling step, so that the colour matches the final state.
void cor(TWinControl* c, bool habilitado) { c->SetColor(habilitado ? clWindow : clBtnFace); }

void habilita(std::initializer_list<TControl*> cs, bool on) {
  for (TControl* c : cs) c->SetEnabled(on);
}

// A null field counts as zero, so the sums of TotalBaixasSemModalidade and the inputs of
// ValorLiquidoHoje need no null test of their own.
platform::Currency moeda(const platform::db::TField& f) {
  return f.IsNull() ? platform::Currency() : platform::Currency::FromDouble(f.AsFloat());
}

// Splits a date into its whole day number and its weekday, which is what ValorTitulo.h works on.
// DateOf drops the time first, so two moments of one day give the same number.
Dia dia(platform::TDateTime t) {
  const platform::TDateTime d = platform::DateOf(t);
  return {static_cast<long>(d), platform::DayOfWeek(d) - 1};
}


// One row per payment event, from five selects joined by position: the column names are those of
// the first. ESTORNO is 1 only in the last, the reversals. VALOR_ABERTO and VALOR_LIQUIDADO belong
// to the title and repeat on each row, so without rows there is no open value to show (see
// AbreBaixas). For a title in foreign currency the open value is converted: 1000 less 400 paid, at
// 5 today, gives 3000. The FILTRO mark stands in the first select alone and is replaced by
// TotalBaixasSemModalidade; keep it when changing the text.
constexpr const char* kSqlBaixa =
    "SELECT /*PRG #4044*/ X.ESTORNO, X.SITUACAO, X.DATA, X.CODIGO_TIPO_BAIXA, X.USUARIO, X.DATA_CRIACAO,\n"
    "       X.CODIGO_BANCO, X.CODIGO_AGENCIA, X.NUMERO_CONTA, NVL(X.DOCUMENTO_DEVOLUCAO, X.DOCUMENTO) DOCUMENTO,\n"
    "       X.ACRESCIMOS, X.DESCONTOS, X.VALOR_LIQUIDO, X.VALOR_BRUTO, X.DESCONTO_DIARIO, X.CONCILIADO, X.CIFRA,\n"
    "       X.VALOR_COTACAO, X.OBSERVACAO,\n"
    "       (SELECT CASE WHEN T.CODIGO_INDICE <> C.MOEDA_NACIONAL\n"
    "                    THEN (T.VALOR - ROUND(TALVO_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(T.SEQUENCIAL_TITULO_PAGAR,\n"
    "                          :HOJE, T.CODIGO_INDICE), 2)) * TALVO_FIN.VALOR_INDICE(T.CODIGO_INDICE, :HOJE)\n"
    "                    ELSE TALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR) END\n"
    "          FROM TALVO_FIN.TITULO_PAGAR T, TALVO.CONFIG_TALVO C WHERE T.SEQUENCIAL_TITULO_PAGAR = :sequencial) "
    "VALOR_ABERTO,\n"
    "       (SELECT SUM(Y.VALOR_LIQUIDO) FROM (\n"
    "          SELECT PT.VALOR_LIQUIDO FROM TALVO_FIN.PAGAMENTO_TITULO PT WHERE PT.SEQUENCIAL_TITULO_PAGAR = :sequencial\n"
    "          UNION ALL SELECT PF.VALOR_LIQUIDO FROM TALVO_FIN.PAGAMENTO_FATURA PF\n"
    "                     WHERE PF.SEQUENCIAL_TITULO_PAGAR = :sequencial) Y) VALOR_LIQUIDADO\n"
    "  FROM (\n"
    // 1. payments through a bank movement
    "  SELECT 0 ESTORNO, 'Aprovado' SITUACAO, PAGAMENTO_TITULO.DATA, PAGAMENTO_TITULO.CODIGO_TIPO_BAIXA,\n"
    "         PAGAMENTO_TITULO.USUARIO, PAGAMENTO_TITULO.DATA_CRIACAO, NVL(AG.CODIGO_BANCO, 0) CODIGO_BANCO,\n"
    "         NVL(AG.CODIGO_AGENCIA, '0') CODIGO_AGENCIA, NVL(CO.NUMERO_CONTA, '0') NUMERO_CONTA,\n"
    "         '(' || NVL(MB.CODIGO_ESPECIE_MOVIMENTO, '0') || ') ' || NVL(MB.DOCUMENTO, '0') DOCUMENTO,\n"
    "         NULL DOCUMENTO_DEVOLUCAO,\n"
    "         NVL(PAGAMENTO_TITULO.ACRESCIMO1, 0) + NVL(PAGAMENTO_TITULO.ACRESCIMO2, 0) ACRESCIMOS,\n"
    "         NVL(PAGAMENTO_TITULO.DESCONTO1, 0) + NVL(PAGAMENTO_TITULO.DESCONTO2, 0) DESCONTOS,\n"
    "         PAGAMENTO_TITULO.VALOR_LIQUIDO, PAGAMENTO_TITULO.VALOR_BRUTO, T.DESCONTO_DIARIO,\n"
    "         DECODE(MB.SITUACAO, 'C', '*', '') CONCILIADO, I.CIFRA, PAGAMENTO_TITULO.VALOR_COTACAO,\n"
    "         PAGAMENTO_TITULO.OBSERVACAO\n"
    "    FROM TALVO_FIN.PAGAMENTO_TITULO PAGAMENTO_TITULO, TALVO_FIN.TITULO_PAGAR T, TALVO_FIN.MOVIMENTO_BANCARIO MB,\n"
    "         TALVO_FIN.CONTA_CORRENTE CO, TALVO_FIN.AGENCIA AG, TALVO_FIN.INDICE I\n"
    "   WHERE PAGAMENTO_TITULO.SEQUENCIAL_TITULO_PAGAR = :sequencial\n"
    "     AND T.SEQUENCIAL_TITULO_PAGAR = PAGAMENTO_TITULO.SEQUENCIAL_TITULO_PAGAR\n"
    "     AND MB.SEQUENCIAL_MOVIMENTO_BANCARIO(+) = PAGAMENTO_TITULO.SEQUENCIAL_MOVIMENTO_BANCARIO\n"
    "     AND CO.SEQUENCIAL_CONTA_CORRENTE(+) = MB.SEQUENCIAL_CONTA_CORRENTE\n"
    "     AND AG.SEQUENCIAL_AGENCIA(+) = CO.SEQUENCIAL_AGENCIA AND I.CODIGO_INDICE(+) = PAGAMENTO_TITULO.MOEDA_PAGAMENTO\n"
    "     /*FILTRO*/\n"
    // 2. invoice payments
    "  UNION ALL\n"
    "  SELECT 0, 'Aprovado', PF.DATA, PF.CODIGO_TIPO_BAIXA, PF.USUARIO, PF.DATA_CRIACAO, 0, '', '0',\n"
    "         '(' || E.CODIGO_ESPECIE || ') ' || T.NUMERO_TITULO, NULL, NVL(PF.ACRESCIMOS, 0), NVL(PF.DESCONTOS, 0),\n"
    "         PF.VALOR_LIQUIDO, PF.VALOR_BRUTO, T.DESCONTO_DIARIO, '',\n"
    "         (SELECT I.CIFRA FROM TALVO_FIN.INDICE I, TALVO.CONFIG_TALVO C WHERE I.CODIGO_INDICE =\n"
    "            CASE WHEN T.CODIGO_INDICE = C.MOEDA_ESTRANGEIRA1 THEN C.MOEDA_ESTRANGEIRA1 ELSE C.MOEDA_NACIONAL END),\n"
    "         0, PF.OBSERVACAO\n"
    "    FROM TALVO_FIN.PAGAMENTO_FATURA PF, TALVO_FIN.TITULO_PAGAR T, TALVO_FIN.ESPECIE_TITULO E\n"
    "   WHERE PF.SEQUENCIAL_TITULO_PAGAR = :sequencial AND T.SEQUENCIAL_TITULO_PAGAR = PF.SEQUENCIAL_TITULO_PAGAR\n"
    "     AND E.SEQUENCIAL_ESPECIE_TITULO(+) = T.SEQUENCIAL_ESPECIE_TITULO\n"
    // 3. invoice payments awaiting approval
    "  UNION ALL\n"
    "  SELECT 0, 'Aguardando Aprovação', PW.DATA, PW.CODIGO_TIPO_BAIXA, PW.USUARIO, PW.DATA_CRIACAO, 0, '', '0',\n"
    "         '(' || E.CODIGO_ESPECIE || ') ' || T.NUMERO_TITULO, NULL, NVL(PW.ACRESCIMOS, 0), NVL(PW.DESCONTOS, 0),\n"
    "         PW.VALOR_LIQUIDO, PW.VALOR_BRUTO, T.DESCONTO_DIARIO, '',\n"
    "         (SELECT I.CIFRA FROM TALVO_FIN.INDICE I, TALVO.CONFIG_TALVO C WHERE I.CODIGO_INDICE =\n"
    "            CASE WHEN T.CODIGO_INDICE = C.MOEDA_ESTRANGEIRA1 THEN C.MOEDA_ESTRANGEIRA1 ELSE C.MOEDA_NACIONAL END),\n"
    "         0, PW.OBSERVACAO\n"
    "    FROM TALVO_GER.PAGAMENTO_FATURA_WF PW, TALVO_FIN.TITULO_PAGAR T, TALVO_FIN.ESPECIE_TITULO E\n"
    "   WHERE PW.SEQUENCIAL_TITULO_PAGAR = :sequencial AND PW.SITUACAO = 'P'\n"
    "     AND T.SEQUENCIAL_TITULO_PAGAR = PW.SEQUENCIAL_TITULO_PAGAR\n"
    "     AND E.SEQUENCIAL_ESPECIE_TITULO(+) = T.SEQUENCIAL_ESPECIE_TITULO\n"
    // 4. reversed payments and 5. reversals
    "  UNION ALL\n"
    "  SELECT 0, 'Aprovado', MB.DATA, NULL, MB.USUARIO_CRIACAO, E.DATA_CRIACAO, 0, '', '0',\n"
    "         '(' || NVL(MB.CODIGO_ESPECIE_MOVIMENTO, '0') || ') ' || NVL(MB.DOCUMENTO, '0'), NULL,\n"
    "         NVL(ET.ACRESCIMOS, 0), NVL(ET.DESCONTOS, 0), ET.VALOR_LIQUIDO, ET.VALOR_BRUTO, 0, '', NULL, 0, ''\n"
    "    FROM TALVO_FIN.ESTORNO_PAGAMENTO E, TALVO_FIN.ESTORNO_PAGAMENTO_TITULO ET, TALVO_FIN.MOVIMENTO_BANCARIO MB\n"
    "   WHERE ET.SEQUENCIAL_TITULO_PAGAR = :sequencial AND E.ID_ESTORNO_PAGAMENTO = ET.ID_ESTORNO_PAGAMENTO\n"
    "     AND MB.SEQUENCIAL_MOVIMENTO_BANCARIO(+) = E.ID_MOVIMENTO_ESTORNADO\n"
    "  UNION ALL\n"
    "  SELECT 1, 'Aprovado', E.DATA, NULL, E.USUARIO_CRIACAO, E.DATA_CRIACAO, 0, '', '0',\n"
    "         '(' || NVL(MB.CODIGO_ESPECIE_MOVIMENTO, '0') || ') ' || NVL(MB.DOCUMENTO, '0'), NULL,\n"
    "         NVL(ET.ACRESCIMOS, 0), NVL(ET.DESCONTOS, 0), ET.VALOR_LIQUIDO, ET.VALOR_BRUTO, 0, '', NULL, 0, ''\n"
    "    FROM TALVO_FIN.ESTORNO_PAGAMENTO E, TALVO_FIN.ESTORNO_PAGAMENTO_TITULO ET, TALVO_FIN.MOVIMENTO_BANCARIO MB\n"
    "   WHERE ET.SEQUENCIAL_TITULO_PAGAR = :sequencial AND E.ID_ESTORNO_PAGAMENTO = ET.ID_ESTORNO_PAGAMENTO\n"
    "     AND MB.SEQUENCIAL_MOVIMENTO_BANCARIO(+) = E.ID_MOVIMENTO_GERADO\n"
    "  ) X\n"
    " ORDER BY X.DATA, X.DATA_CRIACAO";

}  // namespace

// The owner must be the payable list: its title query and data source are what the whole editor
// works on. The cast runs in the initializer, so a wrong owner throws before a control or query is
// set up, and m_lista is a reference that later code uses without a null test. The body then
// publishes the queries, gives them their SQL, builds the controls and last connects the form
// events, since FormCreate fills the RG_Origem that monta makes.
TF_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe(TComponent* owner)
    : TF_DetailGrid2(owner), d(std::make_unique<Impl>()), m_lista([owner]() -> TF_Titulo_Pagar& {
        auto* l = dynamic_cast<TF_Titulo_Pagar*>(owner);
        if (!l) throw EComponentError("TF_Titulo_Pagar_Detalhe: the owner must be the payable list");
        return *l;
      }()) {
  SetName("F_Titulo_Pagar_Detalhe");
  SetCaption("Título Pagar Detalhe");
  SetBounds(0, 0, 900, 640);
  // The public query and data source pointers set here lead to members of the Impl. They are valid
  // as long as d is, and must not be deleted by whoever uses them.
  Q_Baixa = &d->baixa;
  Q_ConfigTalvo = &d->configTalvo;
  Q_ValorAtualizado = &d->valorAtualizado;
  Q_Cotacao = &d->cotacao;
  Q_Custo_Titulo_Pagar = &d->custo;
  Q_Total_Custo = &d->totalCusto;
  Q_NotaEntrada = &d->notaEntrada;
  Q_Total = &d->total;
  Q_Conversao = &d->conversao;
  Q_Titulo_Modalidade = &d->modalidade;
  DSQ_Baixa = &d->dsBaixa;
  DS_Custo_Titulo_Pagar = &d->dsCusto;
  DS_NotaEntrada = &d->dsNota;
  // Q_Cotacao, Q_Baixa and the others run on the database name that GeraCustoTituloPagar and
  // SpeedButton5Click look up for their transactions.
  for (auto [q, nome] : {std::pair{Q_Baixa, "Q_Baixa"}, std::pair{Q_ConfigTalvo, "Q_ConfigTalvo"},
                         std::pair{Q_ValorAtualizado, "Q_ValorAtualizado"}, std::pair{Q_Cotacao, "Q_Cotacao"},
                         std::pair{Q_Custo_Titulo_Pagar, "Q_Custo_Titulo_Pagar"},
                         std::pair{Q_Total_Custo, "Q_Total_Custo"}, std::pair{Q_NotaEntrada, "Q_NotaEntrada"},
                         std::pair{Q_Total, "Q_Total"}, std::pair{Q_Conversao, "Q_Conversao"},
                         std::pair{Q_Titulo_Modalidade, "Q_Titulo_Modalidade"}}) {
    q->Name = nome;
    q->DatabaseName = "Data_Base";
  }
  Q_Baixa->SQL.SetText(kSqlBaixa);
  // The two subselects take the first and the second foreign payment of the title, in the order of
  // the bank movement. ROWNUM is taken outside the ordered select because Oracle numbers rows
  // before it sorts them; numbered at the same level, "first" would be an arbitrary payment.
  Q_ConfigTalvo->SQL.SetText(
      "SELECT /*PRG #4044*/ C.CONTA_MOEDA_INTERNACIONAL,\n"
      "       (SELECT X.MOEDA_PAGAMENTO FROM (SELECT ROWNUM R, Y.MOEDA_PAGAMENTO FROM (SELECT P.MOEDA_PAGAMENTO\n"
      "          FROM TALVO_FIN.PAGAMENTO_TITULO P WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar\n"
      "           AND P.MOEDA_PAGAMENTO <> C.MOEDA_NACIONAL ORDER BY P.SEQUENCIAL_MOVIMENTO_BANCARIO) Y) X\n"
      "         WHERE X.R = 1) MOEDA_INTERNACIONAL1,\n"
      "       (SELECT X.MOEDA_PAGAMENTO FROM (SELECT ROWNUM R, Y.MOEDA_PAGAMENTO FROM (SELECT P.MOEDA_PAGAMENTO\n"
      "          FROM TALVO_FIN.PAGAMENTO_TITULO P WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar\n"
      "           AND P.MOEDA_PAGAMENTO <> C.MOEDA_NACIONAL ORDER BY P.SEQUENCIAL_MOVIMENTO_BANCARIO) Y) X\n"
      "         WHERE X.R = 2) MOEDA_INTERNACIONAL2\n"
      "  FROM TALVO.CONFIG_TALVO C WHERE ROWNUM = 1");
  // The package computes from the stored title, so a value still being typed does not enter this
  // result until it is saved.
  Q_ValorAtualizado->SQL.SetText(
      "select /* PRG #4044 */ TALVO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE)) "
      " valor_atualizado from talvo_fin.titulo_pagar t where t.sequencial_titulo_pagar = :sequencial_titulo_pagar");
  Q_Cotacao->SQL.SetText(
      "SELECT /*PRG #4044*/ CASE WHEN :ORIGEM = 'T' THEN :VALOR ELSE TALVO_FIN.VALOR_INDICE(:CODIGO_INDICE, :HOJE) END "
      "VALOR_CAMBIO,\n       TALVO_FIN.VALOR_INDICE(:CODIGO_INDICE, :HOJE) COTACAO_HOJE FROM DUAL");
  // The parameters are read from the title at each opening, so a caller just closes and opens the
  // query. ORIGEM comes from the item shown in the group and falls back to the field when no item
  // is chosen. HOJE receives the issue date, not the current day: for a contract VALOR_CAMBIO
  // keeps the title's own rate, for the rest it is the index's value on the issue date.
  Q_Cotacao->BeforeOpen = [this](TDataSet&) {
    TQuery& t = *m_lista.Q_TituloPagar;
    const int i = RG_Origem->ItemIndex();
    Q_Cotacao->ParamByName("ORIGEM").SetAsString(i >= 0 && std::size_t(i) < RG_Origem->Values.size()
                                                     ? RG_Origem->Values[std::size_t(i)]
                                                     : t.FieldByName("ORIGEM").AsString());
    Q_Cotacao->ParamByName("VALOR").SetValue(t.FieldByName("VALOR_CAMBIO").Value());
    Q_Cotacao->ParamByName("HOJE").SetValue(t.FieldByName("DATA_EMISSAO").Value());
    Q_Cotacao->ParamByName("CODIGO_INDICE").SetValue(t.FieldByName("CODIGO_INDICE").Value());
  };
  Q_Cotacao->AfterOpen = [this](TDataSet&) {
    for (const char* c : {"VALOR_CAMBIO", "COTACAO_HOJE"}) Q_Cotacao->FieldByName(c).DisplayFormat = ",0.00";
  };
  monta();
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
}

// FormDestroy may already have run through OnDestroy. The second pass does nothing more, as
// liberaSubForms sets each pointer it has freed to null.
TF_Titulo_Pagar_Detalhe::~TF_Titulo_Pagar_Detalhe() {
  FormDestroy(this);
}

// Builds the whole screen once, before a title is shown; what depends on the title is left to
// FormShow. The controls are created with the form as owner, which frees them. The lambdas below
// fix the common pattern: an edit at y + 14 with its caption at y.
void TF_Titulo_Pagar_Detalhe::monta() {
  platform::db::TDataSource* ds = m_lista.DS_TituloPagar;
  auto controle = [&](auto* c, TWinControl* p, const char* nome, int x, int y, int w, int h) {
    c->SetName(nome);
    c->SetParent(p);
    c->SetBounds(x, y, w, h);
    return c;
  };
  // alvo becomes the label's FocusControl, so an accelerator in the caption leads to the edit.
  // Captions over a plain text leave it null.
  auto rotulo = [&](TWinControl* p, const char* texto, int x, int y, TWinControl* alvo = nullptr) {
    auto* l = new TLabel(this);
    l->SetParent(p);
    l->SetCaption(texto);
    l->SetBounds(x, y, 110, 14);
    l->FocusControl = alvo;
    return l;
  };
  // The caption is created after the edit and is thus the last child of the parent when campo
  // returns; monta relies on that to fetch Label40 and lblDocumento. Example: campo(..., 210, 4)
  // puts the caption at y 4 and the edit at y 18.
  auto campo = [&](TWinControl* p, const char* nome, const char* field, const char* caption, int x, int y,
                   int w = 80) {
    auto* e = controle(new TDBEdit(this), p, nome, x, y + 14, w, 21);
    e->SetDataSource(ds);
    e->SetDataField(field);
    rotulo(p, caption, x, y, e);
    return e;
  };
  // Gives back the label too, because FormShow renames that of the issue date (Label6).
  auto data = [&](TWinControl* p, const char* nome, const char* field, const char* caption, int x, int y) {
    auto* e = controle(new TDBDateEdit(this), p, nome, x, y + 14, 100, 21);
    e->SetDataSource(ds);
    e->SetDataField(field);
    return std::pair{e, rotulo(p, caption, x, y, e)};
  };
  auto lupa = [&](TWinControl* p, const char* nome, int x, int y) {
    return controle(new TSpeedButton(this), p, nome, x, y + 14, 23, 22);
  };
  auto texto = [&](TWinControl* p, const char* nome, const char* field, int x, int y, int w = 220) {
    auto* t = controle(new TDBText(this), p, nome, x, y + 16, w, 17);
    t->SetDataSource(ds);
    t->SetDataField(field);
    return t;
  };
  // The click handler keeps the bare pointer oQue and not a copy of the text, so the argument has
  // to outlive the button: pass a string literal.
  auto adiado = [&](TWinControl* p, const char* nome, const char* caption, const char* oQue, int x, int y) {
    auto* b = controle(new TSpeedButton(this), p, nome, x, y, 80, 24);
    b->SetCaption(caption);
    b->OnClick = [oQue](TObject*) { core::Indisponivel(oQue); };
    return b;
  };

  b_parcela = core::forms::NovoBotao(*this, *ToolBar1, "b_parcela", "G&erar Parcelas", "Gera as parcelas do Título", 100);
  b_parcela->OnClick = [this](TObject* s) { b_parcelaClick(s); };

  Panel1 = controle(new TPanel(this), this, "Panel1", 0, 40, 900, 150);
  RG_Origem = controle(new TDBRadioGroup(this), Panel1, "RG_Origem", 4, 4, 200, 140);
  RG_Origem->SetCaption("Origem");
  RG_Origem->SetDataSource(ds);
  RG_Origem->SetDataField("ORIGEM");
  RG_Origem->OnClick = [this](TObject* s) { RG_OrigemClick(s); };
  // The item chosen when the focus enters the group is the one RG_OrigemClick goes back to. It is
  // not refreshed by a click, so several changes without leaving the group all revert to the item
  // found on entry.
  RG_Origem->OnEnter = [this](TObject*) { oldOrigem = RG_Origem->ItemIndex(); };
  RG_Origem->OnExit = [this](TObject* s) { RG_OrigemExit(s); };
  DBEdit13 = campo(Panel1, "DBEdit13", "CODIGO_EMPRESA_LOCAL", "Local", 210, 4);
  B_Local = lupa(Panel1, "B_Local", 292, 4);
  texto(Panel1, "DBText13", "RAZAO_SOCIAL_LOCAL", 320, 4);
  DBEdit20 = campo(Panel1, "DBEdit20", "CODIGO_EMPRESA", "Empresa", 210, 40);
  b_Empresa = lupa(Panel1, "b_Empresa", 292, 40);
  texto(Panel1, "DBText20", "RAZAO_SOCIAL_EMPRESA", 320, 40);
  DBEdit15 = campo(Panel1, "DBEdit15", "CODIGO_ESPECIE", "Espécie", 210, 76, 60);
  B_Especie = lupa(Panel1, "B_Especie", 272, 76);
  texto(Panel1, "DBText15", "DESCRICAO_ESPECIE_TITULO", 300, 76, 160);
  DBEdit1 = campo(Panel1, "DBEdit1", "NUMERO_TITULO", "Número", 470, 76, 120);
  DBEdit2 = campo(Panel1, "DBEdit2", "CODIGO_FORNECEDOR", "Fornecedor", 210, 112);
  b_Fornecedor = lupa(Panel1, "b_Fornecedor", 292, 112);
  texto(Panel1, "DBText2", "RAZAO_SOCIAL_FORNECEDOR", 320, 112);
  texto(Panel1, "DBTextCNPJ", "CGC_FORNECEDOR", 550, 112, 140);
  DBEdit18 = campo(Panel1, "DBEdit18", "ID_CONTRATO", "Contrato", 600, 4);
  // The label campo has just added is the last child of Panel1. This line has to stay right after
  // its campo, before another control joins the panel; lblDocumento is fetched the same way.
  Label40 = dynamic_cast<TLabel*>(Panel1->Controls(Panel1->ControlCount() - 1));
  B_Contrato = lupa(Panel1, "B_Contrato", 682, 4);
  B_Contrato->OnClick = [this](TObject* s) { B_ContratoClick(s); };
  dbdtDocumento = campo(Panel1, "dbdtDocumento", "DOCUMENTO", "Documento", 600, 40);
  lblDocumento = dynamic_cast<TLabel*>(Panel1->Controls(Panel1->ControlCount() - 1));
  b_Matricula = lupa(Panel1, "b_Matricula", 682, 40);
  b_Matricula->OnClick = [this](TObject* s) { b_MatriculaClick(s); };
  // Unlike the lookups wired in the loop further down, F3 here first asks whether the button is
  // enabled, since AtivaDesativaControle closes b_Matricula together with the header.
  dbdtDocumento->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_F3 && b_Matricula->Enabled()) b_Matricula->Click();
  };
  // Both groups start hidden. RG_OrigemChange shows the contract controls for origin T and the
  // document controls for origin C.
  for (TControl* c : {static_cast<TControl*>(DBEdit18), static_cast<TControl*>(B_Contrato),
                      static_cast<TControl*>(Label40), static_cast<TControl*>(dbdtDocumento),
                      static_cast<TControl*>(b_Matricula), static_cast<TControl*>(lblDocumento)})
    c->SetVisible(false);
  texto(Panel1, "DBTextChave", "SEQUENCIAL_TITULO_PAGAR", 720, 76, 80);
  rotulo(Panel1, "Chave", 720, 76);
  Label32 = rotulo(Panel1, "Emissão", 720, 112);
  // b = b copies the button pointer into the handler. A reference capture would point at a loop
  // variable that is gone when the key is pressed.
  for (auto [e, b] : {std::pair{DBEdit13, B_Local}, std::pair{DBEdit20, b_Empresa}, std::pair{DBEdit15, B_Especie},
                      std::pair{DBEdit2, b_Fornecedor}, std::pair{DBEdit18, B_Contrato}})
    e->OnKeyDown = [b = b](TObject*, WORD& key, TShiftState) {
      if (key == VK_F3) b->Click();
    };
  B_Local->OnClick = [this](TObject* s) { B_LocalClick(s); };
  b_Empresa->OnClick = [this](TObject* s) { b_EmpresaClick(s); };
  B_Especie->OnClick = [this](TObject* s) { B_EspecieClick(s); };
  b_Fornecedor->OnClick = [this](TObject* s) { b_FornecedorClick(s); };
  DBEdit13->OnExit = [this](TObject* s) { DBEdit13Exit(s); };
  DBEdit20->OnExit = [this](TObject* s) { DBEdit20Exit(s); };
  DBEdit15->OnExit = [this](TObject* s) { DBEdit15Exit(s); };
  DBEdit2->OnExit = [this](TObject* s) { DBEdit2Exit(s); };

  PageControl1 = controle(new TPageControl(this), this, "PageControl1", 0, 190, 900, 440);
  PageControl1->OnChange = [this](TObject* s) { PageControl1Change(s); };
  auto aba = [&](const char* nome, const char* caption) { return core::CriaAba(this, PageControl1, nome, caption); };
  TabSheet1 = aba("TabSheet1", "Documento");
  TabSheet2 = aba("TabSheet2", "Distribuição Financeira");
  tbFavorecido = aba("tbFavorecido", "Favorecido");
  TabSheet4 = aba("TabSheet4", "Modalidade Pagamento");
  TabSheet3 = aba("TabSheet3", "Histórico Pagamento");
  TabSheet5 = aba("TabSheet5", "Ocorrências");
  tabAnexos = aba("tabAnexos", "Anexos");
  TabSheet6 = aba("TabSheet6", "Nota Entrada");
  TabSheet7 = aba("TabSheet7", "Histórico Cancelamento PagFor");
  tbs_Conversao = aba("tbs_Conversao", "Conversão");
  tabTitulosAdiantamento = aba("tabTitulosAdiantamento", "Títulos de Adiantamento");
  tbHistoricoCancelamentoBaixa = aba("tbHistoricoCancelamentoBaixa", "Hist. Cancelamento Baixa");
  // These three pages stay hidden until something asks for them; the other pages are visible from
  // the start.
  for (TTabSheet* t : {TabSheet7, tbs_Conversao, tabTitulosAdiantamento}) t->SetTabVisible(false);

  // Document
  auto [d1, l6] = data(TabSheet1, "DBDateEdit1", "DATA_EMISSAO", "Emissão", 4, 4);
  DBDateEdit1 = d1;
  Label6 = l6;
  DBDateEdit2 = data(TabSheet1, "DBDateEdit2", "DATA_VENCIMENTO_ORIGINAL", "Vencimento Original", 120, 4).first;
  DBDateEdit3 = data(TabSheet1, "DBDateEdit3", "DATA_VENCIMENTO", "Vencimento", 236, 4).first;
  DBDateEdit3->OnExit = [this](TObject* s) { DBDateEdit3Exit(s); };
  DBEdit4 = campo(TabSheet1, "DBEdit4", "CODIGO_INDICE", "Moeda", 352, 4, 50);
  DBEdit4->OnExit = [this](TObject* s) { DBEdit4Exit(s); };
  b_indice = lupa(TabSheet1, "b_indice", 404, 4);
  b_indice->OnClick = [this](TObject* s) { b_indiceClick(s); };
  texto(TabSheet1, "DBText4", "DESCRICAO_INDICE", 430, 4, 120);
  Label45 = rotulo(TabSheet1, "Cotação Dia", 560, 4);
  DBText28 = texto(TabSheet1, "DBText28", "COTACAO_DIA", 560, 4, 160);
  DBEdit7 = campo(TabSheet1, "DBEdit7", "VALOR", "Valor", 4, 44, 100);
  DBEdit7->OnExit = [this](TObject* s) { DBEdit7Exit(s); };
  dbMultaPerc = campo(TabSheet1, "dbMultaPerc", "JUROS_MULTA", "% Multa", 110, 44, 60);
  dbMultaPerc->OnExit = [this](TObject* s) { dbMultaPercExit(s); };
  DBEdit8 = campo(TabSheet1, "DBEdit8", "MULTA", "Multa", 176, 44);
  dbMoraPerc = campo(TabSheet1, "dbMoraPerc", "JUROS_MORA", "% Mora", 262, 44, 60);
  dbMoraPerc->OnExit = [this](TObject* s) { dbMoraPercExit(s); };
  DBEdit9 = campo(TabSheet1, "DBEdit9", "MORA_DIARIA", "Mora Diária", 328, 44);
  DBEdit12 = campo(TabSheet1, "DBEdit12", "VALOR_JUROS", "Juros", 414, 44);
  dbEdtTaxaBoleto = campo(TabSheet1, "dbEdtTaxaBoleto", "TAXA_BOLETO", "Taxa Boleto", 500, 44);
  AdrockDBCalcEdit4 = campo(TabSheet1, "AdrockDBCalcEdit4", "DESCONTO", "Desconto", 4, 84);
  DBComboBox1 = controle(new TDBComboBox(this), TabSheet1, "DBComboBox1", 90, 98, 40, 21);
  DBComboBox1->SetDataSource(ds);
  DBComboBox1->SetDataField("DESC_TIPO_DESCONTO");
  DBComboBox1->Items().Add("%");
  DBComboBox1->Items().Add("$");
  rotulo(TabSheet1, "Tipo", 90, 84, DBComboBox1);
  DBDateEdit4 = data(TabSheet1, "DBDateEdit4", "DATA_DESCONTO", "Data Desconto", 136, 84).first;
  DBEdit16 = campo(TabSheet1, "DBEdit16", "DESCONTO_DIARIO", "Desconto Diário", 242, 84);
  DBEdit14 = campo(TabSheet1, "DBEdit14", "DESPESAS", "Despesas", 328, 84);
  DBEdit10 = campo(TabSheet1, "DBEdit10", "CODIGO_BANCO", "Banco", 4, 124, 50);
  b_Banco = lupa(TabSheet1, "b_Banco", 56, 124);
  b_Banco->OnClick = [this](TObject* s) { b_BancoClick(s); };
  DBEdit10->OnExit = [this](TObject* s) { DBEdit10Exit(s); };
  DBEdit11 = campo(TabSheet1, "DBEdit11", "NUMERO_TITULO_BANCO", "Número Banco", 84, 124, 120);
  for (auto [e, b] : {std::pair{DBEdit4, b_indice}, std::pair{DBEdit10, b_Banco}})
    e->OnKeyDown = [b = b](TObject*, WORD& key, TShiftState) {
      if (key == VK_F3) b->Click();
    };
  texto(TabSheet1, "DBTextLiquido", "VALOR_LIQUIDO", 230, 124, 120);
  rotulo(TabSheet1, "Valor Líquido", 230, 124);
  pnlFechamentoCambio = controle(new TPanel(this), TabSheet1, "pnlFechamentoCambio", 500, 84, 300, 60);
  pnlFechamentoCambio->SetCaption("Fechamento Câmbio");
  data(pnlFechamentoCambio, "DBDateEdit5", "DATA_FECHAMENTO_CAMBIO", "Data Fechamento", 4, 4);
  // Leaving the exchange closing value runs the same recalculation as leaving the title's value,
  // DBEdit7Exit.
  campo(pnlFechamentoCambio, "DBEdit3", "VALOR_FECHAMENTO_CAMBIO", "Valor Fechamento", 110, 4, 100)->OnExit =
      [this](TObject* s) { DBEdit7Exit(s); };
  edmObservacao = controle(new TDBMemo(this), TabSheet1, "edmObservacao", 4, 180, 420, 100);
  edmObservacao->SetDataSource(ds);
  edmObservacao->SetDataField("OBSERVACAO");
  rotulo(TabSheet1, "Observação", 4, 164, edmObservacao);
  edmObservacaoPagEletronico = controle(new TDBMemo(this), TabSheet1, "edmObservacaoPagEletronico", 430, 180, 420, 100);
  edmObservacaoPagEletronico->SetDataSource(ds);
  edmObservacaoPagEletronico->SetDataField("OBSERVACAO_PAGFOR");
  rotulo(TabSheet1, "Observação Pagamento Eletrônico", 430, 164, edmObservacaoPagEletronico);

  // grids and buttons of the tabs whose units come later
  SpeedButton1 = adiado(TabSheet4, "SpeedButton1", "Ad&iciona", "A modalidade de pagamento", 0, 0);
  SpeedButton2 = adiado(TabSheet4, "SpeedButton2", "&Modifica", "A modalidade de pagamento", 82, 0);
  SpeedButton3 = adiado(TabSheet4, "SpeedButton3", "Excl&ui", "A modalidade de pagamento", 164, 0);
  // payee
  edtFavorecido = campo(tbFavorecido, "edtFavorecido", "CODIGO_FAVORECIDO", "Favorecido", 4, 4);
  edtFavorecido->OnExit = [this](TObject* s) { edtFavorecidoExit(s); };
  btnFavorecido = lupa(tbFavorecido, "btnFavorecido", 86, 4);
  btnFavorecido->OnClick = [this](TObject* s) { btnFavorecidoClick(s); };
  edtFavorecido->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_F3 && btnFavorecido->Enabled()) btnFavorecido->Click();
  };
  texto(tbFavorecido, "DBTextRazaoFavorecido", "RAZAO_FAVORECIDO", 114, 4);
  lblCNPJ = rotulo(tbFavorecido, "CNPJ", 4, 44);
  lblCNPJ->SetName("lblCNPJ");
  texto(tbFavorecido, "DBTextCGCFavorecido", "CGC_FAVORECIDO", 4, 44, 160);
  rotulo(tbFavorecido, "Banco", 180, 44);
  texto(tbFavorecido, "DBTextBancoFav", "BANCO_FAV", 180, 44, 200);
  rotulo(tbFavorecido, "Agência", 4, 84);
  texto(tbFavorecido, "DBTextAgenciaFav", "CODIGO_AGENCIA_FAV", 4, 84, 100);
  rotulo(tbFavorecido, "Conta", 180, 84);
  texto(tbFavorecido, "DBTextContaFav", "CONTA_CORRENTE_FAV", 180, 84, 160);
  DBEdit18->OnExit = [this](TObject* s) { DBEdit18Exit(s); };
  Panel12 = controle(new TPanel(this), TabSheet2, "Panel12", 300, 0, 500, 40);
  Panel12->SetCaption("Tabela");
  Edit2 = controle(new TEdit(this), Panel12, "Edit2", 4, 14, 60, 21);
  rotulo(Panel12, "Tabela", 4, 0, Edit2);
  Edit2->OnExit = [this](TObject* s) { Edit2Exit(s); };
  // SpeedButton4 is read when the key is pressed, through the form, so it does not matter that the
  // button is created a few lines below.
  Edit2->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_F3) SpeedButton4->Click();
  };
  SpeedButton4 = lupa(Panel12, "SpeedButton4", 66, 0);
  SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };
  Label44 = rotulo(Panel12, "", 94, 18);
  Label44->SetName("Label44");
  Label44->SetBounds(94, 18, 260, 14);
  SpeedButton5 = controle(new TSpeedButton(this), Panel12, "SpeedButton5", 360, 12, 100, 24);
  SpeedButton5->SetCaption("Aplicar Tabela");
  SpeedButton5->OnClick = [this](TObject* s) { SpeedButton5Click(s); };
  // The menu items click the buttons instead of having handlers of their own, so both ways run the
  // same code. FormShow and AtivaDesativaControle still have to enable the two apart.
  Adiciona1->OnClick = [this](TObject*) { b_adiciona->Click(); };
  Modifica1->OnClick = [this](TObject*) { b_modifica->Click(); };
  Exclui1->OnClick = [this](TObject*) { b_exclui->Click(); };
  montaOcorrencias();
  montaAnexos();
  montaDistribuicao();
  montaModalidades();
  montaInformacoes();
}

// ---- lifecycle --------------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::FormCreate(TObject* Sender) {
  // The base form goes first. Sub-forms left by an earlier FormCreate are then released before new
  // ones are made, so running it twice leaves one set. At the end the origin group is filled from
  // kOrigens with one enabled flag per item.
  TF_DetailGrid2::FormCreate(Sender);
  nao_gravou = false;
  // The occurrence detail, attachment, installment and modality sub-forms; the cost rows' comes with its unit.
  liberaSubForms();
  // Each sub-form is held twice, in d and in its unit's global. d marks what this editor owns and
  // frees; the global is what other units look at.
  F_Titulo_Pagar_Detalhe_Ocorrencia = d->ocorrencia = Create<TF_Titulo_Pagar_Detalhe_Ocorrencia>(*this);
  F_Titulo_Pagar_Detalhe_Anexos = d->anexo = Create<TF_Titulo_Pagar_Detalhe_Anexos>(*this);
  F_GerarParcelasContasPagar = d->parcelas = Create<TF_GerarParcelasContasPagar>(*this);
  F_Titulo_Pagar_Detalhe_Custo = d->custoForm = Create<TF_Titulo_Pagar_Detalhe_Custo>(*this);
  F_Titulo_Pagar_Detalhe_Modalidade = d->modalidadeEditor = Create<TF_Titulo_Pagar_Detalhe_Modalidade>(*this);
  // The attachment's content is written in the commit step of the attachment form's own save; the
  // flag tells whether that save is a deletion.
  d->anexo->OnCommit = [this](bool exclusao) { gravaConteudoAnexo(exclusao); };
  RG_Origem->Items().Clear();
  RG_Origem->Values.clear();
  const bool academico = configuracao("UTILIZA_ACADEMICO") == 1;
  for (const Origem& o : kOrigens) {
    // Skipping the academic item moves those after it one place up: O goes from 6 to 5 and L from
    // 7 to 6. Positions 0 to 4 stay the same. Items and Values are filled in the same turn and
    // must keep the same length.
    if (std::string(o.valor) == "C" && !academico) continue;
    RG_Origem->Items().Add(o.caption);
    RG_Origem->Values.push_back(o.valor);
  }
  // One flag per item, all on, sized after the group is filled. The advance item, position 2, then
  // follows AdiantamentoFornecedorDetalhe.
  d->origemHabilitada.assign(RG_Origem->Values.size(), true);
  SetOrigemHabilitada(2, AdiantamentoFornecedorDetalhe);
}

void TF_Titulo_Pagar_Detalhe::FormDestroy(TObject*) {
  liberaSubForms();
  // The global is cleared only while it still points here; another editor that has taken its place
  // keeps it.
  if (F_Titulo_Pagar_Detalhe == this) F_Titulo_Pagar_Detalhe = nullptr;
}

// The globals tested here are cleared before the forms are freed, and only when they still hold
// this editor's form. The pointers in d become null afterwards, which lets FormCreate, OnDestroy
// and the destructor each call this in turn.
void TF_Titulo_Pagar_Detalhe::liberaSubForms() {
  if (F_Titulo_Pagar_Detalhe_Ocorrencia == d->ocorrencia) F_Titulo_Pagar_Detalhe_Ocorrencia = nullptr;
  if (F_Titulo_Pagar_Detalhe_Anexos == d->anexo) F_Titulo_Pagar_Detalhe_Anexos = nullptr;
  if (F_GerarParcelasContasPagar == d->parcelas) F_GerarParcelasContasPagar = nullptr;
  if (F_Titulo_Pagar_Detalhe_Modalidade == d->modalidadeEditor) F_Titulo_Pagar_Detalhe_Modalidade = nullptr;
  if (d->modalidadeEditor) d->modalidadeEditor->Free();
  d->modalidadeEditor = nullptr;
  if (d->parcelas) d->parcelas->Free();
  if (d->custoForm) d->custoForm->Free();
  d->custoForm = nullptr;
  d->parcelas = nullptr;
  if (d->ocorrencia) d->ocorrencia->Free();
  if (d->anexo) d->anexo->Free();
  d->ocorrencia = nullptr;
  d->anexo = nullptr;
}

// A position outside the group, such as the -1 of an empty choice, counts as disabled.
bool TF_Titulo_Pagar_Detalhe::OrigemHabilitada(int i) const {
  return i >= 0 && static_cast<std::size_t>(i) < d->origemHabilitada.size() && d->origemHabilitada[std::size_t(i)];
}

// A position outside the group is ignored, so the -1 that posicao returns for an origin missing
// from the group can be passed on without a test.
void TF_Titulo_Pagar_Detalhe::SetOrigemHabilitada(int i, bool on) {
  if (i >= 0 && static_cast<std::size_t>(i) < d->origemHabilitada.size()) d->origemHabilitada[std::size_t(i)] = on;
}

namespace {
// Finds an origin by its code and not by a fixed position, as O and L move with the academic
// module. Gives -1 when the group lacks the code.
int posicao(const TDBRadioGroup& g, const char* valor) {
  for (std::size_t i = 0; i < g.Values.size(); ++i)
    if (g.Values[i] == valor) return static_cast<int>(i);
  return -1;
}
}  // namespace

// A conversion title (O) locks the whole group; for the others just the O item is closed. L is
// closed in both cases. The rule for D and P runs last because it must be able to close position 2
// again after the line before has set it.
void TF_Titulo_Pagar_Detalhe::AplicaOrigens(const std::string& origem) {
  if (origem == "O")
    RG_Origem->SetEnabled(false);
  else
    SetOrigemHabilitada(posicao(*RG_Origem, "O"), false);
  SetOrigemHabilitada(posicao(*RG_Origem, "L"), false);
  SetOrigemHabilitada(2, AdiantamentoFornecedorDetalhe);
  desabilita_origem_avulso();
}

// Prepares the editor for the title on which the list stands: first the dependent queries and the
// footer, then the enabling, in layers. Each layer overwrites what the earlier ones set (approval
// state, AtivaDesativaControle, collection place, origin, closed invoice), so moving a step
// changes which rule wins. Colours, the issue date and the origin's controls come last because
// they depend on the final state.
void TF_Titulo_Pagar_Detalhe::FormShow(TObject* Sender) {
  TQuery& t = *m_lista.Q_TituloPagar;
  MainTable = &t;
  // A wish to unlink the invoices holds for one show; one left from an earlier title must not
  // reach this one's save.
  d->desvincular = false;
  auto F = [&](const char* c) -> platform::db::TField& { return t.FieldByName(c); };
  const Variant chave = F("SEQUENCIAL_TITULO_PAGAR").Value();
  // Taken before step 12 writes "M" into a title without origin, so the steps below still see the
  // origin as it was read. The closing RG_OrigemChange goes by the group's item instead.
  const std::string origem = F("ORIGEM").AsString();
  const bool insercao = t.State() == TDataSetState::dsInsert;
  const int aprovacaoPagamento = configuracao("APROVACAO_PAGAMENTO");
  // 2
  TabSheet6->SetCaption(origem == "A" ? "Compensação" : "Nota Entrada");
  if (origem == "A") ReabreTotal();
  // 3, 4
  sql_baixa = kSqlBaixa;
  if (platform::Trim(core::BuscaConfiguracao("CALCULO_FATURAMENTO").AsString()) == "METODO_C") Label6->SetCaption("Movimento");
  // 5
  FirstTabField = RG_Origem->Enabled() ? static_cast<TWinControl*>(RG_Origem)
                  : DBEdit13->Enabled() ? static_cast<TWinControl*>(DBEdit13)
                  : DBEdit20->Enabled() ? static_cast<TWinControl*>(DBEdit20)
                                        : static_cast<TWinControl*>(DBEdit15);
  TF_DetailGrid2::FormShow(Sender);
  // 6, 7
  plano_contas_unificado = configuracao("PLANO_CONTAS_UNIFICADO");
  Panel12->SetVisible(plano_contas_unificado == 1);  // 22
  PageControl1->SetActivePage(TabSheet1);
  // These amounts take the display format of VALOR. FindField gives null for a column the list's
  // query does not have, and that column is passed over.
  for (const char* c : {"MULTA", "MORA_DIARIA", "DESPESAS", "ABATIMENTO", "VALOR_PAGO", "VALOR_LIQUIDO", "DESCONTO",
                        "DESCONTO_DIARIO"})
    if (auto* f = t.FindField(c)) f->DisplayFormat = F("VALOR").DisplayFormat;
  // 8, 9
  CompoeRodape();
  {
    const Variant nacional = core::BuscaConfiguracao("MOEDA_NACIONAL"), estrangeira = core::BuscaConfiguracao("MOEDA_ESTRANGEIRA1");
    // The quotation shows just for a title whose currency is neither the national nor the first
    // foreign one. With national 1 and foreign 2, a title in currency 3 shows it; one in 1 or 2,
    // or without a currency, does not.
    const bool cotacao = !F("CODIGO_INDICE").IsNull() && valorDe(F("CODIGO_INDICE").Value()) != valorDe(nacional) &&
                         valorDe(F("CODIGO_INDICE").Value()) != valorDe(estrangeira);
    Label45->SetVisible(cotacao);
    DBText28->SetVisible(cotacao);
  }
  // 10, 11
  AbreBaixas();
  for (TQuery* q : {Q_Custo_Titulo_Pagar, Q_Total_Custo}) {
    q->Close();
    q->ParamByName("sequencial").SetValue(chave);
    q->Open();
  }
  {
    // the payee goes with no modality; the portfolio value is saved when the modality tab opens the grid
    d->exibindo = true;
    // The guard clears exibindo when the block is left, also by an exception from AbreModalidades;
    // without it the modality tab would go on as if the form were still being shown.
    platform::UndoGuard fim([this] { d->exibindo = false; });
    AbreModalidades();
  }
  Q_ConfigTalvo->Close();
  Q_ConfigTalvo->ParamByName("sequencial_titulo_pagar").SetValue(chave);
  Q_ConfigTalvo->Open();
  // 11 (the summary, invoices, cancellations, occurrences, attachments), 31, 32, 37
  abreInformacoes();
  // 12
  if (editando(t) && F("ORIGEM").IsNull()) F("ORIGEM").SetAsString("M");
  // 13
  if (valorDe(busca("SELECT /*PRG #4044*/ pedido_cheque FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :k",
                   {{"k", chave}})) == 1)
    MessageDlg("ATENÇÃO: Já foi efetuado um pedido de cheque para este título !", TMsgDlgType::mtInformation, mbOK);
  // 14
  const std::string situacao = F("SITUACAO_APROVACAO").AsString();
  const bool porOrigem = origem == "M" || origem == "T" || origem == "A";
  // With data replication in use the company of the title is fixed: edit and button are closed and
  // the edit is read-only as well. Insertion is the exception, reopened in step 20.
  auto regraEmpresa = [&] {
    const bool replica = configuracao("UTILIZA_REPLICACAO_DADOS") == 1;
    DBEdit20->SetEnabled(!replica);
    b_Empresa->SetEnabled(!replica);
    DBEdit20->SetReadOnly(replica);
  };
  // A new title has no approval to respect, so its main fields are opened without looking at
  // SITUACAO_APROVACAO.
  if (insercao) {
    habilita({DBEdit20, b_Empresa, DBEdit15, B_Especie, DBEdit1, DBDateEdit2, DBDateEdit3, DBEdit4, b_indice, DBEdit7,
              DBEdit2, b_Fornecedor},
             true);
    Label32->SetVisible(porOrigem);
    TabSheet6->SetTabVisible(porOrigem);
  } else if (aprovacaoPagamento == 1) {
    // Three cases when payments need approval. Neither A nor V, say N: the fields are open. A or V
    // with an origin other than P, say A and M: they are closed, except the number and the two
    // notes. A or V with origin P: the forecast's due dates, value and currency stay open and the
    // invoice tab is hidden. With APROVACAO_PAGAMENTO off none of this runs.
    if (situacao != "A" && situacao != "V") {
      habilita({DBEdit15, B_Especie, DBEdit1, DBDateEdit2, DBDateEdit3, DBEdit4, b_indice, DBEdit7, DBEdit2,
                b_Fornecedor, AdrockDBCalcEdit4, DBComboBox1, DBDateEdit4},
               true);
      DBComboBox1->SetColor(clWindow);
      Label32->SetVisible(porOrigem);
      TabSheet6->SetTabVisible(porOrigem);
    } else if (origem != "P") {
      habilita({DBEdit13, B_Local, DBEdit15, B_Especie, DBDateEdit1, DBDateEdit2, DBDateEdit3, DBEdit4, b_indice,
                DBEdit7, DBEdit2, b_Fornecedor, AdrockDBCalcEdit4, DBComboBox1, DBDateEdit4},
               false);
      DBComboBox1->SetColor(clMenu);
      DBEdit1->SetEnabled(true);
      TabSheet6->SetTabVisible(true);
      edmObservacao->SetReadOnly(false);
      edmObservacaoPagEletronico->SetReadOnly(false);
    } else {
      habilita({DBEdit15, B_Especie, DBEdit1, DBDateEdit2, DBDateEdit3, DBEdit4, b_indice, DBEdit7}, true);
      TabSheet6->SetTabVisible(false);
    }
    regraEmpresa();
    if (situacao == "A" || situacao == "V") {
      auto q = core::NovaQuery();
      q->SQL.SetText("SELECT /*PRG #4044*/ ALTERAR_DISTRIBUICAO FROM TALVO_RH.FUNCIONARIO WHERE USERNAME = USER");
      q->Open();
      if (!q->IsEmpty()) {  // no row: both left as they were
        // The permission is kept in altera_distribuicao because AtivaDesativaControle, which runs
        // after this, uses it again for the same three buttons when the title is closed to
        // changes.
        altera_distribuicao = valorDe(q->Fields(0).Value()) != 0;
        habilita({b_adiciona, b_modifica, b_exclui}, altera_distribuicao);
      }
    }
  }
  // 15, 16
  gerou_parcela = 0;
  // The editor was opened from an invoice being added. If the invoice brings no due date, both due
  // dates are emptied for the user to fill in. The two exits are called by hand because the
  // companies were set by code: they check them and fetch their names, and may end the show with
  // Abort.
  if (entry_invoice::F_Nota_Entrada_Detalhe_Novo && entry_invoice::F_Nota_Entrada_Detalhe_Novo->flag == "Adiciona") {
    if (entry_invoice::F_Nota_Entrada_Detalhe_Novo->InsereDataVencimentoTitulo.empty() && editando(t)) {
      F("DATA_VENCIMENTO_ORIGINAL").Clear();
      F("DATA_VENCIMENTO").Clear();
    }
    if (editando(t)) {
      DBEdit13Exit(DBEdit13);
      DBEdit20Exit(DBEdit20);
    }
    foca(DBDateEdit2);
  }
  // 17
  AtivaDesativaControle();
  // 18: titles integrated from the legacy system keep their collection place and supplier open
  if (platform::Trim(core::BuscaConfiguracao("CALCULO_FATURAMENTO").AsString()) == "METODO_C") {
    auto q = core::NovaQuery();
    q->SQL.SetText("SELECT /*PRG #4044*/ numero_recno_dataflex, data_integracao, situacao_aprovacao,\n"
                   "       (trunc(:data_vencimento_original) - trunc(sysdate)) dias\n"
                   "  FROM talvo_fin.titulo_pagar WHERE sequencial_titulo_pagar = :k");
    q->ParamByName("data_vencimento_original").SetValue(F("DATA_VENCIMENTO_ORIGINAL").Value());
    q->ParamByName("k").SetValue(chave);
    q->Open();
    // A title with a record number from the legacy system is an integrated one, and its collection
    // place and supplier are opened whatever the steps above decided.
    const bool integrado = !q->IsEmpty() && !q->FieldByName("numero_recno_dataflex").IsNull();
    if (integrado) {
      habilita({DBEdit13, B_Local, DBEdit2, b_Fornecedor}, true);
      DBEdit2->SetColor(clWindow);
    }
    // For a title that is not integrated the collection place opens when the original due date is
    // at least two days ahead: due in 5 days gives dias = 5 and opens it, due tomorrow gives 1 and
    // does not. In edit it also opens when m_lista.titulo is set or the stored approval is N. On
    // insertion it closes here, but DefineLocalCobranca, called below, can still open it for
    // origin M.
    if (editando(t) && !q->IsEmpty()) {
      bool local = integrado;
      if (!integrado && t.State() == TDataSetState::dsEdit) local = valorDe(q->FieldByName("dias").Value()) > 1;
      if (t.State() == TDataSetState::dsEdit &&
          (m_lista.titulo || q->FieldByName("situacao_aprovacao").AsString() == "N"))
        local = true;
      habilita({DBEdit13, B_Local}, local);
    }
  }
  // 19
  if (DBEdit4->Enabled()) {
    // Once the title has a row in its payment history, reversals included, its currency is fixed,
    // because the amounts already recorded refer to it. The test runs only while the currency is
    // open, so a field closed earlier is not opened by it.
    const bool pagos = Q_Baixa->Active() && !Q_Baixa->IsEmpty();
    habilita({DBEdit4, b_indice}, !pagos);
    cor(DBEdit4, !pagos);
  }
  // 20, 21
  if (insercao) {
    // Undoes, for a new title, the company lock that the replication rule in AtivaDesativaControle
    // may just have set.
    DBEdit20->SetEnabled(true);
    DBEdit20->SetReadOnly(false);
    b_Empresa->SetEnabled(true);
  }
  DefineLocalCobranca();
  // 23
  AplicaOrigens(origem);
  if (editando(t)) SetOrigemHabilitada(posicao(*RG_Origem, "L"), false);
  // 24
  if (origem == "L") {
    // A payroll title is closed field by field. Only the electronic payment note is made writable.
    habilita({DBEdit1, DBEdit2, DBEdit13, DBEdit15, DBEdit18, DBEdit20, DBEdit4, DBEdit7, dbMultaPerc, dbMoraPerc,
              DBEdit12, DBEdit8, DBEdit9, DBEdit14, DBEdit11, DBEdit16, DBEdit10, dbEdtTaxaBoleto, dbdtDocumento,
              B_Local, b_Empresa, B_Especie, b_Fornecedor, B_Contrato, b_Matricula, b_indice, b_Banco, DBDateEdit1,
              DBDateEdit2, DBDateEdit3, DBDateEdit4, edmObservacao, DBComboBox1, AdrockDBCalcEdit4, RG_Origem},
             false);
    edmObservacaoPagEletronico->SetReadOnly(false);
  }
  // 25, 26, 27
  ExibeFechamentoCambio();
  // This may switch the advance item back on after AplicaOrigens closed it for D and P, which is
  // why desabilita_origem_avulso is called once more below.
  SetOrigemHabilitada(2, AdiantamentoFornecedorDetalhe);
  if (origem == "A") habilita({RG_Origem, DBEdit2, b_Fornecedor, b_parcela}, false);
  // 28, 29: a closed invoice's title, or one of a withheld tax, is read-only
  desabilita_origem_avulso();
  // Everything in the header and the tabs is closed first and a few controls are reopened after,
  // so new controls are closed by default. For a closed invoice just the modify buttons remain.
  // For a withheld tax the notes, the occurrences and the removal of modalities come back too;
  // TabSheet5 itself is enabled with its buttons because a disabled page would block them.
  if (v_nota_entrada_fechado || !F("SEQUENCIAL_TRIBUTACAO_ENTRADA").IsNull()) {
    core::HabilitaControles(*Panel1, false);
    core::HabilitaControles(*PageControl1, false);
    habilita({b_modifica, SpeedButton2}, true);
    habilita({b_adiciona, b_parcela, SpeedButton3, b_exclui}, false);
    if (v_nota_entrada_fechado) {
      habilita({AdrockDBCalcEdit4, DBComboBox1}, false);
    } else {
      edmObservacao->SetEnabled(true);
      edmObservacao->SetReadOnly(false);
      edmObservacaoPagEletronico->SetEnabled(true);
      edmObservacaoPagEletronico->SetReadOnly(false);
      habilita({SpeedButton3, TabSheet5, b_add_ocorrencia, b_del_ocorrencia}, true);
    }
  }
  // 30, 33, 34, 35, 36
  habilita_origem_previsao();
  // A contract title hides and disables the New button and its menu item together, so neither way
  // starts another title from here.
  if (origem == "T") {
    B_Novo->SetVisible(false);
    B_Novo->SetEnabled(false);
    Novo1->Visible = false;
    Novo1->Enabled = false;
  }
  // Closes company and supplier for an invoice title after the steps above, some of which may have
  // opened them.
  if (origem == "M") habilita({DBEdit20, b_Empresa, DBEdit2, b_Fornecedor}, false);
  // Has to follow the last step that enables these edits. The issue date is painted again by
  // HabilitaDataEmissao, whose rule comes after.
  for (TWinControl* c : std::initializer_list<TWinControl*>{DBEdit20, DBEdit15, DBEdit1, DBEdit7, DBEdit2, DBEdit4,
                                                            DBDateEdit1, DBDateEdit2, DBDateEdit3})
    cor(c, c->Enabled());
  HabilitaDataEmissao();
  RG_OrigemChange(RG_Origem);
  // Installed here so that the unlinking of step RG_OrigemClick goes with the title's save.
  OnCommit = [this, &t](bool exclusao) {
    // Runs inside the save's transaction, after the title is stored. The cost rows are made first,
    // while the link to the invoice still exists in the database; then the link is emptied and the
    // due-date rows of the title are deleted. A deletion of the title needs neither. Grava clears
    // desvincular only after success, so a failed save can be repeated with the user's choice
    // intact.
    if (exclusao) return;
    if (d->regenerar) regeneraCusto();
    if (!d->desvincular) return;
    const Variant k = t.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value();
    for (const char* sql : {"UPDATE TALVO_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = NULL "
                            " WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR",
                            "DELETE FROM TALVO_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR"}) {
      auto q = core::NovaQuery();
      q->SQL.SetText(sql);
      q->ParamByName("SEQUENCIAL_TITULO_PAGAR").SetValue(k);
      q->ExecSQL();
    }
  };
}

// Applies AtivaOuDesativa, the title's general permission to change. Open: the fields and buttons
// listed are enabled and the method ends. Closed: the values are locked, but installments stay
// available, the distribution buttons follow altera_distribuicao, and the header depends on the
// list's Q_BloqueiaAlteracaoTitulo. It runs from FormShow after the approval step and overrides
// that step's result for the controls both touch.
void TF_Titulo_Pagar_Detalhe::AtivaDesativaControle() {
  auto regraEmpresa = [&] {
    const bool replica = configuracao("UTILIZA_REPLICACAO_DADOS") == 1;
    DBEdit20->SetEnabled(!replica);
    b_Empresa->SetEnabled(!replica);
    DBEdit20->SetReadOnly(replica);
  };
  const std::initializer_list<TControl*> valores = {DBEdit4,  dbMultaPerc, dbMoraPerc, DBEdit12, DBEdit8, DBEdit9,
                                                    DBEdit16, DBEdit10,    DBEdit11,   DBEdit14, b_indice, b_Banco,
                                                    dbEdtTaxaBoleto};
  if (AtivaOuDesativa) {
    regraEmpresa();
    habilita({DBEdit13, B_Local, b_parcela, b_adiciona, b_modifica, b_exclui, b_add_ocorrencia, b_del_ocorrencia,
              DBEdit1, b_Matricula},
             true);
    Adiciona1->Enabled = Modifica1->Enabled = Exclui1->Enabled = true;
    habilita(valores, true);
    edmObservacao->SetReadOnly(false);
    edmObservacaoPagEletronico->SetReadOnly(false);
    return;
  }
  habilita({DBEdit13, B_Local}, false);
  b_parcela->SetEnabled(true);
  habilita({b_adiciona, b_modifica, b_exclui}, altera_distribuicao);
  Novo1->Enabled = Adiciona1->Enabled = Modifica1->Enabled = Exclui1->Enabled = false;
  B_Novo->SetEnabled(false);
  habilita(valores, false);
  TQuery& bloqueia = *m_lista.Q_BloqueiaAlteracaoTitulo;
  // An inactive or empty query means no permission: the closed title is opened again only by a row
  // with ALTERA_TITULO_PAGAR other than zero.
  const bool altera = bloqueia.Active() && !bloqueia.IsEmpty() &&
                      valorDe(bloqueia.FieldByName("ALTERA_TITULO_PAGAR").Value()) != 0;
  regraEmpresa();
  const std::initializer_list<TControl*> cabecalho = {DBEdit15, DBEdit2,  B_Especie, b_Fornecedor, DBDateEdit2,
                                                      DBDateEdit3, DBEdit7, AdrockDBCalcEdit4, DBComboBox1,
                                                      DBDateEdit4, DBEdit1, b_Matricula};
  habilita(cabecalho, altera);
  DBComboBox1->SetColor(altera ? clWindow : clMenu);
  // The issue date is only ever closed here, not opened; HabilitaDataEmissao has the last word on
  // it.
  if (!altera) DBDateEdit1->SetEnabled(false);
  edmObservacao->SetReadOnly(!altera);
  edmObservacaoPagEletronico->SetReadOnly(true);
}

// Closes in three steps: offer to save what changed, hold the form if the due date is too near the
// issue date, and bring captions and controls back to their open state. The first two can refuse
// the closing; they set caNone and also abort, so that nothing after them runs.
void TF_Titulo_Pagar_Detalhe::FormClose(TObject*, TCloseAction& Action) {
  TQuery* t = MainTable;
  // 1
  if (t && !NO_Update && t->CachedUpdates() && (t->UpdatesPending() || core::RegistroAlterado(t))) {
    // Yes saves, and an error in Grava leaves through the exception before the form is closed. No
    // discards the changes and records it in nao_gravou. Cancel keeps the form open with the
    // values untouched.
    const int r = MessageDlg("Dados alterados. Deseja gravar o registro?", TMsgDlgType::mtConfirmation,
                             mbYes | mbNo | mbCancel);
    if (r == mrCancel) {
      Action = TCloseAction::caNone;
      platform::Abort();
    }
    if (r == mrYes) {
      Grava();
    } else {
      Cancela();
      nao_gravou = true;
    }
  }
  // 2
  if (AtivaOuDesativa && t) {
    // 4: the minimum span between emission and due date
    auto q = core::NovaQuery();
    // dias is the span between issue and due date. Issued on the 1st and due on the 6th gives 5;
    // with a minimum of 10 for the collecting company the form stays open and the focus goes to
    // the due date. Without a parameter row the minimum stays 0 and the check is off.
    q->SQL.SetText("select /*PRG #4044*/ dias_vencimento_futuro_pagar, dias_minimo_vencimento, "
                   "(trunc(:data_vencimento) - trunc(:data_emissao)) dias  from talvo_fin.parametros "
                   " where codigo_empresa = :empresa ");
    q->ParamByName("data_vencimento").SetValue(t->FieldByName("DATA_VENCIMENTO").Value());
    q->ParamByName("data_emissao").SetValue(t->FieldByName("DATA_EMISSAO").Value());
    q->ParamByName("empresa").SetValue(t->FieldByName("CODIGO_EMPRESA_LOCAL").Value());
    q->Open();
    double minimo = 0, dias = 0;
    if (!q->IsEmpty()) {
      minimo = valorDe(q->FieldByName("dias_minimo_vencimento").Value());
      dias = valorDe(q->FieldByName("dias").Value());
    }
    if (t->UpdatesPending() || core::RegistroAlterado(t)) {
      // While changes are pending, the commitments of the title's cost rows may set their own
      // minimum, and the smallest one replaces the company's. With 10 for the company and 3 here,
      // a span of 5 passes. The -1 stands for no such commitment; a 0 is accepted and switches the
      // check off.
      const double e = valorDe(busca(
          "select /*PRG #4044*/ nvl(min(e.dias_minimo_vencimento),-1) dias_minimo_vencimento from "
          "talvo_fin.custo_titulo_pagar c, talvo_fin.parametros_empenho e, talvo_fin.parametros p, "
          "talvo_fin.titulo_pagar t where t.sequencial_titulo_pagar = :k and c.sequencial_titulo_pagar = "
          "t.sequencial_titulo_pagar and p.codigo_empresa = t.codigo_empresa and e.id_parametro = p.id_parametro and "
          "e.codigo_empenho = c.codigo_empenho",
          {{"k", t->FieldByName("SEQUENCIAL_TITULO_PAGAR").Value()}}));
      if (e >= 0) minimo = e;
    }
    bool destino = false;
    if (minimo > 0 && dias < minimo) {
      // A title with rows in Q_Conversao is exempt from the minimum span. The query is opened only
      // when the span is too short, the one case in which its answer matters.
      Q_Conversao->Close();
      Q_Conversao->ParamByName("sequencial_titulo_pagar").SetValue(t->FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
      Q_Conversao->Open();
      destino = !Q_Conversao->IsEmpty();
    }
    if (minimo > 0 && dias < minimo && !destino && !core::RegistroAlterado(t)) {
      MessageDlg("O prazo de vencimento deve ser maior que " + platform::FormatFloat("0", minimo) + " dias!",
                 TMsgDlgType::mtInformation, mbOK);
      PageControl1->SetActivePage(TabSheet1);
      foca(DBDateEdit2);
      Action = TCloseAction::caNone;
      platform::Abort();
    }
  }
  // 5, 6, 7
  LbNacional->SetCaption("Liquidado");
  LbEstrangeira1->SetCaption("Liquidado");
  LbEstrangeira2->SetCaption("Liquidado");
  lbMoedaNacional->SetCaption("Moeda Nacional");
  // The next show may be for a title of another kind, and several of FormShow's branches close
  // controls without opening the rest. Enabling them here keeps one title's locks from reaching
  // the next.
  habilita({DBEdit1, DBEdit2, DBEdit13, DBEdit15, DBEdit18, DBEdit20, DBEdit4, DBEdit7, dbMultaPerc, dbMoraPerc,
            DBEdit12, DBEdit8, DBEdit9, DBEdit14, DBEdit11, DBEdit16, DBEdit10, dbEdtTaxaBoleto, dbdtDocumento,
            B_Local, b_Empresa, B_Especie, b_Fornecedor, B_Contrato, b_Matricula, b_indice, b_Banco, DBDateEdit2,
            DBDateEdit3, DBDateEdit4, edmObservacao, DBComboBox1, AdrockDBCalcEdit4, RG_Origem,
            edmObservacaoPagEletronico},
           true);
  // Gravar, for one, leaves the row in edit after saving, so the edit state is ended here;
  // otherwise the list would get its query back still in edit.
  if (t && editando(*t)) t->Cancel();
  d->desvincular = false;
}

// ---- origin --------------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::RG_OrigemChange(TObject*) {
  // Decides visibility only, from the item shown in the group and not from the field, which may
  // not have received the choice yet. The contract edit is for origin T without an exchange
  // contract (CONTRATO_CAMBIO zero); the document edit is for C.
  const int i = RG_Origem->ItemIndex();
  const std::string v = i >= 0 ? RG_Origem->Values[std::size_t(i)] : "";
  Label32->SetVisible(v == "M" || v == "T" || v == "A");
  TabSheet6->SetTabVisible(v == "M" || v == "T" || v == "A");
  TQuery& t = *m_lista.Q_TituloPagar;
  const bool contrato = v == "T" && t.Active() && valorDe(t.FieldByName("CONTRATO_CAMBIO").Value()) == 0;
  for (TControl* c : {static_cast<TControl*>(Label40), static_cast<TControl*>(DBEdit18),
                      static_cast<TControl*>(B_Contrato)})
    c->SetVisible(contrato);
  for (TControl* c : {static_cast<TControl*>(lblDocumento), static_cast<TControl*>(dbdtDocumento),
                      static_cast<TControl*>(b_Matricula)})
    c->SetVisible(v == "C");
}

// Reacts to a new origin: refuses a disabled item, sets the company and invoice tab for the
// origin, then asks about the linked invoices. A refusal puts the item of oldOrigem back.
// RG_OrigemChange comes last and reads the group again, so the controls shown match the item that
// finally stands.
void TF_Titulo_Pagar_Detalhe::RG_OrigemClick(TObject* Sender) {
  TQuery& t = *m_lista.Q_TituloPagar;
  const int i = RG_Origem->ItemIndex();
  // With no earlier choice (oldOrigem below 0) there is nothing to go back to and the item stays.
  // A disabled item equal to the earlier one also passes: a forecast keeps its own item although
  // that item is closed.
  if (!OrigemHabilitada(i) && oldOrigem >= 0 && i != oldOrigem) {
    // a disabled item cannot be chosen
    RG_Origem->SetItemIndex(oldOrigem);
    return;
  }
  // 1
  if (i == 0) {
    TabSheet6->SetTabVisible(true);
    DBEdit20->SetEnabled(false);
    if (editando(t)) t.FieldByName("ORIGEM").SetAsString("M");
  } else if (i == 1 || i == 2) {
    TabSheet6->SetTabVisible(true);
    DBEdit20->SetEnabled(false);
  } else {
    TabSheet6->SetTabVisible(false);
    DBEdit20->SetEnabled(true);
  }
  // 2, 3
  if (t.State() == TDataSetState::dsEdit) {
    // For a stored title the replication setting replaces what the origin has just decided about
    // the company; the origin's rule therefore holds for new titles.
    const bool replica = configuracao("UTILIZA_REPLICACAO_DADOS") == 1;
    DBEdit20->SetEnabled(!replica);
    b_Empresa->SetEnabled(!replica);
  }
  cor(DBEdit2, DBEdit2->Enabled());
  cor(DBEdit20, DBEdit20->Enabled());
  DefineLocalCobranca();
  // 4: the invoices are unlinked by the title's save, not at once: a cancel keeps them
  if (i > 2 && !d->desvincular && Q_NotaEntrada->Active() && !Q_NotaEntrada->IsEmpty()) {
    if (MessageDlg("As notas relacionadas ao título serão excluidas!\rConfirma a exclusão?", TMsgDlgType::mtWarning,
                   mbYes | mbNo) == mrYes) {
      // Only a mark. The links are removed in the OnCommit installed by FormShow, inside the
      // title's save. The mark also stops the question from being asked again on later clicks.
      // Example: going from M to D with linked invoices and answering Yes changes nothing in the
      // database until the title is saved.
      d->desvincular = true;
    } else if (oldOrigem >= 0) {
      RG_Origem->SetItemIndex(oldOrigem);
      foca(RG_Origem);
    }
  }
  RG_OrigemChange(Sender);
}

// A title already D or P may go to D only: the items from 0 to 6 other than 3 are closed. A
// forecast's own item is closed as well, but it stays selected, since only a click that changes
// the choice is checked. Nothing is done while the list is not showing.
void TF_Titulo_Pagar_Detalhe::desabilita_origem_avulso() {
  if (!m_lista.Showing()) return;
  const std::string o = m_lista.Q_TituloPagar->FieldByName("ORIGEM").AsString();
  if (o != "D" && o != "P") return;
  for (int i : {0, 1, 2, 4, 5, 6}) SetOrigemHabilitada(i, false);
  SetOrigemHabilitada(3, true);
}

// Opens the due dates, value, number and species of a forecast that is in edit and has approval N
// or V, whatever the earlier steps of FormShow closed. Its origin may then change to D and, when
// the list is registering a contract, also to M or T. Other titles leave at one of the first three
// tests.
void TF_Titulo_Pagar_Detalhe::habilita_origem_previsao() {
  TQuery& t = *m_lista.Q_TituloPagar;
  if (t.State() != TDataSetState::dsEdit) return;
  const int i = RG_Origem->ItemIndex();
  if (i < 0 || RG_Origem->Values[std::size_t(i)] != "P") return;
  const std::string s = t.FieldByName("SITUACAO_APROVACAO").AsString();
  if (s != "N" && s != "V") return;
  for (TWinControl* c : std::initializer_list<TWinControl*>{DBDateEdit2, DBDateEdit3, DBEdit7, DBEdit1, DBEdit15}) {
    c->SetEnabled(true);
    c->SetColor(clWindow);
  }
  habilita({B_Especie, edmObservacao, edmObservacaoPagEletronico, b_adiciona, b_modifica, b_exclui, RG_Origem}, true);
  for (int k : {0, 1, 2, 4, 5, 6}) SetOrigemHabilitada(k, false);
  SetOrigemHabilitada(3, true);
  if (m_lista.v_CadastroContrato) {
    SetOrigemHabilitada(0, true);
    SetOrigemHabilitada(1, true);
  }
}

// The rule belongs to the list; the editor just applies its answer to the field and its colour.
void TF_Titulo_Pagar_Detalhe::HabilitaDataEmissao() {
  const bool on = m_lista.habilitarDataEmissao(*MainTable);
  DBDateEdit1->SetEnabled(on);
  cor(DBDateEdit1, on);
}

// Loads a tab's data when the tab is opened. Opening the distribution can also save:
// GeraCustoTituloPagar stores a changed value together with the rows it regenerates. The origin
// rule is repeated at each change of tab.
void TF_Titulo_Pagar_Detalhe::PageControl1Change(TObject*) {
  TTabSheet* a = PageControl1->ActivePage();
  if (a == TabSheet4) AbreModalidades();
  if (a == TabSheet2) GeraCustoTituloPagar();
  desabilita_origem_avulso();
  if (a == TabSheet3) {
    CompoeRodape();
    TQuery& t = *m_lista.Q_TituloPagar;
    const Variant nacional = core::BuscaConfiguracao("MOEDA_NACIONAL");
    MostraPaineisMoeda(!t.FieldByName("CODIGO_INDICE").IsNull() &&
                       valorDe(t.FieldByName("CODIGO_INDICE").Value()) != valorDe(nacional));
    // With nothing open today's quotation has nothing to convert and is set to zero, but only if
    // the row is already in edit: looking at the history does not put the title into edit.
    if (valorDe(t.FieldByName("VALOR_ABERTO").Value()) == 0 && editando(t))
      t.FieldByName("COTACAO_HOJE").SetAsFloat(0);
  }
}

// ---- buttons -------------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::B_NovoClick(TObject* Sender) {
  // The cost rows are brought up to date before they are compared with the title's value. If they
  // do not match, Verifica_Rateio aborts and the base class does not start the new title.
  GeraCustoTituloPagar();
  Verifica_Rateio();
  TF_DetailGrid2::B_NovoClick(Sender);
}

// Holds back a title whose cost rows do not add up to its value. It applies to an open title with
// a value, of a species marked as requiring the distribution. The sum is read from the database,
// so the rows must be stored before this is called, while the value is the one on the screen.
void TF_Titulo_Pagar_Detalhe::Verifica_Rateio() {
  TQuery& t = *m_lista.Q_TituloPagar;
  // 1, 2: only a title with a value whose species requires its distribution
  const double valor = valorDe(t.FieldByName("VALOR").Value());
  if (!AtivaOuDesativa || valor == 0) return;
  if (valorDe(busca("SELECT OBRIGATORIO_RATEIO_CUSTO_PAGAR FROM TALVO_FIN.ESPECIE_TITULO WHERE CODIGO_ESPECIE = :e",
                    {{"e", t.FieldByName("CODIGO_ESPECIE").Value()}})) != 1)
    return;
  // 3: both to the cent, as the texts compare them
  const double total = valorDe(busca("SELECT /*PRG #4044*/ SUM(VALOR) TOTAL FROM TALVO_FIN.CUSTO_TITULO_PAGAR "
                                     " WHERE SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo ",
                                     {{"sequencial_titulo", t.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value()}}));
  // Both amounts are compared as text with two decimals: 100.004 and 100.00 agree, 100.01 and
  // 100.00 do not. Differences below a cent, left by splitting the value or by floating point, do
  // not hold the title back.
  const std::string totalTexto = platform::FormatFloat("##,###,###,##0.00", total);
  const std::string valorTexto = platform::FormatFloat("##,###,###,##0.00", valor);
  if (totalTexto == valorTexto) return;
  // 4
  if (F_GerarParcelasContasPagar) F_GerarParcelasContasPagar->v_new_sequencial = 0;
  // The title goes back to edit so that the user can correct its value after the message.
  if (!editando(t)) t.Edit();
  MessageDlg("O total do rateio custo ( " + totalTexto + " ) não confere com o \nvalor do título ( " + valorTexto +
                 " ) !",
             TMsgDlgType::mtError, mbOK);
  platform::Abort();
}

// Saves the title, opens the installment dialog on it, and then moves the editor to the last
// installment made. The cost rows and the title are stored before the dialog opens; a title
// already paid or closed to changes is not saved.
void TF_Titulo_Pagar_Detalhe::b_parcelaClick(TObject*) {
  if (DBEdit7->Text().empty()) {
    MessageDlg("Valor deve ser digitado !", TMsgDlgType::mtError, mbOK);
    foca(DBEdit7);
    return;
  }
  // 2
  TQuery& t = *m_lista.Q_TituloPagar;
  GeraCustoTituloPagar();
  if (AtivaOuDesativa && t.FieldByName("DATA_BAIXA").IsNull() && editando(t)) Grava();
  // 3
  TF_GerarParcelasContasPagar& g = *d->parcelas;
  g.Edit1->SetText("1");
  g.Label7->SetCaption(platform::FormatFloat("##,###,##0.00", valorDe(t.FieldByName("VALOR").Value())));
  if (!t.FieldByName("DATA_VENCIMENTO_ORIGINAL").IsNull())
    g.cxDateEdit1->SetDate(t.FieldByName("DATA_VENCIMENTO_ORIGINAL").AsDateTime());
  for (TControl* c : std::initializer_list<TControl*>{g.Label5, g.Label8, g.Label6, g.DBText1}) c->SetVisible(false);
  g.AdrockRadioGroup1->SetItemIndex(2);
  if (m_lista.v_CadastroContrato && valorDe(t.FieldByName("VALOR").Value()) != 0) {
    // The count suggested for a contract is its value divided by that of the title, rounded to a
    // whole number: 12000 by 1000 proposes 12. The test above keeps a zero value out of the
    // division.
    g.Edit1->SetText(platform::FormatFloat("0", m_lista.v_ValorContrato / valorDe(t.FieldByName("VALOR").Value())));
    for (TControl* c : std::initializer_list<TControl*>{g.Label5, g.Label8, g.Label6, g.DBText1}) c->SetVisible(true);
    g.AdrockRadioGroup1->SetItemIndex(0);
  }
  g.ShowModal();
  // 4, 5: the last installment (or the title) read again for editing
  const Variant chave = g.v_new_sequencial != 0 ? Variant(g.v_new_sequencial) : t.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value();
  if (editando(t)) t.Cancel();
  t.Close();
  // The query goes back to the list's main statement before its parameters are set. CHAVE picks
  // the title, and the three state flags are all switched on.
  if (!m_lista.GetSQLPrincipal().empty()) t.SQL.SetText(m_lista.GetSQLPrincipal());
  t.ParamByName("EMPRESA").SetAsInteger(0);
  t.ParamByName("USUARIO").SetAsString(core::BuscaUsuarioBanco());
  t.ParamByName("CHAVE").SetValue(chave);
  for (const char* p : {"ABERTO", "LIQUIDADO", "VENCIDO"}) t.ParamByName(p).SetAsString("S");
  t.Open();
  t.Edit();
  reabreCusto();
  // 6
  PageControl1->SetActivePage(TabSheet1);
  foca(DBDateEdit2);
  gerou_parcela = 1;
}

// The number and the species are required before anything is written. With utiliza_devolucao equal
// to 1 the title is saved by Gravar and the form is closed, without passing through the base
// class's save or its commit step.
void TF_Titulo_Pagar_Detalhe::B_GravaClick(TObject* Sender) {
  TQuery& t = *MainTable;
  if (t.FieldByName("NUMERO_TITULO").AsString().empty()) {
    MessageDlg("Numero do Titulo Precisa Ser Preenchido !", TMsgDlgType::mtError, mbOK);
    platform::Abort();
  }
  if (t.FieldByName("CODIGO_ESPECIE").AsString().empty()) {
    MessageDlg("Espécie de Título não permitida para o usuário! Por favor, verifique!", TMsgDlgType::mtError, mbOK);
    platform::Abort();
  }
  if (!editando(t)) t.Edit();
  if (m_lista.utiliza_devolucao == 1) {
    Gravar(t);
    Close();
    return;
  }
  TF_DetailGrid2::B_GravaClick(Sender);
}

void TF_Titulo_Pagar_Detalhe::Grava() {
  // Resets d->gravando when Grava is left, also by an exception. While it is on,
  // GeraCustoTituloPagar only asks for the cost rows and opens no transaction of its own; a flag
  // left on would stop them from being made outside a save.
  struct Gravando {
    bool& g;
    ~Gravando() { g = false; }
  } gravando{d->gravando = true};
  // Cleared before the base save, during which GeraCustoTituloPagar may set it and OnCommit acts
  // on it. If it is still set afterwards, the rows were regenerated and the grid has to be read
  // again.
  d->regenerar = false;
  TF_DetailGrid2::Grava();
  if (d->regenerar) reabreCusto();
  d->regenerar = false;
  d->desvincular = false;
  // Read again after the save, since its commit step may have unlinked the invoices this query
  // shows.
  Q_NotaEntrada->Close();
  Q_NotaEntrada->ParamByName("SEQUENCIAL_TITULO_PAGAR").SetValue(MainTable->FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
  Q_NotaEntrada->Open();
}

// Writes the row and its cached changes and leaves the title in edit, on success and on failure,
// so the user can go on. It opens no transaction: the error is thrown again so that a caller with
// a TransactionGuard leaves without committing.
void TF_Titulo_Pagar_Detalhe::Gravar(TQuery& Tabela) {
  try {
    if (editando(Tabela)) Tabela.Post();
    Tabela.ApplyUpdates();
    Tabela.CommitUpdates();
    Tabela.Edit();
  } catch (...) {
    if (!editando(Tabela)) Tabela.Edit();
    throw;
  }
}

// Regenerates the cost rows of a title that comes from an invoice, when they are missing or the
// value has changed. It runs when leaving the value, when opening the distribution tab, and before
// a new title or installments. Inside Grava it only leaves a request; elsewhere it stores the
// value, the title and the rows in its own transaction and reads the grid again after the commit.
void TF_Titulo_Pagar_Detalhe::GeraCustoTituloPagar() {
  TQuery& t = *m_lista.Q_TituloPagar;
  if (!t.Active()) return;
  // A data-bound edit hands its text to the field when it loses the focus. Without this move VALOR
  // would still hold the old amount while the user stands in the edit.
  if (DBEdit7->Focused()) foca(dbMultaPerc);
  auto F = [&](const char* c) -> platform::db::TField& { return t.FieldByName(c); };
  if (F("SEQUENCIAL_NOTA_ENTRADA").IsNull()) return;
  const bool custoVazio = !Q_Custo_Titulo_Pagar->Active() || Q_Custo_Titulo_Pagar->IsEmpty();
  const Variant antes = F("VALOR").OldValue();
  // Compared with the value the row had when it was read; none, as in a new title, counts as
  // changed. Old 500 and now 650: regenerate. Still 500 with rows present: nothing to do. Still
  // 500 without rows: they are made.
  const bool mudou = antes.IsClear() || valorDe(antes) != valorDe(F("VALOR").Value());
  if (!custoVazio && !mudou) return;
  const Variant inicio = core::BuscaConfiguracao("DATA_SISTEMA_CUSTO_NE");
  // Cost rows come from invoices only from the configured start date on. A title issued the day
  // before it is skipped, one issued on that very day is included. Without a start date or an
  // issue date nothing is generated.
  if (inicio.IsClear() || F("DATA_EMISSAO").IsNull() ||
      platform::DateOf(inicio.AsFloat()) > platform::DateOf(F("DATA_EMISSAO").AsDateTime()))
    return;
  // Inside a save the rows are made by its commit step, once the title is stored, in its unit.
  if (d->gravando) {
    d->regenerar = true;
    return;
  }
  // The direct value, the title and the cost rows in one unit: a failure leaves all as they were.
  platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
  // Only a stored title gets the direct update. It runs on the same transaction as the procedure,
  // so regeneraCusto works with the new value even though nothing is committed yet.
  if (t.State() == TDataSetState::dsEdit) {
    auto u = core::NovaQuery();
    u->SQL.SetText("UPDATE TALVO_FIN.TITULO_PAGAR SET VALOR = :VALOR WHERE SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL");
    u->ParamByName("VALOR").SetValue(F("VALOR").Value());
    u->ParamByName("SEQUENCIAL").SetValue(F("SEQUENCIAL_TITULO_PAGAR").Value());
    u->ExecSQL();
    Gravar(t);
  }
  regeneraCusto();
  tx.Commit();
  reabreCusto();
}

// Takes the keys and the due date from the title on the screen, so the title must already be
// stored in the same transaction. It is called by GeraCustoTituloPagar and by the commit step of
// the save.
void TF_Titulo_Pagar_Detalhe::regeneraCusto() {
  TQuery& t = *m_lista.Q_TituloPagar;
  auto b = core::NovaQuery();
  // The block does not commit: whoever runs it decides about the whole.
  b->SQL.SetText("BEGIN\n"
                 "TALVO_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(:SEQUENCIAL_NOTA_ENTRADA,"
                 ":SEQUENCIAL_TITULO_PAGAR,:DATA_VENCIMENTO);\n"
                 "END;");
  b->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetValue(t.FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value());
  b->ParamByName("SEQUENCIAL_TITULO_PAGAR").SetValue(t.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
  b->ParamByName("DATA_VENCIMENTO").SetValue(t.FieldByName("DATA_VENCIMENTO").Value());
  b->ExecSQL();
}

void TF_Titulo_Pagar_Detalhe::reabreCusto() {
  Q_Custo_Titulo_Pagar->Close();
  Q_Custo_Titulo_Pagar->ParamByName("sequencial").SetValue(
      m_lista.Q_TituloPagar->FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
  Q_Custo_Titulo_Pagar->Open();
}

void TF_Titulo_Pagar_Detalhe::ReabreTotal() {
  Q_Total->Close();
  Q_Total->ParamByName("Chave").SetValue(m_lista.Q_TituloPagar->FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
  Q_Total->Open();
}

// ---- values ---------------------------------------------------------------------------------

platform::Currency TF_Titulo_Pagar_Detalhe::ValorLiquidoHoje() {
  // Gathers the amounts on the screen, saved or not, for the arithmetic of ValorTitulo.h, with
  // today's date as the reference day. Missing amounts enter as zero, and a missing due or
  // discount date is left unset instead of being given a value.
  TQuery& t = *m_lista.Q_TituloPagar;
  auto F = [&](const char* c) -> platform::db::TField& { return t.FieldByName(c); };
  TituloValores v;
  v.baixado = !F("DATA_BAIXA").IsNull();
  v.valor = moeda(F("VALOR"));
  v.abatimento = moeda(F("ABATIMENTO"));
  v.multa = moeda(F("MULTA"));
  v.moraDiaria = moeda(F("MORA_DIARIA"));
  v.valorJuros = moeda(F("VALOR_JUROS"));
  v.desconto = moeda(F("DESCONTO"));
  v.descontoDiario = moeda(F("DESCONTO_DIARIO"));
  v.taxaBoleto = moeda(F("TAXA_BOLETO"));
  v.descontoPercentual = F("DESC_TIPO_DESCONTO").AsString() == "%";
  if (!F("DATA_VENCIMENTO_ORIGINAL").IsNull()) v.vencimentoOriginal = dia(F("DATA_VENCIMENTO_ORIGINAL").AsDateTime());
  if (!F("DATA_DESCONTO").IsNull()) v.dataDesconto = dia(F("DATA_DESCONTO").AsDateTime()).numero;
  return ValorLiquido(v, dia(platform::Date()));
}

// Refreshes two amounts of different origin: VALOR_ATUALIZADO comes from the database and reflects
// the title as last saved, while VALOR_LIQUIDO is computed from what is on the screen. Until the
// save they can rest on different values. Outside edit the query is refreshed but the title's
// fields are left alone.
void TF_Titulo_Pagar_Detalhe::Calcula_Valor_Liquido() {
  TQuery& t = *m_lista.Q_TituloPagar;
  Q_ValorAtualizado->Close();
  Q_ValorAtualizado->ParamByName("sequencial_titulo_pagar").SetValue(t.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
  Q_ValorAtualizado->Open();
  if (!editando(t)) return;
  t.FieldByName("VALOR_ATUALIZADO").SetAsFloat(
      Q_ValorAtualizado->IsEmpty() ? 0.0 : valorDe(Q_ValorAtualizado->Fields(0).Value()));
  t.FieldByName("VALOR_LIQUIDO").SetAsFloat(ValorLiquidoHoje().ToDouble());
}

void TF_Titulo_Pagar_Detalhe::AbreBaixas() {
  Q_Baixa->Close();
  // The text is set again at each opening because TotalBaixasSemModalidade leaves a narrowed
  // statement in this same query.
  Q_Baixa->SQL.SetText(sql_baixa.empty() ? kSqlBaixa : sql_baixa);
  Q_Baixa->ParamByName("sequencial").SetValue(m_lista.Q_TituloPagar->FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
  Q_Baixa->ParamByName("HOJE").SetAsDateTime(platform::DateOf(core::BuscaDataServidor()));
  Q_Baixa->Open();
  for (const char* c : {"ACRESCIMOS", "DESCONTOS", "VALOR_LIQUIDO", "VALOR_BRUTO", "DESCONTO_DIARIO", "VALOR_ABERTO",
                        "VALOR_COTACAO"})
    Q_Baixa->FieldByName(c).DisplayFormat = "##,###,##0.00";
  Q_Baixa->FieldByName("VALOR_LIQUIDADO").DisplayFormat = Q_Baixa->FieldByName("VALOR_ABERTO").DisplayFormat;
  b_imprimir->SetEnabled(!Q_Baixa->IsEmpty());
  // The open value comes with the rows of the history. A title without payments has no row to
  // carry it, so the footer shows the title's own updated value instead.
  if (!Q_Baixa->IsEmpty()) {
    DBText11->SetDataSource(DSQ_Baixa);
    DBText11->SetDataField("VALOR_ABERTO");
  } else {
    DBText11->SetDataSource(m_lista.DS_TituloPagar);
    DBText11->SetDataField("VALOR_ATUALIZADO");
  }
}

// Adds up the gross payments not tied to a modality. The condition replaces the FILTRO mark and so
// narrows only the payments made through a bank movement; invoice payments, those awaiting
// approval and reversals still count. Q_Baixa stays open with the narrowed rows: call AbreBaixas
// to have the full history back.
double TF_Titulo_Pagar_Detalhe::TotalBaixasSemModalidade() {
  Q_Baixa->Close();
  Q_Baixa->SQL.SetText(sql_baixa.empty() ? kSqlBaixa : sql_baixa);
  core::SubstituiSQL(*Q_Baixa, "/*FILTRO*/", "AND pagamento_titulo.id_titulo_pagar_modalidade is null");
  Q_Baixa->ParamByName("sequencial").SetValue(m_lista.Q_TituloPagar->FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
  Q_Baixa->ParamByName("HOJE").SetAsDateTime(platform::DateOf(core::BuscaDataServidor()));
  Q_Baixa->Open();
  if (Q_Baixa->IsEmpty()) return 0;
  platform::Currency soma;
  // The grid is held still and the current row marked while the loop walks the query, so the user
  // does not see it move.
  Q_Baixa->DisableControls();
  const platform::db::TBookmark marca = Q_Baixa->GetBookmark();
  for (Q_Baixa->First(); !Q_Baixa->Eof(); Q_Baixa->Next()) {
    const platform::Currency v = moeda(Q_Baixa->FieldByName("VALOR_BRUTO"));
    // Reversals are subtracted. A reversed payment appears twice, once as a payment and once as
    // its reversal: 100 + 50 + 40 - 40 gives 150. Currency keeps the sum exact to the cent where
    // doubles could drift.
    soma = valorDe(Q_Baixa->FieldByName("ESTORNO").Value()) != 0 ? soma - v : soma + v;
  }
  Q_Baixa->GotoBookmark(marca);
  Q_Baixa->EnableControls();
  return soma.ToDouble();
}

// Sets the currency symbols in the footer and shows only the "Liquidado" lines the title needs.
// The layout is in the guard declared first, so it runs at each of the returns below, after the
// visibility has been decided.
void TF_Titulo_Pagar_Detalhe::CompoeRodape() {
  // each foreign "Liquidado" value shows with its label; the lines shown close up, the open value last,
  // and the footer is as high as they need
  platform::UndoGuard valores([this] {
    for (auto [rotulo, valor] : {std::pair{LbEstrangeira1, "DBTextLiquidado1"}, std::pair{LbEstrangeira2, "DBTextLiquidado2"}})
      if (auto* t = dynamic_cast<TDBText*>(FindComponent(valor))) t->SetVisible(rotulo->Visible());
    int y = 20;
    for (auto [rotulo, valor] : {std::pair{"lbOriginal", "DBTextOriginal"}, std::pair{"lbAtualizado", "DBTextAtualizado"},
                                 std::pair{"LbNacional", "DBTextLiquidadoN"}, std::pair{"LbEstrangeira1", "DBTextLiquidado1"},
                                 std::pair{"LbEstrangeira2", "DBTextLiquidado2"}, std::pair{"lbEmAberto", "DBText11"}}) {
      auto* l = dynamic_cast<TControl*>(FindComponent(rotulo));
      auto* v = dynamic_cast<TControl*>(FindComponent(valor));
      // A hidden line takes no room: y moves on only for the lines shown, so the open value
      // follows the last visible one directly. Labels and values are found by component name, so
      // renaming one here or where it is created drops its line from the layout.
      if (!l || !v || !l->Visible()) continue;
      l->SetTop(y);
      v->SetTop(y);
      y += kLinhaRodape;
    }
    for (TControl* p : std::initializer_list<TControl*>{pLegenda, pMoedaNacional, pCotacao, pMoedaEstrangeira})
      p->SetHeight(y + 4);
  });
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "SELECT (SELECT I.CIFRA FROM TALVO_FIN.INDICE I WHERE I.CODIGO_INDICE = C.MOEDA_NACIONAL) CIFRA_NACIONAL,\n"
      "       (SELECT I.CIFRA FROM TALVO_FIN.INDICE I WHERE I.CODIGO_INDICE = C.MOEDA_ESTRANGEIRA1) CIFRA_ESTRANGEIRA1,\n"
      "       NVL(C.CONTA_MOEDA_INTERNACIONAL, 0) CONTA_MOEDA_INTERNACIONAL\n"
      "  FROM TALVO.CONFIG_TALVO C WHERE ROWNUM = 1");
  q->Open();
  std::string nacional, estrangeira1, inter1, inter2;
  double conta = 0;
  if (!q->IsEmpty()) {
    nacional = q->Fields(0).AsString();
    estrangeira1 = q->Fields(1).AsString();
    conta = valorDe(q->Fields(2).Value());
  }
  // the symbols of the title's first two foreign payment currencies
  auto c = core::NovaQuery();
  c->SQL.SetText("SELECT I.CIFRA FROM TALVO_FIN.PAGAMENTO_TITULO P, TALVO_FIN.INDICE I, TALVO.CONFIG_TALVO C\n"
                 " WHERE P.SEQUENCIAL_TITULO_PAGAR = :k AND I.CODIGO_INDICE = P.MOEDA_PAGAMENTO\n"
                 "   AND P.MOEDA_PAGAMENTO <> C.MOEDA_NACIONAL ORDER BY P.SEQUENCIAL_MOVIMENTO_BANCARIO");
  c->ParamByName("k").SetValue(m_lista.Q_TituloPagar->FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
  c->Open();
  for (; !c->Eof(); c->Next()) {
    const std::string s = c->Fields(0).AsString();
    // Keeps the first two different symbols in payment order: payments in US$, US$ and € give US$
    // and €. A third currency is not shown.
    if (inter1.empty()) inter1 = s;
    else if (inter2.empty() && s != inter1) inter2 = s;
  }
  // Example: "Liquidado" with US$ gives "Liquidado (US$) "; without a symbol the caption stays as
  // it is.
  auto compoe = [](const char* base, const std::string& simbolo) {
    return simbolo.empty() ? std::string(base) : std::string(base) + " (" + simbolo + ") ";
  };
  lbMoedaNacional->SetCaption(compoe("Moeda Nacional", nacional));
  const bool estrangeiras = !inter1.empty();
  // Nothing foreign is configured or paid: both foreign lines are hidden. The next case, no
  // foreign payment and an international account other than 1, shows one line with the symbol of
  // the first foreign currency. In the rest the lines follow the currencies actually paid, and a
  // line without a symbol is hidden.
  if (estrangeira1.empty() && conta == 0 && !estrangeiras) {
    LbEstrangeira1->SetVisible(false);
    LbEstrangeira2->SetVisible(false);
    return;
  }
  if (conta != 1 && !estrangeiras) {
    LbEstrangeira1->SetCaption(compoe("Liquidado", estrangeira1));
    LbEstrangeira1->SetVisible(true);
    LbEstrangeira2->SetVisible(false);
    return;
  }
  lbMoedaEstrangeira->SetCaption(compoe("Moeda Estrangeira", inter1));
  LbEstrangeira1->SetCaption(compoe("Liquidado", inter1));
  LbEstrangeira1->SetVisible(!inter1.empty());
  LbEstrangeira2->SetCaption(compoe("Liquidado", inter2));
  LbEstrangeira2->SetVisible(!inter2.empty());
}

// For invoice titles, a collection place registered for the user and the company is imposed: the
// field is closed, and filled in when the title is new or has none yet. A stored title keeps the
// place it has. Without a registration the field is opened, also when earlier steps of FormShow
// had closed it.
void TF_Titulo_Pagar_Detalhe::DefineLocalCobranca() {
  TQuery& t = *m_lista.Q_TituloPagar;
  if (t.FieldByName("ORIGEM").AsString() != "M") return;
  auto q = core::NovaQuery();
  q->SQL.SetText("SELECT /*PRG #4044*/ p.codigo_empresa_local, e.razao_social\n"
                 "  FROM talvo_fin.parametro_local_cobranca p, talvo_fis.empresa e\n"
                 " WHERE p.codigo_empresa_local = e.codigo_empresa\n"
                 "   AND p.codigo_empresa = :codigo_empresa\n"
                 "   AND upper(p.usuario) = upper(USER)");
  q->ParamByName("codigo_empresa").SetValue(t.FieldByName("CODIGO_EMPRESA").Value());
  q->Open();
  if (q->IsEmpty()) {
    habilita({DBEdit13, B_Local}, true);
    DBEdit13->SetColor(clWindow);
    return;
  }
  if (editando(t) &&
      (t.State() == TDataSetState::dsInsert || valorDe(t.FieldByName("CODIGO_EMPRESA_LOCAL").Value()) == 0)) {
    t.FieldByName("CODIGO_EMPRESA_LOCAL").SetValue(q->Fields(0).Value());
    t.FieldByName("RAZAO_SOCIAL_LOCAL").SetValue(q->Fields(1).Value());
  }
  habilita({DBEdit13, B_Local}, false);
  DBEdit13->SetColor(clMenu);
}

// The exchange closing belongs to a title in foreign currency. For the national currency, or when
// the configuration cannot be read, the panel is hidden. Hidden values must not stay in the title,
// so its date is emptied and its amount set to zero, putting the title in edit if needed.
void TF_Titulo_Pagar_Detalhe::ExibeFechamentoCambio() {
  TQuery& t = *m_lista.Q_TituloPagar;
  bool visivel = false;
  try {
    const Variant nacional = busca("SELECT /*PRG #4044*/ moeda_nacional FROM talvo.config_talvo", {});
    visivel = !nacional.IsClear() && valorDe(t.FieldByName("CODIGO_INDICE").Value()) != valorDe(nacional);
  } catch (const platform::Exception&) {
    visivel = false;
  }
  pnlFechamentoCambio->SetVisible(visivel);
  if (visivel || !t.Active()) return;
  if (t.FieldByName("DATA_FECHAMENTO_CAMBIO").IsNull() && valorDe(t.FieldByName("VALOR_FECHAMENTO_CAMBIO").Value()) == 0)
    return;  // nothing to clear: the title is not put in edit for nothing
  if (!editando(t)) t.Edit();
  t.FieldByName("DATA_FECHAMENTO_CAMBIO").Clear();
  t.FieldByName("VALOR_FECHAMENTO_CAMBIO").SetAsFloat(0);
}

// ---- exits -----------------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::ValidaEmpresaPermitida(double empresa, TWinControl* c) {
  // Ends the calling exit with Abort when the company is not among those allowed, so the lookups
  // of the exit do not run. The focus is put back on the field before the message, and the user
  // lands there after closing it.
  if (!busca("select 1 from talvo.empresas_permitidas where codigo_empresa = :codigo_empresa",
             {{"codigo_empresa", Variant(empresa)}})
           .IsClear())
    return;
  foca(c);
  MessageDlg("Empresa não permitida!", TMsgDlgType::mtError, mbOK);
  platform::Abort();
}

// The check works on the text typed, also outside edit; the name is fetched by the field's value
// and written only in edit. exigeNumero has to come before StrToFloat, which would raise a
// conversion error on a text that is not a number.
void TF_Titulo_Pagar_Detalhe::DBEdit13Exit(TObject*) {
  if (DBEdit13->Text().empty()) return;
  exigeNumero(DBEdit13, DBEdit13->Text());
  ValidaEmpresaPermitida(platform::StrToFloat(platform::Trim(DBEdit13->Text())), DBEdit13);
  TQuery& t = *m_lista.Q_TituloPagar;
  if (!editando(t)) return;
  t.FieldByName("RAZAO_SOCIAL_LOCAL").SetValue(core::BuscaValorCampo(
      "TALVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", t.FieldByName("CODIGO_EMPRESA_LOCAL").Value()));
}

void TF_Titulo_Pagar_Detalhe::DBEdit20Exit(TObject*) {
  if (DBEdit20->Text().empty()) return;
  exigeNumero(DBEdit20, DBEdit20->Text());
  ValidaEmpresaPermitida(platform::StrToFloat(platform::Trim(DBEdit20->Text())), DBEdit20);
  TQuery& t = *m_lista.Q_TituloPagar;
  // The collection place depends on the company, so it is decided again here, before the edit
  // test, because it also sets whether the field is open.
  DefineLocalCobranca();
  if (!editando(t)) return;
  t.FieldByName("RAZAO_SOCIAL_EMPRESA").SetValue(core::BuscaValorCampo(
      "TALVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", t.FieldByName("CODIGO_EMPRESA").Value()));
}

// Stricter than the other exits: an empty code, a title not in edit and a species the user may not
// use all end in the same message, an emptied field and Abort. The condition is the one
// B_EspecieClick lists by, so what can be picked can also be typed.
void TF_Titulo_Pagar_Detalhe::DBEdit15Exit(TObject*) {
  TQuery& t = *m_lista.Q_TituloPagar;
  const std::string condicao = "EXISTS (SELECT 1 FROM TALVO_FIN.ESPECIE_TITULO_USUARIO U WHERE U.ID_ESPECIE_TITULO = "
                               "E.SEQUENCIAL_ESPECIE_TITULO AND U.USUARIO = UPPER(TRIM(USER)))";
  const Variant descricao =
      DBEdit15->Text().empty() ? Variant::Null()
                               : core::BuscaValorCampo("TALVO_FIN.ESPECIE_TITULO E", "E.DESCRICAO", "E.CODIGO_ESPECIE",
                                                       condicao, Variant(DBEdit15->Text()));
  if (DBEdit15->Text().empty() || !editando(t) || descricao.IsClear()) {
    MessageDlg("Espécie de título não permitida para o usuário! Por favor, verifique!", TMsgDlgType::mtInformation,
               mbOK);
    DBEdit15->SetText("");
    if (editando(t)) {
      t.FieldByName("CODIGO_ESPECIE").Clear();
      t.FieldByName("DESCRICAO_ESPECIE_TITULO").Clear();
    }
    platform::Abort();
  }
  t.FieldByName("DESCRICAO_ESPECIE_TITULO").SetValue(descricao);
}

// Looks up active suppliers only. An unknown or inactive code empties the name without a message
// or Abort, so the missing name is the user's only sign; the save is not stopped here.
void TF_Titulo_Pagar_Detalhe::DBEdit2Exit(TObject*) {
  if (DBEdit2->Text().empty()) return;
  exigeNumero(DBEdit2, DBEdit2->Text());
  TQuery& t = *m_lista.Q_TituloPagar;
  if (!editando(t)) return;
  auto q = core::NovaQuery();
  q->SQL.SetText("SELECT /*PRG #4044*/ codigo_fornecedor, razao_social, cgc, "
                 "TALVO_MAT.SITUACAO_FORNECEDOR(codigo_fornecedor) situacao, tipo_pessoa, id_entidade "
                 "  FROM talvo_mat.fornecedor  WHERE codigo_fornecedor = :codigo_fornecedor and situacao = 'A' ");
  q->ParamByName("codigo_fornecedor").SetValue(t.FieldByName("CODIGO_FORNECEDOR").Value());
  q->Open();
  if (q->IsEmpty()) {
    t.FieldByName("RAZAO_SOCIAL_FORNECEDOR").Clear();
    return;
  }
  t.FieldByName("RAZAO_SOCIAL_FORNECEDOR").SetValue(q->FieldByName("razao_social").Value());
  t.FieldByName("CGC_FORNECEDOR").SetValue(q->FieldByName("cgc").Value());
}

// An empty currency is refused while in edit and the exchange panel is left as it was. Otherwise
// the panel is decided again, because it depends on the currency just typed.
void TF_Titulo_Pagar_Detalhe::DBEdit4Exit(TObject*) {
  TQuery& t = *m_lista.Q_TituloPagar;
  if (editando(t)) {
    if (DBEdit4->Text().empty()) {
      MessageDlg("Moeda Inválida", TMsgDlgType::mtWarning, mbOK);
      foca(DBEdit4);
      return;
    }
    exigeNumero(DBEdit4, DBEdit4->Text());
    t.FieldByName("DESCRICAO_INDICE").SetValue(core::BuscaValorCampo("TALVO_FIN.INDICE", "DESCRICAO", "CODIGO_INDICE",
                                                                     "", t.FieldByName("CODIGO_INDICE").Value()));
  }
  ExibeFechamentoCambio();
}

void TF_Titulo_Pagar_Detalhe::DBEdit10Exit(TObject*) {
  if (DBEdit10->Text().empty()) return;
  exigeNumero(DBEdit10, DBEdit10->Text());
  TQuery& t = *m_lista.Q_TituloPagar;
  if (!editando(t)) return;
  t.FieldByName("NOME_BANCO").SetValue(
      core::BuscaValorCampo("TALVO_FIN.BANCO", "NOME", "CODIGO_BANCO", "", t.FieldByName("CODIGO_BANCO").Value()));
}

// ---- lookups ------------------------------------------------------------------------------

namespace {

// The shared lookup dialogs are made at load; made here when a host has not made them.
Variant pesquisa(const std::string& sql, int resultado, bool palavra) {
  if (!core::F_PesquisaGlobal) core::F_PesquisaGlobal = Create<core::TF_PesquisaGlobal>(nullptr);
  core::TF_PesquisaGlobal* p = core::F_PesquisaGlobal;
  p->Query->Close();
  p->Query->SQL.SetText(sql);
  // resultado counts the columns of the statement from 1: in the species lookup the code is the
  // second column, hence 2; in the company lookup it is the first.
  p->ResultField = resultado;
  p->WordSearch = palavra;
  return p->Open();
}

Variant pesquisa5(const std::string& sql, int resultado, int padrao, int operador = 1) {
  if (!core::F_PesquisaGlobal5) core::F_PesquisaGlobal5 = Create<core::TF_PesquisaGlobal5>(nullptr);
  return core::F_PesquisaGlobal5->Open(sql, resultado, padrao, operador, core::pgStyle::pgWordSearch, "");
}

/// A key of the title row as an SQL number (the lookups' statements take no parameters).
std::string numeroSql(const Variant& v) {
  if (v.IsClear()) return "NULL";
  const double d = v.AsFloat();
  // FormatFloat with "0" gives a whole number without separators or decimals, so what enters the
  // statement is digits, a minus sign or NULL. With NULL a comparison by equality matches no row,
  // and a lookup that depends on the key comes up empty.
  return std::isfinite(d) ? platform::FormatFloat("0", d) : "NULL";
}

constexpr const char* kSqlEmpresas =
    "select /*PRG #4044*/ codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" from talvo_fis.empresa\n"
    " where codigo_empresa in (select * from talvo.empresas_permitidas)";

}  // namespace

// The common end of the lookups. A dialog left without a choice changes nothing. Otherwise the
// title goes into edit, receives the value, and the field's exit is called by hand: it checks the
// choice and fetches its description just as for a typed code. saida is null where no exit is to
// run at once.
template <class Escolha>
void TF_Titulo_Pagar_Detalhe::escolheNoTitulo(const Escolha& escolha, const char* coluna, TWinControl* edit,
                                              void (TF_Titulo_Pagar_Detalhe::*saida)(TObject*)) {
  if (escolha.IsClear()) return;
  TQuery& t = *m_lista.Q_TituloPagar;
  if (!editando(t)) t.Edit();
  t.FieldByName(coluna).SetValue(escolha);
  if (saida) (this->*saida)(edit);
}

// The lookups share one course: focus on the edit, the dialog, then escolheNoTitulo with the
// edit's own exit. A company picked from the list thus passes the same ValidaEmpresaPermitida as a
// typed one.
void TF_Titulo_Pagar_Detalhe::B_LocalClick(TObject*) {
  foca(DBEdit13);
  escolheNoTitulo(pesquisa5(kSqlEmpresas, 1, 2), "CODIGO_EMPRESA_LOCAL", DBEdit13,
                  &TF_Titulo_Pagar_Detalhe::DBEdit13Exit);
}

void TF_Titulo_Pagar_Detalhe::b_EmpresaClick(TObject*) {
  foca(DBEdit20);
  escolheNoTitulo(pesquisa5(kSqlEmpresas, 1, 2), "CODIGO_EMPRESA", DBEdit20, &TF_Titulo_Pagar_Detalhe::DBEdit20Exit);
}

void TF_Titulo_Pagar_Detalhe::B_EspecieClick(TObject*) {
  foca(DBEdit15);
  escolheNoTitulo(pesquisa("SELECT /*PRG #4044*/ E.descricao \"Descrição\", E.Codigo_especie \"Código\"\n"
                           "  FROM TALVO_FIN.ESPECIE_TITULO E\n"
                           " WHERE EXISTS (SELECT 1 FROM talvo_fin.especie_titulo_usuario U\n"
                           "                WHERE U.id_especie_titulo = E.sequencial_especie_titulo\n"
                           "                  AND U.usuario = UPPER(TRIM(USER)))\n"
                           " ORDER BY E.descricao",
                           2, false),
                  "CODIGO_ESPECIE", DBEdit15, &TF_Titulo_Pagar_Detalhe::DBEdit15Exit);
}

void TF_Titulo_Pagar_Detalhe::b_FornecedorClick(TObject*) {
  foca(DBEdit2);
  // Lists active suppliers, the same condition DBEdit2Exit checks. The join also leaves out a
  // supplier without a row in v_entidade.
  escolheNoTitulo(pesquisa5("SELECT /*PRG #4044*/ F.razao_social \"Nome\", F.codigo_fornecedor \"Código\",\n"
                            "       F.cgc \"CNPJ\", F.nome_fantasia \"Nome Fantasia\"\n"
                            "  FROM TALVO_MAT.Fornecedor F, talvo_ven.v_entidade e\n"
                            " WHERE e.id_entidade = F.id_entidade AND F.situacao = 'A'",
                            2, 1),
                  "CODIGO_FORNECEDOR", DBEdit2, &TF_Titulo_Pagar_Detalhe::DBEdit2Exit);
}

void TF_Titulo_Pagar_Detalhe::b_BancoClick(TObject*) {
  foca(DBEdit10);
  // The statement carries the :wordsearch parameter, and the last argument, true, tells the dialog
  // to search by word. Change one together with the other.
  escolheNoTitulo(pesquisa("SELECT /*PRG #4044*/ Nome \"Banco\", Codigo_Banco \"Código\" FROM TALVO_FIN.Banco\n"
                           " WHERE nome like :wordsearch ",
                           2, true),
                  "CODIGO_BANCO", DBEdit10, &TF_Titulo_Pagar_Detalhe::DBEdit10Exit);
}

void TF_Titulo_Pagar_Detalhe::b_indiceClick(TObject*) {
  foca(DBEdit4);
  escolheNoTitulo(pesquisa("SELECT /*PRG #4044*/ descricao \"Descricao\", codigo_indice \"Código\" "
                           "FROM TALVO_FIN.Indice",
                           2, false),
                  "CODIGO_INDICE", DBEdit4, &TF_Titulo_Pagar_Detalhe::DBEdit4Exit);
}

// The value is the base of other amounts, so the cost rows, the fine and the daily interest are
// redone first, each percentage from the new value. Only a new title also gets its values in both
// currencies; for a stored one they come with the query.
void TF_Titulo_Pagar_Detalhe::DBEdit7Exit(TObject*) {
  GeraCustoTituloPagar();
  dbMultaPercExit(dbMultaPerc);
  dbMoraPercExit(dbMoraPerc);
  TQuery& t = *m_lista.Q_TituloPagar;
  if (t.State() != TDataSetState::dsInsert) return;
  // a new title's values in both currencies, at the index's quotation of the day (1 without one)
  auto F = [&](const char* c) -> platform::db::TField& { return t.FieldByName(c); };
  Q_Cotacao->Close();
  Q_Cotacao->Open();
  const Variant hoje = busca("SELECT TALVO_FIN.VALOR_INDICE(:i, TRUNC(SYSDATE)) FROM DUAL", {{"i", F("CODIGO_INDICE").Value()}});
  const double taxa = hoje.IsClear() || valorDe(hoje) == 0 ? 1.0 : valorDe(hoje);
  const double valor = valorDe(F("VALOR").Value());
  // Index 1 is treated as the local currency. With index 2, value 100 and a quotation of 5:
  // VALOR_TOTAL 100, VALOR_TITULO 500, VALOR_ATUALIZADO 500, VALOR_ABERTO 100. With index 1 and a
  // quotation of 1 all four are 100.
  const bool real = valorDe(F("CODIGO_INDICE").Value()) == 1;
  F("VALOR_TOTAL").SetAsFloat(real ? valor * taxa : valor);
  F("VALOR_TITULO").SetAsFloat(real ? valor : valor * taxa);
  F("VALOR_ATUALIZADO").SetAsFloat(valor * taxa);
  F("VALOR_ABERTO").SetAsFloat(valor);
  F("VALOR_CAMBIO").SetValue(Q_Cotacao->FieldByName("VALOR_CAMBIO").Value());
  F("COTACAO_HOJE").SetValue(Q_Cotacao->FieldByName("COTACAO_HOJE").Value());
}

// The fine is the percentage of the title's value: 2 on 1500 gives 30. A percentage of zero leaves
// a fine typed by hand as it is. The net value is computed again in either case.
void TF_Titulo_Pagar_Detalhe::dbMultaPercExit(TObject*) {
  TQuery& t = *m_lista.Q_TituloPagar;
  if (editando(t) && valorDe(t.FieldByName("JUROS_MULTA").Value()) > 0)
    t.FieldByName("MULTA").SetAsFloat(valorDe(t.FieldByName("JUROS_MULTA").Value()) *
                                      valorDe(t.FieldByName("VALOR").Value()) / 100);
  Calcula_Valor_Liquido();
}

// The daily interest is the percentage of the value: 0.1 on 1500 gives 1.50 a day. Daily interest
// and a fixed VALOR_JUROS exclude each other; when both are present the fixed amount is set to
// zero, before the net value is computed from them.
void TF_Titulo_Pagar_Detalhe::dbMoraPercExit(TObject*) {
  TQuery& t = *m_lista.Q_TituloPagar;
  if (!editando(t)) return;
  if (valorDe(t.FieldByName("JUROS_MORA").Value()) > 0)
    t.FieldByName("MORA_DIARIA").SetAsFloat(valorDe(t.FieldByName("JUROS_MORA").Value()) *
                                            valorDe(t.FieldByName("VALOR").Value()) / 100);
  if (valorDe(t.FieldByName("MORA_DIARIA").Value()) != 0 && valorDe(t.FieldByName("VALOR_JUROS").Value()) != 0)
    t.FieldByName("VALOR_JUROS").SetAsFloat(0);
  Calcula_Valor_Liquido();
}

// The due date is required, and without it the exit aborts. A discount limit after the due date,
// such as the 12th for a title due on the 10th, is emptied and the focus goes there, without
// Abort; the same day is accepted.
void TF_Titulo_Pagar_Detalhe::DBDateEdit3Exit(TObject*) {
  TQuery& t = *m_lista.Q_TituloPagar;
  if (t.FieldByName("DATA_VENCIMENTO").IsNull()) {
    MessageDlg("Atenção! Informe a data de vencimento! ", TMsgDlgType::mtInformation, mbOK);
    foca(DBDateEdit3);
    platform::Abort();
  }
  if (!DBDateEdit4->Text().empty() && !t.FieldByName("DATA_DESCONTO").IsNull() &&
      t.FieldByName("DATA_VENCIMENTO").AsDateTime() < t.FieldByName("DATA_DESCONTO").AsDateTime()) {
    MessageDlg("ATENÇÃO: A Data Limite para o Desconto não pode ser maior que a Data de Vencimento do Título!",
               TMsgDlgType::mtInformation, mbOK);
    if (editando(t)) t.FieldByName("DATA_DESCONTO").Clear();
    foca(DBDateEdit4);
  }
}

// ---- the distribution table ---------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::SpeedButton4Click(TObject*) {
  foca(Edit2);
  core::TF_PesquisaGlobal* p = core::F_PesquisaGlobal;
  // p is used right after this, so the call must not return when the dialog is missing. Unlike
  // pesquisa, no dialog is made here.
  if (!p) core::Indisponivel("A pesquisa de tabelas de rateio");
  p->Query->Close();
  p->Query->SQL.SetText("SELECT /*PRG #4044*/ id_tabela_rateio \"Tabela\", descricao \"Descrição\" "
                        "FROM talvo_ger.tabela_rateio ORDER BY descricao");
  p->ResultField = 1;
  p->WordSearch = false;
  const Variant escolha = p->Open();
  if (escolha.IsClear()) return;
  Edit2->SetText(escolha.AsString());
  Edit2Exit(Edit2);
}

// Only shows the description of the table; a text that is not a number, or an unknown table,
// brings no message. SpeedButton5Click makes the stricter check and uses this caption in its
// question.
void TF_Titulo_Pagar_Detalhe::Edit2Exit(TObject*) {
  double n = 0;
  const bool numerico = platform::TryStrToFloat(platform::Trim(Edit2->Text()), n);
  const Variant d = numerico ? core::BuscaValorCampo("TALVO_GER.TABELA_RATEIO", "DESCRICAO", "ID_TABELA_RATEIO", "",
                                                     Variant(n))
                             : Variant::Null();
  Label44->SetCaption(d.IsClear() ? "" : d.AsString());
}

void TF_Titulo_Pagar_Detalhe::SpeedButton5Click(TObject*) {
  TQuery& t = *m_lista.Q_TituloPagar;
  auto F = [&](const char* c) -> platform::db::TField& { return t.FieldByName(c); };
  const Variant guardado = busca("SELECT VALOR FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :k",
                                 {{"k", F("SEQUENCIAL_TITULO_PAGAR").Value()}});
  // The procedure called below works on the stored title, so the title is saved first when it is
  // new, when its value differs from the stored one, or when it is in edit and unpaid. This
  // happens before the table is looked at: with no table typed the click ends after saving.
  const bool salva = t.State() == TDataSetState::dsInsert || valorDe(guardado) != valorDe(F("VALOR").Value()) ||
                     (t.State() == TDataSetState::dsEdit && F("DATA_BAIXA").IsNull());
  if (salva) {
    if (m_lista.utiliza_devolucao == 1) {
      Gravar(t);
    } else {
      Grava();
      if (!editando(t)) t.Edit();
    }
  }
  const std::string tabela = platform::Trim(Edit2->Text());
  if (tabela.empty()) return;
  std::int64_t numeroTabela = 0;
  // A table key is a whole number. Edit2Exit accepts any number for its description, so a text
  // such as 1.5 is stopped only here.
  if (!platform::TryStrToInt64(tabela, numeroTabela)) {
    MessageDlg("A tabela informada (" + tabela + ") não é um número válido!", TMsgDlgType::mtError, mbOK);
    foca(Edit2);
    platform::Abort();
  }
  if (MessageDlg("Deseja incluir a Distribuição Financeira com base na Tabela " + Label44->Caption() + "?",
                 TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
    return;
  // The table's rows all or none: the block without its COMMIT, in a unit of its own.
  platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
  auto b = core::NovaQuery();
  b->SQL.SetText("begin\n"
                 "talvo_ger.pkg_tabela_rateio_item.incluir_custo_titulo_pagar(:p_id_tabela_rateio, "
                 ":p_sequencial_titulo_pagar);\n"
                 "end;");
  b->ParamByName("p_id_tabela_rateio").SetAsFloat(static_cast<double>(numeroTabela));
  b->ParamByName("p_sequencial_titulo_pagar").SetValue(F("SEQUENCIAL_TITULO_PAGAR").Value());
  b->ExecSQL();
  tx.Commit();
  reabreCusto();
}

// ---- payee and contract --------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::edtFavorecidoExit(TObject*) {
  // Fills in the payee's name, document and bank account. A payee is valid only if the title's
  // supplier (F2) has an account registered in that payee's favour (F), so the supplier must be
  // set first. If there are several accounts, the one with the lowest key is used.
  TQuery& t = *m_lista.Q_TituloPagar;
  auto F = [&](const char* c) -> platform::db::TField& { return t.FieldByName(c); };
  if (valorDe(F("CODIGO_FAVORECIDO").Value()) == 0 || !editando(t)) return;
  auto q = core::NovaQuery();
  q->SQL.SetText("SELECT F.ID_ENTIDADE, F.RAZAO_SOCIAL, F.CGC, F.TIPO_PESSOA, CCE.CODIGO_BANCO, CCE.AGENCIA,\n"
                 "       CCE.DIGITO_AGENCIA, CCE.CONTA, CCE.DIGITO_CONTA, B.NOME NOME_BANCO, CCE.TIPO_PESSOA_FAVORECIDO\n"
                 "  FROM TALVO_FIN.CONTA_CORRENTE_ENTIDADE CCE, TALVO_MAT.FORNECEDOR F, TALVO_MAT.FORNECEDOR F2,\n"
                 "       TALVO_FIN.BANCO B\n"
                 " WHERE F.CODIGO_FORNECEDOR = :favorecido AND B.CODIGO_BANCO(+) = CCE.CODIGO_BANCO\n"
                 "   AND CCE.ID_ENTIDADE_FAVORECIDO = F.ID_ENTIDADE AND CCE.ID_ENTIDADE = F2.ID_ENTIDADE\n"
                 "   AND F2.CODIGO_FORNECEDOR = :fornecedor\n"
                 " ORDER BY CCE.ID_CONTA_CORRENTE_ENTIDADE");
  q->ParamByName("favorecido").SetValue(F("CODIGO_FAVORECIDO").Value());
  q->ParamByName("fornecedor").SetValue(F("CODIGO_FORNECEDOR").Value());
  q->Open();
  // Without an account the fields shown on the tab are emptied, so they do not go on describing
  // the previous payee, and the exit is aborted.
  if (q->IsEmpty()) {
    for (const char* c : {"RAZAO_FAVORECIDO", "CGC_FAVORECIDO", "BANCO_FAV", "CODIGO_AGENCIA_FAV", "CONTA_CORRENTE_FAV"})
      F(c).Clear();
    MessageDlg("Favorecido inválido, ou não ativo no Sistema!", TMsgDlgType::mtWarning, mbOK);
    platform::Abort();
  }
  auto Q = [&](const char* c) { return q->FieldByName(c).AsString(); };
  F("RAZAO_FAVORECIDO").SetAsString(Q("RAZAO_SOCIAL"));
  F("CGC_FAVORECIDO").SetAsString(Q("CGC"));
  F("BANCO_FAV").SetAsString(Q("CODIGO_BANCO") + "-" + Q("NOME_BANCO"));
  // The texts for the screen join number and check digit: agency 1234 with digit 5 reads 1234-5.
  // The CCE fields below keep the two parts apart.
  F("CODIGO_AGENCIA_FAV").SetAsString(Q("AGENCIA") + "-" + Q("DIGITO_AGENCIA"));
  F("CONTA_CORRENTE_FAV").SetAsString(Q("CONTA") + "-" + Q("DIGITO_CONTA"));
  F("CODIGO_BANCO_FAVORECIDO_CCE").SetValue(q->FieldByName("CODIGO_BANCO").Value());
  F("TIPO_PESSOA_FAVORECIDO_CCE").SetAsString(Q("TIPO_PESSOA_FAVORECIDO"));
  F("CONTA_FAVORECIDO_CCE").SetAsString(Q("CONTA"));
  F("DIGITO_CONTA_FAVORECIDO_CCE").SetAsString(Q("DIGITO_CONTA"));
  F("AGENCIA_FAVORECIDO_CCE").SetAsString(Q("AGENCIA"));
  F("DIGITO_AGENCIA_CCE").SetAsString(Q("DIGITO_AGENCIA"));
  // J means a legal entity, with CNPJ; whatever else the account holds is treated as a person,
  // with CPF. The label and the edit mask both follow this one test.
  const bool juridica = Q("TIPO_PESSOA_FAVORECIDO") == "J";
  lblCNPJ->SetCaption(juridica ? "CNPJ" : "CPF");
  const Variant mascara = busca("SELECT DECODE(:TIPO_ENTIDADE, 'J', C.MASCARA_CNPJ, 'F', C.MASCARA_CPF) MASCARA "
                                "FROM TALVO.CONFIG_TALVO C",
                                {{"TIPO_ENTIDADE", Variant(juridica ? "J" : "F")}});
  F("CGC_FAVORECIDO").EditMask = mascara.IsClear() ? std::string() : mascara.AsString();
}

void TF_Titulo_Pagar_Detalhe::DBEdit18Exit(TObject*) {
  // Checks the contract only when the group stands on T and something was typed. It must be of
  // type FO, DP or CG and belong to the title's supplier; a contract without a supplier fits any
  // title that has one. A title without a supplier is refused, since a comparison with null does
  // not hold in Oracle.
  TQuery& t = *m_lista.Q_TituloPagar;
  const int i = RG_Origem->ItemIndex();
  if (i < 0 || RG_Origem->Values[std::size_t(i)] != "T" || platform::Trim(DBEdit18->Text()).empty()) return;
  const Variant c = busca("SELECT C.ID_CONTRATO FROM TALVO_FIN.CONTRATO C, TALVO_FIN.TIPO_CONTRATO T\n"
                          " WHERE C.ID_CONTRATO = :id AND T.ID_TIPO_CONTRATO = C.ID_TIPO_CONTRATO\n"
                          "   AND T.TIPO IN ('FO', 'DP', 'CG')\n"
                          "   AND NVL(C.CODIGO_FORNECEDOR, :fornecedor) = :fornecedor",
                          {{"id", t.FieldByName("ID_CONTRATO").Value()},
                           {"fornecedor", t.FieldByName("CODIGO_FORNECEDOR").Value()}});
  if (!c.IsClear()) return;
  MessageDlg("Este contrato não pertence a este fornecedor !", TMsgDlgType::mtWarning, mbOK);
  foca(DBEdit18);
  platform::Abort();
}

void TF_Titulo_Pagar_Detalhe::btnFavorecidoClick(TObject*) {
  TQuery& t = *m_lista.Q_TituloPagar;
  // The list shows only payees registered for the supplier, so without a supplier there is nothing
  // to look up and the click ends here.
  if (t.FieldByName("CODIGO_FORNECEDOR").IsNull()) {
    MessageDlg("Informe o Fornecedor!", TMsgDlgType::mtError, mbOK);
    platform::Abort();
  }
  foca(edtFavorecido);
  escolheNoTitulo(pesquisa5("SELECT /*PRG #4044*/ F.CODIGO_FORNECEDOR \"Código\", F.RAZAO_SOCIAL \"Razão Social\",\n"
                            "       CCE.CONTA || '-' || CCE.DIGITO_CONTA \"Conta\",\n"
                            "       CCE.AGENCIA || '-' || CCE.DIGITO_AGENCIA \"Agência\", F.CGC \"CNPJ\"\n"
                            "  FROM TALVO_FIN.CONTA_CORRENTE_ENTIDADE CCE, TALVO_MAT.FORNECEDOR F, TALVO_MAT.FORNECEDOR F2\n"
                            " WHERE F.ID_ENTIDADE = CCE.ID_ENTIDADE_FAVORECIDO AND CCE.ID_ENTIDADE = F2.ID_ENTIDADE\n"
                            "   AND F2.CODIGO_FORNECEDOR = " +
                                numeroSql(t.FieldByName("CODIGO_FORNECEDOR").Value()),
                            1, 2, 3),
                  "CODIGO_FAVORECIDO", edtFavorecido, &TF_Titulo_Pagar_Detalhe::edtFavorecidoExit);
}

void TF_Titulo_Pagar_Detalhe::B_ContratoClick(TObject*) {
  TQuery& t = *m_lista.Q_TituloPagar;
  foca(DBEdit18);
  const std::string fornecedor = numeroSql(t.FieldByName("CODIGO_FORNECEDOR").Value());
  // No exit is passed: the focus is on DBEdit18, and its own exit checks the contract when the
  // user leaves it. For a title without a supplier the comparison is with NULL, so the list holds
  // only contracts without one.
  escolheNoTitulo(
      pesquisa5("SELECT /*PRG #4044*/ C.CODIGO_EMPRESA \"Empresa\", C.ID_CONTRATO \"Contrato\",\n"
                "       (SELECT F.RAZAO_SOCIAL FROM TALVO_MAT.FORNECEDOR F\n"
                "         WHERE F.CODIGO_FORNECEDOR = NVL(C.CODIGO_FORNECEDOR, T.CODIGO_FORNECEDOR_TIT)) \"Fornecedor\",\n"
                "       C.DATA_EMISSAO \"Emissão\", C.DATA_VENCIMENTO \"Vencimento\", C.VALOR \"Valor\"\n"
                "  FROM TALVO_FIN.CONTRATO C, TALVO_FIN.TIPO_CONTRATO T\n"
                " WHERE T.ID_TIPO_CONTRATO = C.ID_TIPO_CONTRATO AND T.TIPO IN ('FO', 'DP', 'CG')\n"
                "   AND (C.CODIGO_FORNECEDOR IS NULL OR C.CODIGO_FORNECEDOR = " + fornecedor + ")\n"
                " ORDER BY C.ID_CONTRATO",
                2, 1),
      "ID_CONTRATO", DBEdit18, nullptr);
}

void TF_Titulo_Pagar_Detalhe::b_MatriculaClick(TObject*) {
  TQuery& t = *m_lista.Q_TituloPagar;
  foca(dbdtDocumento);
  const Variant matricula = pesquisa5(
      "SELECT /*PRG #4044*/ M.ID_MATRICULA \"Matricula\", M.ANO \"Ano\", M.ID_PESSOA_MATRICULADA \"Código\",\n"
      "       P.NOME \"Aluno\", M.SITUACAO \"Situação\"\n"
      "  FROM TALVO_ACAD.MATRICULA M, TALVO_ACAD.PESSOA P, TALVO_ACAD.SERIE S, TALVO_ACAD.CURSO C\n"
      " WHERE P.ID_PESSOA = M.ID_PESSOA_MATRICULADA AND S.ID_SERIE = M.ID_SERIE AND C.ID_CURSO = S.ID_CURSO\n"
      "   AND C.CODIGO_EMPRESA = " + numeroSql(t.FieldByName("CODIGO_EMPRESA").Value()) + "\n"
      " ORDER BY P.NOME, M.ANO",
      1, 1);
  // DOCUMENTO gets the enrolment key as plain digits. The test for an empty choice has to come
  // first, because numeroSql would turn it into the text NULL and escolheNoTitulo would store that
  // as a document.
  escolheNoTitulo(matricula.IsClear() ? matricula : Variant(numeroSql(matricula)), "DOCUMENTO", dbdtDocumento,
                  nullptr);
}

void TF_Titulo_Pagar_Detalhe::RG_OrigemExit(TObject*) {
  // Leaving the group on T leads to the contract, under the condition by which RG_OrigemChange
  // shows it: no exchange contract. Keep the two alike, or the focus would go to a hidden edit.
  const int i = RG_Origem->ItemIndex();
  if (i < 0 || std::size_t(i) >= RG_Origem->Values.size() || RG_Origem->Values[std::size_t(i)] != "T") return;
  if (valorDe(m_lista.Q_TituloPagar->FieldByName("CONTRATO_CAMBIO").Value()) == 0) foca(DBEdit18);
}

}  // namespace payables
