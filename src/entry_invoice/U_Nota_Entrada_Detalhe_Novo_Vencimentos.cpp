// U_Nota_Entrada_Detalhe_Novo_Vencimentos.cpp - the due dates of an entry
// invoice (the group " Títulos a Pagar " of the financial tab).
//
// Adding works out the value still to be paid (the invoice's total less the
// linked titles, less the withheld taxes) and then either writes the
// carrier's freight installments itself, all in one transaction, or leaves
// the one title to the payable forms (AcaoVencimento "Adiciona", reading
// tituloProposto). Modifying is theirs entirely; deleting detaches advance
// and contract titles here and leaves any other to them ("Exclui").
//
// A carrier installment takes its share of the value after the withheld
// taxes (the last one the rest), so the installments add up to what is owed.
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"

#include "core/RotinasBanco.h"
#include "core/forms/Gravacao.h"
#include "core/forms/Contratos.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "core/utils/Valores.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_p.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Titulo_Adiantamento.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <initializer_list>
#include <utility>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

namespace {

using Binds = std::initializer_list<std::pair<const char*, Variant>>;

// The caller owns the returned query, already open on its first row. Every name in binds must
// match a parameter in the text.
std::unique_ptr<TQuery> consulta(const std::string& sql, Binds binds) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  for (const auto& [nome, valor] : binds) q->ParamByName(nome).SetValue(valor);
  q->Open();
  return q;
}

// A missing row and a NULL first column both come back as a clear Variant, so callers test IsClear
// and cannot tell the two apart. A SUM without GROUP BY returns one row even over nothing, holding
// NULL.
Variant primeiro(const std::string& sql, Binds binds) {
  auto q = consulta(sql, binds);
  return q->IsEmpty() ? Variant::Null() : q->Fields(0).Value();
}

// Reads a clear value as 0, so a SUM over no rows counts as nothing owed or withheld instead of
// reaching AsFloat as NULL.
double valor(const Variant& v) { return v.IsClear() ? 0.0 : v.AsFloat(); }

// Opens no transaction of its own. Where several statements belong together, the caller holds a
// TransactionGuard around the calls, as the delete handler does.
void executa(const std::string& sql, Binds binds) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  for (const auto& [nome, v] : binds) q->ParamByName(nome).SetValue(v);
  q->ExecSQL();
}

// Trims and upper-cases the login to match the UPPER(TRIM(U.USUARIO)) side of the species queries:
// "  maria " gives "MARIA". A name of blanks alone ends up empty, because the first erase removes
// it whole and the second then starts at position 0.
std::string usuarioMaiusculo() {
  std::string u = core::BuscaUsuarioBanco();
  u.erase(0, u.find_first_not_of(' '));
  u.erase(u.find_last_not_of(' ') + 1);
  // The character goes through unsigned char because toupper is undefined for negative values,
  // which accented letters can have as plain char.
  std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return u;
}

// The result is dereferenced directly, so the database must already be registered under this name.
// NumeroTituloComplemento uses the same name for its stored procedure.
platform::db::TDatabase& base() { return *platform::db::TDatabase::FindDatabase("Data_Base"); }

/// The carrier installment rule of the invoice's supplier: one row per installment, at least one.
std::unique_ptr<TQuery> verificaTransportadora(double nota) {
  // The outer joins on supplier, carrier and installments keep a row for an invoice that has no
  // carrier rule, with the flag at 0. The flag and ULTIMA_PARCELA repeat on each row. The ORDER BY
  // matters: the installment loop gives the remainder to the highest number, so that row must come
  // after the others.
  return consulta(
      "SELECT /*PRG #1754*/ CASE WHEN NVL(C.FRETE, 0) = 1 AND NVL(T.ID_TRANSP_PARAMETROS_REGRAS, 0) > 0\n"
      "                          AND NVL(CT.UTILIZA_FECHAMENTO_FIN_FRETE, 0) = 1 THEN 1 ELSE 0 END GERA_TITULO_FRETE_AUTO,\n"
      "       P.NUMERO, P.PERCENTUAL, P.DIAS_VENCIMENTO, NVL(T.CRITERIO_APROVACAO_PARCELAS, 'T') CRITERIO_APROVACAO_PARCELAS,\n"
      "       (SELECT MAX(P2.NUMERO) FROM TALVO_VEN.TRANSP_PARAMETROS_PARCELAS P2\n"
      "         WHERE P2.ID_TRANSP_PARAMETROS_REGRAS = T.ID_TRANSP_PARAMETROS_REGRAS) ULTIMA_PARCELA\n"
      "  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_MAT.CATEGORIA_NOTA_ENTRADA C, TALVO_MAT.FORNECEDOR F,\n"
      "       TALVO_VEN.TRANSPORTADORA T, TALVO_VEN.TRANSP_PARAMETROS_PARCELAS P, TALVO.CONFIG_TALVO CT\n"
      " WHERE N.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n"
      "   AND C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA\n"
      "   AND F.CODIGO_FORNECEDOR(+) = N.CODIGO_FORNECEDOR\n"
      "   AND T.ID_ENTIDADE(+) = F.ID_ENTIDADE\n"
      "   AND P.ID_TRANSP_PARAMETROS_REGRAS(+) = T.ID_TRANSP_PARAMETROS_REGRAS\n"
      " ORDER BY P.NUMERO",
      {{"sequencial_nota_entrada", Variant(nota)}});
}

// Looks at the current row, which is the first one after opening; the flag has the same value on
// each row, so one is enough.
bool freteAutomatico(TQuery& q) { return !q.IsEmpty() && valor(q.FieldByName("GERA_TITULO_FRETE_AUTO").Value()) != 0; }

// Returns the category's title species when the user is linked to it. No row means either that the
// category has none or that the user may not use it, and both callers treat these alike.
const char* const kEspecieUsuario =
    "SELECT E.SEQUENCIAL_ESPECIE_TITULO FROM TALVO_MAT.CATEGORIA_NOTA_ENTRADA E, TALVO_FIN.ESPECIE_TITULO_USUARIO U\n"
    " WHERE U.ID_ESPECIE_TITULO = E.SEQUENCIAL_ESPECIE_TITULO AND UPPER(TRIM(U.USUARIO)) = :usuario\n"
    "   AND E.SEQUENCIAL_CATEGORIA_ENTRADA = :categoria";

}  // namespace

