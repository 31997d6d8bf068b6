// PlugBoletoPdf.cpp - the boleto service's print batch: each title's PDF
// stored with its receivable, or one PDF of a dataset's titles printed
// (PlugBoleto.h).
#include "banking/boleto/PlugBoleto.h"

#include "banking/boleto/ArquivoBoleto.h"

#include "core/RotinasArquivo.h"
#include "core/RotinasBanco.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/http/Http.h"
#include "platform/os/Paths.h"
#include "platform/os/Settings.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace banking {

using platform::Variant;
using platform::db::TDataSet;
using platform::os::Setting;
using namespace platform::vcl;

namespace {

constexpr const char* kSituacao = "/api/v1/boletos";
constexpr const char* kImpressao = "/api/v1/boletos/impressao/lote";
// Downloads are joined to the PlugBoletoUrlImpressao setting, while the status and print calls use
// PlugBoletoUrl, so the two settings must both be filled and may name different hosts.
constexpr const char* kDownload = "/api/v1/boletos/impressao/lote/";

// One wait function shared by the whole process, created on first use. It starts empty, and espere
// then sleeps the calling thread; InstalaEsperaPlugBoleto is what fills it.
TEsperaPlugBoleto& espera() {
  static TEsperaPlugBoleto e;
  return e;
}

void espere(int ms) {
  if (espera()) espera()(ms);
  else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

/// `_dados` of a reply; EConvertError when the reply has none.
Json dadosDe(const std::string& resposta) {
  // With exceptions turned off, text that is not JSON parses to a discarded value, which is no
  // object, so it ends in the same EConvertError as a reply without the member. The error quotes
  // at most 200 characters of the reply.
  const Json r = Json::parse(resposta, nullptr, false);
  if (!r.is_object() || !r.contains("_dados"))
    throw platform::EConvertError("Resposta do PlugBoleto sem _dados: " + resposta.substr(0, 200));
  return r["_dados"];
}

// Reads a member as text whatever its JSON type: a string comes without quotes, a number such as
// 12 becomes "12", and a missing member, a null or a non-object gives "". Callers therefore can't
// tell a missing member from an empty one.
std::string texto(const Json& o, const char* membro) {
  if (!o.is_object() || !o.contains(membro)) return "";
  const Json& v = o[membro];
  return v.is_string() ? v.get<std::string>() : v.is_null() ? "" : v.dump();
}

/// The PDF of a protocol, given the service its time before each try; EConvertError when no try gave one.
std::string baixaPdf(platform::http::TIdHTTP& http, const std::string& protocolo, int ms) {
  // The wait comes before each try, the first included, so with the default of 5 tries and 5000 ms
  // a protocol that never delivers costs 25 seconds. A setting of 0 or less still gives one try.
  const int tentativas = std::max(1, platform::StrToIntDef(Setting("PlugBoletoTentativasDownload", "5"), 5));
  for (int t = 0; t < tentativas; ++t) {
    espere(ms);
    std::string pdf = http.Get(Setting("PlugBoletoUrlImpressao") + kDownload + protocolo);
    // The PDF signature is what tells a finished document from any other body, which only leads to
    // the next try. An exception raised by Get is not caught here and ends the tries at once.
    if (pdf.rfind("%PDF-", 0) == 0) return pdf;
  }
  throw platform::EConvertError("O PlugBoleto não entregou o PDF do protocolo " + protocolo + ".");
}

}  // namespace

// Hands back the earlier wait function so that the caller can put it back afterwards. Installing
// an empty one returns espere to the thread sleep.
TEsperaPlugBoleto InstalaEsperaPlugBoleto(TEsperaPlugBoleto nova) {
  TEsperaPlugBoleto anterior = std::move(espera());
  espera() = std::move(nova);
  return anterior;
}

// A list of refusals, not of permissions: the comparison ignores case, and any other status
// passes, including the "" that texto gives when the reply has no status.
bool SituacaoPermiteImpressaoPlugBoleto(const std::string& Situacao) {
  const std::string s = platform::UpperCase(Situacao);
  return s != "FALHA" && s != "SALVO" && s != "REJEITADO";
}

std::string ProtocoloImpressaoPlugBoleto(const std::string& Resposta) {
  const Json d = dadosDe(Resposta);
  if (!d.is_object() || !d.contains("protocolo"))
    throw platform::EConvertError("Resposta do PlugBoleto sem protocolo: " + Resposta.substr(0, 200));
  return texto(d, "protocolo");
}

// True when no boleto row exists for the title. GeraPdfBoletosPlugBoleto asks this in E-DOC mode
// so that a title already stored does not get a second row.
bool SemBoletoGravadoTitulo(double SequencialTitulo) {
  auto q = core::NovaQuery();
  q->SQL.SetText("SELECT SEQUENCIAL_TITULO_RECEBER FROM TALVO_FIN.TITULO_RECEBER_BOLETO "
                 "WHERE SEQUENCIAL_TITULO_RECEBER = :PARAMETRO");
  q->ParamByName("PARAMETRO").SetAsFloat(SequencialTitulo);
  q->Open();
  return q->IsEmpty();
}

// Inserts one row with the PDF as a BLOB. A platform::Exception from the database is shown in a
// message box and goes no further, so the caller's loop moves on to the next title.
void GravaBoletoPlugBoleto(const TDadosBoleto& Dados, const std::string& Origem, const std::string& Justificativa) {
  // Only these two origins are recorded, as 'M' and 'A'. For any other text both ORIGEM and
  // JUSTIFICATIVA are written as null, even when a justification was passed.
  const bool conhecida = Origem == "FINANCEIRO" || Origem == "GESTAO_VENDAS";
  try {
    auto q = core::NovaQuery();
    q->SQL.SetText(
        "INSERT INTO TALVO_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, SEQUENCIAL_TITULO_RECEBER, "
        "NOME_ARQUIVO, BOLETO_IMPRESSO, USUARIO_CRIACAO, DATA_CRIACAO, ORIGEM, VALOR_BOLETO, JUSTIFICATIVA) "
        "VALUES (TALVO_FIN.SQ_TITULO_RECEBER_BOLETO.NEXTVAL, :SEQUENCIAL_TITULO_RECEBER, :NOME_ARQUIVO, "
        ":BOLETO_IMPRESSO, USER, SYSDATE, :ORIGEM, :VALOR_BOLETO, :JUSTIFICATIVA)");
    q->ParamByName("SEQUENCIAL_TITULO_RECEBER").SetAsFloat(Dados.sequencialTitulo);
    q->ParamByName("NOME_ARQUIVO").SetAsString(Dados.nomeArquivo);
    // The type is set before the value so that the PDF's bytes are bound as a BLOB and not as
    // text.
    q->ParamByName("BOLETO_IMPRESSO").DataType = platform::db::TFieldType::ftBlob;
    q->ParamByName("BOLETO_IMPRESSO").SetValue(Variant(Dados.arquivoBoleto));
    q->ParamByName("ORIGEM").SetValue(Origem == "FINANCEIRO"      ? Variant("M")
                                      : Origem == "GESTAO_VENDAS" ? Variant("A")
                                                                  : Variant::Null());
    q->ParamByName("VALOR_BOLETO").SetAsFloat(Dados.valorBoleto);
    q->ParamByName("JUSTIFICATIVA").SetValue(conhecida ? Variant(Justificativa) : Variant::Null());
    q->ExecSQL();
  } catch (const platform::Exception& e) {
    Application->MessageBox(e.what(), "", MB_OK);
  }
}

// Handles one title at a time: asks its status, posts a print request for that single id, waits
// for the PDF and stores it by Modo. Titles without an integration id, without a status entry or
// with a refused status are skipped silently. The dataset cursor is moved, and each row supplies
// its own print type, amount and title key.
void GeraPdfBoletosPlugBoleto(TDataSet& Titulos, const std::string& Origem, const std::string& Modo,
                              const std::string& Justificativa) {
  auto situacoes = CriaClientePlugBoleto(), impressao = CriaClientePlugBoleto(), downloads = CriaClientePlugBoleto(),
       falhas = CriaClientePlugBoleto();
  const std::string base = Setting("PlugBoletoUrl");
  for (Titulos.First(); !Titulos.Eof(); Titulos.Next()) {
    const platform::db::TField& idCampo = Titulos.FieldByName("ID_INTEGRACAO_PLUGBOLETO");
    if (idCampo.IsNull() || idCampo.AsString().empty()) continue;
    const std::string id = idCampo.AsString();
    const Json dados = dadosDe(situacoes->Get(base + kSituacao + "?IdIntegracao=" + platform::http::UrlEncode(id)));
    if (!dados.is_array() || dados.empty()) continue;
    if (!SituacaoPermiteImpressaoPlugBoleto(texto(dados[0], "situacao"))) continue;
    const std::string corpo = MontaJsonImpressaoPlugBoleto(&Titulos, MapeamentoImpressaoPlugBoleto(), id);
    const std::string resposta = impressao->Post(base + kImpressao, corpo, impressao->Request.ContentType);
    // The whole reply body is searched, before any protocol is read from it. On a hit the reason
    // is fetched with a second status call and shown, and Abort ends the batch, so the titles
    // after this one are not processed.
    if (resposta.find("FALHA") != std::string::npos) {
      const Json motivo = dadosDe(falhas->Get(base + kSituacao + "?idIntegracao=" + platform::http::UrlEncode(id)));
      MessageDlg("Atenção! Boleto em situação de Falha, por favor, verifique os dados do título.",
                 TMsgDlgType::mtWarning, mbOK);
      MessageDlg(motivo.is_array() && !motivo.empty() ? texto(motivo[0], "motivo") : "", TMsgDlgType::mtError, mbOK);
      platform::Abort();
    }
    TDadosBoleto boleto;
    boleto.arquivoBoleto = baixaPdf(*downloads, ProtocoloImpressaoPlugBoleto(resposta), 5000);
    boleto.sequencialTitulo = Titulos.FieldByName("SEQUENCIAL_TITULO_RECEBER").AsFloat();
    boleto.valorBoleto = Titulos.FieldByName("VALOR").AsFloat();
    boleto.nomeArquivo = "pb_" + platform::FormatDateTime("dd-mm-yyyy", platform::Date()) + "_" + id + ".pdf";
    // E-DOC stores a title only when it has no row yet, TITULOS_RECEBER stores on every run, and
    // any other Modo stores nothing.
    if ((Modo == "E-DOC" && SemBoletoGravadoTitulo(boleto.sequencialTitulo)) || Modo == "TITULOS_RECEBER")
      GravaBoletoPlugBoleto(boleto, Origem, Justificativa);
  }
}

// Prints all titles as one PDF: collects the ids, keeps those whose status allows printing, posts
// them as a single batch and writes the result to one fixed file name. Acao then prints or opens
// the file; with any other value it is only left on disk. An EConvertError, as from a download
// that never gave a PDF, passes to the caller.
void ImprimeBoletosPlugBoleto(TDataSet& Titulos, const std::string& Acao, platform::vcl::TCustomRichEdit* Log,
                              const std::string& Pasta) {
  const std::string arquivo = platform::os::JoinPath(Pasta.empty() ? platform::os::PrivateTempDir() : Pasta,
                                                     "BRIVANTAPlugBoleto.pdf");
  // Declared outside the try so that the handler can name the titles in its message.
  std::string ids;
  try {
    // Closing and reopening runs the selection again, so the ids come from current rows.
    Titulos.Close();
    Titulos.Open();
    auto situacoes = CriaClientePlugBoleto(), impressao = CriaClientePlugBoleto(),
         downloads = CriaClientePlugBoleto();
    const std::string base = Setting("PlugBoletoUrl");
    for (Titulos.First(); !Titulos.Eof(); Titulos.Next()) {
      const platform::db::TField& f = Titulos.FieldByName("ID_INTEGRACAO_PLUGBOLETO");
      if (!f.IsNull() && !f.AsString().empty()) ids += (ids.empty() ? "" : ",") + f.AsString();
    }
    // The loop above left the cursor past the last row. The print type is read from the current
    // row further down, so the first row's type applies to the whole batch.
    Titulos.First();
    const Json dados = dadosDe(
        situacoes->Get(base + kSituacao + "?IdIntegracao=" + platform::http::UrlEncode(FMXUtils::ReplaceCommaText(ids))));
    // Built from the ids in the service's reply, not from the dataset, so a title the service does
    // not return is left out of the batch.
    std::string lista;
    if (dados.is_array())
      for (const Json& d : dados)
        if (SituacaoPermiteImpressaoPlugBoleto(texto(d, "situacao")))
          lista += (lista.empty() ? "" : ",") + texto(d, "idintegracao");
    if (lista.empty()) {
      // nothing the service could print: no batch is posted
      RegistraLogPlugBoleto(Log, "Não foi possível solicitar os Boletos", clRed);
      return;
    }
    const std::string corpo = MontaJsonImpressaoPlugBoleto(&Titulos, MapeamentoImpressaoPlugBoleto(), lista);
    const std::string protocolo =
        ProtocoloImpressaoPlugBoleto(impressao->Post(base + kImpressao, corpo, impressao->Request.ContentType));
    const std::string pdf = baixaPdf(*downloads, protocolo, 6000);
    // The file name is the same on each run, so the earlier PDF is removed before the new one is
    // written.
    std::remove(arquivo.c_str());
    GravaArquivoInteiro(arquivo, pdf);
    if (Acao == "Print") core::ImprimeArquivo(arquivo);
    else if (Acao == "Open") core::AbreArquivo(arquivo);
  } catch (const platform::http::EIdHTTPProtocolException& e) {
    // These four statuses get one general warning, shown in a dialog even when a Log was passed.
    if (e.ErrorCode == 400 || e.ErrorCode == 401 || e.ErrorCode == 403 || e.ErrorCode == 404) {
      MessageDlg("Ocorreu algum Erro ao Solicitar o Processo de Geração de Boletos. ", TMsgDlgType::mtWarning, mbOK);
    } else {
      // any other status is named, never passed over in silence
      const std::string texto = "Os boletos " + ids + " não foram impressos: o PlugBoleto respondeu com o status " +
                                std::to_string(e.ErrorCode) + ".";
      if (Log) RegistraLogPlugBoleto(Log, texto, clRed);
      else MessageDlg(texto, TMsgDlgType::mtWarning, mbOK);
    }
    // Reached for every HTTP status error, so the caller never goes on as if the boletos had been
    // printed.
    platform::Abort();
  }
}

}  // namespace banking
