// U_eDocComprovantes.cpp - the receipts dialog, the selection's refusal
// rule, the receipt pages (Q_ComprovanteQuebra) with their items and totals,
// and the stub list.
#include "edoc/printing/U_eDocComprovantes.h"

#include "edoc/U_eDoc.h"

#include "core/RotinasBanco.h"
#include "core/forms/CriaControle.h"
#include "core/forms/U_Preview.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <cmath>
#include <functional>
#include <set>

namespace edoc {

using namespace platform::vcl;
using namespace platform::print;
using platform::Variant;
using platform::db::TQuery;

namespace {

// Prints delivery receipts and a list of receipt stubs for the selected NF-e. The click handler
// checks the whole selection, asks which of the two to print, and runs them one after the other.
// For the receipts, a query first cuts each invoice into pages; the detail band then loads the
// items of its page, and on the last page the totals and due dates too. Summary bands add the
// slaughter traceability when there is any. Set 13 is shared: it holds order numbers for the
// receipts and invoice ids for the stub list, so each use clears and refills it.
constexpr int kSetCanhotos = 13;

/// One row per receipt: the items of each NF-e of set 1 cut into pages of :LINHAS.
constexpr const char* kSqlQuebra =
    "SELECT DISTINCT T.ID_NOTA_FISCAL, T.NUMERO_DOCUMENTO, T.NOME_DEST, T.SEQUENCIAL_PEDIDO,\n"
    "       CEIL(T.LINHA / :LINHAS) QUEBRA, CEIL(T.ITENS / 13) QUEBRA_FINAL,\n"
    "       CEIL(T.LINHA / :LINHAS) * :LINHAS - (:LINHAS - 1) INICIO_SELECAO,\n"
    "       CEIL(T.LINHA / :LINHAS) * :LINHAS FIM_SELECAO\n"
    "  FROM (SELECT NF.ID_NOTA_FISCAL, NF.NUMERO_DOCUMENTO, NF.NOME_DEST, NS.SEQUENCIAL_PEDIDO,\n"
    "               (SELECT COUNT(*) FROM TALVO_NFE.ITEM_NOTA I2\n"
    "                 WHERE I2.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL AND I2.NUMERO_ITEM <= I.NUMERO_ITEM) LINHA,\n"
    "               (SELECT COUNT(*) FROM TALVO_NFE.ITEM_NOTA I3 WHERE I3.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL) ITENS\n"
    "          FROM TALVO_NFE.NOTA_FISCAL NF, TALVO_MAT.NOTA_SAIDA NS, TALVO_NFE.ITEM_NOTA I\n"
    "         WHERE NF.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
    "           AND NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL\n"
    "           AND I.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL) T\n"
    " ORDER BY T.ID_NOTA_FISCAL, QUEBRA";

/// The items numbered within their invoice, those of one receipt.
constexpr const char* kSqlItens =
    "SELECT T.* FROM (\n"
    "  SELECT (SELECT COUNT(*) FROM TALVO_NFE.ITEM_NOTA I2\n"
    "           WHERE I2.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL AND I2.NUMERO_ITEM <= I.NUMERO_ITEM) LINHA,\n"
    "         I.CODIGO_PRODUTO, I.DESCRICAO, I.UNIDADE, I.QUANTIDADE, I.VALOR_UNITARIO, I.VALOR_TOTAL\n"
    "    FROM TALVO_NFE.ITEM_NOTA I WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL) T\n"
    " WHERE T.LINHA BETWEEN :INICIO AND :FIM ORDER BY T.LINHA";

/// The invoice's totals, its customer, company and whether the company prints the payment receipt.
constexpr const char* kSqlTotal =
    "SELECT SUM(I.QUANTIDADE) QUANTIDADE, SUM(I.VALOR_TOTAL) VALOR_TOTAL, MAX(NF.NOME_DEST) NOME_DEST,\n"
    "       MAX(NF.DOCUMENTO_DEST) DOCUMENTO_DEST, MAX(E.RAZAO_SOCIAL) NOME_EMPRESA,\n"
    "       MAX(NVL(PV.IMPRIME_RECIBO_PGTO_ENTREGA, 0)) IMPRIME_RECIBO_PGTO_ENTREGA\n"
    "  FROM TALVO_NFE.ITEM_NOTA I, TALVO_NFE.NOTA_FISCAL NF, TALVO_FIS.EMPRESA E, TALVO_VEN.PARAMETROS PV\n"
    " WHERE I.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND NF.ID_NOTA_FISCAL = I.ID_NOTA_FISCAL\n"
    "   AND E.CODIGO_EMPRESA(+) = NF.CODIGO_EMPRESA AND PV.CODIGO_EMPRESA(+) = NF.CODIGO_EMPRESA";

/// The invoice's receivables: number, due date, value.
constexpr const char* kSqlTitulos =
    "SELECT TR.NUMERO_TITULO, TR.DATA_VENCIMENTO, TR.VALOR\n"
    "  FROM TALVO_MAT.NOTA_SAIDA NS, TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R, TALVO_FIN.TITULO_RECEBER TR\n"
    " WHERE NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL AND R.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    "   AND TR.SEQUENCIAL_TITULO_RECEBER = R.SEQUENCIAL_TITULO_RECEBER\n"
    " ORDER BY TR.DATA_VENCIMENTO, TR.NUMERO_TITULO";

/// The slaughter traceability of the orders of set 13: each shipped box of their items
/// (TALVO_VEN.ITEM_PEDIDO_LOTE) through its received lot (TALVO_PCP.LOTE_ENTRADA) and the
/// lot's quarters (TALVO_PCP.QUARTEIO) to the animal (TALVO_PEC.REGISTRO_ABATE): species,
/// the animal's slaughter sequence and date, pieces, product, weight, unit price and value
/// per animal and product; a box counted once however many quarters it holds. The order's
/// invoice and customer head the summary.
constexpr const char* kSqlRastreabilidade =
    "SELECT T.NUMERO_DOCUMENTO, T.NOME_DEST, T.DOCUMENTO_DEST, T.DATA_EMISSAO, T.ENDERECO, T.BAIRRO,\n"
    "       T.CIDADE, T.CONDICAO_PAGAMENTO, T.ESPECIE, T.SEQUENCIA_ABATE, T.DATA_ABATE, T.PRODUTO,\n"
    "       SUM(T.QUANTIDADE) QUANTIDADE, SUM(T.PESO) PESO, T.VALOR_UNITARIO,\n"
    "       ROUND(SUM(T.PESO) * T.VALOR_UNITARIO, 2) VALOR\n"
    "  FROM (SELECT DISTINCT IPL.ID_ITEM_PEDIDO_LOTE, RA.ID_REGISTRO_ABATE, NF.NUMERO_DOCUMENTO, NF.NOME_DEST,\n"
    "               NF.DOCUMENTO_DEST, NF.DATA_EMISSAO, D.ENDERECO, D.BAIRRO, D.CIDADE,\n"
    "               CP.DESCRICAO CONDICAO_PAGAMENTO, GE.DESCRICAO ESPECIE, RA.SEQUENCIA_ABATE, LE.DATA_ABATE,\n"
    "               NVL(PR.DESCRICAO_FATURAMENTO, TO_CHAR(IP.CODIGO_PRODUTO)) PRODUTO,\n"
    "               NVL(IPL.QUANTIDADE, 1) QUANTIDADE, NVL(IPL.PESO, 0) PESO, NVL(IP.VALOR_UNITARIO, 0) VALOR_UNITARIO\n"
    "          FROM TALVO_VEN.ITEM_PEDIDO IP, TALVO_VEN.ITEM_PEDIDO_LOTE IPL, TALVO_PCP.LOTE_ENTRADA LE,\n"
    "               TALVO_PCP.QUARTEIO Q, TALVO_PEC.REGISTRO_ABATE RA, TALVO_PEC.ESPECIE_GADO EG,\n"
    "               TALVO_PEC.GRUPO_ESPECIE GE, TALVO_VEN.PRODUTO PR, TALVO_VEN.PEDIDO P,\n"
    "               TALVO_VEN.CONDICAO_PAGAMENTO CP, TALVO_MAT.NOTA_SAIDA NS, TALVO_NFE.NOTA_FISCAL NF,\n"
    "               TALVO_VEN.ENTIDADE D\n"
    "         WHERE IP.SEQUENCIAL_PEDIDO IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 13)\n"
    "           AND IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO\n"
    "           AND LE.ID_ITEM_PEDIDO_LOTE = IPL.ID_ITEM_PEDIDO_LOTE\n"
    "           AND Q.ID_LOTE_ENTRADA = LE.ID_LOTE_ENTRADA\n"
    "           AND RA.ID_REGISTRO_ABATE = Q.ID_REGISTRO_ABATE\n"
    "           AND EG.ID_ESPECIE_GADO(+) = RA.ID_ESPECIE_GADO\n"
    "           AND GE.ID_GRUPO_ESPECIE(+) = EG.ID_GRUPO_ESPECIE\n"
    "           AND PR.CODIGO_PRODUTO(+) = IP.CODIGO_PRODUTO\n"
    "           AND P.SEQUENCIAL_PEDIDO(+) = IP.SEQUENCIAL_PEDIDO\n"
    "           AND CP.CODIGO_CONDICAO_PAGAMENTO(+) = P.CODIGO_CONDICAO_PAGAMENTO\n"
    "           AND NS.SEQUENCIAL_PEDIDO(+) = IP.SEQUENCIAL_PEDIDO\n"
    "           AND NF.ID_NOTA_FISCAL(+) = NS.ID_NOTA_FISCAL\n"
    "           AND D.ID_ENTIDADE(+) = NF.ID_ENTIDADE_DEST) T\n"
    " GROUP BY T.NUMERO_DOCUMENTO, T.NOME_DEST, T.DOCUMENTO_DEST, T.DATA_EMISSAO, T.ENDERECO, T.BAIRRO, T.CIDADE,\n"
    "          T.CONDICAO_PAGAMENTO, T.ESPECIE, T.SEQUENCIA_ABATE, T.DATA_ABATE, T.PRODUTO, T.VALOR_UNITARIO\n"
    " ORDER BY T.NUMERO_DOCUMENTO, T.DATA_ABATE, T.SEQUENCIA_ABATE, T.PRODUTO";

/// A value in reais as the receipt writes it: '.' between thousands, ',' before the cents.
std::string reais(double v) {
  // Works in whole cents, so rounding happens once and can carry into the reais: 0.999 becomes 100
  // cents and prints as 1,00. The sign is put back at the end, which keeps it for amounts below
  // one real, as -0.5 gives -0,50.
  const long long centavos = std::llround(std::fabs(v) * 100);
  std::string inteiro = std::to_string(centavos / 100);
  // Points go in from the right, so the positions still to come do not shift. For 1234567.89 the
  // text is "1234567"; a point at 4 gives "1234.567", one at 1 gives "1.234.567", and the cents
  // follow as ",89".
  for (int i = int(inteiro.size()) - 3; i > 0; i -= 3) inteiro.insert(std::size_t(i), ".");
  const int c = int(centavos % 100);
  return (v < 0 ? "-" : "") + inteiro + "," + (c < 10 ? "0" : "") + std::to_string(c);
}

/// The outgoing NF-e of the invoices of set 13 in the permitted companies, with the
/// order's representative (AGENTE) and the collection kind (COBRANCA: the invoice's, else the order's).
constexpr const char* kSqlCanhotos =
    "SELECT NF.NOME_DEST CLIENTE, NF.DOCUMENTO_DEST CNPJ, NF.SERIE, NF.NUMERO_DOCUMENTO, NF.CHAVE_ACESSO,\n"
    "       NS.SEQUENCIAL_PEDIDO, NS.SEQUENCIAL_ROMANEIO,\n"
    "       NS.VALOR_TOTAL, NF.DATA_EMISSAO, P.CODIGO_REPRESENTANTE AGENTE, EC.DESCRICAO COBRANCA\n"
    "  FROM TALVO_NFE.NOTA_FISCAL NF, TALVO_MAT.NOTA_SAIDA NS, TALVO_VEN.PEDIDO P, TALVO_FIN.ESPECIE_COBRANCA EC\n"
    " WHERE NF.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 13)\n"
    "   AND NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL\n"
    "   AND P.SEQUENCIAL_PEDIDO(+) = NS.SEQUENCIAL_PEDIDO\n"
    "   AND EC.ID_ESPECIE_COBRANCA(+) = NVL(NS.ID_ESPECIE_COBRANCA, P.ID_ESPECIE_COBRANCA)\n"
    "   AND NF.ESPECIE = 'NFe'\n"
    "   AND NF.CODIGO_EMPRESA IN (SELECT EP.CODIGO_EMPRESA FROM TALVO.EMPRESAS_PERMITIDAS EP)\n"
    " ORDER BY NS.SEQUENCIAL_ROMANEIO, NF.DATA_EMISSAO, NF.NUMERO_DOCUMENTO";

// Converts millimetres to whole pixels at 96 to the inch and rounds to the nearest: 4.5 mm gives
// 17.007, so 17, and 141 mm gives 532.9, so 533.
int mm(double v) { return int(std::lround(v * 96.0 / 25.4)); }

/// `t` cut or padded with spaces to `w` characters (UTF-8 counted by character), on the left when `direita`.
std::string coluna(const std::string& t, std::size_t w, bool direita = false) {
  // Here n counts characters while i counts bytes. Cutting "ção" to two characters takes two bytes
  // for "ç" and two for "ã" and stops at four bytes; counting bytes would split a letter and push
  // the later columns out of line.
  std::string r;
  std::size_t n = 0;
  for (std::size_t i = 0; i < t.size() && n < w; ++n) {
    std::size_t len = 1;
    const auto c = static_cast<unsigned char>(t[i]);
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    // append stops at the end of the text, so a sequence cut short at the end is copied as far as
    // it goes, and the loop ends because i has then passed the size.
    r.append(t, i, len);
    i += len;
  }
  // n cannot exceed w, as the loop stops there, so the subtraction on unsigned values does not
  // wrap. Text that was cut to the full width gets no padding.
  const std::string pad(w - n, ' ');
  return direita ? pad + r : r + pad;
}

/// One line of the traceability summary, the column heads' too.
std::string linhaRastreabilidade(const std::string& especie, const std::string& cabeca, const std::string& data,
                                 const std::string& qtde, const std::string& produto, const std::string& peso,
                                 const std::string& valor, const std::string& total) {
  // The widths add up to 96 characters plus seven spaces, 103 in all. In Courier New at 8 points
  // that is about 174 mm, which fits the 193 mm of the memo and of the heading label. A wider
  // column has to stay within that room.
  return coluna(especie, 12) + " " + coluna(cabeca, 6, true) + " " + coluna(data, 10) + " " + coluna(qtde, 6, true) +
         " " + coluna(produto, 30) + " " + coluna(peso, 10, true) + " " + coluna(valor, 10, true) + " " +
         coluna(total, 12, true);
}

/// The traceability summary: printed only when the query has rows, the first band on a new page.
class BandaRastreabilidade : public TppSummaryBand {
 public:
  // The test is a function and not a value because the bands are built in the constructor, long
  // before the query is opened. It is asked afresh each time the band is about to print.
  BandaRastreabilidade(TComponent* owner, std::function<bool()> imprime)
      : TppSummaryBand(owner), m_imprime(std::move(imprime)) {}
  void DoBeforePrint(bool& print) override {
    TppSummaryBand::DoBeforePrint(print);
    // The base class does its own work first, but its answer is then replaced, so the predicate
    // alone decides. The predicate of the first band also fills that band's labels and memo, which
    // is in time because this runs before the band is printed.
    print = m_imprime();
  }