// Looks for withheld taxes on the invoice that must generate a payable title but have no title
// settings for the invoice's company. The GROUP BY names a tax type once even when several tax
// rows of the invoice use it. Returns true when nothing is missing; otherwise it lists the types
// to the user and returns false, which stops the adding before the invoice is saved.
bool TF_Nota_Entrada_Detalhe_Novo::Valida_GeracaoTitPagar_ImpostosRetidos(double sequencialNota) {
  auto q = consulta(
      "SELECT /*PRG #1754*/ TI.CODIGO_TIPO_IMPOSTO, TI.DESCRICAO\n"
      "  FROM TALVO_MAT.TRIBUTACAO_ENTRADA TE, TALVO_FIS.TIPO_IMPOSTO TI, TALVO_MAT.NOTA_ENTRADA N\n"
      " WHERE TE.SEQUENCIAL_NOTA_ENTRADA = :nota AND N.SEQUENCIAL_NOTA_ENTRADA = TE.SEQUENCIAL_NOTA_ENTRADA\n"
      "   AND TI.CODIGO_TIPO_IMPOSTO = TE.CODIGO_TIPO_IMPOSTO AND TI.RETENCAO_FONTE = 1 AND TI.GERA_TITULO_PAGAR = 1\n"
      "   AND NOT EXISTS (SELECT 1 FROM TALVO_FIS.TIPO_IMPOSTO_TITULO X\n"
      "                    WHERE X.CODIGO_TIPO_IMPOSTO = TI.CODIGO_TIPO_IMPOSTO AND X.CODIGO_EMPRESA = N.CODIGO_EMPRESA)\n"
      " GROUP BY TI.CODIGO_TIPO_IMPOSTO, TI.DESCRICAO ORDER BY TI.CODIGO_TIPO_IMPOSTO",
      {{"nota", Variant(sequencialNota)}});
  if (q->IsEmpty()) return true;
  std::string texto = "Configure os parâmetros para Geração do Título a Pagar Em Detalhes do Cadastro Tipo Imposto!\r"
                      "Tipo Imposto: ";
  for (q->First(); !q->Eof(); q->Next())
    texto += "\r" + q->Fields(0).AsString() + "-" + q->Fields(1).AsString();
  Application->MessageBox(texto, "Atenção", MB_OK | MB_ICONWARNING);
  return false;
}

