// U_eDocTX2NFCe.cpp - the TX2 block of one coupon: an NFC-e (model 65) or,
// for a point of sale that sends the sale as NF-e, an NF-e (model 55).
//
// Order of the block: INCLUIR, header, totals, items (INCLUIRITEM ..
// SALVARITEM), YA parts and the YB part, the printer line, the e-mail
// lines, SALVAR, and for NF-e layout 3.10 the change line after it. Every
// query runs on the calling program's connection (Global_Library.h) but the
// order-category lookups, which read the main connection.
#include "edoc/U_eDoc.h"

#include "core/RotinasBanco.h"
#include "edoc/pdv/Global_Library.h"
#include "edoc/pdv/U_eDocTX2NFCe_p.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

#include <cctype>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace edoc {

using platform::Variant;
using platform::db::TQuery;
using platform::vcl::clRed;

namespace {

using Parametros = std::initializer_list<std::pair<const char*, Variant>>;

// Binds the values before Open, since the query runs with whatever its parameters hold at that
// moment. The caller gets an already open query and owns it, so it must stay alive for as long as
// its rows are read.
std::unique_ptr<TQuery> abre(const char* sql, Parametros ps, TTipoConexao tipo = TTipoConexao::tcDBE) {
  auto q = Global_Library::NovaQuery(sql, tipo);
  for (const auto& [nome, valor] : ps) q->ParamByName(nome).SetValue(valor);
  q->Open();
  return q;
}

// Turns a NULL field into an empty string, so callers need a single test for "no value".
std::string texto(TQuery& q, const char* nome) {
  const Variant v = q.FieldByName(nome).Value();
  return v.IsClear() ? std::string() : v.AsString();
}

std::string maiusculas(std::string s) {
  // The cast to unsigned char matters: toupper has undefined behaviour for negative values, which
  // accented bytes become where char is signed.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Finds a "name=value" line without regard to case and returns its index, or -1. The "=" is part
// of the compared prefix, so searching for "abc" matches "ABC=1" but not "abcd=1".
int procuraLinha(const std::vector<std::string>& lista, const std::string& nome) {
  const std::string alvo = maiusculas(nome) + "=";
  for (std::size_t i = 0; i < lista.size(); ++i)
    if (maiusculas(lista[i].substr(0, alvo.size())) == alvo) return static_cast<int>(i);
  return -1;
}

/// The first column of a one-row lookup; a missing row fails like any read of an empty result.
Variant primeiro(const char* sql, Parametros ps, TTipoConexao tipo = TTipoConexao::tcDBE) {
  auto q = abre(sql, ps, tipo);
  // A missing row throws, but a NULL column is returned as a clear Variant; callers that accept
  // NULL must test IsClear themselves.
  if (q->IsEmpty()) throw platform::Exception("Registro não encontrado.");
  return q->Fields(0).Value();
}

// Day count of the TDateTime kind, where day 0 is 30/12/1899. It is compared with a strict ">", so
// an effective date of 0 or of exactly this day does not count as set.
constexpr double kInicio2021 = 44197.0;  // 01/01/2021

// Reads from the form's parameter query, which must be loaded before a block is generated. A query
// that is absent, closed or empty stops the generation with a message instead of yielding blank
// settings.
std::string parametroPDV(TF_eDoc& f, const char* nome) {
  TQuery* q = f.Q_Parametros_NFCe_DBE.get();
  if (!q || !q->Active() || q->IsEmpty()) throw platform::Exception("Os parâmetros do ponto de venda não foram carregados.");
  return texto(*q, nome);
}

}  // namespace

void TF_eDoc::gerarTagsFD(std::vector<std::string>& lista, platform::db::TDataSet& q) { adicionarCamposTX2(lista, q); }

int TF_eDoc::buscarEmpresaCupom(double idCupom) {
  return primeiro("SELECT CODIGO_EMPRESA FROM TALVO_PDV.CUPOM WHERE ID_CUPOM = :ID", {{"ID", Variant(idCupom)}})
      .AsInteger();
}

// A coupon without a category gives 0, while a coupon that does not exist throws in primeiro.
int TF_eDoc::buscarCategoriaCupom(double idCupom) {
  const Variant v = primeiro("SELECT SEQUENCIAL_CATEGORIA_PEDIDO FROM TALVO_PDV.CUPOM WHERE ID_CUPOM = :ID",
                             {{"ID", Variant(idCupom)}});
  return v.IsClear() ? 0 : v.AsInteger();
}

std::string TF_eDoc::buscarCNPJIntermediadorCupom(int categoria) {
  auto q = abre("SELECT CNPJ_INTERMEDIADOR FROM TALVO_PDV.CATEGORIA_PEDIDO WHERE SEQUENCIAL_CATEGORIA_PEDIDO = :C",
                {{"C", Variant(categoria)}}, TTipoConexao::tcBDE);
  // No category row and a NULL column both end as an empty string, so a sale without an
  // intermediary is not an error here.
  return q->IsEmpty() ? std::string() : texto(*q, "CNPJ_INTERMEDIADOR");
}

std::string TF_eDoc::buscarPerfilIntermediadorCupom(int categoria) {
  auto q = abre("SELECT IDENTIFICACAO_PERFIL FROM TALVO_PDV.CATEGORIA_PEDIDO WHERE SEQUENCIAL_CATEGORIA_PEDIDO = :C",
                {{"C", Variant(categoria)}}, TTipoConexao::tcBDE);
  return q->IsEmpty() ? std::string() : texto(*q, "IDENTIFICACAO_PERFIL");
}

std::string TF_eDoc::buscarModeloDocumentoCupom(double idCupom) {
  // The outer join keeps the coupon's row even when it has no document model, and NVL then
  // supplies 65. With an inner join such a coupon would look missing and primeiro would throw.
  const Variant v = primeiro(
      "SELECT NVL(M.CODIGO, '65') FROM TALVO_PDV.CUPOM C, TALVO_PDV.MODELO_DOCUMENTO_EFD M\n"
      " WHERE C.ID_CUPOM = :ID AND M.ID_MODELO_DOCUMENTO_EFD (+) = C.ID_MODELO_DOCUMENTO_EFD",
      {{"ID", Variant(idCupom)}});
  return v.IsClear() ? std::string("65") : v.AsString();
}

// Gives the environment as one upper-case letter. The label's caption wins, the status service is
// asked only when the caption is blank, and "P" is the last resort. A caption of " homologação"
// gives "H".
std::string TF_eDoc::ambienteNFCe() {
  std::string a = platform::Trim(lblAmbiente->Caption());
  if (a.empty()) a = ValidarStatusNFCe(Conexao().Get("/ManagerAPIWeb/nfce/status")).Ambiente;
  if (a.empty()) a = "P";
  return maiusculas(a.substr(0, 1));
}

// Rebuilds r.NFCe from scratch, so it can be called again for the same coupon. An exception midway
// leaves the list partly filled, without its SALVAR line. The header must go in before the
// payments, because gerarPagamentosTX2NFCe searches the list for a header line and may remove it.
void TF_eDoc::gerarTX2NFCe(TNFCe& r, platform::vcl::TRichEdit* mmFita) {
  const double id = r.id_NFCe;
  r.NFCe.clear();
  r.NFCe.push_back("INCLUIR");
  const std::string ambiente = ambienteNFCe();
  const int empresa = buscarEmpresaCupom(id);
  const std::string modelo = buscarModeloDocumentoCupom(id);
  const std::string versaoNFCe = parametroPDV(*this, "VERSAO_XML_NFCE");
  const std::string versaoNFe = parametroPDV(*this, "VERSAO_XML");
  const bool nfce = r.TipoEnvio == TTipoEnvioNFCe::teNFCE;
  auto cst900 = abre(tx2nfce::kSqlExisteCST900, {{"P_ID_CUPOM", Variant(id)}});
  // Reduced to a 0/1 flag because the totals query takes it as a parameter: a NULL first column
  // means 0, any other value 1.
  const int existeCST900 = cst900->Fields(0).IsNull() ? 0 : 1;

  auto cabecalho = abre(tx2nfce::kSqlTagsNFCe, {{"P_ID_CUPOM", Variant(id)},
                                                 {"PVERSAO_XML", Variant(versaoNFCe)},
                                                 {"PVERSAO_XML_NFE", Variant(versaoNFe)},
                                                 {"PTIPO_ENVIO", Variant(std::string(nfce ? "NFCE" : "NFE"))},
                                                 {"AMBIENTE", Variant(ambiente)},
                                                 {"EMPRESA", Variant(empresa)},
                                                 {"MODELO_DOC", Variant(modelo)}});
  if (cabecalho->IsEmpty()) throw platform::Exception("Cupom " + platform::FloatToStr(id) + " não encontrado.");
  gerarTagsFD(r.NFCe, *cabecalho);
  auto totais = abre(tx2nfce::kSqlTagsNFCeTotais, {{"P_ID_CUPOM", Variant(id)},
                                                    {"PVERSAO_XML_NFE", Variant(versaoNFe)},
                                                    {"PEXISTECST900", Variant(existeCST900)}});
  gerarTagsFD(r.NFCe, *totais);
  gerarItensTX2NFCe(r.NFCe, mmFita, id);
  // An NFC-e gets its payment parts whatever the NF-e layout is; a sale sent as NF-e gets them
  // only in layout 4.00.
  if (nfce || versaoNFe == "4.00") gerarPagamentosTX2NFCe(r.NFCe, id);
  const std::string impressora = parametroPDV(*this, "NFCE_IMPRESSORA");
  // Needs all three: print mode "E", an NFC-e send and a printer name that is not blank. The name
  // is trimmed only for the test and written as configured.
  if (parametroPDV(*this, "FORMA_IMPRESSAO") == "E" && nfce && !platform::Trim(impressora).empty())
    r.NFCe.push_back("Impressora=" + impressora);
  incluirEmailsTX2NFCe(r.NFCe, mmFita, r.TipoEnvio, id);
  r.NFCe.push_back("SALVAR");
  if (versaoNFe == "3.10") {
    auto extra = abre(tx2nfce::kSqlTagsNFCeExtra, {{"P_ID_CUPOM", Variant(id)}});
    gerarTagsFD(r.NFCe, *extra);
  }
}

void TF_eDoc::gerarItensTX2NFCe(std::vector<std::string>& lista, platform::vcl::TRichEdit*, double idCupom) {
  auto q = abre(tx2nfce::kSqlTagsNFCeItem, {{"MODELO_DOC", Variant(buscarModeloDocumentoCupom(idCupom))},
                                             {"AMBIENTE", Variant(std::string("P"))},
                                             {"EMPRESA", Variant(buscarEmpresaCupom(idCupom))},
                                             {"P_ID_CUPOM", Variant(idCupom)}});
  // Each row becomes one bracketed item, in the order the query returns them; a coupon without
  // rows adds nothing.
  for (q->First(); !q->Eof(); q->Next()) {
    lista.push_back("INCLUIRITEM");
    gerarTagsFD(lista, *q);
    lista.push_back("SALVARITEM");
  }
}

// Besides appending the payment parts, this may delete the header's intermediary line, so the
// lines after it shift. The flag enviou carries the outcome into both queries and decides on the
// YB part.
void TF_eDoc::gerarPagamentosTX2NFCe(std::vector<std::string>& lista, double idCupom) {
  std::string enviou = "0";
  int linha = procuraLinha(lista, "indIntermed_B25c");
  if (linha >= 0) {
    const std::string& l = lista[static_cast<std::size_t>(linha)];
    // Only a value that reads as the number 1 sets the flag: "indIntermed_B25c=1" gives "1", while
    // "=0", an empty value or text gives "0".
    enviou = platform::StrToIntDef(platform::Trim(l.substr(l.find('=') + 1)), 0) == 1 ? "1" : "0";
  }
  const int categoria = buscarCategoriaCupom(idCupom);
  const std::string ambiente = ambienteNFCe();
  const int empresa = buscarEmpresaCupom(idCupom);
  const std::string modelo = buscarModeloDocumentoCupom(idCupom);
  const double vigencia = buscarVigenciaNotaTecnicaFD("2020.006", modelo, ambiente, "1.00", empresa);
  // In force means a date after the lower bound and not later than the server's date. With a
  // server date of 44300, an effective date of 44250 passes, while 0 and 44400 do not.
  const bool vigente = vigencia > kInicio2021 && vigencia <= ServerDate();
  if (!vigente && linha >= 0) {
    // Line and flag are dropped together, so the header, the queries below and the YB part agree
    // that no intermediary is sent. After the erase, linha no longer points at that line and must
    // not be reused.
    lista.erase(lista.begin() + linha);
    enviou = "0";
  }
  const std::string cnpjIntermed = buscarCNPJIntermediadorCupom(categoria);
  auto q = abre(tx2nfce::kSqlParteNFCe, {{"P_ID_CUPOM", Variant(idCupom)},
                                          {"PVERSAO_XML", Variant(parametroPDV(*this, "VERSAO_XML_NFCE"))},
                                          {"ENVIOU_B25C", Variant(enviou)},
                                          {"CNPJ_INTERMED", Variant(cnpjIntermed)},
                                          {"EMPRESA", Variant(empresa)},
                                          {"MODELO_DOC", Variant(modelo)},
                                          {"AMBIENTE", Variant(ambiente)}});
  if (!q->IsEmpty()) {
    // An empty or non-numeric code becomes 0, which lies outside 16 to 19 and so passes the check.
    const int tPag = platform::StrToIntDef(texto(*q, "TPAG_YA02"), 0);
    if (tPag >= 16 && tPag <= 19 && platform::Now() < vigencia) {
      // Logged before Abort, because Abort leaves the method at once and the user would otherwise
      // see no reason for the stop.
      exibirLog("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a partir do dia " +
                    platform::DateTimeToStr(vigencia) + " para o ambiente de " + ambiente + ".",
                clRed);
      platform::Abort();
    }
  }
  // Opened on the main connection, like the category lookups that supply its parameters.
  auto yb = abre(tx2nfce::kSqlParteYB, {{"ENVIOU_B25C", Variant(enviou)},
                                         {"CNPJ_INTERMED", Variant(cnpjIntermed)},
                                         {"ID_PERFIL", Variant(buscarPerfilIntermediadorCupom(categoria))}},
                 TTipoConexao::tcBDE);
  for (q->First(); !q->Eof(); q->Next()) {
    lista.push_back("INCLUIRPARTE=YA");
    gerarTagsFD(lista, *q);
    lista.push_back("SALVARPARTE=YA");
  }
  // At most one YB part is written, after all YA parts, and only while the header still carries
  // the intermediary flag as 1.
  if (enviou == "1" && !yb->IsEmpty()) {
    lista.push_back("INCLUIRPARTE=YB");
    adicionarCamposTX2(lista, *yb);
    lista.push_back("SALVARPARTE=YB");
  }
}

void TF_eDoc::incluirEmailsTX2NFCe(std::vector<std::string>& lista, platform::vcl::TRichEdit*, TTipoEnvioNFCe TipoEnvio,
                                   double idCupom) {
  auto q = abre("SELECT EMAIL FROM TALVO_PDV.CUPOM WHERE ID_CUPOM = :ID", {{"ID", Variant(idCupom)}});
  const std::string email = q->IsEmpty() ? std::string() : platform::Trim(texto(*q, "EMAIL"));
  // No row, a NULL address and a blank one all end here, so the subject, text and attachment lines
  // never appear without a recipient.
  if (email.empty()) return;
  const bool nfce = TipoEnvio == TTipoEnvioNFCe::teNFCE;
  lista.push_back("EmailDestinatario=" + email);
  lista.push_back(nfce ? "Assunto= Você recebeu uma NFC-e!" : "Assunto= Você recebeu uma NF-e!");
  lista.push_back(nfce ? "Texto=Segue em anexo o XML e o PDF da NFC-e" : "Texto=Segue em anexo o XML e o PDF da NF-e");
  lista.push_back("AnexaPDF=1");
}

}  // namespace edoc