 private:
  std::function<bool()> m_imprime;
};

}  // namespace

// ---- the dialog ---------------------------------------------------------------------------------------

TF_eDoc_Impressao_Comprovantes::TF_eDoc_Impressao_Comprovantes(TComponent* owner) : TF_Print_Form5(owner) {
  SetName("F_eDoc_Impressao_Comprovantes");
  SetCaption("Impressão Comprovantes");
  SetBounds(0, 0, 300, 150);
  cbxComprovanteEntrega = core::CriaControle<TCheckBox>(this, this, "cbxComprovanteEntrega", 16, 56, 250, 17);
  cbxComprovanteEntrega->SetCaption("Comprovante de Entrega");
  // Both boxes start ticked, so confirming the dialog unchanged prints the receipts and then the
  // stub list.
  cbxComprovanteEntrega->SetChecked(true);
  cbxRelacaoCanhotos = core::CriaControle<TCheckBox>(this, this, "cbxRelacaoCanhotos", 16, 84, 250, 17);
  cbxRelacaoCanhotos->SetCaption("Relação de Canhotos");
  cbxRelacaoCanhotos->SetChecked(true);
}

void TF_eDoc_Impressao_Comprovantes::FormShow(TObject* Sender) {
  // no result yet: closed any way but Imprime or Visualiza, the dialog answers Cancel
  TF_Print_Form5::FormShow(Sender);
  vVisualiza = false;
}

// Shared by the print and preview buttons. With neither box ticked no modal result is set, so
// after the warning the dialog stays open and the user can correct the choice.
void TF_eDoc_Impressao_Comprovantes::fecha(bool visualiza) {
  if (!cbxComprovanteEntrega->Checked() && !cbxRelacaoCanhotos->Checked()) {
    MessageDlg("Não foi selecionado uma opção para impressão!", TMsgDlgType::mtWarning, mbOK);
    return;
  }
  // Stored before the modal result, because the caller reads vVisualiza as soon as ShowModal
  // returns mrOk.
  vVisualiza = visualiza;
  SetModalResult(mrOk);
}

void TF_eDoc_Impressao_Comprovantes::B_ImprimeClick(TObject*) { fecha(false); }
void TF_eDoc_Impressao_Comprovantes::B_VisualizaClick(TObject*) { fecha(true); }
// Leaves without looking at the boxes, so the user can cancel even with both of them unticked.
void TF_eDoc_Impressao_Comprovantes::B_SairClick(TObject*) { SetModalResult(mrCancel); }

// ---- the receipts -------------------------------------------------------------------------------------

TComprovantesEDoc::TComprovantesEDoc(TF_eDoc& form) : TComponent(&form), f(form) {
  SetName("ComprovantesEDoc");
  // The queries are only prepared here and are opened when something is printed. The two reports
  // are built last, because they take the data sources, and those need the queries.
  Q_ComprovanteQuebra = core::NovaQuery("Q_ComprovanteQuebra", kSqlQuebra);
  Q_Comprovante = core::NovaQuery("Q_Comprovante", kSqlItens);
  Q_ComprovanteTotal = core::NovaQuery("Q_ComprovanteTotal", kSqlTotal);
  Q_ComprovanteTitulos = core::NovaQuery("Q_ComprovanteTitulos", kSqlTitulos);
  Q_Canhotos = core::NovaQuery("Q_Canhotos", kSqlCanhotos);
  Q_ComprovanteRastreabilidade = core::NovaQuery("Q_ComprovanteRastreabilidade", kSqlRastreabilidade);
  // Attached to the query so that the amount gets its format again on each opening; the stub
  // list's field for VALOR_TOTAL carries no format of its own.
  Q_Canhotos->AfterOpen = [](platform::db::TDataSet& q) { q.FieldByName("VALOR_TOTAL").DisplayFormat = "#,0.00"; };
  DS_ComprovanteQuebra = std::make_unique<platform::db::TDataSource>(Q_ComprovanteQuebra.get());
  DS_Canhotos = std::make_unique<platform::db::TDataSource>(Q_Canhotos.get());
  montaComprovante();
  montaCanhotos();
}

TComprovantesEDoc::~TComprovantesEDoc() = default;

// Accepts or refuses the selection as a whole: one refused invoice stops the printing of all of
// them, and the message lists the refused numbers, such as "101, 105". Nothing is shown or printed
// until that check has passed.
void TComprovantesEDoc::btnComprovanteClick(TObject*) {
  try {
    TQuery& w = f.selecionarNFe();
    if (w.IsEmpty()) {
      MessageDlg("Nenhum Documento Selecionado para Impressão do Comprovante!", TMsgDlgType::mtWarning, mbOK);
      return;
    }
    std::string recusadas;
    for (w.First(); !w.Eof(); w.Next()) {
      const std::string s = platform::Trim(w.FieldByName("SITUACAO").AsString());
      // An invoice is refused only if all four conditions hold: its situation is neither A nor C,
      // its FORMA_EMISSAO is 1, and geraDocSemValidadeFiscal answers 0. That last call comes at
      // the end of the chain, so it is made only for invoices that have failed the other tests.
      if (s != "A" && s != "C" && w.FieldByName("FORMA_EMISSAO").AsInteger() == 1 &&
          f.geraDocSemValidadeFiscal(w.FieldByName("ID_NOTA_FISCAL").AsInteger()) == 0)
        recusadas += (recusadas.empty() ? "" : ", ") + w.FieldByName("NUMERO_DOCUMENTO").AsString();
    }
    if (!recusadas.empty()) {
      // nothing is printed, so the warning says no more than that
      MessageDlg("Os Documentos " + recusadas +
                     " não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!",
                 TMsgDlgType::mtWarning, mbOK);
      return;
    }
    core::LimpaClausulaIn(kSetCanhotos);
    // The dialog must live until both outputs are done, since the second box is read after the
    // receipts have been printed. It is freed on the failing path too, before the exception goes
    // on.
    auto* dialogo = new TF_eDoc_Impressao_Comprovantes(&f);
    try {
      if (dialogo->ShowModal() == mrOk) {
        const bool visualiza = dialogo->vVisualiza;
        // The order matters for set 13. The receipts' summary rereads the orders in it while the
        // report runs, and the stub list then replaces them with invoice ids. The 13 passed here
        // is the number of items on a receipt; QUEBRA_FINAL in kSqlQuebra and the height of
        // ppMemoItens are built on the same number, so the three change together.
        if (dialogo->cbxComprovanteEntrega->Checked()) imprimeComprovante(13, visualiza);
        if (dialogo->cbxRelacaoCanhotos->Checked()) imprimirRelacaoCanhotos(visualiza);
      }
    } catch (...) {
      dialogo->Free();
      throw;
    }
    dialogo->Free();
  } catch (const platform::EAbort&) {
    // These two exception types go on to the caller unchanged; a deliberate abort, for one, should
    // not appear as a printing error. The handlers have to stand before the general one, which
    // turns the remaining standard exceptions into a message and ends the action.
    throw;
  } catch (const EModalDriverError&) {
    throw;
  } catch (const std::exception& e) {
    MessageDlg(std::string("Problemas ao imprimir os comprovantes: ") + e.what(), TMsgDlgType::mtError, mbOK);
  }
}

void TComprovantesEDoc::imprimeComprovante(int linhas, bool Visualiza) {
  // When the selection yields no receipt pages, no report is started and no print dialog appears.
  if (preparaComprovante(linhas)) emite(*ppComprovante, Visualiza);
}

// Opens the page list and readies the traceability; false means there is nothing to print. With 13
// lines and an invoice of 30 items, item 14 falls in page CEIL(14/13) = 2, which covers items 14
// to 26, and QUEBRA_FINAL is CEIL(30/13) = 3. DISTINCT folds the items of a page into one row.
// Items are numbered by counting, so gaps in NUMERO_ITEM do no harm, and an invoice without items
// has no page.
bool TComprovantesEDoc::preparaComprovante(int linhas) {
  Q_ComprovanteQuebra->Close();
  Q_ComprovanteQuebra->ParamByName("LINHAS").SetAsInteger(linhas);
  Q_ComprovanteQuebra->Open();
  if (Q_ComprovanteQuebra->IsEmpty()) return false;
  // The receipts' orders go to set 13 before the report is laid out: whether the payment
  // receipt prints depends on the traceability the summary will show. Each order once.
  core::LimpaClausulaIn(kSetCanhotos);
  std::set<double> pedidos;
  TQuery& p = *Q_ComprovanteQuebra;
  for (p.First(); !p.Eof(); p.Next()) {
    const Variant pedido = p.FieldByName("SEQUENCIAL_PEDIDO").Value();
    // An invoice of several pages repeats its order on each of them, and the result of insert lets
    // only the first through. Pages without an order are skipped, as there is nothing to trace by.
    if (!pedido.IsClear() && pedidos.insert(pedido.AsFloat()).second) core::InsereClausulaIn(kSetCanhotos, pedido);
  }
  // The loop has left the query at its end, so it is put back on the first page for the report.
  p.First();
  Q_ComprovanteRastreabilidade->Close();
  Q_ComprovanteRastreabilidade->Open();
  // One flag serves the whole run. If any order in the set has traceability, the payment receipt
  // is left off all the invoices printed with it. ppDetailBand8BeforePrint reads the flag, so it
  // must be set before the report starts.
  m_rastreabilidade = !Q_ComprovanteRastreabilidade->IsEmpty();
  return true;
}

// Clears set 13 of the orders left by the receipts and fills it with invoice ids, which is what
// kSqlCanhotos expects there. It walks the form's selection query as it stands and does not ask
// for the selection again.
void TComprovantesEDoc::imprimirRelacaoCanhotos(bool Visualiza) {
  core::LimpaClausulaIn(kSetCanhotos);
  TQuery& w = *f.Q_NFeSelecionada;
  for (w.First(); !w.Eof(); w.Next()) core::InsereClausulaIn(kSetCanhotos, w.FieldByName("ID_NOTA_FISCAL").Value());
  Q_Canhotos->Close();
  Q_Canhotos->Open();
  // The list can be empty although invoices are selected, since the query keeps only those of kind
  // 'NFe' in companies permitted to the user.
  if (Q_Canhotos->IsEmpty()) return;
  emite(*ppCanhotos, Visualiza);
}

// Serves both reports. DeviceType is set on each call, because a report keeps the device of its
// last run, and the preview form is freed whether or not Execute fails.
void TComprovantesEDoc::emite(TppReport& r, bool visualiza) {
  if (!visualiza) {
    // the printer is chosen in the print dialog; Cancel prints nothing
    r.DeviceType = "Printer";
    r.ShowPrintDialog = true;
    r.Print();
    return;
  }
  r.DeviceType = "Screen";
  auto* preview = new core::TF_Preview(&f);
  try {
    preview->Execute(&r);
  } catch (...) {
    preview->Free();
    throw;
  }
  preview->Free();
}

// Fills one receipt from the current row of the page query, before its band is printed. The labels
// and memos are the same objects for all receipts, so whatever depends on the page has to be set
// or switched off each time, or it would carry over from the receipt before.
void TComprovantesEDoc::ppDetailBand8BeforePrint() {
  TQuery& p = *Q_ComprovanteQuebra;
  const Variant nota = p.FieldByName("ID_NOTA_FISCAL").Value();
  Q_Comprovante->Close();
  Q_Comprovante->ParamByName("ID_NOTA_FISCAL").SetValue(nota);
  // The range comes from the page row: for page 2 it is 14 to 26. A last page that is not full has
  // a range running past the final item, and the query then simply returns fewer lines.
  Q_Comprovante->ParamByName("INICIO").SetValue(p.FieldByName("INICIO_SELECAO").Value());
  Q_Comprovante->ParamByName("FIM").SetValue(p.FieldByName("FIM_SELECAO").Value());
  Q_Comprovante->Open();
  ppMemoItens->Lines.Clear();
  for (Q_Comprovante->First(); !Q_Comprovante->Eof(); Q_Comprovante->Next()) {
    TQuery& i = *Q_Comprovante;
    // The line number counts through the whole invoice and is not restarted on each page, so the
    // second page begins with 014.
    ppMemoItens->Lines.Add(platform::FormatFloat("000", i.FieldByName("LINHA").AsFloat()) + "  " +
                           i.FieldByName("CODIGO_PRODUTO").AsString() + "  " + i.FieldByName("DESCRICAO").AsString() +
                           "  " + platform::FormatFloat("#,0.000", i.FieldByName("QUANTIDADE").AsFloat()) + " " +
                           i.FieldByName("UNIDADE").AsString() + "  " +
                           platform::FormatFloat("#,0.00", i.FieldByName("VALOR_TOTAL").AsFloat()));
  }
  // Of an invoice of 30 items, pages 1 and 2 show the dashed line and page 3 shows the totals. The
  // dashes and "TOTAL DA NOTA" sit in the same place, so exactly one of them is enabled.
  const bool ultima = p.FieldByName("QUEBRA").AsInteger() == p.FieldByName("QUEBRA_FINAL").AsInteger();
  ppLabel366->Enabled = !ultima;
  ppLabel369->Enabled = ultima;
  ppLabelTotal->Enabled = ultima;
  ppLabelVencimentos->Enabled = ppMemoTitulos->Enabled = ultima;
  // Stays false on the pages before the last, which switches off a receipt text left over from the
  // previous invoice.
  bool recibo = false;
  if (ultima) {
    Q_ComprovanteTotal->Close();
    Q_ComprovanteTotal->ParamByName("ID_NOTA_FISCAL").SetValue(nota);
    Q_ComprovanteTotal->Open();
    TQuery& t = *Q_ComprovanteTotal;
    ppLabelTotal->Caption = "R$ " + platform::FormatFloat("#,0.00", t.FieldByName("VALOR_TOTAL").AsFloat()) +
                            "   Quantidade: " + platform::FormatFloat("#,0.000", t.FieldByName("QUANTIDADE").AsFloat());
    Q_ComprovanteTitulos->Close();
    Q_ComprovanteTitulos->ParamByName("ID_NOTA_FISCAL").SetValue(nota);
    Q_ComprovanteTitulos->Open();
    ppMemoTitulos->Lines.Clear();
    // Starts without First, because a query that has just been opened stands on its first row. An
    // invoice without receivables leaves the memo empty.
    for (TQuery& r = *Q_ComprovanteTitulos; !r.Eof(); r.Next())
      ppMemoTitulos->Lines.Add(r.FieldByName("NUMERO_TITULO").AsString() + "  " +
                               platform::FormatDateTime("dd/mm/yyyy", r.FieldByName("DATA_VENCIMENTO").AsDateTime()) +
                               "  R$ " + reais(r.FieldByName("VALOR").AsFloat()));
    // Two conditions must hold: the company's parameter asks for the payment receipt, and the run
    // has no traceability. An invoice whose company has no parameters reads 0 here through the NVL
    // in kSqlTotal.
    recibo = t.FieldByName("IMPRIME_RECIBO_PGTO_ENTREGA").AsInteger() == 1 && !m_rastreabilidade;
    ppLabelDadosRecibo->Caption = "Recebemos de " + t.FieldByName("NOME_DEST").AsString() + " (" +
                                  t.FieldByName("DOCUMENTO_DEST").AsString() + ") a importância de R$ " +
                                  reais(t.FieldByName("VALOR_TOTAL").AsFloat());
    ppLabelEmpresaRecibo->Caption = t.FieldByName("NOME_EMPRESA").AsString();
  }
  // the payment receipt under the invoice's last receipt, when the company prints it and no traceability follows
  ppLabelRecibo->Enabled = ppLabelDadosRecibo->Enabled = ppLabelEmpresaRecibo->Enabled = recibo;
  // Page and page count are those of the invoice, not of the printed report, so the numbering
  // begins at 1 again with each invoice.
  ppLabelPagina->Caption = "Página " + p.FieldByName("QUEBRA").AsString() + "/" + p.FieldByName("QUEBRA_FINAL").AsString();
  ppLabel387->Caption = m_recibosNaFolha % 2 == 0 ? "1a. Via" : "2a. Via";
  ++m_recibosNaFolha;
}

void ImprimeComprovantes(TF_eDoc& form, TObject* Sender) {
  // The object lives for one click only. It belongs to the form under a fixed name, so it is freed
  // on success and on failure alike and does not linger there until the next click creates
  // another.
  auto* c = new TComprovantesEDoc(form);
  try {
    c->btnComprovanteClick(Sender);
  } catch (...) {
    c->Free();
    throw;
  }
  c->Free();
}

// Builds the receipt report once, in code. The components are created with this object as their
// owner, so they are not deleted one by one; the members keep only those that the BeforePrint
// handlers change later.
void TComprovantesEDoc::montaComprovante() {
  ppComprovante = new TppReport(this);
  ppComprovante->SetName("ppComprovante");
  ppComprovante->Title = "Comprovante de Entrega";
  TPageSetup pagina;
  pagina.TopMargin = pagina.BottomMargin = pagina.LeftMargin = pagina.RightMargin = 6.35;
  ppComprovante->Page = pagina;
  auto* pipeline = new TppDBPipeline(this);
  pipeline->SetName("ppDBComprovanteQuebra");
  pipeline->DataSource = DS_ComprovanteQuebra.get();
  ppComprovante->DataPipeline = pipeline;
  // The copy count starts at zero in each run. Without the reset, a run following one with an odd
  // number of receipts would begin with "2a. Via".
  ppComprovante->BeforePrint = [this](TObject*) { m_recibosNaFolha = 0; };
  // two receipts fill one sheet
  auto* detalhe = new TppDetailBand(this);
  detalhe->SetName("ppDetailBand8");
  // Two bands of 141 mm take 282 of the 284.3 mm that A4 leaves between the margins. The frame
  // below is 136 mm high, which leaves a gap of 5 mm where the sheet is divided.
  detalhe->Height = mm(141);
  detalhe->SetReport(ppComprovante);
  detalhe->BeforePrint = [this](TObject*) { ppDetailBand8BeforePrint(); };
  // Elements that no code looks up by name are numbered in turn, which gives each component a name
  // of its own under the same owner.
  int n = 0;
  auto poe = [&](TReportText* e, const std::string& nome, double x, double y, double w, double h) {
    e->SetName(nome.empty() ? "ppComprovante" + std::to_string(++n) : nome);
    e->SetBand(detalhe);
    e->Left = mm(x);
    e->Top = mm(y);
    e->Width = mm(w);
    e->Height = mm(h);
    e->Font.Name = "Arial";
    e->Font.Size = 8;
    return e;
  };
  auto rotulo = [&](const char* texto, const std::string& nome, double x, double y, double w) {
    auto* l = new TppLabel(this);
    l->Caption = texto;
    poe(l, nome, x, y, w, 4.5);
    return l;
  };
  auto campo = [&](const char* field, double x, double y, double w) {
    auto* t = new TppDBText(this);
    t->DataField = field;
    poe(t, "", x, y, w, 4.5);
    t->Font.Style = fsBold;
    return t;
  };
  auto* caixa = new TppShape(this);
  caixa->SetBand(detalhe);
  caixa->Width = mm(197);
  caixa->Height = mm(136);
  rotulo("COMPROVANTE DE ENTREGA", "", 2, 2, 80)->Font.Style = fsBold;
  ppLabel387 = rotulo("1a. Via", "ppLabel387", 170, 2, 25);
  rotulo("NOTA FISCAL:", "", 2, 8, 22);
  campo("NUMERO_DOCUMENTO", 24, 8, 30);
  rotulo("CLIENTE:", "", 60, 8, 15);
  campo("NOME_DEST", 75, 8, 90);
  ppLabelPagina = rotulo("", "ppLabelPagina", 170, 8, 25);
  ppMemoItens = new TppMemo(this);
  // Thirteen lines of 4.5 mm make 58.5 mm, so the memo ends at 74.5 mm and stays clear of the
  // totals line at 78 mm. More items on a receipt would need this room to grow too.
  poe(ppMemoItens, "ppMemoItens", 2, 16, 193, 13 * 4.5);
  // Set after poe, which gives each element Arial. The fixed width keeps the line numbers and
  // product codes under one another.
  ppMemoItens->Font.Name = "Courier New";
  ppLabel366 = rotulo("- - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - - -",
                      "ppLabel366", 2, 78, 193);
  ppLabel369 = rotulo("TOTAL DA NOTA", "ppLabel369", 2, 78, 40);
  ppLabel369->Font.Style = fsBold;
  // A plain label despite its name; ppDetailBand8BeforePrint writes the total and the quantity
  // into it.
  ppLabelTotal = rotulo("", "ppDBText327", 45, 78, 150);
  ppLabelTotal->Font.Style = fsBold;
  ppLabelVencimentos = rotulo("Vencimentos", "ppLabelVencimentos", 2, 84, 40);
  ppLabelVencimentos->Font.Style = fsBold;
  ppMemoTitulos = new TppMemo(this);
  // Four lines of 4.5 mm end at 107 mm, just above the signature line at 110 mm.
  poe(ppMemoTitulos, "ppMemoTitulos", 2, 89, 120, 4 * 4.5);
  rotulo("DATA DE RECEBIMENTO", "", 2, 110, 60);
  rotulo("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", "", 80, 110, 110);
  ppLabelRecibo = rotulo("RECIBO", "ppLabelRecibo", 2, 118, 30);
  ppLabelRecibo->Font.Style = fsBold;
  ppLabelDadosRecibo = rotulo("", "ppLabelDadosRecibo", 2, 123, 193);
  ppLabelEmpresaRecibo = rotulo("", "ppLabelEmpresaRecibo", 2, 128, 193);
  // The summary bands join this same report, so ppComprovante has to exist before this call.
  montaRastreabilidade();
}

// Fills the traceability pages; the first summary band calls it just before printing. It reads the
// query again, which works because set 13 still holds the orders that preparaComprovante put
// there.
void TComprovantesEDoc::ppSummaryBand5BeforePrint() {
  TQuery& q = *Q_ComprovanteRastreabilidade;
  q.Close();
  q.Open();
  ppMemoRastreabilidade->Lines.Clear();
  ppLabelRastreabilidadeTotal->Caption.clear();
  // The heading labels may keep old texts on this path, but they are not seen: with no rows, both
  // summary bands answer that they are not to be printed.
  if (q.IsEmpty()) return;
  q.First();
  ppLabelRastreabilidadeCliente->Caption = "Cliente: " + q.FieldByName("NOME_DEST").AsString() +
                                           "   CNPJ: " + q.FieldByName("DOCUMENTO_DEST").AsString();
  ppLabelRastreabilidadeEndereco->Caption = "Endereço: " + q.FieldByName("ENDERECO").AsString() +
                                            "   Bairro: " + q.FieldByName("BAIRRO").AsString() +
                                            "   Cidade: " + q.FieldByName("CIDADE").AsString();
  ppLabelRastreabilidadeNota->Caption =
      "Nota Fiscal: " + q.FieldByName("NUMERO_DOCUMENTO").AsString() + "   Data: " +
      (q.FieldByName("DATA_EMISSAO").IsNull()
           ? std::string()
           : platform::FormatDateTime("dd/mm/yyyy", q.FieldByName("DATA_EMISSAO").AsDateTime())) +
      "   Condição Pagto: " + q.FieldByName("CONDICAO_PAGAMENTO").AsString();
  // The total adds up amounts that the SQL has already rounded row by row, so it agrees with the
  // printed column. Three rows of 0.333 kg at 1,00 show 0,33 each and total 0,99, where rounding
  // only the sum would give 1,00.
  double peso = 0, valor = 0;
  for (; !q.Eof(); q.Next()) {
    peso += q.FieldByName("PESO").AsFloat();
    valor += q.FieldByName("VALOR").AsFloat();
    // A null slaughter date becomes an empty text, which coluna pads to ten spaces, so the columns
    // after it stay in place.
    const std::string data = q.FieldByName("DATA_ABATE").IsNull()
                                 ? std::string()
                                 : platform::FormatDateTime("dd/mm/yyyy", q.FieldByName("DATA_ABATE").AsDateTime());
    ppMemoRastreabilidade->Lines.Add(linhaRastreabilidade(
        q.FieldByName("ESPECIE").AsString(), q.FieldByName("SEQUENCIA_ABATE").AsString(), data,
        platform::FormatFloat("0", q.FieldByName("QUANTIDADE").AsFloat()), q.FieldByName("PRODUTO").AsString(),
        platform::FormatFloat("#,0.000", q.FieldByName("PESO").AsFloat()),
        platform::FormatFloat("#,0.00", q.FieldByName("VALOR_UNITARIO").AsFloat()),
        platform::FormatFloat("#,0.00", q.FieldByName("VALOR").AsFloat())));
  }
  // The query is left open on purpose: the closing band's test asks whether it is active and has
  // rows.
  q.First();
  ppLabelRastreabilidadeTotal->Caption =
      "Peso: " + platform::FormatFloat("#,0.000", peso) + "   Total: R$ " + reais(valor);
}

// Splits the summary into two bands. The first holds the heading and the rows and the second the
// total and the signatures, so the second follows on wherever the growing list of rows ends.
void TComprovantesEDoc::montaRastreabilidade() {
  auto temLinhas = [this] { return Q_ComprovanteRastreabilidade->Active() && !Q_ComprovanteRastreabilidade->IsEmpty(); };
  // The filling has to come before the test, as it reopens the query the test looks at. The
  // closing band only tests; it relies on this band having run first, both for the open query and
  // for the total in its label.
  auto* cabeca = new BandaRastreabilidade(this, [this, temLinhas] {
    ppSummaryBand5BeforePrint();
    return temLinhas();
  });
  cabeca->SetName("ppSummaryBand5");
  cabeca->Height = mm(40);
  cabeca->NewPage = true;
  cabeca->SetReport(ppComprovante);
  auto* fecho = new BandaRastreabilidade(this, temLinhas);
  fecho->SetName("ppSummaryBand5Fecho");
  fecho->Height = mm(30);
  fecho->SetReport(ppComprovante);
  int n = 0;
  auto rotulo = [&](TReportBand* banda, const std::string& texto, const std::string& nome, double x, double y,
                    double w) {
    auto* l = new TppLabel(this);
    l->SetName(nome.empty() ? "ppRastreabilidade" + std::to_string(++n) : nome);
    l->Caption = texto;
    l->SetBand(banda);
    l->Left = mm(x);
    l->Top = mm(y);
    l->Width = mm(w);
    l->Height = mm(4.5);
    l->Font.Name = "Arial";
    l->Font.Size = 8;
    return l;
  };
  rotulo(cabeca, "Comprovante de entrega de mercadorias", "", 2, 2, 120)->Font.Style = fsBold;
  rotulo(cabeca, "1a. Via", "", 170, 2, 25);
  ppLabelRastreabilidadeCliente = rotulo(cabeca, "", "ppLabelRastreabilidadeCliente", 2, 9, 193);
  ppLabelRastreabilidadeEndereco = rotulo(cabeca, "", "ppLabelRastreabilidadeEndereco", 2, 14, 193);
  ppLabelRastreabilidadeNota = rotulo(cabeca, "", "ppLabelRastreabilidadeNota", 2, 19, 193);
  // The column heads go through the same function as the rows, so a change of widths there moves
  // both together. This holds only while the label and the memo share the font and size, which is
  // why the label's Arial is replaced on the next line.
  auto* colunas = rotulo(cabeca,
                         linhaRastreabilidade("Especie", "Cab.", "Data Abate", "Qtde", "Produto", "Peso", "Valor",
                                              "Total"),
                         "ppLabelRastreabilidadeColunas", 2, 27, 193);
  colunas->Font.Name = "Courier New";
  colunas->Font.Style = fsBold;
  ppMemoRastreabilidade = new TppMemo(this);
  ppMemoRastreabilidade->SetName("ppMemoRastreabilidade");
  ppMemoRastreabilidade->SetBand(cabeca);
  ppMemoRastreabilidade->Left = mm(2);
  ppMemoRastreabilidade->Top = mm(33);
  ppMemoRastreabilidade->Width = mm(193);
  ppMemoRastreabilidade->Height = mm(5);
  // The 5 mm set above is only the starting height; with Stretch the memo grows with the number of
  // traced rows.
  ppMemoRastreabilidade->Stretch = true;
  ppMemoRastreabilidade->Font.Name = "Courier New";
  ppMemoRastreabilidade->Font.Size = 8;
  ppLabelRastreabilidadeTotal = rotulo(fecho, "", "ppLabelRastreabilidadeTotal", 2, 2, 193);
  ppLabelRastreabilidadeTotal->Font.Style = fsBold;
  rotulo(fecho, "Recebi (emos) a Mercadoria em Perfeito Estado", "", 2, 9, 120);
  rotulo(fecho, "Transportadora", "", 2, 22, 55);
  rotulo(fecho, "Cliente Assinatura e Carimbo", "", 65, 22, 70);
  rotulo(fecho, "Data", "", 150, 22, 40);
}

// Builds the stub list: a title, a header for each shipping manifest, and one block per invoice
// with a place for the date and the signature of receipt. Like the receipt report, it is built
// once and its components are owned by this object.
void TComprovantesEDoc::montaCanhotos() {
  ppCanhotos = new TppReport(this);
  ppCanhotos->SetName("ppCanhotos");
  ppCanhotos->Title = "Relação de Canhotos";
  TPageSetup pagina;
  pagina.TopMargin = pagina.BottomMargin = pagina.LeftMargin = pagina.RightMargin = 6.35;
  ppCanhotos->Page = pagina;
  auto* pipeline = new TppDBPipeline(this);
  pipeline->SetName("ppDBCanhotos");
  pipeline->DataSource = DS_Canhotos.get();
  ppCanhotos->DataPipeline = pipeline;
  auto* titulo = new TppTitleBand(this);
  titulo->SetName("ppTitleBandCanhotos");
  titulo->Height = mm(10);
  titulo->SetReport(ppCanhotos);
  auto* t = new TppLabel(this);
  t->SetName("ppLabelCanhotos");
  t->Caption = "Relação de Canhotos";
  t->Font.Size = 12;
  t->Font.Style = fsBold;
  t->Width = mm(100);
  t->Height = mm(7);
  t->SetBand(titulo);
  // one group per shipping manifest, its number in the header
  auto* romaneio = new TppGroupHeaderBand(this);
  romaneio->SetName("ppGroupHeaderBandCanhotos");
  romaneio->Height = mm(7);
  romaneio->SetReport(ppCanhotos);
  auto cabecalho = [&](TReportText* e, const char* nome, double x, double w) {
    e->SetName(nome);
    e->Font.Style = fsBold;
    e->Left = mm(x);
    e->Top = mm(1);
    e->Width = mm(w);
    e->Height = mm(5);
    e->SetBand(romaneio);
    return e;
  };
  cabecalho(new TppLabel(this), "ppLabelRomaneioCanhotos", 0, 20)->Caption = "Romaneio:";
  cabecalho(new TppDBText(this), "ppDBTextRomaneioCanhotos", 21, 40)->DataField = "SEQUENCIAL_ROMANEIO";
  // A new header is printed when SEQUENCIAL_ROMANEIO changes from one row to the next. This relies
  // on kSqlCanhotos sorting by that column first; in another order the same manifest would come up
  // under several headers.
  ppCanhotos->Groups.push_back({"SEQUENCIAL_ROMANEIO", romaneio, nullptr});
  auto* detalhe = new TppDetailBand(this);
  detalhe->SetName("ppDetailBandCanhotos");
  detalhe->Height = mm(34);
  detalhe->SetReport(ppCanhotos);
  int n = 0;
  auto poe = [&](TReportText* e, double x, double y, double w) {
    e->SetName("ppCanhotos" + std::to_string(++n));
    e->SetBand(detalhe);
    e->Left = mm(x);
    e->Top = mm(y);
    e->Width = mm(w);
    e->Height = mm(4.5);
    e->Font.Size = 8;
    return e;
  };
  // Places a caption 20 mm wide with its field directly to the right, in bold. The w passed in is
  // the width of the field alone: "CLIENTE:" takes 0 to 20 mm and its field 20 to 120 mm, which
  // ends before "SÉRIE:" at 125 mm.
  auto par = [&](const char* rotulo, const char* field, double x, double y, double w) {
    auto* l = new TppLabel(this);
    l->Caption = rotulo;
    poe(l, x, y, 20);
    auto* c = new TppDBText(this);
    c->DataField = field;
    poe(c, x + 20, y, w)->Font.Style = fsBold;
  };
  par("CLIENTE:", "CLIENTE", 0, 1, 100);
  par("SÉRIE:", "SERIE", 125, 1, 15);
  par("NÚMERO:", "NUMERO_DOCUMENTO", 160, 1, 25);
  par("CHAVE:", "CHAVE_ACESSO", 0, 7, 120);
  par("PEDIDO:", "SEQUENCIAL_PEDIDO", 0, 13, 30);
  par("R$", "VALOR_TOTAL", 60, 13, 30);
  par("CNPJ:", "CNPJ", 120, 13, 55);
  par("AGENTE:", "AGENTE", 0, 19, 18);
  // Starts at 40 mm, and with 20 mm of caption and 39 mm of field it ends at 99 mm; the bar code
  // begins at 100 mm on the same line.
  par("COBRANÇA:", "COBRANCA", 40, 19, 39);  // up to the bar code
  auto* barras = new TppDBBarCode(this);
  barras->SetName("ppDBBarCodeCanhotos");
  // The same access key that is printed as text higher up, here for a scanner. The bars end at 27
  // mm, leaving 1 mm above the line for the date and signature.
  barras->DataField = "CHAVE_ACESSO";
  barras->SetBand(detalhe);
  barras->Left = mm(100);
  barras->Top = mm(19);
  barras->Width = mm(95);
  barras->Height = mm(8);
  auto* data = new TppLabel(this);
  data->Caption = "DATA DE RECEBIMENTO";
  // This line ends at 32.5 mm of the band's 34 mm, so anything added below it needs a higher band.
  poe(data, 0, 28, 60);
  auto* ass = new TppLabel(this);
  ass->Caption = "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR";
  poe(ass, 70, 28, 110);
}

}  // namespace edoc