// Saves the invoice, offers the advances, works out what is left, and then takes the carrier path
// or the payable form path. The order matters: the total must be the saved one, and the linked
// titles are summed after the user may have attached advances.
void TF_Nota_Entrada_Detalhe_Novo::b_add_vencimentoClick(TObject*) {
  verificaDivergenciaRateioItem();
  // The button is tested after the apportionment check, so whatever state that check leaves it in
  // is the one that counts.
  if (!b_add_vencimento->Enabled()) return;
  const double nota = chaveNota();
  if (!Valida_GeracaoTitPagar_ImpostosRetidos(nota)) return;
  // 3: the invoice saved first
  flag = "Adiciona";
  // Edit is called just when the record is neither being edited nor inserted, so an invoice still
  // being entered keeps its insert state until Grava.
  if (MainTable->State() != TDataSetState::dsEdit && MainTable->State() != TDataSetState::dsInsert) MainTable->Edit();
  Grava();
  MainTable->Edit();
  // The amounts come from the list's invoice dataset and are read after Grava, so they are the
  // saved ones. N reads the field anew on each call.
  TQuery& cab = *m_lista->Q_Nota_Entrada;
  auto N = [&](const char* c) { return cab.FieldByName(c).Value(); };
  const double total = valor(N("VALOR_TOTAL"));
  // 5: the supplier's open advances offered while the linked titles leave part of the total
  {
    const double ligado = valor(primeiro(
        "SELECT /*PRG #1754*/ NVL(SUM(VALOR_PAGO), 0) FROM TALVO_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :nota",
        {{"nota", Variant(nota)}}));
    // This sum counts every linked title, the tax ones included, and decides just whether to offer
    // advances. The value to be paid is worked out again below, after the picker has closed.
    if (total > ligado) {
      auto* picker = Create<TF_Nota_Entrada_Detalhe_Titulo_Adiantamento>(*this);
      F_Nota_Entrada_Detalhe_Titulo_Adiantamento = picker;
      // Frees the picker when the block ends, also when opening or showing it throws.
      platform::UndoGuard libera([picker] { picker->Free(); });
      picker->Abre();
      if (!picker->Q_Titulo_Adiantamento->IsEmpty()) picker->ShowModal();
    }
  }
  // 6
  const double vinculado = valor(primeiro(
      "SELECT /*PRG #1754*/ NVL(SUM(VN.VALOR_PAGO), 0) FROM TALVO_MAT.VENCIMENTOS_NOTA VN, TALVO_FIN.TITULO_PAGAR T\n"
      " WHERE VN.SEQUENCIAL_NOTA_ENTRADA = :nota AND T.SEQUENCIAL_TITULO_PAGAR = VN.SEQUENCIAL_TITULO_PAGAR\n"
      "   AND T.SEQUENCIAL_TRIBUTACAO_ENTRADA IS NULL",
      {{"nota", Variant(nota)}}));
  // vinculado leaves out titles generated from a withheld tax, because those taxes are subtracted
  // separately as retido; counting both would take them off twice. With a total of 1000, an
  // advance of 300 and a tax title of 50, vinculado is 300.
  if (vinculado == 0 && total == 0) {
    MessageDlg("Atenção! Não é possível adicionar título, pois o valor total da nota é igual a zero!",
               TMsgDlgType::mtWarning, mbOK);
    return;
  }
  // Equal amounts pass this test and give a remainder of 0, which ends quietly further down
  // without a message.
  if (total < vinculado) {
    MessageDlg("Atenção! Não é possível adicionar título, pois a somatória dos títulos é superior ao valor total da nota!",
               TMsgDlgType::mtWarning, mbOK);
    return;
  }
  // Still includes the withheld taxes: 1000 less 300 gives 700. The test below cuts both sides to
  // cents first, so 100.004 left against 100.00 withheld counts as nothing to pay rather than as a
  // title of a fraction of a cent.
  const double restante = total - vinculado;
  // 7
  const double retido = valor(primeiro(
      "SELECT /*PRG #1754*/ SUM(TE.IMPOSTO_CREDITADO) FROM TALVO_MAT.TRIBUTACAO_ENTRADA TE, TALVO_FIS.TIPO_IMPOSTO TI\n"
      " WHERE TE.SEQUENCIAL_NOTA_ENTRADA = :nota AND TI.CODIGO_TIPO_IMPOSTO = TE.CODIGO_TIPO_IMPOSTO\n"
      "   AND TI.RETENCAO_FONTE = 1\n"
      "   AND ((TI.GERA_TITULO_PAGAR = 1 AND TI.CONSIDERA_VALOR_FINANCEIRO = 1) OR TI.GERA_TITULO_PAGAR = 0)",
      {{"nota", Variant(nota)}}));
  // The common ending: MainTable points at the invoice again, the titles are reread and the
  // controls follow the new state. It is used when nothing is left to pay, after the installments
  // are written and after the payable form returns.
  auto fim = [&] {
    MainTable = m_lista->Q_Nota_Entrada;
    reabreComChave(*Q_Titulo_Pagar);
    habilitaDesabilitaCampos();
  };
  // 8
  if (core::TruncaDecimais(restante, 2) - core::TruncaDecimais(retido, 2) <= 0) return fim();
  // 9
  Variant local = primeiro("SELECT CODIGO_EMPRESA_LOCAL_TIT_PAGAR FROM TALVO_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :e",
                           {{"e", core::BuscaEmpresaAtual()}});
  // The title's location company is looked for in three places: the current company's parameters,
  // then the user's own collection setting for the invoice's company, then the current company
  // itself. A row whose column is NULL moves on to the next place just as a missing row does.
  if (local.IsClear())
    local = primeiro("SELECT CODIGO_EMPRESA_LOCAL FROM TALVO_FIN.PARAMETRO_LOCAL_COBRANCA WHERE USUARIO = TRIM(USER) "
                     "AND CODIGO_EMPRESA = :e",
                     {{"e", N("CODIGO_EMPRESA")}});
  if (local.IsClear()) local = core::BuscaEmpresaAtual();
  // 10
  Variant credor = N("CODIGO_FORNECEDOR");
  // A supplier code of 0 counts as none. The client then becomes the creditor, provided it is also
  // registered with the entity type the query asks for. The query returns the same code it was
  // given, so its result serves as a yes or no and credor keeps the client's code.
  if (credor.IsClear() || credor.AsFloat() == 0) {
    credor = N("CODIGO_CLIENTE");
    const Variant fornecedor = primeiro(
        "SELECT E.CODIGO_ENTIDADE FROM TALVO_VEN.ENTIDADE E, TALVO_VEN.RELACIONAMENTO_ENTIDADE R, TALVO_VEN.TIPO_ENTIDADE T\n"
        " WHERE E.CODIGO_ENTIDADE = :cliente AND R.ID_ENTIDADE = E.ID_ENTIDADE\n"
        "   AND T.ID_TIPO_ENTIDADE = R.ID_TIPO_ENTIDADE AND T.CODIGO_TIPO_ENTIDADE = 3",
        {{"cliente", credor}});
    if (fornecedor.IsClear()) {
      MessageDlg("Atenção! Este cliente não é um fornecedor!", TMsgDlgType::mtWarning, mbOK);
      return;
    }
  }
  // 11
  auto regra = verificaTransportadora(nota);
  // From here the titles are written directly and no form opens. The user must hold the category's
  // species before anything is inserted.
  if (freteAutomatico(*regra)) {
    if (primeiro(kEspecieUsuario, {{"usuario", Variant(usuarioMaiusculo())}, {"categoria", N("SEQUENCIAL_CATEGORIA_ENTRADA")}})
            .IsClear()) {
      MessageDlg("Espécie de Título não permitida para o usuário! Por favor, verifique!", TMsgDlgType::mtWarning, mbOK);
      return;
    }
    // The entry date serves both as the issue date of each installment and as the day the due
    // dates are counted from.
    const double entrada = N("DATA_ENTRADA").AsDateTime();
    // The base for the percentages: 700 left with 50 withheld gives 650 to share among the
    // installments.
    const double devido = restante - core::TruncaDecimais(retido, 2);
    const Variant especie = primeiro("SELECT SEQUENCIAL_ESPECIE_DEFAULT FROM TALVO_MAT.PARAMETRO_MATERIAIS "
                                     "WHERE CODIGO_EMPRESA = :e",
                                     {{"e", N("CODIGO_EMPRESA")}});
    // the company's kind of title-number complement, the same for every installment
    const Variant complemento = primeiro(
        "SELECT COMPLEMENTO_TITULO FROM TALVO_MAT.PARAMETRO_MATERIAIS WHERE CODIGO_EMPRESA = :e", {{"e", N("CODIGO_EMPRESA")}});
    // One block per installment, prepared once: its key, its number, the title, its cost rows and, for the
    // first of a rule that approves it, the approval.
    const std::string parcela =
        "BEGIN\n"
        " SELECT TALVO_FIN.SQ_TITULO_PAGAR.NEXTVAL INTO :titulo FROM DUAL;\n"
        " TALVO_FIN.COMPLEMENTO_TITULO(:nota, :complemento, :numero_complemento, :numero);\n"
        " INSERT /*PRG #1754*/ INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_FORNECEDOR, "
        "DATA_EMISSAO, DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO, VALOR, NUMERO_TITULO, CODIGO_EMPRESA, "
        "SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA_LOCAL, MULTA, MORA_DIARIA, DESCONTO, VALOR_PAGO, ABATIMENTO, "
        "DESPESAS, DESCONTO_DIARIO, JUROS_MULTA, JUROS_MORA, SEQUENCIAL_ESPECIE_TITULO, ORIGEM, CODIGO_INDICE, "
        "NUMERO_TITULO_BANCO) VALUES (:titulo, :fornecedor, :emissao, :vence, :vence, :valor, :numero, "
        ":empresa, :nota, :local, 0, 0, 0, 0, 0, 0, 0, 0, 0, :especie, 'M', :indice, '.');\n"
        " TALVO_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR(:nota, :titulo);\n";
    // Appended for the installment that starts out approved. The update runs with replication mode
    // switched on and off around it in the same block, and uses the :titulo key taken from the
    // sequence at the block's start.
    const char* const aprovacao =
        " TALVO.PKG_RPL.ENABLE_REPLICATION_MODE;\n"
        " UPDATE TALVO_FIN.TITULO_PAGAR SET SITUACAO_APROVACAO = 'A'\n"
        "  WHERE SEQUENCIAL_TITULO_PAGAR = :titulo AND NVL(SITUACAO_APROVACAO, 'N') <> 'A';\n"
        " TALVO.PKG_RPL.DISABLE_REPLICATION_MODE;\n";
    // At most two statements are built, with and without approval, each on first use. They are
    // declared outside the transaction's scope so that they outlive the loop that reuses them.
    std::unique_ptr<TQuery> simples, aprovada;
    // Binds here what is the same for each installment; the loop then sets just the due date and
    // the value. A new bind that varies by installment belongs in the loop, since this part runs
    // once per variant.
    auto bloco = [&](bool aprova) -> TQuery& {
      std::unique_ptr<TQuery>& q = aprova ? aprovada : simples;
      if (!q) {
        q = core::NovaQuery();
        q->SQL.SetText(parcela + (aprova ? aprovacao : "") + "END;");
        // Both are filled inside the block, the key by the sequence and the number by the
        // procedure, and used again by its later statements; they therefore have to be declared as
        // outputs.
        for (const char* saida : {"titulo", "numero"}) q->ParamByName(saida).ParamType = platform::db::TParamType::ptOutput;
        q->ParamByName("nota").SetValue(Variant(nota));
        q->ParamByName("complemento").SetValue(complemento);
        q->ParamByName("numero_complemento").SetValue(N("NUMERO_COMPLEMENTO"));
        q->ParamByName("fornecedor").SetValue(credor);
        q->ParamByName("emissao").SetValue(Variant(platform::TDateTime(entrada)));
        q->ParamByName("empresa").SetValue(N("CODIGO_EMPRESA"));
        q->ParamByName("local").SetValue(local);
        q->ParamByName("especie").SetValue(especie);
        q->ParamByName("indice").SetValue(N("CODIGO_INDICE"));
      }
      return *q;
    };
    {
      // An exception in any installment leaves this scope before Commit, so a partly written set
      // of titles is not kept.
      platform::db::TransactionGuard tx(base());
      double acumulado = 0;
      for (regra->First(); !regra->Eof(); regra->Next()) {
        auto R = [&](const char* c) { return valor(regra->FieldByName(c).Value()); };
        // A rule without installment rows still yields one row with both columns NULL. Both then
        // read as 0 and count as equal, so a single title is written for the whole amount, due on
        // the entry date.
        const double numero = R("NUMERO"), ultima = R("ULTIMA_PARCELA");
        double parte;
        // Earlier shares are cut to cents and the last one takes what is left, its own percentage
        // unread. For 1000.55 at 30, 30 and 40 percent, the first two are 300.16 each (300.165
        // cut) and the last is 1000.55 - 600.32 = 400.23, where 40 percent would have given 400.22
        // and lost a cent.
        if (numero != ultima) {
          parte = core::TruncaDecimais(R("PERCENTUAL") * devido / 100, 2);
          acumulado += parte;
        } else {
          parte = core::TruncaDecimais(devido - acumulado, 2);
        }
        // Approval needs the rule's criterion "S", installment number 1 and more than one
        // installment; a rule with a single installment gets the plain block.
        TQuery& q = bloco(regra->FieldByName("CRITERIO_APROVACAO_PARCELAS").AsString() == "S" && numero == 1 && ultima > 1);
        // Calendar days are added to the entry date: 10 March plus 30 gives 9 April. An empty
        // number of days counts as 0.
        q.ParamByName("vence").SetValue(Variant(platform::TDateTime(entrada + R("DIAS_VENCIMENTO"))));
        q.ParamByName("valor").SetValue(Variant(parte));
        q.ExecSQL();
      }
      tx.Commit();
    }
    reabreComChave(*Q_Titulo_Pagar);
    Q_Titulo_Pagar->Last();
    return fim();
  }
  // 11b.1: the category's species, else the company's default one, held by the user
  const Variant especie =
      primeiro(kEspecieUsuario, {{"usuario", Variant(usuarioMaiusculo())}, {"categoria", N("SEQUENCIAL_CATEGORIA_ENTRADA")}});
  // This is a permission test. Neither species found here is handed on in tituloProposto; finding
  // one for this user is enough to continue.
  if (especie.IsClear() || especie.AsFloat() == 0) {
    const Variant padrao = primeiro(
        "SELECT P.SEQUENCIAL_ESPECIE_DEFAULT FROM TALVO_MAT.PARAMETRO_MATERIAIS P, TALVO_FIN.ESPECIE_TITULO_USUARIO U\n"
        " WHERE P.CODIGO_EMPRESA = :empresa AND U.ID_ESPECIE_TITULO = P.SEQUENCIAL_ESPECIE_DEFAULT\n"
        "   AND UPPER(TRIM(U.USUARIO)) = :usuario",
        {{"empresa", N("CODIGO_EMPRESA")}, {"usuario", Variant(usuarioMaiusculo())}});
    if (padrao.IsClear()) {
      MessageDlg("Espécie de Título não permitida para o usuário! Verifique!", TMsgDlgType::mtError, mbOK);
      return;
    }
  }
  // 11b.2: the payment terms' due date, of the return reports' sales orders or of the delivered purchase orders
  std::string data;
  // The list under key 70 is what the sales order query in BuscaVencimentoCondicaoPagamento reads.
  // It is emptied first, or orders left from an earlier click could decide this due date.
  core::LimpaClausulaIn(70);
  // Sales orders win over delivered purchase orders when both are loaded. With neither, data stays
  // empty and the title is proposed without a due date.
  if (Q_BO->Active() && !Q_BO->IsEmpty()) {
    for (Q_BO->First(); !Q_BO->Eof(); Q_BO->Next()) core::InsereClausulaIn(70, Q_BO->FieldByName("SEQUENCIAL_PEDIDO").Value());
    BuscaVencimentoCondicaoPagamento(0, data);
  } else if (Q_Ordem_Compra_Entregue->Active() && !Q_Ordem_Compra_Entregue->IsEmpty()) {
    BuscaVencimentoCondicaoPagamento(1, data);
  }
  const Variant empenho = primeiro("SELECT CODIGO_EMPENHO FROM TALVO_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :f",
                                   {{"f", Variant(DBEdit1->Text())}});
  // The value goes in before the withheld taxes, with those taxes beside it, unlike the carrier
  // path, which subtracts them first. It has to be filled before the call below, which reads it.
  tituloProposto = TituloProposto{restante, retido, credor, local, data, empenho};
  AcaoVencimento()(*this, "Adiciona");
  fim();
}

