// U_eDocDocumentos.cpp - the payment documents of the selection: boletos and
// duplicates by the company's route, the devolution voucher and the stub
// list ("Documentos"), the boletos after a send, and the registration of the
// listed titles at the boleto service.
//
// Routes, by TIPO_REMESSA of the default account of the listed titles:
//   "SM" (or none)  the boleto form of the banking area
//   "PM", "PA"      the boleto service
//   any other       nothing
// IN-list keys: 7 the NF-e of the run, 8 invoices paid by duplicate, 9 by
// boleto, 10 the NF-e tab's titles, 12 titles to print at the service, 13
// the listed manifests, 16 the CT-e of the template dialog. Each run empties
// the keys it filled, also when it stops.
//
// Beyond the steps: only titles of authorised notes go to the service, and a
// title whose nosso número could not be generated is left out of the
// registration with a red line instead of being sent without one.
#include "edoc/U_eDoc.h"

#include "core/ContaBoleto.h"
#include "core/RotinasBanco.h"
#include "core/forms/ContratoEDoc.h"
#include "core/forms/ContratosFaturamento.h"
#include "core/forms/U_Preview.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <tuple>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace edoc {

using namespace platform::vcl;
using namespace platform::print;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TQuery;

namespace {

// The SQL texts in this file spell these numbers as literals (CHAVE = 7, 9, 12, 13), so a number
// changed here must be changed in its query too, or that query reads another list. Key 9 serves
// two routes: the form route fills it with the invoices to bill by boleto, and Visi fills it with
// the invoices of the listed manifests. That is why the service's lists are released before the
// form route fills its own.
constexpr int kNotas = 7, kDuplicatas = 8, kBoletos = 9, kTitulosNFe = 10, kTitulosImpressao = 12,
              kRomaneios = 13, kCTeDocumentos = 16;
// Compared with the setting CODIGO_PAIS_EMPRESA. A match makes "Documentos" lock and unlock the
// form through habilitaControlesImpressao instead of habilitarBotoesManager.
constexpr int kPaisParaguai = 5860;

// When the invoice has an order, the order's collection kind counts, even if it is null; the
// invoice's own kind is used only without an order. DUPLICATA is 'S' for kind type 'CA' and 'N'
// otherwise, also when no kind is found, so such an invoice goes to the boletos. The descending
// order makes the first row the highest SEQUENCIAL_NOTA_SAIDA, and callers take the company from
// that row.
constexpr const char* kSqlDocumentosFinanceiros =
    "SELECT NS.CODIGO_EMPRESA, NS.SEQUENCIAL_ROMANEIO, NS.SEQUENCIAL_NOTA_SAIDA, R.DISTRIBUIR, R.MARCHANT,\n"
    "       CASE WHEN EC.TIPO = 'CA' THEN 'S' ELSE 'N' END DUPLICATA\n"
    "  FROM TALVO_MAT.NOTA_SAIDA NS\n"
    "  LEFT JOIN TALVO_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO\n"
    "  LEFT JOIN TALVO_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = NS.SEQUENCIAL_ROMANEIO\n"
    "  LEFT JOIN TALVO_FIN.ESPECIE_COBRANCA EC\n"
    "    ON EC.ID_ESPECIE_COBRANCA = CASE WHEN P.SEQUENCIAL_PEDIDO IS NOT NULL THEN P.ID_ESPECIE_COBRANCA\n"
    "                                     ELSE NS.ID_ESPECIE_COBRANCA END\n"
    " WHERE NS.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 7)\n"
    " ORDER BY NS.SEQUENCIAL_NOTA_SAIDA DESC";

// The inner join ties the voucher to an incoming invoice, so an NF-e that has none returns no row
// and no voucher is shown. A null VOUCHER_UTILIZADO counts as not used, and a null value is shown
// as 0.
constexpr const char* kSqlVoucher =
    "SELECT B.ID_BOLETIM_OCORRENCIA_DEV, B.NUMERO_PEDIDO, B.DATA, B.NOTA_ENTRADA, B.CODIGO_EMPRESA,\n"
    "       NVL(B.VALOR_VOUCHER, 0) VALOR_VOUCHER, C.RAZAO_SOCIAL CLIENTE\n"
    "  FROM TALVO_VEN.BOLETIM_OCORRENCIA_DEV B\n"
    "  JOIN TALVO_MAT.NOTA_ENTRADA NE ON NE.SEQUENCIAL_NOTA_ENTRADA = B.SEQUENCIAL_NOTA_ENTRADA\n"
    "  LEFT JOIN TALVO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = B.CODIGO_CLIENTE\n"
    " WHERE NE.ID_NOTA_FISCAL = :ID_NOTAFISCAL\n"
    "   AND B.OPCAO_DEVOLUCAO = 'C'\n"
    "   AND NVL(B.VOUCHER_UTILIZADO, 0) = 0";

/// The authorised outgoing NF-e of the listed manifests (key 14), by customer.
constexpr const char* kSqlRelatorio =
    "SELECT NF.NOME_DEST CLIENTE, NF.SERIE, NF.NUMERO_DOCUMENTO, NF.CHAVE_ACESSO, NS.SEQUENCIAL_PEDIDO,\n"
    "       NS.SEQUENCIAL_ROMANEIO, NS.VALOR_TOTAL, NF.DATA_EMISSAO\n"
    "  FROM TALVO_MAT.NOTA_SAIDA NS, TALVO_NFE.NOTA_FISCAL NF\n"
    " WHERE NS.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 14)\n"
    "   AND NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
    "   AND NF.SITUACAO = 'A'\n"
    " ORDER BY NF.NOME_DEST, NF.NUMERO_DOCUMENTO";

/// The authorised invoices of the manifests of key 13, or of a manifest whose master is there.
constexpr const char* kSqlNotasPlugBoleto =
    "SELECT NS.ID_NOTA_FISCAL, NS.SEQUENCIAL_NOTA_SAIDA\n"
    "  FROM TALVO_MAT.NOTA_SAIDA NS\n"
    "  JOIN TALVO_NFE.NOTA_FISCAL NF ON NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
    "  LEFT JOIN TALVO_VEN.ROMANEIO R ON R.SEQUENCIAL_ROMANEIO = NS.SEQUENCIAL_ROMANEIO\n"
    " WHERE (NS.SEQUENCIAL_ROMANEIO IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 13)\n"
    "        OR R.SEQUENCIAL_ROMANEIO_MESTRE IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 13))\n"
    "   AND NF.SITUACAO = 'A'\n"
    " ORDER BY NS.SEQUENCIAL_NOTA_SAIDA";

/// The receivables of the NF-e's outgoing invoice, when the NF-e is authorised.
constexpr const char* kSqlNotaSaidaPlugBoleto =
    "SELECT RT.SEQUENCIAL_TITULO_RECEBER\n"
    "  FROM TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER RT, TALVO_MAT.NOTA_SAIDA NS, TALVO_NFE.NOTA_FISCAL NF\n"
    " WHERE RT.SEQUENCIAL_NOTA_SAIDA = NS.SEQUENCIAL_NOTA_SAIDA\n"
    "   AND NS.ID_NOTA_FISCAL = :ID_NOTA_FISCAL\n"
    "   AND NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
    "   AND NF.SITUACAO = 'A'\n"
    " ORDER BY RT.SEQUENCIAL_TITULO_RECEBER";

// The account's own text wins when its flag is 1, even if that text is null; in the other cases
// the bank's text is returned. The left join keeps the bank's row when the account parameter is 0
// or unknown.
constexpr const char* kSqlObsBancos =
    "SELECT CASE WHEN NVL(CC.UTILIZA_OBSERVACAO_BOLETO, 0) = 1 THEN CC.OBSERVACAO_BOLETO\n"
    "            ELSE B.OBSERVACAO_BOLETO END OBSERVACAO_BOLETO\n"
    "  FROM TALVO_FIN.BANCO B\n"
    "  LEFT JOIN TALVO_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE\n"
    " WHERE B.CODIGO_BANCO = :BANCO";

constexpr const char* kSqlSolicitaPlugBoleto =
    "SELECT TR.SEQUENCIAL_TITULO_RECEBER, TR.VALOR, TR.ID_INTEGRACAO_PLUGBOLETO\n"
    "  FROM TALVO_FIN.TITULO_RECEBER TR\n"
    " WHERE TR.SEQUENCIAL_TITULO_RECEBER IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 12)\n"
    " ORDER BY TR.SEQUENCIAL_TITULO_RECEBER";

// A count without GROUP BY returns exactly one row, so the caller reads QTDE without testing for
// an empty result. A title linked to two of the invoices is counted twice, which does no harm
// because only zero or not zero matters.
constexpr const char* kSqlTitulosAbertos =
    "SELECT COUNT(*) QTDE\n"
    "  FROM TALVO_FIN.TITULO_RECEBER TR, TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER RT\n"
    " WHERE RT.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER\n"
    "   AND RT.SEQUENCIAL_NOTA_SAIDA IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 9)\n"
    "   AND TR.DATA_BAIXA IS NULL";

/// The receivables of the NF-e of key 7 by collection kind, account and Supplier Pay authorisation.
constexpr const char* kSqlContasBoleto =
    "SELECT T.ID_ESPECIE_COBRANCA, T.CONTA, T.SUPPLIER_CODIGO_AUTORIZACAO,\n"
    "       CC.NUMERO_CONTA || '-' || CC.DIGITO_CONTA NUMERO_CONTA\n"
    "  FROM (SELECT TR.ID_ESPECIE_COBRANCA,\n"
    "               COALESCE(TR.SEQ_CONTA_CORRESPONDENTE, TR.SEQUENCIAL_CONTA_CORRENTE, B.SEQUENCIAL_CONTA_CORRENTE)\n"
    "                 CONTA,\n"
    "               TR.SUPPLIER_CODIGO_AUTORIZACAO\n"
    "          FROM TALVO_FIN.TITULO_RECEBER TR\n"
    "          JOIN TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER RT\n"
    "            ON RT.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER\n"
    "          JOIN TALVO_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = RT.SEQUENCIAL_NOTA_SAIDA\n"
    "          LEFT JOIN TALVO_FIN.BANCO B ON B.CODIGO_BANCO = TR.CODIGO_BANCO\n"
    "         WHERE NS.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 7)) T\n"
    "  LEFT JOIN TALVO_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = T.CONTA\n"
    " GROUP BY T.ID_ESPECIE_COBRANCA, T.CONTA, T.SUPPLIER_CODIGO_AUTORIZACAO, CC.NUMERO_CONTA, CC.DIGITO_CONTA\n"
    " ORDER BY T.CONTA, T.ID_ESPECIE_COBRANCA";

// The setting is trimmed and put in capitals before it is looked up here, so an entry must be
// written in capitals. The same text is then the symbol name given to dlsym, so it must also match
// the exported name letter for letter.
const char* const kDuplicatasProprias[] = {"EX_EDOC_IMPRESSAO_DUPLICATA_DREMOLT", "EX_EDOC_IMPRESSAO_DUPLICATA_FELISCA",
                                           "EX_IMPRESSAO_DUPLICATA_DREMOLT"};

// Closing first makes the query run again on the current IN-list, so the rows of the run before
// are not kept, and it lets the query's BeforeOpen handler refill the key or the parameters.
void reabre(TQuery& q) {
  q.Close();
  q.Open();
}

/// The boleto service's keys emptied and its queries closed: what reading the route or a registration left.
void largaServico(TF_eDoc& f) {
  // This also runs from an UndoGuard at scope exit, possibly while another exception is on its
  // way, so a failure to empty the keys must not leave this function.
  try {
    for (int k : {kBoletos, kTitulosNFe, kTitulosImpressao, kRomaneios}) core::LimpaClausulaIn(k);
  } catch (const std::exception&) {
    // the session is failing already; the next run empties them first
  }
  // Outside the try block, so the queries are closed and the title filter is dropped even when
  // emptying a key has failed.
  f.fecharConsultasPlugBoleto();
}

// Gives 0 for a closed query, an empty one or a null field. The order of the tests matters: the
// field is looked up only once the query is known to be open and to have a row.
double numero(TDataSet& q, const char* campo) {
  return q.Active() && !q.IsEmpty() && !q.FieldByName(campo).IsNull() ? q.FieldByName(campo).AsFloat() : 0;
}

/// A duplicate print procedure of this library: exported under `nome` by the module this code is in.
using TImpressaoDuplicata = void (*)(void* gerenciador);
// Looks a print procedure up by name at run time and accepts it only from the module that holds
// this function. An empty name, a failed lookup or a symbol from another module gives nullptr,
// which the caller turns into an error message.
TImpressaoDuplicata exportacaoPropria(const std::string& nome) {
  // dladdr on this function's own address yields the path and the load address of the module it
  // lives in, so neither needs to be configured.
  Dl_info proprio{};
  if (nome.empty() || ::dladdr(reinterpret_cast<void*>(&exportacaoPropria), &proprio) == 0 || !proprio.dli_fname)
    return nullptr;
  // RTLD_NOLOAD only returns a handle to a module already in memory and never loads a second one.
  // The handle still counts as a reference, which the dlclose below gives back; the module stays
  // mapped because its code is running.
  void* modulo = ::dlopen(proprio.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (!modulo) return nullptr;
  void* simbolo = ::dlsym(modulo, nome.c_str());
  ::dlclose(modulo);
  // a name found in a library this one loads is not ours
  Dl_info achado{};
  if (!simbolo || ::dladdr(simbolo, &achado) == 0 || achado.dli_fbase != proprio.dli_fbase) return nullptr;
  // The cast checks nothing: a procedure exported under one of the listed names must take a single
  // pointer, which is F_eDoc at the call.
  return reinterpret_cast<TImpressaoDuplicata>(simbolo);
}

/// The company's logo on the report's image, once per image; a failure prints without it.
void logotipo(TppImage& imagem) {
  // Tag is the "already tried" mark. A disabled image is left unmarked, so it still gets its logo
  // if it is enabled before a later print.
  if (!imagem.Enabled || imagem.Tag() != 0) return;
  // Marked before the lookup, so a missing logo or a failed lookup is not tried again at the next
  // BeforePrint.
  imagem.SetTag(1);
  try {
    if (std::optional<std::string> l = core::BuscaLogotipoEmpresa()) imagem.Picture = *l;
  } catch (const std::exception&) {
    // printed without the logo
  }
}

// The preview form gets an owner but is also freed on the way out, by return or by exception.
// Otherwise one form per preview would pile up under the owner until it is destroyed.
void previa(TComponent* owner, TppReport& r) {
  r.DeviceType = "Screen";
  auto* preview = new core::TF_Preview(owner);
  platform::UndoGuard libera([preview] { preview->Free(); });
  preview->Execute(&r);
}

// Millimetres to pixels at 96 per inch, rounded to the nearest: mm(20) is 75.59, plus 0.5, cut to
// 76. The rounding by + 0.5 holds only for values that are not negative.
int mm(double v) { return int(v * 96.0 / 25.4 + 0.5); }

/// A one-band list: a title with the logo, one detail line per row of `campos` (caption, field, width in mm).
TppReport* relatorio(TComponent* owner, const char* nome, const char* titulo, platform::db::TDataSource* ds,
                     const char* imagem, TppImage*& logo,
                     std::initializer_list<std::tuple<const char*, const char*, double>> campos) {
  // The report and its parts get the form as owner and nothing here frees them, so they live as
  // long as the form. The image is also handed back through the logo reference, because the
  // caller's BeforePrint fills it later.
  auto* r = new TppReport(owner);
  r->SetName(nome);
  r->Title = titulo;
  TPageSetup pagina;
  pagina.TopMargin = pagina.BottomMargin = pagina.LeftMargin = pagina.RightMargin = 6.35;
  r->Page = pagina;
  auto* pipeline = new TppDBPipeline(owner);
  pipeline->SetName(std::string("ppDB") + nome);
  pipeline->DataSource = ds;
  r->DataPipeline = pipeline;
  auto* cabecalho = new TppTitleBand(owner);
  cabecalho->SetName(std::string("ppTitleBand") + nome);
  cabecalho->Height = mm(20);
  cabecalho->SetReport(r);
  logo = new TppImage(owner);
  logo->SetName(imagem);
  logo->Stretch = true;
  logo->Width = mm(30);
  logo->Height = mm(16);
  logo->SetBand(cabecalho);
  auto* t = new TppLabel(owner);
  t->SetName(std::string("ppLabelTitulo") + nome);
  t->Caption = titulo;
  t->Font.Size = 12;
  t->Font.Style = fsBold;
  t->Left = mm(35);
  t->Width = mm(120);
  t->Height = mm(7);
  t->SetBand(cabecalho);
  auto* detalhe = new TppDetailBand(owner);
  detalhe->SetName(std::string("ppDetailBand") + nome);
  // One line takes 6.5 mm, the same step that y makes below, plus 2 mm of slack. The voucher's
  // five lines give 34.5 mm, which is 130 pixels.
  detalhe->Height = mm(6.5 * double(campos.size()) + 2);
  detalhe->SetReport(r);
  double y = 1;
  int n = 0;
  for (const auto& [rotulo, campo, largura] : campos) {
    auto* l = new TppLabel(owner);
    // The counter runs over captions and values together, so captions get odd numbers and values
    // even ones: the first voucher line is ppVoucher1 and ppVoucher2, the second ppVoucher3 and
    // ppVoucher4. Inserting a line in the list renames the ones after it.
    l->SetName(std::string(nome) + std::to_string(++n));
    l->Caption = rotulo;
    l->Top = mm(y);
    l->Width = mm(30);
    l->Height = mm(4.5);
    l->Font.Size = 8;
    l->SetBand(detalhe);
    auto* c = new TppDBText(owner);
    c->SetName(std::string(nome) + std::to_string(++n));
    c->DataField = campo;
    c->Left = mm(32);
    c->Top = mm(y);
    c->Width = mm(largura);
    c->Height = mm(4.5);
    c->Font.Size = 8;
    c->Font.Style = fsBold;
    c->SetBand(detalhe);
    y += 6.5;
  }
  return r;
}

}  // namespace

// ---- set-up --------------------------------------------------------------------------------------

void TF_eDoc::montaFaturamento() {
  // Nothing is opened here. The queries are only created and wired, and the BeforeOpen handlers
  // fill keys and parameters at each opening, so whoever opens one of the wired queries must have
  // its source query ready first.
  Q_Documentos_Financeiros = core::NovaQuery("Q_Documentos_Financeiros", kSqlDocumentosFinanceiros);
  QVoucher = core::NovaQuery("QVoucher", kSqlVoucher);
  QVoucher->AfterOpen = [](TDataSet& q) { q.FieldByName("VALOR_VOUCHER").DisplayFormat = "#,0.00"; };
  Q_Relatorio = core::NovaQuery("Q_Relatorio", kSqlRelatorio);
  Q_Relatorio->AfterOpen = [](TDataSet& q) { q.FieldByName("VALOR_TOTAL").DisplayFormat = "#,0.00"; };
  // Created without a text: abrirTitulosPlugBoleto sets the text at each opening, and Visi then
  // adapts it to the visible tab.
  Q_ParametrosPlugBoleto = core::NovaQuery();
  Q_ParametrosPlugBoleto->Name = "Q_ParametrosPlugBoleto";
  Q_ParametrosPlugBoleto->BeforeOpen = [this](TDataSet& q) { Visi(q); };
  Q_NotasPlugBoleto = core::NovaQuery("Q_NotasPlugBoleto", kSqlNotasPlugBoleto);
  Q_NotasPlugBoleto->BeforeOpen = [this](TDataSet& q) { Q_NotasPlugBoletoBeforeOpen(q); };
  Q_NotaSaidaPlugBoleto = core::NovaQuery("Q_NotaSaidaPlugBoleto", kSqlNotaSaidaPlugBoleto);
  Q_NotaSaidaPlugBoleto->BeforeOpen = [this](TDataSet& q) { Q_NotaSaidaPlugBoletoBeforeOpen(q); };
  Q_Obs_Bancos = core::NovaQuery("Q_Obs_Bancos", kSqlObsBancos);
  Q_Obs_Bancos->BeforeOpen = [this](TDataSet& q) { Q_Obs_BancosBeforeOpen(q); };
  Q_SolicitaPlugBoleto = core::NovaQuery("Q_SolicitaPlugBoleto", kSqlSolicitaPlugBoleto);
  Q_SolicitaPlugBoleto->BeforeOpen = [this](TDataSet& q) { Q_SolicitaPlugBoletoBeforeOpen(q); };
  // the boleto area's text of the open titles, when it is there; without it the route cannot be read
  if (core::SelecaoTitulosBoleto().Disponivel()) FSQLPlugBoleto = core::SelecaoTitulosBoleto()();
  // The data sources hold plain pointers to the queries and the reports hold plain pointers to the
  // data sources, so the order is queries, data sources, reports.
  DS_Voucher = std::make_unique<platform::db::TDataSource>(QVoucher.get());
  DS_Relatorio = std::make_unique<platform::db::TDataSource>(Q_Relatorio.get());
  ppVoucher = relatorio(this, "ppVoucher", "VOUCHER", DS_Voucher.get(), "ppImage7", ppImage7,
                        {{"CLIENTE:", "CLIENTE", 120},
                         {"PEDIDO:", "NUMERO_PEDIDO", 40},
                         {"NOTA ENTRADA:", "NOTA_ENTRADA", 40},
                         {"DATA:", "DATA", 40},
                         {"VALOR R$:", "VALOR_VOUCHER", 40}});
  // The handler reads ppImage7 when the report prints, after relatorio has set it through its
  // reference parameter.
  ppVoucher->BeforePrint = [this](TObject*) { logotipo(*ppImage7); };
  ppRelatorio = relatorio(this, "ppRelatorio", "Relação de Canhotos", DS_Relatorio.get(), "ppImage3", ppImage3,
                          {{"CLIENTE:", "CLIENTE", 120},
                           {"NÚMERO:", "NUMERO_DOCUMENTO", 40},
                           {"CHAVE:", "CHAVE_ACESSO", 120},
                           {"R$", "VALOR_TOTAL", 40}});
  ppRelatorio->BeforePrint = [this](TObject*) { logotipo(*ppImage3); };
}

// ---- "Documentos" --------------------------------------------------------------------------------

void TF_eDoc::btnDocumentosClick(TObject*) {
  // Reading the route is not free of effects: it opens the invoices and titles of the visible tab
  // and fills the service's keys. The service branch goes on from there and cleans up itself; the
  // other routes must release them first.
  std::string rota;
  buscarTipoRemessa(rota);
  if (rota == "PM" || rota == "PA") {
    solicitarBoletosPlugBoleto();
    return;
  }
  // Has to come before the form route fills its own lists, because key 9 may still hold the
  // manifest invoices put there while the route was read.
  largaServico(*this);
  if (rota != "SM") return;

  // On the CT-e and MDF-e tabs the work ends with the template dialog; the duplicates, boletos,
  // voucher and stub list below belong to the NF-e selection.
  if (abaCTeAtiva() || abaMDFeAtiva()) {
    core::LimpaClausulaIn(kCTeDocumentos);
    try {
      TQuery& ctes = selecionarCTe();
      for (ctes.First(); !ctes.Eof(); ctes.Next())
        core::InsereClausulaIn(kCTeDocumentos, ctes.FieldByName("ID_CTE").Value());
    } catch (const platform::EAbort&) {
      // An abort while the selection is read stops the whole action, whereas another error still
      // lets the dialog open. It needs its own handler ahead of the general one, which would
      // swallow it.
      throw;
    } catch (const std::exception&) {
      // the dialog opens on what was put in
    }
    core::DocumentosModeloCTe()(this);
    geraNotaEntradaCartaFrete();
    return;
  }

  const Variant pais = core::BuscaConfiguracao("CODIGO_PAIS_EMPRESA");
  const bool paraguai = !pais.IsClear() && pais.AsInteger() == kPaisParaguai;
  if (paraguai) habilitaControlesImpressao(false, 0);
  else habilitarBotoesManager(false, false);
  // Declared before the clean-up guard, so it runs after it: the lists are emptied first and only
  // then do the buttons come back. The flag is captured by value, so the unlocking uses the same
  // pair of calls as the locking.
  platform::UndoGuard fim([this, paraguai] {
    if (paraguai) habilitaControlesImpressao(true, 0);
    else habilitarBotoesManager(true, false);
  });
  // Covers the exits by exception, among them the abort on an unknown duplicate layout. The normal
  // path empties the same keys itself further down, and doing it twice is harmless.
  platform::UndoGuard limpa([] {
    try {
      for (int k : {kNotas, kDuplicatas, kBoletos}) core::LimpaClausulaIn(k);
    } catch (const std::exception&) {
      // the session is failing already; the next run empties them first
    }
  });

  // Emptied before filling as well as after, since a run whose clean-up failed may have left
  // numbers behind.
  core::LimpaClausulaIn(kNotas);
  TQuery& selecao = selecionarNFe();
  for (selecao.First(); !selecao.Eof(); selecao.Next())
    core::InsereClausulaIn(kNotas, selecao.FieldByName("ID_NOTA_FISCAL").Value());
  reabre(*Q_Documentos_Financeiros);
  core::LimpaClausulaIn(kDuplicatas);
  core::LimpaClausulaIn(kBoletos);
  bool boletos = false;
  TQuery& docs = *Q_Documentos_Financeiros;
  for (docs.First(); !docs.Eof(); docs.Next()) {
    const bool duplicata = docs.FieldByName("DUPLICATA").AsString() == "S";
    // Splits the invoices between the two lists. With DUPLICATA S, N, N, key 8 gets one invoice,
    // key 9 gets two, and the flag tells the code below that there are boletos to produce.
    core::InsereClausulaIn(duplicata ? kDuplicatas : kBoletos, docs.FieldByName("SEQUENCIAL_NOTA_SAIDA").Value());
    boletos = boletos || !duplicata;
  }
  // The walk above ended past the last row, so the query goes back to the first one to read the
  // company. With no documents the company is 0.
  docs.First();
  const double empresa = numero(docs, "CODIGO_EMPRESA");

  // A missing or blank setting means no duplicates: none of the branches below applies and the run
  // goes on to the boletos.
  const Variant configurado = core::BuscaConfiguracao("IMPRIME_DUPLICATA");
  const std::string layout = platform::UpperCase(platform::Trim(configurado.IsClear() ? "" : configurado.AsString()));
  if (layout == "PADRAO") {
    core::VisualizacaoDuplicatas()(empresa);
  } else if (std::find(std::begin(kDuplicatasProprias), std::end(kDuplicatasProprias), layout) !=
             std::end(kDuplicatasProprias)) {
    if (TImpressaoDuplicata imprime = exportacaoPropria(layout)) imprime(F_eDoc);
    else MessageDlg("Não foi possível executar a impressão da(s) duplicata(s)!", TMsgDlgType::mtError, mbOK);
  } else if (!layout.empty()) {
    MessageDlg("Layout de Duplicata (" + layout +
                   ") não homologado para o eDoc! Verifique os parametros de configuração do sistema.",
               TMsgDlgType::mtWarning, mbOK);
    // Stops the run here, so neither boletos nor voucher follow a layout that is not known. The
    // guards above still empty the keys and unlock the buttons.
    platform::Abort();
  }

  TQuery& autorizadas = selecionarNFe();
  verificaSelecaoAutorizada(autorizadas);
  if (boletos) {
    if (verificarTitulosBaixados())
      MessageDlg("Os Títulos a Receber estão baixados! Para reimprimir os boletos precisa ser feito direto no "
                 "programa de Títulos a Receber.",
                 TMsgDlgType::mtWarning, mbOK);
    else if (contasBoletoHomologadas())
      core::GeracaoBoletos()(empresa, 0, 2, true, false);
  }

  // The voucher is looked up for the first note of the selection only, so the cursor is put back
  // there before the parameter is read.
  autorizadas.First();
  QVoucher->Close();
  QVoucher->ParamByName("ID_NOTAFISCAL").SetValue(autorizadas.FieldByName("ID_NOTA_FISCAL").Value());
  QVoucher->Open();
  if (!QVoucher->IsEmpty()) previa(this, *ppVoucher);

  // Emptied here although the guard would do it too: the guard swallows a failure, while here it
  // reaches the user. It also means the stub list runs with these keys already empty.
  for (int k : {kNotas, kDuplicatas, kBoletos}) core::LimpaClausulaIn(k);
  try {
    reabre(*Q_Relatorio);
    if (!Q_Relatorio->IsEmpty()) previa(this, *ppRelatorio);
  } catch (const platform::EAbort&) {
    throw;
  } catch (const EModalDriverError&) {
    throw;
  } catch (const std::exception&) {
    // the stub list is a courtesy: the documents are done
  }
}

// Reads key 9, which the caller must have filled. True means that no title of those invoices is
// open; with two titles of which one is settled, the count is 1 and the boletos are still
// produced.
bool TF_eDoc::verificarTitulosBaixados() {
  auto q = core::NovaQuery("Q_TitulosAbertos", kSqlTitulosAbertos);
  q->Open();
  return q->FieldByName("QTDE").AsInteger() == 0;
}

// Reads key 7, which the caller must have filled. No receivables gives false, and the first
// account that is not approved decides for the whole run, since the boletos are generated in one
// call.
bool TF_eDoc::contasBoletoHomologadas() {
  auto q = core::NovaQuery("Q_ContasBoleto", kSqlContasBoleto);
  q->Open();
  if (q->IsEmpty()) return false;
  for (q->First(); !q->Eof(); q->Next()) {
    // A receivable with a Supplier Pay authorisation is not held to the account check. If the list
    // has only such rows, the loop runs through and the answer is true.
    if (!platform::Trim(q->FieldByName("SUPPLIER_CODIGO_AUTORIZACAO").AsString()).empty()) continue;
    if (!core::ContaBoletoHomologada(q->FieldByName("NUMERO_CONTA").AsString(), q->FieldByName("CONTA").AsFloat(),
                                     q->FieldByName("ID_ESPECIE_COBRANCA").AsFloat()))
      return false;
  }
  return true;
}

// ---- after a send --------------------------------------------------------------------------------

void TF_eDoc::gerenciarBoletosEnvio(TQuery& q) {
  // The caller's query still holds the rows as they were read before; reopening it brings in the
  // status and LINHA_DIGITAVEL that are tested from here on.
  reabre(q);
  // without the boleto area's text of the titles the route is the boleto form's
  std::string rota = "SM";
  if (core::SelecaoTitulosBoleto().Disponivel()) buscarTipoRemessa(rota);
  if (rota == "SM") {
    largaServico(*this);
    q.First();
    // The first row decides the operation for the whole list: 0 when there is no row or its
    // LINHA_DIGITAVEL is blank, 1 when it is filled.
    gerarBoletosNotas(q, q.IsEmpty() || platform::Trim(q.FieldByName("LINHA_DIGITAVEL").AsString()).empty() ? 0 : 1);
  } else if (rota == "PM" || rota == "PA") {
    solicitarBoletosPlugBoleto();
  } else {
    largaServico(*this);
  }
}

// Works out the route itself, so it can be called on its own, and does nothing for a route other
// than "SM". Ordinary errors end as a red log line and do not reach the caller; an abort or a
// modal driver error does.
void TF_eDoc::gerarBoletosNotas(TQuery& q, int operacao) {
  try {
    std::string rota = "SM";
    if (core::SelecaoTitulosBoleto().Disponivel()) {
      buscarTipoRemessa(rota);
      // Reading the route has filled the service's keys, key 9 among them, so they are emptied
      // before this method builds its own list.
      largaServico(*this);
    }
    core::LimpaClausulaIn(kNotas);
    for (q.First(); !q.Eof(); q.Next())
      if (platform::Trim(q.FieldByName("SITUACAO").AsString()).rfind('A', 0) == 0)
        core::InsereClausulaIn(kNotas, q.FieldByName("ID_NOTA_FISCAL").Value());
    reabre(*Q_Documentos_Financeiros);
    core::LimpaClausulaIn(kBoletos);
    int boletos = 0;
    TQuery& docs = *Q_Documentos_Financeiros;
    for (docs.First(); !docs.Eof(); docs.Next()) {
      if (docs.FieldByName("DUPLICATA").AsString() == "S") continue;
      core::InsereClausulaIn(kBoletos, docs.FieldByName("SEQUENCIAL_NOTA_SAIDA").Value());
      ++boletos;
    }
    // The clean-up guard is created only further down, so this early exit has to empty the two
    // keys by hand.
    if (rota != "SM" || boletos == 0) {
      core::LimpaClausulaIn(kNotas);
      core::LimpaClausulaIn(kBoletos);
      return;
    }
    docs.First();
    const double empresa = numero(docs, "CODIGO_EMPRESA");
    platform::UndoGuard limpa([] {
      try {
        core::LimpaClausulaIn(kNotas);
        core::LimpaClausulaIn(kBoletos);
      } catch (const std::exception&) {
        // the session is failing already
      }
    });
    exibirLog("", clBlack);
    if (contasBoletoHomologadas()) {
      // Tested before the call so that an absent boleto area shows its own message in the log and
      // the "Iniciando" line is not written for nothing.
      if (!core::GeracaoBoletos().Disponivel()) {
        exibirLog(core::TextoIndisponivel(core::GeracaoBoletos().OQue()), clRed);
        return;
      }
      exibirLog("Iniciando geração e envio dos Boletos...", clBlack);
      if (core::GeracaoBoletos()(empresa, 1, operacao, true, false))
        exibirLog("Geração dos Boletos Concluída...", clGreen);
      else
        exibirLog("Falha no Envio dos Boletos!", clRed);
    }
  } catch (const platform::EAbort&) {
    throw;
  } catch (const EModalDriverError&) {
    throw;
  } catch (const std::exception& e) {
    exibirLog(e.what(), clRed);
  }
}

// ---- the boleto service --------------------------------------------------------------------------

void TF_eDoc::buscarTipoRemessa(std::string& rota) {
  // The order is fixed: opening the titles runs Visi, which walks the invoice query opened here to
  // fill the key. The queries stay open and the keys filled afterwards, so the caller has to
  // release them with largaServico or go on to the service.
  abrirNotasPlugBoleto();
  abrirTitulosPlugBoleto();
  // The account comes from the first title listed. Without titles the lookup is made with 0, and
  // when it brings no type the route falls back to "SM" below.
  const Variant tipo = core::BuscaValorCampo("TALVO_FIN.CONTA_CORRENTE", "TIPO_REMESSA", "SEQUENCIAL_CONTA_CORRENTE",
                                             "", Variant(numero(*Q_ParametrosPlugBoleto, "SEQ_CONTA_CORRENTE_DEFAULT")));
  rota = platform::Trim(tipo.IsClear() ? "" : tipo.AsString());
  if (rota.empty()) rota = "SM";
}

void TF_eDoc::solicitarBoletosPlugBoleto() {
  // First in the method, so that the keys, queries and title filter are released on any exit, and
  // only after the printing at the end, which still reads them.
  platform::UndoGuard fim([this] { largaServico(*this); });
  abrirNotasPlugBoleto();
  abrirTitulosPlugBoleto();
  TQuery& titulos = *Q_ParametrosPlugBoleto;
  std::set<double> semNumero;
  if (!titulos.IsEmpty()) {
    const std::string nosso = platform::Trim(titulos.FieldByName("NUMERO_TITULO_BANCO").AsString());
    // The first title decides for the list. Null, blank and a lone "." count as having no number,
    // and then a number is asked for each listed title.
    if (titulos.FieldByName("NUMERO_TITULO_BANCO").IsNull() || nosso.empty() || nosso == ".") {
      // The keys are copied before any number is generated, so no walk of the list is under way
      // while titles are being changed and committed one by one.
      std::vector<double> todos;
      for (titulos.First(); !titulos.Eof(); titulos.Next())
        todos.push_back(titulos.FieldByName("SEQUENCIAL_TITULO_RECEBER").AsFloat());
      for (double t : todos) {
        std::string erro;
        if (gerarNossoNumero(int(t), &erro)) continue;
        semNumero.insert(t);
        exibirLog("Título " + platform::FloatToStr(t) + " não incluído no PlugBoleto: falha ao gerar o nosso número. " +
                      erro,
                  clRed);
      }
      // Reopened so the registration sees the numbers just generated. This also removes any
      // filter, which is why the filter on the failed titles is set only after it.
      abrirTitulosPlugBoleto();
    }
  }
  if (!semNumero.empty()) {
    // The set is captured by value because the handler stays on the query after this variable is
    // gone. The filter also holds for the printing, which walks the same query, so a title left
    // out of the registration is not printed either.
    titulos.OnFilterRecord = [semNumero](TDataSet& q, bool& aceita) {
      aceita = semNumero.count(q.FieldByName("SEQUENCIAL_TITULO_RECEBER").AsFloat()) == 0;
    };
    titulos.SetFiltered(true);
  }
  exibirLog("Incluindo Boletos no PlugBoleto. Por Favor, Aguarde...", clBlack);
  {
    TCursorGuard ampulheta;
    // Q_Obs_Bancos takes its bank and account from the current row of titulos at each opening, so
    // both queries have to be handed over together and unclosed by anything in between.
    core::RegistroBoletosServico()(titulos, *Q_Obs_Bancos, RichProgresso);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  imprimirBoletosPlugBoleto();
}

void TF_eDoc::imprimirBoletosPlugBoleto() {
  // Opening it fills key 12 from the titles query, so this must run while that query is still
  // open; otherwise the list is empty and nothing is printed.
  reabre(*Q_SolicitaPlugBoleto);
  if (Q_SolicitaPlugBoleto->IsEmpty()) return;
  core::PdfBoletosServico()(*Q_SolicitaPlugBoleto, "GESTAO_VENDAS", "E-DOC");
  core::ImpressaoBoletosServico()(*Q_SolicitaPlugBoleto, "Print");
}

// Runs in a transaction of its own for each title, so one failure does not undo the numbers
// already given to others. It returns false with the translated message for a platform exception;
// other exception types go on to the caller.
bool TF_eDoc::gerarNossoNumero(int sequencial_titulo_receber, std::string* erro) {
  try {
    auto q = core::NovaQuery();
    platform::db::TransactionGuard tx(*q->Database());
    q->SQL.SetText(
        "BEGIN talvo_fin.pkg_titulo_receber.geranossonumero(:p_sequencial_titulo_receber); END;");
    q->ParamByName("p_sequencial_titulo_receber").SetAsInteger(sequencial_titulo_receber);
    q->ExecSQL();
    tx.Commit();
    return true;
  } catch (const platform::Exception& e) {
    if (erro) *erro = core::TraduzMensagemErro(e.what());
    return false;
  }
}

void TF_eDoc::abrirNotasPlugBoleto() {
  // The manifest tab has precedence over the NF-e tab, as in Visi. The two tests must stay alike,
  // because Visi walks the query that was opened here.
  if (TabSheetRomaneio->TabVisible()) reabre(*Q_NotasPlugBoleto);
  else if (TabSheetNFe->TabVisible()) reabre(*Q_NotaSaidaPlugBoleto);
}

void TF_eDoc::abrirTitulosPlugBoleto() {
  TQuery& q = *Q_ParametrosPlugBoleto;
  // The text is set anew at each opening because Visi, which runs inside Open, switches sections
  // and appends an ORDER BY. Opened again as it stood, the text would carry that clause twice. The
  // filter of an earlier run is removed too, so it cannot hide titles of this one.
  q.Close();
  q.SetFiltered(false);
  q.OnFilterRecord = nullptr;
  // the boleto area's text is the route's source: without it the button says it is not there
  q.SQL.SetText(FSQLPlugBoleto.empty() ? core::SelecaoTitulosBoleto()() : FSQLPlugBoleto);
  q.Open();
}

void TF_eDoc::fecharConsultasPlugBoleto() {
  for (TQuery* q : {Q_SolicitaPlugBoleto.get(), Q_ParametrosPlugBoleto.get(), Q_NotasPlugBoleto.get(),
                    Q_NotaSaidaPlugBoleto.get(), Q_Obs_Bancos.get()})
    q->Close();
  // The filter set for titles without a number belongs to a single run, so it goes together with
  // the rows.
  Q_ParametrosPlugBoleto->SetFiltered(false);
  Q_ParametrosPlugBoleto->OnFilterRecord = nullptr;
}

// Prepares the titles query just before it opens, by the visible tab. The manifest tab lists
// outgoing invoices under key 9 and turns CRITERIO-01 on; the NF-e tab lists receivables under key
// 10 and turns CRITERIO-00 on. abrirNotasPlugBoleto must have run before.
void TF_eDoc::Visi(TDataSet&) {
  TQuery& q = *Q_ParametrosPlugBoleto;
  if (TabSheetRomaneio->TabVisible()) {
    core::LimpaClausulaIn(kBoletos);
    for (Q_NotasPlugBoleto->First(); !Q_NotasPlugBoleto->Eof(); Q_NotasPlugBoleto->Next())
      core::InsereClausulaIn(kBoletos, Q_NotasPlugBoleto->FieldByName("SEQUENCIAL_NOTA_SAIDA").Value());
    // Both sections are switched off first, so exactly one criterion is active whichever way the
    // text arrived.
    core::AtivaSecoesSQL(q, {"CRITERIO-00", "CRITERIO-01"}, false);
    core::AtivaSecoesSQL(q, {"CRITERIO-01"}, true);
  } else if (TabSheetNFe->TabVisible()) {
    core::LimpaClausulaIn(kTitulosNFe);
    for (Q_NotaSaidaPlugBoleto->First(); !Q_NotaSaidaPlugBoleto->Eof(); Q_NotaSaidaPlugBoleto->Next())
      core::InsereClausulaIn(kTitulosNFe, Q_NotaSaidaPlugBoleto->FieldByName("SEQUENCIAL_TITULO_RECEBER").Value());
    core::AtivaSecoesSQL(q, {"CRITERIO-00", "CRITERIO-01"}, false);
    core::AtivaSecoesSQL(q, {"CRITERIO-00"}, true);
  }
  // Appended after the sections are settled, because it must close the statement. It relies on the
  // supplied text having an alias T with these two columns.
  q.SQL.Add(" ORDER BY T.NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER ");
  q.ParamByName("OPCAO_VALOR").SetAsInteger(0);
  q.ParamByName("DATA_BASE").SetAsDate(platform::Date());
}

void TF_eDoc::Q_NotasPlugBoletoBeforeOpen(TDataSet&) {
  // Emptied before the list is tested, so a closed manifest list gives no invoices instead of
  // those of the run before.
  core::LimpaClausulaIn(kRomaneios);
  TQuery& lista = *Q_Romaneio;
  if (!lista.Active()) return;
  // read in place: a walk would scroll the list and move its trip and MDF-e tabs
  std::set<int> vistos;
  // Row numbers start at 1, hence the inclusive upper limit. The set keeps a manifest shown on
  // several rows from being inserted twice: 101, 101, 102 puts in two numbers.
  for (int i = 1; i <= lista.RecordCount(); ++i) {
    const int romaneio = lista.RowValue(i, "SEQUENCIAL_ROMANEIO").AsInteger();
    if (vistos.insert(romaneio).second) core::InsereClausulaIn(kRomaneios, Variant(romaneio));
  }
}

void TF_eDoc::Q_NotaSaidaPlugBoletoBeforeOpen(TDataSet&) {
  // Takes the note on the current row of the NF-e list. With a closed or empty list 0 is bound, so
  // the query can still open.
  Q_NotaSaidaPlugBoleto->ParamByName("ID_NOTA_FISCAL")
      .SetValue(Q_NFe->Active() && !Q_NFe->IsEmpty() ? Q_NFe->FieldByName("ID_NOTA_FISCAL").Value() : Variant(0));
}

void TF_eDoc::Q_Obs_BancosBeforeOpen(TDataSet&) {
  TQuery& t = *Q_ParametrosPlugBoleto;
  // Both values belong to the title on which the list stands at that moment, so the text has to be
  // reopened when the title changes. A missing value is sent as 0.
  Q_Obs_Bancos->ParamByName("BANCO").SetValue(Variant(numero(t, "CODIGO_BANCO")));
  Q_Obs_Bancos->ParamByName("SEQUENCIAL_CONTA_CORRENTE").SetValue(Variant(numero(t, "SEQ_CONTA_CORRENTE_DEFAULT")));
}

void TF_eDoc::Q_SolicitaPlugBoletoBeforeOpen(TDataSet&) {
  core::LimpaClausulaIn(kTitulosImpressao);
  TQuery& t = *Q_ParametrosPlugBoleto;
  // The key is already empty at this point, so a closed titles query leads to an empty print list.
  // The walk below respects the filter on the titles, and it leaves the cursor past the last row.
  if (!t.Active()) return;
  for (t.First(); !t.Eof(); t.Next())
    core::InsereClausulaIn(kTitulosImpressao, t.FieldByName("SEQUENCIAL_TITULO_RECEBER").Value());
}

// ---- the boleto side's view of this form ---------------------------------------------------------

namespace {

// The constant exists for its initialiser: the registration happens when the library is loaded,
// before the form exists. That is why the callbacks test F_eDoc at the time of the call instead of
// keeping a pointer.
const bool kRegistrado = core::GerenciadorEDoc().Registra({
    [] { return F_eDoc != nullptr; },
    [] { return F_eDoc && F_eDoc->Showing(); },
    [] { return F_eDoc && F_eDoc->TabSheetNFe->TabVisible(); },
    [] { return F_eDoc && F_eDoc->TabSheetNFSe->TabVisible(); },
    [](const std::string& texto, std::int32_t cor) {
      // With no form open the message is dropped, so the boleto side may log without asking first.
      if (F_eDoc) F_eDoc->exibirLog(texto, cor);
    },
});

}  // namespace

}  // namespace edoc
