// PlugBoleto.cpp - the service's client, the titles' JSON with their
// instruction lines, the registration and its replies (PlugBoleto.h).
#include "banking/boleto/PlugBoleto.h"

#include "banking/boleto/ConsultasBoleto.h"
#include "core/RotinasBanco.h"
#include "core/utils/Caracteres.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/http/Http.h"
#include "platform/os/Settings.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <vector>

namespace banking {

using platform::Variant;
using platform::db::TDataSet;
using platform::os::Setting;
using namespace platform::vcl;

namespace {

// Turns receivable rows into JSON, posts them one at a time to the registration service and stores
// the integration id taken from a successful reply. IncluiBoletosPlugBoleto drives this: it has
// the whole array built first, then rewinds the same dataset and walks rows and array elements in
// step, so both passes must see the same rows in the same order. Instruction text is filled in
// placeholder by placeholder before it is cut into lines. Outcomes are collected in two lists and
// reach the log after the last title.
constexpr TColor kVerdeEscuro = 0x006400;
constexpr const char* kLote = "/api/v1/boletos/lote";


/// A lookup's placeholder: its value, or left in the text when the lookup failed.
std::string consulta(std::string texto, std::string_view marca, const std::optional<std::string>& valor) {
  if (valor) texto = core::SubstituiTexto(texto, marca, *valor);
  return texto;
}

// The pointer refers into the given reply, which must outlive it. The member may hold any JSON
// type, so callers still test for an object.
const Json* dados(const Json& r) {
  if (!r.is_object()) return nullptr;
  const auto d = r.find("_dados");
  return d == r.end() ? nullptr : &*d;
}

}  // namespace

std::unique_ptr<platform::http::TIdHTTP> CriaClientePlugBoleto() {
  auto http = std::make_unique<platform::http::TIdHTTP>();
  platform::http::AplicaAjustes(*http);
  // Comes after AplicaAjustes, so credentials set on the request up to here are dropped and the
  // service's own headers identify the sender.
  http->Request.ClearCredentials();
  http->Request.ContentType = "application/json; charset=utf-8";
  http->Request.Accept = "application/json";
  http->Request.AddHeader("cnpj-sh", Setting("PlugBoletoCnpjSh"));
  http->Request.AddHeader("token-sh", Setting("PlugBoletoTokenSh"), true);
  http->Request.AddHeader("cnpj-cedente", Setting("PlugBoletoCnpjCedente"));
  return http;
}

// ---- placeholders and instruction lines -------------------------------------------------------------

std::string SubstituiNumeroNota(std::string Texto, double Titulo) {
  return consulta(std::move(Texto), "<numero nota>", ConsultasObservacaoBanco().NumeroNota(Titulo));
}

std::string SubstituiNumeroPedido(std::string Texto, double Titulo) {
  return consulta(std::move(Texto), "<numero pedido>", ConsultasObservacaoBanco().NumeroPedido(Titulo));
}

std::string SubstituiCodigoClienteAgente(std::string Texto, double Titulo) {
  const auto par = ConsultasObservacaoBanco().ClienteAgente(Titulo);
  // One lookup serves both markers: without a pair, both stay in the text.
  if (!par) return Texto;
  Texto = core::SubstituiTexto(Texto, "<codigo cliente>", par->first);
  Texto = core::SubstituiTexto(Texto, "<codigo agente>", par->second);
  return Texto;
}

std::string SubstituiValorAbatimento(std::string Texto, double Valor) {
  // Zero or a negative value replaces the marker with nothing, so the whole phrase disappears
  // instead of announcing an abatement of 0.
  Texto = core::SubstituiTexto(Texto, "<valor abatimento>",
        Valor > 0 ? " Conceder Abatimento de R$" + platform::FormatFloat(",0.00", Valor) + " sobre o Valor do Título"
                  : "");
  return Texto;
}

std::string SubstituiValorMulta(std::string Texto, double Valor) {
  // Unlike the abatement, zero is still printed, as a bare number without wording. This marker is
  // spelt with an underscore where the others have a space.
  Texto = core::SubstituiTexto(Texto, "<valor_multa>", platform::FormatFloat("####0.00", Valor));
  return Texto;
}

std::string SubstituiDiasProtesto(std::string Texto, double Dias) {
  // With 5 the marker becomes "Sujeito a Protesto após 5 dias do Vencimento"; with 0 or less it
  // vanishes.
  Texto = core::SubstituiTexto(Texto, "<dias protesto>",
        Dias > 0 ? "Sujeito a Protesto após " + platform::FloatToStr(Dias) + " dias do Vencimento" : "");
  return Texto;
}

// Adds exactly one element per row, without filtering, and leaves the cursor at the end; a caller
// that needs the rows again must call First.
Json MontaJsonBoletosPlugBoleto(TDataSet* Titulos, const TMapeamento& Mapa, TDataSet& Observacao) {
  Json lista = Json::array();
  if (!Titulos) return lista;
  for (Titulos->First(); !Titulos->Eof(); Titulos->Next()) {
    Json o = Json::object();
    AcrescentaMembros(o, *Titulos, Mapa, TRegraJSON::Titulo);
    // Reopened on each pass, so the text is fetched anew while Titulos stands on the current row.
    Observacao.Close();
    Observacao.Open();
    std::string texto = Observacao.IsEmpty() ? "" : Observacao.FieldByName("OBSERVACAO_BOLETO").AsString();
    const double titulo = Titulos->FieldByName("SEQUENCIAL_TITULO_RECEBER").AsFloat();
    texto = SubstituiNumeroNota(std::move(texto), titulo);
    texto = SubstituiNumeroPedido(std::move(texto), titulo);
    texto = SubstituiCodigoClienteAgente(std::move(texto), titulo);
    texto = SubstituiValorAbatimento(std::move(texto), Titulos->FieldByName("DESCONTO_ABATIMENTO").AsFloat());
    texto = SubstituiValorMulta(std::move(texto), Titulos->FieldByName("VALOR_MULTA").AsFloat());
    texto = SubstituiDiasProtesto(std::move(texto), Titulos->FieldByName("DIAS_PROTESTO").AsFloat());
    if (!platform::Trim(texto).empty()) {
      std::string resto;
      // Line breaks go first, so only "." decides where an instruction line ends.
      for (char c : texto)
        if (c != '\r' && c != '\n') resto += c;
      // each sentence a line, the text after the last "." the next
      for (int n = 1; n <= 8 && !platform::Trim(resto).empty(); ++n) {
        const std::size_t ponto = resto.find('.');
        // The full stop stays with its sentence. Without one, the rest is taken whole, which
        // empties resto and ends the loop.
        const std::size_t fim = ponto == std::string::npos ? resto.size() : ponto + 1;
        // Trimmed before the cut, so leading spaces don't use up the 70 characters. What exceeds
        // them is lost, not carried over, because the erase below removes the full sentence.
        const std::string linha = FMXUtils::RemoveAcento(PrimeirosCaracteres(platform::Trim(resto.substr(0, fim)), 70));
        resto.erase(0, fim);
        // n stays within 1 to 8, so a single digit is enough: 3 gives "TituloMensagem03".
        if (!linha.empty()) o[std::string("TituloMensagem0") + char('0' + n)] = linha;
      }
    }
    lista.push_back(std::move(o));
  }
  return lista;
}

// ---- replies, storage ------------------------------------------------------------------------------

std::string SituacaoInclusaoPlugBoleto(const Json& Resposta) {
  const Json* d = dados(Resposta);
  if (!d || !d->is_object()) return "ERRO";
  const auto s = d->find("_sucesso");
  return s != d->end() && s->is_array() && !s->empty() ? "SUCESSO" : "ERRO";
}

std::string IdIntegracaoPlugBoleto(const Json& Resposta) {
  const Json* d = dados(Resposta);
  if (!d || !d->is_object()) return "";
  const auto s = d->find("_sucesso");
  // The order matters: indexing [0] is valid only once the array is known to have an element.
  if (s == d->end() || !s->is_array() || s->empty() || !(*s)[0].is_object()) return "";
  const auto id = (*s)[0].find("idintegracao");
  if (id == (*s)[0].end()) return "";
  // A string is taken without its JSON quotes; a numeric id such as 123 becomes "123" through
  // dump.
  return id->is_string() ? id->get<std::string>() : id->dump();
}

std::string MensagemErroPlugBoleto(const Json& Resposta) {
  const Json* d = dados(Resposta);
  if (!d || !d->is_object()) return "";
  const auto f = d->find("_falha");
  if (f == d->end() || !f->is_array() || f->empty() || !(*f)[0].is_object()) return "";
  const auto e = (*f)[0].find("_erro");
  if (e == (*f)[0].end() || !e->is_object() || !e->contains("erros")) return "";
  // The replace handler substitutes invalid UTF-8, where the default one would throw. Reading
  // "erros" relies on the contains test above, as a const object can't be indexed by an absent
  // key.
  std::string texto = (*e)["erros"].dump(-1, ' ', false, Json::error_handler_t::replace);
  std::string r;
  // Drops braces at every depth, including any inside a message: {"campo":"x"} becomes
  // "campo":"x".
  for (char c : texto)
    if (c != '{' && c != '}') r += c;
  return r;
}

void GravaIntegracaoPlugBoleto(const std::string& IdIntegracao, std::int64_t SequencialTitulo,
                               const std::string& TipoRemessa) {
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "UPDATE TALVO_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = :ID_INTEGRACAO, TIPO_REMESSA = :TIPO_REMESSA "
      "WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER");
  q->ParamByName("ID_INTEGRACAO").SetAsString(IdIntegracao);
  q->ParamByName("TIPO_REMESSA").SetAsString(TipoRemessa);
  q->ParamByName("SEQUENCIAL_TITULO_RECEBER").SetAsFloat(double(SequencialTitulo));
  q->ExecSQL();
}