void TF_Nota_Entrada_Detalhe_Novo::ReabreTitulosPagar() { reabreComChave(*Q_Titulo_Pagar); }

// Proposes the first due date as text, counted from the invoice's issue date. Origem 1 goes by the
// delivered purchase orders; any other value goes by the sales orders the caller has put in the
// list under key 70. Data is emptied first and stays so when there is no issue date or no matching
// term.
void TF_Nota_Entrada_Detalhe_Novo::BuscaVencimentoCondicaoPagamento(int Origem, std::string& Data) {
  Data.clear();
  TQuery& cab = *m_lista->Q_Nota_Entrada;
  const Variant emissao = cab.FieldByName("DATA_EMISSAO").Value();
  if (emissao.IsClear()) return;
  // An initializer_list just refers to its elements. They live as long as this local, so b may be
  // passed to a call but must not be kept beyond the function.
  const Binds b{{"nota", cab.FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value()}, {"emissao", emissao}};
  Variant data;
  if (Origem == 1) {
    // The first row wins by the purchase payment's own due date, not by the nearest candidate. If
    // a payment due 5 May allows 30 days and one due 20 May allows 15, the result is the issue
    // date plus 30. Candidates before the issue date are dropped.
    data = primeiro(
        "SELECT X.CANDIDATA FROM (SELECT :emissao + NVL(F.DIAS, 0) CANDIDATA, P.DATA_VENCIMENTO\n"
        "  FROM TALVO_MAT.ORDEM_COMPRA_ENTREGUE E, TALVO_MAT.ORDEM_COMPRA O, TALVO_MAT.PAGAMENTO_COMPRA P,\n"
        "       TALVO_MAT.FORMA_PAGAMENTO F\n"
        " WHERE E.SEQUENCIAL_NOTA_ENTRADA = :nota AND O.ANO_ORDEM_COMPRA = E.ANO_ORDEM_COMPRA\n"
        "   AND O.NUMERO_ORDEM_COMPRA = E.NUMERO_ORDEM_COMPRA AND P.CODIGO_FORNECEDOR = O.CODIGO_FORNECEDOR\n"
        "   AND P.ANO_PROCESSO = O.ANO_PROCESSO_COMPRA AND P.NUMERO_PROCESSO = O.NUMERO_PROCESSO_COMPRA\n"
        "   AND F.CODIGO_FORMA_PAGAMENTO = P.CODIGO_FORMA_PAGAMENTO) X\n"
        " WHERE X.CANDIDATA >= :emissao ORDER BY X.DATA_VENCIMENTO, X.CANDIDATA",
        b);
    // Without a usable purchase term, the company's minimum number of days applies if positive: an
    // issue date of 1 June with 15 days gives 16 June. The sales order branch has no such
    // fallback.
    if (data.IsClear()) {
      const Variant dias = primeiro("SELECT DIAS_MINIMO_VENCIMENTO FROM TALVO_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :e",
                                    {{"e", cab.FieldByName("CODIGO_EMPRESA").Value()}});
      if (!dias.IsClear() && dias.AsFloat() > 0) data = Variant(platform::TDateTime(emissao.AsDateTime() + dias.AsFloat()));
    }
  } else {
    // Takes the shortest term among all the listed orders: installments at 28, 14 and 42 days give
    // the issue date plus 14.
    data = primeiro(
        "SELECT :emissao + PC.QUANTIDADE_DIAS FROM TALVO_VEN.PEDIDO P, TALVO_VEN.CONDICAO_PAGAMENTO C,\n"
        "       TALVO_VEN.PARCELA_CONDICAO PC\n"
        " WHERE P.SEQUENCIAL_PEDIDO IN (SELECT NUMERO FROM TALVO.CLAUSULA_IN WHERE CHAVE = 70)\n"
        "   AND C.CODIGO_CONDICAO_PAGAMENTO = P.CODIGO_CONDICAO_PAGAMENTO\n"
        "   AND PC.CODIGO_CONDICAO_PAGAMENTO = C.CODIGO_CONDICAO_PAGAMENTO\n"
        " ORDER BY PC.QUANTIDADE_DIAS",
        {{"emissao", emissao}});
  }
  if (!data.IsClear()) Data = platform::DateToStr(data.AsDateTime());
}

