// U_Titulo_Pagar_Detalhe_Modalidades.cpp - the payable editor's tab
// "Modalidade Pagamento": the title's payment-modality rows (cached, with
// the supplier's bank data as fall-back), their totals, the defaults of a
// new row, the rules that run whenever a row is posted, and the title's
// portfolio value (VALOR_CARTEIRA) recomputed and saved when the grid opens.
//
// The rows are entered in the modality editor (U_Titulo_Pagar_Detalhe_
// Modalidade.h), which posts, applies and commits them in one unit; a rule
// that refuses aborts that post, so nothing is written and the editor stays
// open with the row in edit.
#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/CriaControle.h"
#include "core/forms/Montagem.h"
#include "core/utils/DigitoVerificador.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payables/U_Titulo_Pagar_Detalhe_p.h"
#include "payables/U_Titulo_Pagar_p.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <cmath>
#include <string>

namespace payables {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TField;
using platform::db::TQuery;
using namespace detalhe;

namespace {

/// The stored columns of a modality row, in the order of the insert statement.
constexpr const char* kColunasModalidade[] = {
    "ID_TITULO_PAGAR_MODALIDADE", "SEQUENCIAL_TITULO_PAGAR", "VALOR", "MODALIDADE_PAGAMENTO",
    "RAZAO_SOCIAL_FAVORECIDO", "TIPO_PESSOA_FAVORECIDO", "CNPJ_CPF_FAVORECIDO", "CODIGO_BANCO_FORNECEDOR",
    "CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR",
    "TIPO_DOCUMENTO", "CAMPO_LIVRE", "FINALIDADE_DOC", "TIPO_CONTA", "INSTRUCAO", "CARTEIRA", "VALOR_DOCUMENTO",
    "FATOR_VENCIMENTO", "CODIGO_BANCO", "CODIGO_EMPRESA_LOCAL", "DIGITO_CODIGO_BARRA", "NOSSO_NUMERO",
    "HORA_CONSULTA_SALDO", "CODIGO_BANCO_MODALIDADE", "CODIGO_COMPENSACAO", "ID_PARAMETRO_PAGAMENTO_INSS",
    "DESCRICAO_MODALIDADE", "TIPO_CONTRIBUINTE", "ID_CONTRIBUINTE", "NOME_CONTRIBUINTE", "CODIGO_RECEITA_TRIBUTO",
    "NUMERO_REFERENCIA_TRIBUTO", "CODIGO_DIVIDA_ATIVA", "INSCRICAO_ESTADUAL", "NUMERO_PARCELA_NOTIFICACAO",
    "EXERCICIO", "RENAVAM", "UNIDADE_FEDERATIVA", "CODIGO_MUNICIPIO", "PLACA", "VALOR_RECEITA_BRUTA_ACUMULADA",
    "PAGAMENTO_FGTS", "ID_FGTS", "NUMERO_LACRE_CONECT_SOCIAL", "DIGITO_LACRE_CONECT_SOCIAL", "CODIGO_FILIAL",
    "LINHA_DIGITAVEL_BOLETO", "VALOR_HONORARIO", "CODIGO_INDICE", "CODIGO_BARRA_BOLETO", "VALOR_OUTRAS_ENTIDADES",
    "ID_TIPO_CODBAR", "NOVO_RENAVAM", "CODIGO_RASTREAMENTO", "RECONHECIMENTO_DIVIDA", "CODIGO_MOTIVO_ALEGACAO",
    "MOEDA", "DATA_VENCIMENTO_BOLETO", "DATA_PAGAMENTO_BOLETO", "RAZAO_SOCIAL_PAGADOR", "TIPO_PESSOA_PAGADOR",
    "CNPJ_CPF_PAGADOR", "RAZAO_SOCIAL_SACADOR", "TIPO_PESSOA_SACADOR", "CNPJ_CPF_SACADOR", "TIPO_CHAVE", "CHAVE_PIX",
    "PIX_QRCODE", "INDICATIVO_FORMA_PAGAMENTO", "COMP_TIPO_SERVICO", "FINALIDADE_TED"};

/// The first active account of the supplier's entity: `coluna` of it.
std::string contaAtiva(const char* coluna) {
  // The lowest ID_CONTA_CORRENTE_ENTIDADE with ATIVA = 1 counts as the first account. The text
  // refers to the alias F, so it works only inside a statement that selects FORNECEDOR under that
  // name. With no active account MIN gives Null, no row matches, and the subquery itself is Null.
  return std::string("(SELECT C.") + coluna +
         " FROM TALVO_FIN.CONTA_CORRENTE_ENTIDADE C WHERE C.ID_CONTA_CORRENTE_ENTIDADE = "
         "(SELECT MIN(C2.ID_CONTA_CORRENTE_ENTIDADE) FROM TALVO_FIN.CONTA_CORRENTE_ENTIDADE C2 "
         "WHERE C2.ID_ENTIDADE = F.ID_ENTIDADE AND C2.ATIVA = 1))";
}

/// The favoured account: the row's value, else the supplier's, else its first active account's.
struct Recuo {
  // Names both the stored column of the modality row and the alias its fall-back gets in the
  // result, so fields and update parameters keep one name.
  const char* coluna;
  // Column of TALVO_MAT.FORNECEDOR read when the row's own is Null.
  const char* fornecedor;
  // Column of TALVO_FIN.CONTA_CORRENTE_ENTIDADE, passed to contaAtiva when the supplier's is Null
  // too.
  const char* conta;
};
// Each column falls back by itself: a row that stores a bank but no agency shows its own bank next
// to the supplier's agency. A column added here must also be in kColunasModalidade, or it is shown
// but not stored.
constexpr Recuo kRecuos[] = {{"CODIGO_BANCO_FORNECEDOR", "CODIGO_BANCO", "CODIGO_BANCO"},
                             {"CODIGO_AGENCIA_FORNECEDOR", "CODIGO_AGENCIA", "AGENCIA"},
                             {"DIGITO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA", "DIGITO_AGENCIA"},
                             {"CONTA_CORRENTE_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR", "CONTA"},
                             {"DIGITO_CONTA_FORNECEDOR", "DIGITO_CONTA_CORRENTE", "DIGITO_CONTA"}};

// Tells sqlModalidade which columns to leave out of its plain "M." list, because it writes them
// itself inside NVL. Without this the result would hold two columns of the same name.
bool recuo(std::string_view c) {
  for (const Recuo& r : kRecuos)
    if (c == r.coluna) return true;
  // These three fall back to the supplier only, not to an account, so they have no entry in
  // kRecuos.
  return c == "TIPO_PESSOA_FAVORECIDO" || c == "TIPO_CHAVE" || c == "CHAVE_PIX";
}

// Sums the amounts of the title's rows that have an electronic payment item with the given
// RETORNO. IN is used instead of a join so that a row counts once however many items match: a row
// of 100 with two 'R' items adds 100, not 200. The argument is pasted into the SQL as it stands,
// so pass constants only.
std::string somaRetorno(const char* retorno) {
  return std::string("(SELECT NVL(SUM(X.VALOR), 0) FROM TALVO_FIN.TITULO_PAGAR_MODALIDADE X\n"
                     "         WHERE X.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
                     "           AND X.ID_TITULO_PAGAR_MODALIDADE IN (SELECT I.ID_TITULO_PAGAR_MODALIDADE\n"
                     "                 FROM TALVO_FIN.ITEM_PAGAMENTO_ELETRONICO I WHERE I.RETORNO = '") +
         retorno + "'))";
}

// Builds the select behind the grid and the editor. The fall-back values carry the names of the
// stored columns, so code that reads the row can't tell a stored account from the supplier's, and
// the insert and update statements name their parameters after those same columns.
std::string sqlModalidade() {
  std::string s = "SELECT /*PRG #4044*/ ";
  for (const char* c : kColunasModalidade)
    if (!recuo(c)) s += std::string("M.") + c + ", ";
  s += "\n";
  // The order of the nested NVLs is the order of preference: row, then supplier, then first active
  // account.
  for (const Recuo& r : kRecuos) {
    // TO_CHAR makes the first argument text, so that NVL yields text whatever the stored column's
    // type; Oracle takes the result type from that argument. The bank code is left in its own
    // type.
    const std::string linha = std::string(r.coluna) == "CODIGO_BANCO_FORNECEDOR"
                                  ? std::string("M.") + r.coluna
                                  : std::string("TO_CHAR(M.") + r.coluna + ")";
    s += "       NVL(" + linha + ", NVL(F." + r.fornecedor + ", " + contaAtiva(r.conta) + ")) " + r.coluna + ",\n";
  }
  // BANCO_CREDITO repeats the fall-back chain of CODIGO_BANCO_FORNECEDOR and must change with it,
  // or the name shown would belong to another bank. The three totals cover the whole title, so
  // every row carries the same figures and an empty result carries none. The four blocks cut the
  // typed line into characters 1-12, 13-24, 25-36 and 37-48; they are not stored columns.
  s += "       NVL(M.TIPO_PESSOA_FAVORECIDO, F.TIPO_PESSOA) TIPO_PESSOA_FAVORECIDO,\n"
       "       NVL(M.TIPO_CHAVE, F.TIPO_CHAVE) TIPO_CHAVE, NVL(M.CHAVE_PIX, F.CHAVE_PIX) CHAVE_PIX,\n"
       "       (SELECT B.NOME FROM TALVO_FIN.BANCO B WHERE B.CODIGO_BANCO = NVL(M.CODIGO_BANCO_FORNECEDOR,\n"
       "          NVL(F.CODIGO_BANCO, " + contaAtiva("CODIGO_BANCO") + "))) BANCO_CREDITO,\n"
       "       BM.NOME BANCO_MODALIDADE, BM.LEIAUTE_PAGFOR,\n"
       "       P.CODIGO CODIGO_PARAMETRO_PAG_INSS, SUBSTR(P.DESCRICAO, 1, 250) DESCRICAO_PARAMETRO_PAG_INSS,\n"
       "       " + somaRetorno("O") + " VALOR_TOTAL_LIQUIDADO,\n"
       "       " + somaRetorno("R") + " VALOR_TOTAL_REJEITADO,\n"
       "       (SELECT NVL(SUM(X.VALOR), 0) FROM TALVO_FIN.TITULO_PAGAR_MODALIDADE X\n"
       "         WHERE X.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR) VALOR_TOTAL_LANCADO,\n"
       "       SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 1, 12) LINHA_DIGITAVEL_BLOCO1,\n"
       "       SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 13, 12) LINHA_DIGITAVEL_BLOCO2,\n"
       "       SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 25, 12) LINHA_DIGITAVEL_BLOCO3,\n"
       "       SUBSTR(M.LINHA_DIGITAVEL_BOLETO, 37, 12) LINHA_DIGITAVEL_BLOCO4\n"
       // the supplier outer-joined: a client's title lists its rows too
       "  FROM TALVO_FIN.TITULO_PAGAR_MODALIDADE M, TALVO_FIN.TITULO_PAGAR T, TALVO_MAT.FORNECEDOR F,\n"
       "       TALVO_FIN.BANCO BM, TALVO_RH.PARAMETRO_PAGAMENTO_INSS P\n"
       " WHERE M.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR\n"
       "   AND T.SEQUENCIAL_TITULO_PAGAR = M.SEQUENCIAL_TITULO_PAGAR\n"
       "   AND F.CODIGO_FORNECEDOR(+) = T.CODIGO_FORNECEDOR\n"
       "   AND BM.CODIGO_BANCO(+) = M.CODIGO_BANCO_MODALIDADE\n"
       "   AND P.ID_PARAMETRO_PAGAMENTO_INSS(+) = M.ID_PARAMETRO_PAGAMENTO_INSS\n"
       " ORDER BY M.ID_TITULO_PAGAR_MODALIDADE";
  return s;
}

// Both lists grow in the same loop, so a column and its parameter keep the same position: for A
// and B it yields "(A, B)" and "(:A, :B)". A column added to kColunasModalidade therefore reaches
// the insert and the update without further change here.
std::string sqlInsere() {
  std::string c, v;
  for (const char* n : kColunasModalidade) {
    c += std::string(c.empty() ? "" : ", ") + n;
    v += std::string(v.empty() ? ":" : ", :") + n;
  }
  return "INSERT /*PRG #4044*/ INTO TALVO_FIN.TITULO_PAGAR_MODALIDADE (" + c + ")\nVALUES (" + v + ")";
}

// Sets each stored column from the parameter of its own name. The row is found by the OLD_
// parameter, which stands for the key as it was read.
std::string sqlAltera() {
  std::string s;
  for (const char* n : kColunasModalidade) {
    // The key is only matched in the WHERE clause, not rewritten.
    if (std::string_view(n) == "ID_TITULO_PAGAR_MODALIDADE") continue;
    s += std::string(s.empty() ? "" : ",\n       ") + n + " = :" + n;
  }
  return "UPDATE /*PRG #4044*/ TALVO_FIN.TITULO_PAGAR_MODALIDADE\n   SET " + s +
         "\n WHERE ID_TITULO_PAGAR_MODALIDADE = :OLD_ID_TITULO_PAGAR_MODALIDADE";
}

// VALOR_TOTAL leaves out rows with an 'R' item, and VALOR_MODALIDADE_BAIXADA holds the rows that
// have a payment. Callers subtract the second from the first. With rows of 100 rejected, 200 paid
// and 300 pending the query gives 500 and 200, a difference of 300. The COUNT tests keep a row
// with several items or payments from being summed twice, and without GROUP BY one row of zeros
// comes back for a title without modalities.
constexpr const char* kTotalModalidade =
    "SELECT /*PRG #4044*/\n"
    "       NVL(SUM(M.VALOR), 0) - NVL(SUM(CASE WHEN (SELECT COUNT(*) FROM TALVO_FIN.ITEM_PAGAMENTO_ELETRONICO I\n"
    "           WHERE I.ID_TITULO_PAGAR_MODALIDADE = M.ID_TITULO_PAGAR_MODALIDADE AND I.RETORNO = 'R') > 0\n"
    "           THEN M.VALOR END), 0) VALOR_TOTAL,\n"
    "       NVL(SUM(CASE WHEN (SELECT COUNT(*) FROM TALVO_FIN.PAGAMENTO_TITULO PT\n"
    "           WHERE PT.ID_TITULO_PAGAR_MODALIDADE = M.ID_TITULO_PAGAR_MODALIDADE) > 0\n"
    "           THEN M.VALOR END), 0) VALOR_MODALIDADE_BAIXADA\n"
    "  FROM TALVO_FIN.TITULO_PAGAR_MODALIDADE M WHERE M.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR";

/// The mode as a number; -1 for a text that is none (Safra's letters).
int modoNumero(const std::string& modo) {
  double v = 0;
  // Leading zeros and blanks vanish, so "05" and " 5" both give 5, and a fraction is cut off.
  // Since the bank ranges hold positive numbers, -1 falls in none of them.
  return platform::TryStrToFloat(platform::Trim(modo), v) ? static_cast<int>(v) : -1;
}

// Both ends of a range belong to it, so a single value is written as a pair of equals: {11, 11}
// matches 11 alone.
bool entre(int v, std::initializer_list<std::pair<int, int>> faixas) {
  for (auto [de, ate] : faixas)
    if (v >= de && v <= ate) return true;
  return false;
}

/// A value at two decimals through its "0.00" text.
double duasCasas(double v) { return platform::StrToFloat(platform::FormatFloat("0.00", v)); }

// Blanks count as empty too, which a test for Null alone would let through as a filled field.
bool vazio(const TField& f) { return f.IsNull() || platform::Trim(f.AsString()).empty(); }

}  // namespace

// Rounds to the given number of decimals. Halves go to the even neighbour under the default
// floating-point mode: 0.125 gives 12.5, then 12, then 0.12, while 0.375 gives 0.38.
double TF_Titulo_Pagar_Detalhe::ArredondaCasas(unsigned char Casas, double Valor) {
  // The inner rounding removes binary noise before the half is judged. 1.015 * 100 comes out as
  // 101.49999999999999; it is brought back to 101.5, rounded to 102 and returned as 1.02. Without
  // that step the result would be 1.01.
  const double escala = std::pow(10.0, Casas);
  // the product first brought to 1e-9 so that 0.125 * 100 counts as the half it stands for
  const double produto = std::round(Valor * escala * 1e6) / 1e6;
  return std::nearbyint(produto) / escala;
}

// Wires the tab: statements, events, buttons, grid and menu. It has to run before AbreModalidades,
// which uses the query pointers set here and counts on the events already being attached when the
// rows open.
void TF_Titulo_Pagar_Detalhe::montaModalidades() {
  TQuery& q = *Q_Titulo_Modalidade;
  // These pointers lead to objects held inside d, so they are valid only as long as d lives and
  // must not be deleted through them.
  Q_Total_Modalidade = &d->totalModalidade;
  Upd_Titulo_Modalidade = &d->updModalidade;
  DS_Titulo_Modalidade = &d->dsModalidade;
  DS_Total_Modalidade = &d->dsTotalModalidade;
  Q_Total_Modalidade->Name = "Q_Total_Modalidade";
  Q_Total_Modalidade->DatabaseName = "Data_Base";
  Q_Total_Modalidade->SQL.SetText(kTotalModalidade);
  q.SQL.SetText(sqlModalidade());
  Upd_Titulo_Modalidade->Name = "Upd_Titulo_Modalidade";
  Upd_Titulo_Modalidade->InsertSQL.SetText(sqlInsere());
  Upd_Titulo_Modalidade->ModifySQL.SetText(sqlAltera());
  Upd_Titulo_Modalidade->DeleteSQL.SetText(
      "DELETE /*PRG #4044*/ FROM TALVO_FIN.TITULO_PAGAR_MODALIDADE\n"
      " WHERE ID_TITULO_PAGAR_MODALIDADE = :OLD_ID_TITULO_PAGAR_MODALIDADE");
  q.UpdateObject = Upd_Titulo_Modalidade;
  // With cached updates a post stays in memory until it is applied through the three statements of
  // the update object. The select joins several tables and computes columns, so the statements
  // name the one table to be written.
  q.SetCachedUpdates(true);
  q.AfterOpen = [this](TDataSet& ds) { Q_Titulo_ModalidadeAfterOpen(ds); };
  q.AfterInsert = [this](TDataSet& ds) { Q_Titulo_ModalidadeAfterInsert(ds); };
  q.BeforePost = [this](TDataSet& ds) { Q_Titulo_ModalidadeBeforePost(ds); };

  // The handler is copied into the lambda by an init-capture, since a structured binding can't be
  // captured by plain name in C++17 and the loop's own copy ends with each pass.
  for (auto [b, evento] : {std::pair{SpeedButton1, &TF_Titulo_Pagar_Detalhe::SpeedButton1Click},
                           std::pair{SpeedButton2, &TF_Titulo_Pagar_Detalhe::SpeedButton2Click},
                           std::pair{SpeedButton3, &TF_Titulo_Pagar_Detalhe::SpeedButton3Click}})
    b->OnClick = [this, evento = evento](TObject* s) { (this->*evento)(s); };
  auto* rotulo = core::CriaControle<TLabel>(this, TabSheet4, "Label17", 260, 4, 90, 14);
  rotulo->SetCaption("Valor Carteira");
  // Bound to the title, not to the rows, so it shows the portfolio value that
  // Q_Titulo_ModalidadeAfterOpen writes into the title.
  DBText17 = core::CriaCampo<TDBText>(this, TabSheet4, "DBText17", m_lista.DS_TituloPagar, "VALOR_CARTEIRA", 352, 4,
                                      120, 17);
  DBGrid3 = core::CriaControle<TDBGrid>(this, TabSheet4, "DBGrid3", 0, 28, 892, 380);
  DBGrid3->SetDataSource(DS_Titulo_Modalidade);
  // The grid only displays; changes go through the editor opened by the buttons, where the posting
  // rules have their controls to focus.
  DBGrid3->ReadOnly = true;
  for (auto [campo, titulo, largura] :
       {std::tuple{"CODIGO_BANCO_MODALIDADE", "Banco", 50}, std::tuple{"MODALIDADE_PAGAMENTO", "Modalidade", 70},
        std::tuple{"DESCRICAO_MODALIDADE", "Descrição", 220}, std::tuple{"VALOR", "Valor", 100},
        std::tuple{"CODIGO_BANCO_FORNECEDOR", "Banco Fornecedor", 100},
        std::tuple{"CODIGO_AGENCIA_FORNECEDOR", "Agencia Fornecedor", 110},
        std::tuple{"DIGITO_AGENCIA_FORNECEDOR", "Dígito", 40},
        std::tuple{"CONTA_CORRENTE_FORNECEDOR", "CC Fornecedor", 110},
        std::tuple{"DIGITO_CONTA_FORNECEDOR", "Dígito", 40}})
    DBGrid3->AddColumn(campo, titulo, largura);
  // A double click takes the same way as the modify button, and does nothing while that button is
  // disabled.
  DBGrid3->OnDblClick = [this](TObject*) {
    if (SpeedButton2->Enabled()) SpeedButton2->Click();
  };
  auto* menu = core::forms::NovoMenu(*this, "PopupMenu4");
  // Each menu entry clicks its button instead of calling the handler, so the checks at the start
  // of the SpeedButton handlers hold for the keyboard shortcuts as well.
  for (auto [nome, caption, atalho, botao] : {std::tuple{"Adiciona5", "Ad&iciona", "Ins", SpeedButton1},
                                               std::tuple{"Modifica5", "&Modifica", "Enter", SpeedButton2},
                                               std::tuple{"Exclui5", "Excl&ui", "Ctrl+Del", SpeedButton3}})
    core::forms::NovoItem(*this, *menu, nome, caption, atalho)->OnClick = [b = botao](TObject*) { b->Click(); };
  DBGrid3->SetPopupMenu(menu);
}

// Reopens totals and rows for the list's current title. This is more than a refresh: opening the
// rows fires Q_Titulo_ModalidadeAfterOpen, which can put the title in edit, change its portfolio
// value and save it.
void TF_Titulo_Pagar_Detalhe::AbreModalidades() {
  const Variant chave = m_lista.Q_TituloPagar->FieldByName("SEQUENCIAL_TITULO_PAGAR").Value();
  // Both queries are closed before either is reopened, so no parameter changes under an open
  // result.
  for (TQuery* q : {Q_Total_Modalidade, Q_Titulo_Modalidade}) {
    q->Close();
    q->ParamByName("SEQUENCIAL_TITULO_PAGAR").SetValue(chave);
  }
  Q_Total_Modalidade->Open();
  Q_Titulo_Modalidade->Open();
}

// ---- events of the rows ------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::Q_Titulo_ModalidadeAfterOpen(TDataSet& ds) {
  // The steps depend on each other: the open amount and the launched amount give the free amount,
  // which then decides the insert button and the portfolio value. The title is saved only after
  // those figures are known.
  TQuery& t = *m_lista.Q_TituloPagar;
  // 1
  for (const char* c : {"VALOR", "VALOR_DOCUMENTO", "VALOR_RECEITA_BRUTA_ACUMULADA", "VALOR_HONORARIO",
                        "VALOR_OUTRAS_ENTIDADES"})
    if (TField* f = ds.FindField(c)) f->DisplayFormat = "##,###,##0.00";
  // typed codes that are no number: the message, the focus kept, nothing set
  for (const char* c : {"CODIGO_BANCO_MODALIDADE", "CODIGO_BANCO_FORNECEDOR", "CODIGO_PARAMETRO_PAG_INSS"})
    if (TField* f = ds.FindField(c))
      f->OnSetText = [](TField& campo, const std::string& texto) {
        // An emptied field becomes Null. Rules such as the missing-bank check in regrasModalidade
        // test for Null, and an empty text would not convert to a number.
        if (platform::Trim(texto).empty()) {
          campo.Clear();
          return;
        }
        auto* sub = F_Titulo_Pagar_Detalhe_Modalidade;
        // Must come before the conversion below, which raises its own error on a text that is no
        // number. Without the modality editor there is no control to hand over.
        exigeNumero(sub ? sub->ActiveControl() : nullptr, texto);
        campo.SetAsFloat(platform::StrToFloat(platform::Trim(texto)));
      };
  // 2
  const double aberto = ValorLiquidoHoje().ToDouble();
  const double pago = TotalBaixasSemModalidade();
  AbreBaixas();
  // 3
  double lancado = 0;
  // The totals are columns of the rows, so with no row there is nothing to read and the launched
  // amount stays 0. Rejected amounts are taken off because they are free to be launched again.
  if (!ds.IsEmpty())
    lancado = valorDe(ds.FieldByName("VALOR_TOTAL_LANCADO").Value()) -
              valorDe(ds.FieldByName("VALOR_TOTAL_REJEITADO").Value());
  // With 1000 open, 200 paid and 300 launched, 500 is left and the insert button may be enabled;
  // at 0 or below it is disabled.
  const double livre = (aberto - pago) - lancado;
  // 4
  SpeedButton1->SetEnabled(livre > 0 && !v_nota_entrada_fechado);
  // 5
  // Not while the editor shows (the title is not saved before the user has seen it) nor for a read-only title.
  if (!d->exibindo && AtivaOuDesativa && t.Active() && t.FieldByName("DATA_BAIXA").IsNull() &&
      (ds.IsEmpty() || aberto - pago > 0)) {
    // Kept for the whole block, since it decides both the amount and whether the list's flag is
    // raised during the save.
    const bool semLinhas = ds.IsEmpty();
    if (!editando(t)) t.Edit();
    const double carteira = semLinhas ? aberto - pago : livre;
    if (editando(t)) {
      // Launching more than is left would give a negative value: 100 left against 150 launched
      // makes -50, and 0 is stored.
      t.FieldByName("VALOR_CARTEIRA").SetAsFloat(carteira < 0 ? 0 : carteira);
      Calcula_Valor_Liquido();
    }
    // A title still being inserted keeps the new value in its record but isn't written here; only
    // an existing title in edit is saved.
    if (t.State() == TDataSetState::dsEdit) {
      // Lowers the flag when the block ends, also when the save throws, so that
      // v_atualiza_modalidade can't stay raised for later saves. If this block did not raise it,
      // ligado is false and the flag is left as it was.
      struct Sinal {
        bool& f;
        bool ligado;
        ~Sinal() { if (ligado) f = false; }
      } sinal{m_lista.v_atualiza_modalidade, semLinhas};
      if (semLinhas) m_lista.v_atualiza_modalidade = true;
      if (m_lista.utiliza_devolucao != 0) {
        Gravar(t);
      } else {
        Grava();
      }
      // The save may end the edit state, so it is entered again and the user can go on working on
      // the title.
      if (!editando(t)) t.Edit();
    }
  }
  // 6
  edtFavorecido->SetEnabled(ds.IsEmpty());
  btnFavorecido->SetEnabled(ds.IsEmpty());
}