std::string BuscaTipoRemessaConta(double SequencialConta) {
  auto q = core::NovaQuery();
  q->SQL.SetText("SELECT TIPO_REMESSA FROM TALVO_FIN.CONTA_CORRENTE WHERE SEQUENCIAL_CONTA_CORRENTE = :SQ");
  q->ParamByName("SQ").SetAsFloat(SequencialConta);
  q->Open();
  return q->IsEmpty() ? "" : q->Fields(0).AsString();
}

void RegistraLogPlugBoleto(TCustomRichEdit* Log, const std::string& Texto, TColor Cor) {
  if (!Log) return;
  // Attributes are set before AddLine so that they apply to the line being added.
  Log->SelAttributes.Color = Cor;
  Log->SelAttributes.Style = Cor == clBlack ? 0 : fsBold;
  Log->AddLine(Texto);
  if (Log->CanFocus()) Log->SetFocus();
}

// ---- the registration --------------------------------------------------------------------------------

void IncluiBoletosPlugBoleto(TDataSet& Titulos, TDataSet& Observacao, TCustomRichEdit* Log) {
  auto http = CriaClientePlugBoleto();
  const Json lista = MontaJsonBoletosPlugBoleto(&Titulos, MapeamentoTituloPlugBoleto(), Observacao);
  // Plain concatenation: the path starts with "/", so the configured address should not end in
  // one.
  const std::string endereco = Setting("PlugBoletoUrl") + kLote;
  std::vector<std::string> falhas, sucessos;
  // Building the array left the cursor at the end. From here each path that goes on to another
  // title must call Next once, or replies would be stored on the wrong receivable.
  Titulos.First();
  for (const Json& titulo : lista) {
    const std::string nosso = Titulos.FieldByName("NUMERO_TITULO_BANCO").AsString();
    const double chave = Titulos.FieldByName("SEQUENCIAL_TITULO_RECEBER").AsFloat();
    // Asks the table, not the dataset row, so an id stored earlier in this same run also counts.
    const Variant registrado = core::BuscaValorCampo("TALVO_FIN.TITULO_RECEBER", "ID_INTEGRACAO_PLUGBOLETO",
                                                     "SEQUENCIAL_TITULO_RECEBER", "", Variant(chave));
    if (!registrado.IsClear() && !registrado.AsString().empty()) {
      sucessos.push_back("Boleto com título nosso número " + nosso + " já estava incluído.");
      Titulos.Next();
      continue;
    }
    // Each title travels alone in its array, so a reply or an error status concerns just that
    // title.
    const std::string corpo = "[" + titulo.dump(-1, ' ', false, Json::error_handler_t::replace) + "]";
    try {
      const std::string resposta = http->Post(endereco, corpo, http->Request.ContentType);
      if (http->ResponseCode() == 200) {
        const Json r = Json::parse(resposta);
        // Neither handler below catches this exception, so it ends the run; the quoted reply is
        // limited to 200 bytes.
        if (!dados(r)) throw platform::Exception("Resposta do PlugBoleto sem _dados: " + resposta.substr(0, 200));
        if (SituacaoInclusaoPlugBoleto(r) == "ERRO") {
          falhas.push_back("Ocorreu um erro:" + MensagemErroPlugBoleto(r));
        } else {
          sucessos.push_back("Boleto com título nosso número " + nosso + " foi incluído.");
          // The stored id is what the lookup at the top of the loop finds on a later run, and so
          // what prevents a second post.
          GravaIntegracaoPlugBoleto(IdIntegracaoPlugBoleto(r), std::int64_t(chave),
                                    BuscaTipoRemessaConta(Titulos.FieldByName("SEQ_CONTA_CORRENTE_DEFAULT").AsFloat()));
        }
      }
    } catch (const platform::http::EIdHTTPProtocolException& e) {
      // A 400 shows the dialog with or without a log, while a 403 shows one only when there is no
      // log.
      if (e.ErrorCode == 400) {
        if (Log) {
          falhas.push_back("Boleto com o título nosso número " + nosso + " não foi incluído. ");
          falhas.push_back(
              "Verifique os campos Cedente Conta Número, Cedente Código Banco e/ou Cedente Convenio Número. Campos "
              "Obrigatórios. ");
        } else {
          Application->MessageBox(e.ErrorMessage, "", MB_OK);
        }
        MessageDlg(" Boleto " + nosso + " não Gerado, Verifique os campos Cedente Conta Número, " +
                       "Cedente Código Banco e/ou Cedente Convenio Número. Campos Obrigatórios.",
                   TMsgDlgType::mtWarning, mbOK);
      } else if (e.ErrorCode == 403) {
        if (Log) {
          falhas.push_back("Boleto com título nosso número " + nosso + " não foi incluído. ");
          falhas.push_back("Número do Banco, Conta e/ou Dígito Verificador Inválidos. ");
        } else {
          MessageDlg(" Boleto " + nosso + " não Gerado, Número do Banco, Conta e/ou Dígito Verificador Inválidos. ",
                     TMsgDlgType::mtWarning, mbOK);
        }
      } else {
        const std::string texto = "Boleto com título nosso número " + nosso + " não foi incluído: o PlugBoleto " +
                                  "respondeu com o status " + std::to_string(e.ErrorCode) + ".";
        if (Log) falhas.push_back(texto);
        else MessageDlg(texto, TMsgDlgType::mtWarning, mbOK);
      }
    } catch (const nlohmann::json::exception&) {
      // Ends the run on an unreadable reply; ids stored for earlier titles are not undone here.
      throw platform::Exception("Resposta do PlugBoleto inválida para o título nosso número " + nosso + ".");
    }
    // Also reached after a reported HTTP error, so a refused title doesn't stop the ones after it.
    Titulos.Next();
  }
  // Failures come first, whatever the order of the titles. Without a log both loops have no
  // effect.
  for (const std::string& l : falhas) RegistraLogPlugBoleto(Log, l, clRed);
  for (const std::string& l : sucessos) RegistraLogPlugBoleto(Log, l, kVerdeEscuro);
}

}  // namespace banking