// Asks the database for the title number through the same procedure the carrier installment block
// calls, with the same three inputs. A change to that procedure's parameters has to be made in
// both places.
std::string TF_Nota_Entrada_Detalhe_Novo::NumeroTituloComplemento() {
  TQuery& cab = *m_lista->Q_Nota_Entrada;
  platform::db::TStoredProc sp;
  sp.DatabaseName = "Data_Base";
  sp.StoredProcName = "TALVO_FIN.COMPLEMENTO_TITULO";
  using platform::db::TFieldType;
  using platform::db::TParamType;
  sp.Params.CreateParam(TFieldType::ftFloat, "P_SEQUENCIAL_NOTA_ENTRADA", TParamType::ptInput)
      .SetValue(cab.FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value());
  // The kind of complement comes from the invoice's company, not the current one; a company
  // without a parameter row passes NULL.
  sp.Params.CreateParam(TFieldType::ftFloat, "P_COMPLEMENTO_TITULO", TParamType::ptInput)
      .SetValue(primeiro("SELECT COMPLEMENTO_TITULO FROM TALVO_MAT.PARAMETRO_MATERIAIS WHERE CODIGO_EMPRESA = :e",
                         {{"e", cab.FieldByName("CODIGO_EMPRESA").Value()}}));
  sp.Params.CreateParam(TFieldType::ftString, "p_numero_complemento", TParamType::ptInput)
      .SetValue(cab.FieldByName("NUMERO_COMPLEMENTO").Value());
  sp.Params.CreateParam(TFieldType::ftString, "P_COMPLEMENTO_TITULO_NUMERO", TParamType::ptOutput);
  sp.ExecProc();
  return sp.ParamByName("P_COMPLEMENTO_TITULO_NUMERO").AsString();
}

void TF_Nota_Entrada_Detalhe_Novo::b_modifica_vencimentoClick(TObject*) {
  if (!b_modifica_vencimento->Enabled() || !Q_Titulo_Pagar->Active() || Q_Titulo_Pagar->IsEmpty()) return;
  flag = "Modifica";
  NotaImportadaXML = false;
  // Runs on each way out from here, exceptions included, so MainTable does not stay on another
  // dataset and the grid shows what the form changed. The early return above comes before anything
  // has been altered.
  platform::UndoGuard fim([&] {
    MainTable = m_lista->Q_Nota_Entrada;
    reabreComChave(*Q_Titulo_Pagar);
  });
  AcaoVencimento()(*this, "Modifica");
}