// Fills a new row so that it could be posted as a current-account credit for whatever the title
// still owes. Nothing is written here; the values remain proposals that the editor can change.
void TF_Titulo_Pagar_Detalhe::Q_Titulo_ModalidadeAfterInsert(TDataSet& ds) {
  TQuery& t = *m_lista.Q_TituloPagar;
  auto F = [&](const char* c) -> TField& { return ds.FieldByName(c); };
  // The key is drawn at once, so the row has its identity before it is applied; a cancelled row
  // leaves a gap in the sequence.
  F("ID_TITULO_PAGAR_MODALIDADE").SetAsFloat(core::BuscaSequencia("TALVO_FIN.SQ_TITULO_PAGAR_MODALIDADE"));
  F("SEQUENCIAL_TITULO_PAGAR").SetValue(t.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
  F("MODALIDADE_PAGAMENTO").SetAsString("01");
  F("DESCRICAO_MODALIDADE").SetAsString("Crédito Conta Corrente");
  F("VALOR_RECEITA_BRUTA_ACUMULADA").SetAsFloat(0);
  F("PAGAMENTO_FGTS").SetAsString("0");
  F("VALOR_OUTRAS_ENTIDADES").SetAsFloat(0);
  F("CODIGO_INDICE").SetAsFloat(1);
  // Reopened so that the figures include what has been saved since the tab was opened.
  TQuery& total = *Q_Total_Modalidade;
  total.Close();
  total.ParamByName("SEQUENCIAL_TITULO_PAGAR").SetValue(t.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
  total.Open();
  // Proposes the updated value less what is launched and not yet paid. For 1000 updated, 500
  // launched without rejections and 200 of it paid, the proposal is 1000 - (500 - 200) = 700.
  F("VALOR").SetAsFloat(valorDe(t.FieldByName("VALOR_ATUALIZADO").Value()) -
                        (valorDe(total.FieldByName("VALOR_TOTAL").Value()) -
                         valorDe(total.FieldByName("VALOR_MODALIDADE_BAIXADA").Value())));
  const Variant tipo = busca("SELECT /*PRG #4044*/ TIPO_CONTA FROM TALVO_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :f",
                             {{"f", t.FieldByName("CODIGO_FORNECEDOR").Value()}});
  // Only a supplier's "2" is taken over. Any other type, a Null or a title without a supplier
  // gives "1".
  F("TIPO_CONTA").SetAsString(!tipo.IsClear() && tipo.AsString() == "2" ? "2" : "1");
}

// Checks the favoured party's document on the current row of Q_Titulo_Modalidade, and only when
// the setting VALIDAR_CNPJ_CPF is 1. It is reached from the bank switch in
// Q_Titulo_ModalidadeBeforePost and, for bank 756, from regrasModalidade.
void TF_Titulo_Pagar_Detalhe::ValidaDocumentoFavorecido() {
  // 1, 2
  if (valorDe(core::BuscaConfiguracao("VALIDAR_CNPJ_CPF")) != 1) return;
  TQuery& m = *Q_Titulo_Modalidade;
  const std::string documento = platform::Trim(m.FieldByName("CNPJ_CPF_FAVORECIDO").AsString());
  // A row that names no favoured party at all passes. A name without a document does not, because
  // valido then starts as false.
  if (platform::Trim(m.FieldByName("RAZAO_SOCIAL_FAVORECIDO").AsString()).empty() && documento.empty()) return;
  // 3: digits with blanks, dots, hyphens and slashes; anything else is no document
  std::string digitos;
  bool valido = !documento.empty();
  // Separators are dropped and digits collected, so a number typed with or without punctuation is
  // checked alike. A letter makes the document invalid even when enough digits remain.
  for (char c : documento) {
    if (c >= '0' && c <= '9') digitos += c;
    else if (c != ' ' && c != '.' && c != '-' && c != '/') valido = false;
  }
  // Any person type other than "J", Null included, is checked as an individual with 11 digits.
  const bool juridica = m.FieldByName("TIPO_PESSOA_FAVORECIDO").AsString() == "J";
  if (juridica) valido = valido && digitos.size() == 14 && core::ValidaCNPJ(digitos);
  else valido = valido && digitos.size() == 11 && core::ValidaCPF(digitos);
  if (!valido) recusa(juridica ? "CNPJ do Favorecido inválido !" : "CPF do Favorecido inválido !", TMsgDlgType::mtError);
}

namespace {

/// PIX by key (mode 45) and by QR code (mode 47) of paying banks 237 and 341.
void regrasPix(TDataSet& m, int modo, bool bradesco) {
  auto F = [&](const char* c) -> TField& { return m.FieldByName(c); };
  // Brings the account type to two characters, "1" to "01" and "2" to "02". Other values stay, so
  // a row posted a second time isn't padded again.
  auto contaPix = [&] {
    const std::string tc = F("TIPO_CONTA").AsString();
    if (tc == "1" || tc == "2") F("TIPO_CONTA").SetAsString("0" + tc);
  };
  // The specific checks come before the general one, so the user reads the message for the exact
  // problem first. A key type without its key is refused before the form of the key is looked at.
  if (modo == 45) {
    if (!vazio(F("TIPO_CHAVE")) && vazio(F("CHAVE_PIX")))
      recusa("O tipo de chave está marcado, necessário informar a chave pix.", TMsgDlgType::mtWarning);
    contaPix();
    const std::string tipo = F("TIPO_CHAVE").AsString(), chave = F("CHAVE_PIX").AsString();
    if (tipo == "02" && chave.find('@') == std::string::npos)
      recusa("O padrão do Tipo Chave E-mail está incorreto\r\nFavor verificar.", TMsgDlgType::mtError);
    // Counts characters after trimming and not digits, so punctuation adds to the length.
    const std::size_t n = platform::Trim(chave).size();
    if (tipo == "03" && n != 14 && n != 11)
      recusa("Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!\r\nFavor verificar.", TMsgDlgType::mtError);
    // The account type is demanded only for bank 237; bank 341 passes without it, and its message
    // doesn't mention it.
    const bool falta = vazio(F("TIPO_CHAVE")) || vazio(F("CHAVE_PIX")) || vazio(F("FINALIDADE_DOC")) ||
                       (bradesco && vazio(F("TIPO_CONTA")));
    if (falta)
      recusa(bradesco ? "Os Campos: Tipo de Chave, Chave Pix, Tipo de Conta e Tipo de serviço são obrigatórios para a "
                        "modalidade 45.\r\nFavor Verificar!"
                      : "Os Campos: Tipo de Chave, Chave Pix e Tipo de serviço são obrigatórios para a modalidade "
                        "45.\r\nFavor Verificar!",
             TMsgDlgType::mtWarning);
  }
  if (modo == 47) {
    // The account type is normalised before the required fields are tested, as for mode 45, so an
    // accepted row holds the two-character form.
    contaPix();
    const bool falta =
        vazio(F("PIX_QRCODE")) || vazio(F("FINALIDADE_DOC")) || (bradesco && vazio(F("TIPO_CONTA")));
    if (falta)
      recusa(bradesco ? "Os Campos: Pix QR-CODE, Tipo de Conta e Tipo de serviço são obrigatórios para a modalidade "
                        "47.\r\nFavor Verificar!"
                      : "Os Campos: Pix QR-CODE e Tipo de serviço são obrigatórios para a modalidade 47.\r\nFavor "
                        "Verificar!",
             TMsgDlgType::mtWarning);
  }
}

/// Bills with barcode (mode "11"): barcode, due date and payment date required.
void exigeBoleto(TDataSet& m) {
  // A date of 0 counts as missing, since an unset date can arrive as zero as well as Null.
  auto semData = [&](const char* c) { return m.FieldByName(c).IsNull() || m.FieldByName(c).AsFloat() == 0; };
  if (vazio(m.FieldByName("CODIGO_BARRA_BOLETO")))
    recusa("Atenção! É obrigatório o preenchimento do código de barras. Por favor verique.", TMsgDlgType::mtError);
  if (semData("DATA_VENCIMENTO_BOLETO"))
    recusa("Atenção! É obrigatório o preenchimento da data vencimento Por favor verique.", TMsgDlgType::mtError);
  if (semData("DATA_PAGAMENTO_BOLETO"))
    recusa("Atenção! É obrigatório o preenchimento da data pagamento Por favor verique.", TMsgDlgType::mtError);
}

}  // namespace

// Runs before each post of a modality row. First come the PIX and document rules of the paying
// bank, then the editor fills its bill fields, then regrasModalidade checks amounts and bank
// combinations. A refusal in any step ends the post, so later steps may rely on what earlier ones
// accepted.
void TF_Titulo_Pagar_Detalhe::Q_Titulo_ModalidadeBeforePost(TDataSet& m) {
  auto F = [&](const char* c) -> TField& { return m.FieldByName(c); };
  // A Null bank becomes -1, which matches no case in the switch; regrasModalidade refuses it
  // later.
  const int banco = F("CODIGO_BANCO_MODALIDADE").IsNull() ? -1 : static_cast<int>(F("CODIGO_BANCO_MODALIDADE").AsFloat());
  const std::string modo = F("MODALIDADE_PAGAMENTO").AsString();
  const int n = modoNumero(modo);
  // 1
  switch (banco) {
    case 237:
      // PIX rules come before the document check here and after it for bank 341, which decides the
      // message shown when both would refuse.
      regrasPix(m, n, true);
      ValidaDocumentoFavorecido();
      break;
    case 399:
      // This bank is judged by the purpose code and not by the mode: only purpose 22 skips the
      // document check.
      if (modoNumero(F("FINALIDADE_DOC").AsString()) != 22) ValidaDocumentoFavorecido();
      break;
    case 1:
      // The ranges list the modes that need no favoured document. For bank 1, mode 17 lies in
      // 16-18 and skips the check, while mode 19 is checked. A mode written in letters gives -1
      // and is checked too.
      if (!entre(n, {{11, 11}, {16, 18}, {21, 24}})) ValidaDocumentoFavorecido();
      break;
    case 275:
      if (!entre(n, {{16, 18}, {22, 27}})) ValidaDocumentoFavorecido();
      break;
    case 409:
      if (!entre(n, {{5, 7}})) ValidaDocumentoFavorecido();
      break;
    case 341:
      if (!entre(n, {{16, 19}, {22, 22}, {25, 25}, {27, 28}})) ValidaDocumentoFavorecido();
      regrasPix(m, n, false);
      break;
    default:
      break;
  }
  // 2
  if (F_Titulo_Pagar_Detalhe_Modalidade) F_Titulo_Pagar_Detalhe_Modalidade->SetaValorCampoBoleto(true);
  // Called after SetaValorCampoBoleto, so the amount and barcode rules see the row as that call
  // leaves it.
  regrasModalidade(m);
}

// Applies the rules that compare the row with its title and the two banks with each other. Some of
// them also change the row, filling check digits or clearing columns, so their order matters. The
// editor pointer may be null; then the messages come without a control to focus.
void TF_Titulo_Pagar_Detalhe::regrasModalidade(TDataSet& m) {
  TQuery& t = *m_lista.Q_TituloPagar;
  auto F = [&](const char* c) -> TField& { return m.FieldByName(c); };
  auto* sub = F_Titulo_Pagar_Detalhe_Modalidade;
  const int banco = F("CODIGO_BANCO_MODALIDADE").IsNull() ? -1 : static_cast<int>(F("CODIGO_BANCO_MODALIDADE").AsFloat());
  const int favorecido = F("CODIGO_BANCO_FORNECEDOR").IsNull() ? -1 : static_cast<int>(F("CODIGO_BANCO_FORNECEDOR").AsFloat());
  const std::string modo = F("MODALIDADE_PAGAMENTO").AsString();
  // 3
  TQuery& total = *Q_Total_Modalidade;
  // Read again at every post, so rows saved in the meantime count towards the limit.
  total.Close();
  total.ParamByName("SEQUENCIAL_TITULO_PAGAR").SetValue(t.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
  total.Open();
  double soma = valorDe(total.FieldByName("VALOR_TOTAL").Value()) -
                valorDe(total.FieldByName("VALOR_MODALIDADE_BAIXADA").Value());
  // The total read from the database already contains the old value of an edited row, so that is
  // taken out before the new one goes in. With 500 launched, 200 paid and the row raised from 100
  // to 350, the sum is 300 - 100 + 350 = 550. A new row is simply added.
  if (m.State() == TDataSetState::dsEdit) soma = soma - valorDe(F("VALOR").OldValue()) + valorDe(F("VALOR").Value());
  else if (m.State() == TDataSetState::dsInsert) soma += valorDe(F("VALOR").Value());
  // Both sides are rounded to cents first, so binary remainders don't refuse a row that uses up
  // the title exactly. Equal amounts pass.
  if (ArredondaCasas(2, valorDe(t.FieldByName("VALOR_LIQUIDO").Value())) < ArredondaCasas(2, soma))
    recusa("O valor a pagar não pode ser maior que o valor do título!", TMsgDlgType::mtWarning,
           sub ? sub->DBEdit1 : nullptr);
  // 4
  const double documento = duasCasas(valorDe(F("VALOR_DOCUMENTO").Value()));
  // Skipped when the bill carries no amount, as well as for favoured bank 33. Otherwise the bill
  // may match any one of the title's three amounts, each compared at two decimals.
  if (favorecido != 33 && documento > 0) {
    bool igual = false;
    for (const char* c : {"VALOR", "VALOR_ABERTO", "VALOR_ATUALIZADO"})
      igual = igual || documento == duasCasas(valorDe(t.FieldByName(c).Value()));
    if (!igual)
      recusa("Atenção! O valor aberto do título é diferente do valor contido na linha digitável do Boleto. Verifique!",
             TMsgDlgType::mtWarning, sub ? sub->DBComboBox1 : nullptr);
  }
  // 5
  if (favorecido == 237 && modo == "31") {
    const std::string conta = F("CONTA_CORRENTE_FORNECEDOR").AsString();
    // Punctuation is refused before the check digits below are calculated from the account.
    if (conta.find('.') != std::string::npos || conta.find('-') != std::string::npos)
      recusa("Atenção! A Conta Corrente informada(" + conta +
                 ") possui caracteres especiais. Verifique o cadastro de Entidades!",
             TMsgDlgType::mtWarning);
    // The calculated digits replace whatever the row held, whether typed or taken from the
    // supplier.
    F("DIGITO_AGENCIA_FORNECEDOR").SetAsString(core::DigitoContaBancaria(F("CODIGO_AGENCIA_FORNECEDOR").AsString()));
    F("DIGITO_CONTA_FORNECEDOR").SetAsString(core::DigitoContaBancaria(conta));
  }
  // 6
  if (banco < 0) recusa("É necessário informar o Banco! ", TMsgDlgType::mtError);
  // 7
  if (banco == 399) {
    // For these modes a missing favoured bank, held as -1, differs from 399 and is refused as
    // well.
    for (const char* mesmo : {"01", "02", "05", "07", "34", "30"})
      if (modo == mesmo && favorecido != banco)
        recusa("Atenção! Esta modalidade de pagamento só é permitida entre contas do mesmo banco",
               TMsgDlgType::mtWarning);
    // The opposite case: these modes go to another bank. A missing favoured bank passes here.
    if ((modo == "03" || modo == "31") && favorecido == banco)
      recusa("Atenção! Esta modalidade de pagamento só é permitida entre contas de bancos diferentes",
             TMsgDlgType::mtWarning);
  }
  if (banco == 409 && (modo == "02" || modo == "03" || modo == "04") && favorecido != 409)
    recusa("Atenção! Esta modalidade de pagamento só é permitida entre contas do banco 409-Unibanco!.",
           TMsgDlgType::mtWarning);
  // 8
  if (banco == 33 && modo != "11" && modo != "30" && modo != "31") F("CODIGO_BARRA_BOLETO").Clear();
  // 9, 10
  if ((banco == 237 && sub && sub->leiaute_pagfor == "CNAB 240") || banco == 756) {
    // The switch in Q_Titulo_ModalidadeBeforePost has no case for bank 756, so its document check
    // is made here.
    if (banco == 756) ValidaDocumentoFavorecido();
    // Only a Null bank code is filled from the paying bank; a code already present stays.
    if (F("CODIGO_BANCO").IsNull()) F("CODIGO_BANCO").SetValue(F("CODIGO_BANCO_MODALIDADE").Value());
    if (modo == "11") exigeBoleto(m);
    // Tax reference and INSS parameter are kept for mode 16 only, so values left from an earlier
    // choice of mode aren't stored with another one.
    if (banco == 756 && modo != "16")
      for (const char* c : {"NUMERO_REFERENCIA_TRIBUTO", "CODIGO_PARAMETRO_PAG_INSS", "DESCRICAO_PARAMETRO_PAG_INSS",
                            "ID_PARAMETRO_PAGAMENTO_INSS"})
        F(c).Clear();
  }
}

// ---- the grid's buttons -------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe::SpeedButton1Click(TObject*) {
  TQuery& t = *MainTable;
  // Leaves before the guard is created, so a click that does nothing doesn't reopen the grid
  // either.
  if (!SpeedButton1->Enabled() || !editando(t)) return;
  if (!F_Titulo_Pagar_Detalhe_Modalidade) core::Indisponivel("A modalidade de pagamento");
  // a failure reopens the grid too, and its own error is the one reported
  platform::UndoGuard reabre([this] { AbreModalidades(); });
  // The title is saved first, because the new row refers to it by SEQUENCIAL_TITULO_PAGAR and its
  // proposed value is read from it.
  Grava();
  // The save may have ended the edit state, which the next click on this button requires.
  if (!editando(t)) t.Edit();
  F_Titulo_Pagar_Detalhe_Modalidade->NovoRegistro(*Q_Titulo_Modalidade);
  // Disarms the guard so that the grid is reopened once, by the plain call below, where an error
  // of the reopening itself can still be reported.
  reabre.Commit();
  AbreModalidades();
}

void TF_Titulo_Pagar_Detalhe::SpeedButton2Click(TObject*) {
  TQuery& t = *MainTable;
  if (!SpeedButton2->Enabled() || !Q_Titulo_Modalidade->Active() || Q_Titulo_Modalidade->IsEmpty()) return;
  if (!F_Titulo_Pagar_Detalhe_Modalidade) core::Indisponivel("A modalidade de pagamento");
  // a failure reopens the grid too, and its own error is the one reported
  platform::UndoGuard reabre([this] { AbreModalidades(); });
  // Only a title not yet inserted has to be saved first; an existing one already has the record
  // its rows refer to.
  if (t.State() == TDataSetState::dsInsert) Grava();
  // With v_nota_entrada_fechado set the title isn't put in edit, yet the row is still opened in
  // the editor.
  if (!editando(t) && !v_nota_entrada_fechado) t.Edit();
  F_Titulo_Pagar_Detalhe_Modalidade->AlteraRegistro(*Q_Titulo_Modalidade);
  reabre.Commit();
  AbreModalidades();
}

void TF_Titulo_Pagar_Detalhe::SpeedButton3Click(TObject*) {
  if (!SpeedButton3->Enabled() || !Q_Titulo_Modalidade->Active() || Q_Titulo_Modalidade->IsEmpty()) return;
  if (!F_Titulo_Pagar_Detalhe_Modalidade) core::Indisponivel("A modalidade de pagamento");
  // a failure reopens the grid too, and its own error is the one reported
  platform::UndoGuard reabre([this] { AbreModalidades(); });
  // Neither saves the title nor puts it in edit beforehand. The reopening afterwards recomputes
  // the free amount and the portfolio value without the deleted row.
  F_Titulo_Pagar_Detalhe_Modalidade->ExcluiRegistro(*Q_Titulo_Modalidade);
  reabre.Commit();
  AbreModalidades();
}

}  // namespace payables