// Three cases: a carrier freight invoice loses all its titles at once, whichever is selected; an
// advance or contract title is detached from the invoice; any other goes to the payable forms for
// deletion.
void TF_Nota_Entrada_Detalhe_Novo::b_exclui_vencimentoClick(TObject*) {
  if (!b_exclui_vencimento->Enabled() || !Q_Titulo_Pagar->Active() || Q_Titulo_Pagar->IsEmpty()) return;
  b_exclui_vencimento->SetEnabled(false);
  // The button stays off while the work runs, so a second click cannot start another deletion. As
  // the first guard declared it runs last, after the titles have been reread, and so judges the
  // list as the deletion left it. Answering No to the question below passes through here too.
  platform::UndoGuard botao([&] {
    b_exclui_vencimento->SetEnabled(Q_Titulo_Pagar->Active() && !Q_Titulo_Pagar->IsEmpty() &&
                                    v_credito_icms_ativo_permanente != 1);
  });
  const double nota = chaveNota();
  const Variant titulo = Q_Titulo_Pagar->FieldByName("SEQUENCIAL_TITULO_PAGAR").Value();
  auto regra = verificaTransportadora(nota);
  if (freteAutomatico(*regra)) {
    // every title of the invoice: advances and contracts detached, the others deleted, all or nothing
    platform::db::TransactionGuard tx(base());
    const Binds b{{"nota", Variant(nota)}};
    // A title can belong to the invoice through its own column or through a VENCIMENTOS_NOTA row,
    // so both ways are searched.
    const char* const kAnexados =
        "SELECT SEQUENCIAL_TITULO_PAGAR FROM TALVO_FIN.TITULO_PAGAR WHERE ORIGEM IN ('A', 'T') AND "
        "(SEQUENCIAL_NOTA_ENTRADA = :nota OR SEQUENCIAL_TITULO_PAGAR IN "
        "(SELECT SEQUENCIAL_TITULO_PAGAR FROM TALVO_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :nota))";
    // Must come before the next delete: the subquery finds some titles just through their
    // VENCIMENTOS_NOTA rows, and once those are gone it would miss them.
    executa(std::string("UPDATE /*PRG #1754*/ TALVO_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = NULL "
                        "WHERE SEQUENCIAL_TITULO_PAGAR IN (") + kAnexados + ")", b);
    executa("DELETE /*PRG #1754*/ FROM TALVO_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :nota "
            "AND SEQUENCIAL_TITULO_PAGAR IN (SELECT SEQUENCIAL_TITULO_PAGAR FROM TALVO_FIN.TITULO_PAGAR "
            "WHERE ORIGEM IN ('A', 'T'))",
            b);
    // NVL is needed because NULL NOT IN (...) is never true in SQL, so a title without an origin
    // would otherwise be left behind.
    executa("DELETE /*PRG #1754*/ FROM TALVO_FIN.TITULO_PAGAR WHERE NVL(ORIGEM, ' ') NOT IN ('A', 'T') AND "
            "(SEQUENCIAL_NOTA_ENTRADA = :nota OR SEQUENCIAL_TITULO_PAGAR IN "
            "(SELECT SEQUENCIAL_TITULO_PAGAR FROM TALVO_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :nota))",
            b);
    tx.Commit();
    reabreComChave(*Q_Titulo_Pagar);
    return;
  }
  const std::string origem = Q_Titulo_Pagar->FieldByName("ORIGEM").AsString();
  if (origem == "A" || origem == "T") {
    // Just the advance asks for confirmation; a title of origin "T" is detached at once.
    if (origem == "A" && MessageDlg("Deseja DESVINCULAR o título de adiantamento da Nota?", TMsgDlgType::mtConfirmation,
                                    mbYesNo) != mrYes)
      return;
    // both statements or neither, so no half-detached title is left
    platform::db::TransactionGuard tx(base());
    executa("UPDATE /*PRG #1754*/ TALVO_FIN.TITULO_PAGAR SET SEQUENCIAL_NOTA_ENTRADA = NULL "
            "WHERE SEQUENCIAL_TITULO_PAGAR = :titulo",
            {{"titulo", titulo}});
    // A link row naming another supplier is kept. If the invoice has no supplier, the comparison
    // with NULL matches nothing and just rows without a supplier are removed.
    executa("DELETE /*PRG #1754*/ FROM TALVO_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_NOTA_ENTRADA = :nota "
            "AND SEQUENCIAL_TITULO_PAGAR = :titulo AND (CODIGO_FORNECEDOR IS NULL OR CODIGO_FORNECEDOR = :fornecedor)",
            {{"nota", Variant(nota)}, {"titulo", titulo},
             {"fornecedor", m_lista->Q_Nota_Entrada->FieldByName("CODIGO_FORNECEDOR").Value()}});
    tx.Commit();
    reabreComChave(*Q_Titulo_Pagar);
    return;
  }
  // Read before the deletion, because the tax update afterwards needs these values and the title's
  // row is gone by then.
  const Variant tributacao = Q_Titulo_Pagar->FieldByName("SEQUENCIAL_TRIBUTACAO_ENTRADA").Value();
  const Variant empresa = Q_Titulo_Pagar->FieldByName("CODIGO_EMPRESA").Value();
  {
    // the grid read again once the transaction has ended, whatever its end
    platform::UndoGuard depois([&] {
      MainTable = m_lista->Q_Nota_Entrada;
      reabreComChave(*Q_Titulo_Pagar);
    });
    // the title's delete and its taxes' payment dates, both or neither
    platform::db::TransactionGuard tx(base());
    {
      // The inner braces limit this object to the Exclui call; it is destroyed before the tax
      // update and the commit run.
      core::TGravacaoAninhada aninha;
      AcaoVencimento()(*this, "Exclui");
    }
    // Reached just when Exclui returns normally. If it throws, the update is skipped and the
    // transaction ends without Commit.
    executa("BEGIN\n talvo_fin.pkg_titulo_pagar.atualizaimpostotitulodatapgto(:nota, :tributacao, :empresa);\nEND;",
            {{"nota", Variant(nota)}, {"tributacao", tributacao}, {"empresa", empresa}});
    tx.Commit();
  }
  habilitaDesabilitaCampos();
}

// Sets the modify and delete buttons, with their menu items, for the title just scrolled to. A
// title generated from a withheld tax can be modified but not deleted here. In situation "F" the
// controls are left as they are rather than switched off.
void TF_Nota_Entrada_Detalhe_Novo::Q_Titulo_PagarAfterScroll(platform::db::TDataSet& t) {
  if (situacao() == "F") return;
  auto poe = [&](bool modifica, bool exclui) {
    b_modifica_vencimento->SetEnabled(modifica);
    b_exclui_vencimento->SetEnabled(exclui);
    Modifica2->Enabled = modifica;
    Exclui2->Enabled = exclui;
  };
  // Title approval mode and an empty list both switch everything off. The empty test must come
  // before the field below is read, as there is no current title then.
  if (m_lista->v_AprovacaoTituloPagar) return poe(false, false);
  if (t.IsEmpty()) return poe(false, false);
  const bool pode = v_credito_icms_ativo_permanente != 1;
  if (t.FieldByName("SEQUENCIAL_TRIBUTACAO_ENTRADA").IsNull())
    poe(pode, pode);
  else
    poe(pode, false);
}

// Applies the invoice-wide rules to the title buttons and their menu items. The first test
// outranks the contract one. When contrato_despesa is not 1 nothing is touched, so the state set
// elsewhere stands.
void TF_Nota_Entrada_Detalhe_Novo::controlaBotoesTitulosPagar() {
  auto poe = [&](bool adiciona, bool modifica, bool exclui) {
    b_add_vencimento->SetEnabled(adiciona);
    b_modifica_vencimento->SetEnabled(modifica);
    b_exclui_vencimento->SetEnabled(exclui);
    Adiciona2->Enabled = adiciona;
    Modifica2->Enabled = modifica;
    Exclui2->Enabled = exclui;
  };
  if (vObrigatorioTituloPagar == 2) return poe(false, false, false);
  if (contrato_despesa != 1) return;
  // An expense contract's title can be neither added nor deleted here; modifying needs a title in
  // the list and v_credito_icms_ativo_permanente other than 1.
  const bool titulos = Q_Titulo_Pagar->Active() && !Q_Titulo_Pagar->IsEmpty();
  if (titulos)
    poe(false, v_credito_icms_ativo_permanente != 1, false);
  else
    poe(false, false, false);
}

}  // namespace entry_invoice

// ---- the expense contract's installment ("Contrato Despesas") ------------------------------------------

namespace entry_invoice {

namespace {

/// A key read from the database as an SQL number ("NULL" for none): the lookups take their statement as text.
std::string numeroSql(const Variant& v) {
  // A comparison with NULL matches no row, so a missing supplier or contract gives an empty search
  // rather than a malformed statement.
  if (v.IsClear()) return "NULL";
  const double d = v.AsFloat();
  if (!std::isfinite(d)) return "NULL";
  // The "0" mask writes plain digits, without separators, decimals or exponent: 12345678 becomes
  // "12345678", not 1.23457e+07.
  return platform::FormatFloat("0", d);
}

/// The contract's open titles no other invoice than `nota` (an SQL number) took.
std::string parcelasLivres(const std::string& nota) {
  // The enclosing query must name the title table T. The NVL serves an invoice that has no key
  // yet: comparing with NULL would never be true, so titles taken by other invoices would look
  // free. With -1, any invoice holding the title counts as another one. The invoice's own title
  // stays free, so it can be looked up again.
  return "T.DATA_BAIXA IS NULL\n"
         "   AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA NX WHERE NX.SEQUENCIAL_TITULO_PAGAR = "
         "T.SEQUENCIAL_TITULO_PAGAR\n"
         "                      AND NX.SEQUENCIAL_NOTA_ENTRADA <> NVL(" + nota + ", -1))";
}

/// The pending value of contract C: its free installments' values.
std::string pendente(const std::string& nota) {
  // The enclosing query must name the contract C. Three open titles of 100, one of them taken by
  // another invoice, give 200; a contract with none free gives 0 instead of NULL, which lets
  // callers test "> 0".
  return "NVL((SELECT SUM(T.VALOR) FROM TALVO_FIN.TITULO_PAGAR T WHERE T.ID_CONTRATO = C.ID_CONTRATO AND " +
         parcelasLivres(nota) + "), 0)";
}

// The two exit handlers do nothing outside these situations, so merely tabbing through the fields
// of any other invoice neither edits nor clears it.
bool contratoEditavel(TQuery& nota) {
  const std::string s = nota.FieldByName("SITUACAO").AsString();
  return s == "A" || s == "D";
}

// Puts the invoice into edit state if it is not there yet. The exit handlers therefore check for
// leftovers before calling it on an emptied field, or just leaving the field would start an edit.
void limpa(TQuery& nota, std::initializer_list<const char*> campos) {
  if (!nota.Editing()) nota.Edit();
  for (const char* c : campos) nota.FieldByName(c).Clear();
}

}  // namespace

// Offers the contracts of the invoice's supplier that still have a pending value, then hands the
// choice to edtContratoExit as if it had been typed.
void TF_Nota_Entrada_Detalhe_Novo::btnContratoClick(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (edtContrato->CanFocus()) edtContrato->SetFocus();
  if (nota.FieldByName("CODIGO_FORNECEDOR").IsNull()) {
    limpa(nota, {"ID_CONTRATO", "DESCRICAO_CONTRATO", "VALOR_TITULO", "NUMERO_TITULO", "VENCIMENTO_PARCELA"});
    MessageDlg("É necessário informar o fornecedor!", TMsgDlgType::mtWarning, mbOK);
    return;
  }
  if (!core::F_PesquisaGlobal5) core::F_PesquisaGlobal5 = Create<core::TF_PesquisaGlobal5>(nullptr);
  // The search form takes a finished statement without parameters, so the keys are written into
  // the text as numbers.
  const std::string chave = numeroSql(nota.FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value());
  const Variant escolha = core::F_PesquisaGlobal5->Open(
      "SELECT /*PRG #1754*/ C.ID_CONTRATO \"Contrato\", C.DESCRICAO \"Descrição\", C.ID_TIPO_CONTRATO \"Tipo\",\n"
      "       TC.DESCRICAO \"Descrição Tipo\", TO_CHAR(" + pendente(chave) + ", 'FM999G999G990D90') \"Valor Pendente\"\n"
      "  FROM TALVO_FIN.CONTRATO C, TALVO_FIN.TIPO_CONTRATO TC\n"
      " WHERE TC.ID_TIPO_CONTRATO = C.ID_TIPO_CONTRATO\n"
      "   AND C.CODIGO_FORNECEDOR = " + numeroSql(nota.FieldByName("CODIGO_FORNECEDOR").Value()) + "\n"
      "   AND " + pendente(chave) + " > 0\n"
      " ORDER BY C.ID_CONTRATO",
      1, 1, 1, core::pgStyle::pgWordSearch, "");
  // Nothing was chosen: the invoice keeps its contract and is not put into edit state.
  if (escolha.IsClear()) return;
  if (!nota.Editing()) nota.Edit();
  nota.FieldByName("ID_CONTRATO").SetValue(escolha);
  edtContratoExit(edtContrato);
}

// Completes or clears the contract data after the field is left or a contract is picked. An
// emptied contract takes its installment along, since that title belongs to the contract.
void TF_Nota_Entrada_Detalhe_Novo::edtContratoExit(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (!contratoEditavel(nota)) return;
  auto F = [&](const char* c) -> platform::db::TField& { return nota.FieldByName(c); };
  if (F("ID_CONTRATO").IsNull()) {
    if (!F("DESCRICAO_CONTRATO").IsNull() || !F("SEQUENCIAL_TITULO_PAGAR").IsNull() || !F("NUMERO_TITULO").IsNull())
      limpa(nota, {"ID_CONTRATO", "DESCRICAO_CONTRATO", "VALOR_TITULO", "NUMERO_TITULO", "VENCIMENTO_PARCELA",
                   "SEQUENCIAL_TITULO_PAGAR"});
    return;
  }
  if (F("CODIGO_FORNECEDOR").IsNull()) {
    limpa(nota, {"ID_CONTRATO", "DESCRICAO_CONTRATO", "VALOR_TITULO", "NUMERO_TITULO", "VENCIMENTO_PARCELA"});
    MessageDlg("É necessário informar o fornecedor!", TMsgDlgType::mtWarning, mbOK);
    // Abort raises the silent exception, so the lookup and the move to the installment field do
    // not run.
    platform::Abort();
  }
  // Uses the same pending rule as the search, with a bind in place of the number. An unknown
  // contract, or one with nothing pending, gives NULL, which empties the description while the
  // typed contract number stays.
  const Variant descricao = primeiro(
      "SELECT /*PRG #1754*/ C.DESCRICAO FROM TALVO_FIN.CONTRATO C WHERE C.ID_CONTRATO = :contrato AND " +
          pendente(":nota") + " > 0",
      {{"contrato", F("ID_CONTRATO").Value()}, {"nota", F("SEQUENCIAL_NOTA_ENTRADA").Value()}});
  if (!nota.Editing()) nota.Edit();
  F("DESCRICAO_CONTRATO").SetValue(descricao);
  if (edtParcela->CanFocus()) edtParcela->SetFocus();
}

// Lists the free installments of the chosen contract, latest due date first, and lets
// edtParcelaExit fill in the rest.
void TF_Nota_Entrada_Detalhe_Novo::btnParcelaClick(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (edtParcela->CanFocus()) edtParcela->SetFocus();
  if (nota.FieldByName("ID_CONTRATO").IsNull()) {
    limpa(nota, {"NUMERO_TITULO"});
    MessageDlg("É necessário informar o contrato antes de pesquisar a parcela!", TMsgDlgType::mtWarning, mbOK);
    return;
  }
  if (!core::F_PesquisaGlobal5) core::F_PesquisaGlobal5 = Create<core::TF_PesquisaGlobal5>(nullptr);
  const std::string chave = numeroSql(nota.FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value());
  const Variant escolha = core::F_PesquisaGlobal5->Open(
      "SELECT /*PRG #1754*/ T.SEQUENCIAL_TITULO_PAGAR \"Sequencial\", T.NUMERO_TITULO \"Número Título\",\n"
      "       T.DATA_VENCIMENTO \"Data Vencimento\", TO_CHAR(T.VALOR, 'FM999G999G990D90') \"Valor\"\n"
      "  FROM TALVO_FIN.TITULO_PAGAR T\n"
      " WHERE T.ID_CONTRATO = " + numeroSql(nota.FieldByName("ID_CONTRATO").Value()) + "\n"
      "   AND " + parcelasLivres(chave) + "\n"
      " ORDER BY T.DATA_VENCIMENTO DESC",
      1, 2, 1, core::pgStyle::pgWordSearch, "");
  if (escolha.IsClear()) return;
  if (!nota.Editing()) nota.Edit();
  // Storing the key makes edtParcelaExit look the title up by it, so two installments with the
  // same number are not confused.
  nota.FieldByName("SEQUENCIAL_TITULO_PAGAR").SetValue(escolha);
  // The number has to be in place before edtParcelaExit runs, because that handler takes an empty
  // number as no installment and would clear the key just stored.
  const Variant numero = primeiro("SELECT NUMERO_TITULO FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :t",
                                  {{"t", escolha}});
  nota.FieldByName("NUMERO_TITULO").SetAsString(numero.IsClear() ? "" : numero.AsString());
  edtParcelaExit(edtParcela);
}

// Fills key, due date, number and value from one free title of the contract, or clears the
// installment when its number is empty.
void TF_Nota_Entrada_Detalhe_Novo::edtParcelaExit(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (!contratoEditavel(nota)) return;
  auto F = [&](const char* c) -> platform::db::TField& { return nota.FieldByName(c); };
  if (F("NUMERO_TITULO").IsNull() || F("NUMERO_TITULO").AsString().empty()) {
    if (!F("SEQUENCIAL_TITULO_PAGAR").IsNull() || !F("VALOR_TITULO").IsNull())
      limpa(nota, {"SEQUENCIAL_TITULO_PAGAR", "NUMERO_TITULO", "VALOR_TITULO"});
    return;
  }
  if (F("ID_CONTRATO").IsNull()) {
    limpa(nota, {"SEQUENCIAL_TITULO_PAGAR", "NUMERO_TITULO", "VALOR_TITULO"});
    MessageDlg("É necessário informar o contrato!", TMsgDlgType::mtWarning, mbOK);
    platform::Abort();
  }
  // A stored key takes precedence and the number on screen is then not consulted; it is rewritten
  // from the title found. The number is used together with the contract when no key is set.
  const bool porChave = !F("SEQUENCIAL_TITULO_PAGAR").IsNull();
  // Where a contract repeats a number, the first row is the earliest due. The free-title rule
  // applies to a lookup by key as well.
  auto q = consulta(
      "SELECT /*PRG #1754*/ T.SEQUENCIAL_TITULO_PAGAR, T.NUMERO_TITULO, T.DATA_VENCIMENTO, T.VALOR\n"
      "  FROM TALVO_FIN.TITULO_PAGAR T\n"
      " WHERE " + std::string(porChave ? "T.SEQUENCIAL_TITULO_PAGAR = :chave"
                                        : "T.ID_CONTRATO = :chave AND T.NUMERO_TITULO = :numero") +
          "\n   AND " + parcelasLivres(":nota") + "\n ORDER BY T.DATA_VENCIMENTO, T.NUMERO_TITULO DESC",
      porChave ? Binds{{"chave", F("SEQUENCIAL_TITULO_PAGAR").Value()}, {"nota", F("SEQUENCIAL_NOTA_ENTRADA").Value()}}
               : Binds{{"chave", F("ID_CONTRATO").Value()},
                       {"numero", F("NUMERO_TITULO").Value()},
                       {"nota", F("SEQUENCIAL_NOTA_ENTRADA").Value()}});
  // No free title matches: the fields keep what they hold and the invoice is not put into edit
  // state.
  if (q->IsEmpty()) return;
  if (!nota.Editing()) nota.Edit();
  F("SEQUENCIAL_TITULO_PAGAR").SetValue(q->FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
  F("VENCIMENTO_PARCELA").SetValue(q->FieldByName("DATA_VENCIMENTO").Value());
  F("NUMERO_TITULO").SetValue(q->FieldByName("NUMERO_TITULO").Value());
  F("VALOR_TITULO").SetValue(q->FieldByName("VALOR").Value());
}

// For an expense contract, the installment's due date must be present and not before the invoice's
// entry date.
void TF_Nota_Entrada_Detalhe_Novo::edtDataVencimentoExit(TObject*) {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  if (contrato_despesa != 1) return;
  const platform::db::TField& vence = nota.FieldByName("VENCIMENTO_PARCELA");
  const platform::db::TField& entrada = nota.FieldByName("DATA_ENTRADA");
  // Equal dates pass; a due date of 5 May with an entry on 6 May is refused. Without an entry
  // date, having a due date is enough.
  if (vence.IsNull() || (!entrada.IsNull() && vence.AsDateTime() < entrada.AsDateTime())) {
    MessageDlg("Atenção! A data de entrada da nota não pode ser maior que a data de vencimento da parcela do título do "
               "contrato!",
               TMsgDlgType::mtError, mbOK);
    platform::Abort();
  }
}

}  // namespace entry_invoice
