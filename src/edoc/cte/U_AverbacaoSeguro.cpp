// U_AverbacaoSeguro.cpp - the request read in one query, the reply read
// with the platform's XML document.
#include "edoc/cte/U_AverbacaoSeguro.h"

#include "core/RotinasBanco.h"
#include "edoc/cte/U_AverbacaoSeguroATM.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/Variant.h"
#include "platform/db/Query.h"
#include "platform/xml/XMLDocument.h"

#include <algorithm>
#include <cctype>

namespace edoc::cte {

namespace {

// NVL keeps rows whose status is null: without it, the comparison with 'C' would be unknown and
// drop them. The ordering makes the row with the lowest ID_CTE_SEGURO the one that is used when
// several qualify.
constexpr const char* kSqlDados =
    "SELECT CT.ARQUIVO_CTE, CT.XML_CANCELAMENTO, S.UTILIZA_WEB_SERVICE, S.CODIGO_ATM, S.USUARIO_WEB_SERVICE,\n"
    "       S.SENHA_WEB_SERVICE\n"
    "  FROM TALVO_FIS.CTE CT, TALVO_FIS.CTE_SEGURO CS, TALVO_FIS.SEGURADORA S\n"
    " WHERE CT.ID_CTE = :ID_CTE\n"
    "   AND CT.TIPO_CTE = 0\n"
    "   AND CS.ID_CTE = CT.ID_CTE\n"
    "   AND CS.RESPONSAVEL_SEGURO = 4\n"
    "   AND NVL(CS.SITUACAO_AVERBACAO, 'P') <> 'C'\n"
    "   AND S.ID_SEGURADORA = CS.ID_SEGURADORA\n"
    " ORDER BY CS.ID_CTE_SEGURO";

std::string texto(platform::db::TQuery& q, const char* campo) {
  const platform::Variant v = q.FieldByName(campo).Value();
  return v.IsClear() ? std::string() : v.AsString();
}

std::string maiusculas(std::string s) {
  // Taking the character as unsigned char keeps std::toupper defined for bytes above 127.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return s;
}

/// The text of a path of children below `no` ("" when any step is absent).
std::string valor(platform::xml::TXMLNode* no, std::initializer_list<const char*> caminho) {
  // The walk lags one step behind: a name is descended into only when another follows, and the
  // last is read as text. For PROTOCOLO, DATA it finds the node PROTOCOLO, then reads the text of
  // DATA in it. The path needs at least one name.
  const char* ultimo = nullptr;
  for (const char* passo : caminho) {
    if (ultimo) {
      no = no->FindChild(ultimo);
      if (!no) return {};
    }
    ultimo = passo;
  }
  return no->FindChildText(ultimo);
}

}  // namespace

TEnvioAverbacao lerDadosAverbacao(double id_cte) {
  auto q = core::NovaQuery();
  q->SQL.SetText(kSqlDados);
  q->ParamByName("ID_CTE").SetValue(platform::Variant(id_cte));
  q->Open();
  TEnvioAverbacao e;
  // The defaults stay: web service off and retorno -1. averbarDocumento uses that -1 to tell a
  // missing insurance row from an insurer without web service.
  if (q->IsEmpty()) return e;
  // A null flag counts as not using the web service.
  e.utilizaWebService = !q->FieldByName("UTILIZA_WEB_SERVICE").IsNull() &&
                        q->FieldByName("UTILIZA_WEB_SERVICE").AsInteger() == 1;
  e.usuario = texto(*q, "USUARIO_WEB_SERVICE");
  e.senha = texto(*q, "SENHA_WEB_SERVICE");
  e.codAtm = texto(*q, "CODIGO_ATM");
  e.xmlCte = texto(*q, "ARQUIVO_CTE");
  e.xmlCteCancel = texto(*q, "XML_CANCELAMENTO");
  e.retorno = e.utilizaWebService ? 1 : 0;
  return e;
}

TXMLAverbacao lerRetornoAverbacao(const std::string& xml) {
  TXMLAverbacao x;
  x.XML = xml;
  const std::string alto = maiusculas(xml);
  // The kind is chosen from the raw text, in upper case, with AVERBADO before TESTE. Anything else
  // is taken as ERRO, so an unrelated XML document ends in the missing-element exception below.
  const char* tipo = alto.find("<AVERBADO>") != std::string::npos ? "AVERBADO"
                     : alto.find("<TESTE>") != std::string::npos  ? "TESTE"
                                                                   : "ERRO";
  platform::xml::TXMLDocument doc;
  try {
    doc.LoadFromXML(xml);
  } catch (const std::exception& e) {
    // Parser errors of any std::exception type leave as one platform::Exception, with the original
    // text kept at the end.
    throw platform::Exception(std::string("A resposta da seguradora não é um XML válido: ") + e.what());
  }
  platform::xml::TXMLNode* raiz = doc.DocumentElement();
  // A document without root element takes the same path as one that lacks the expected child.
  platform::xml::TXMLNode* no = raiz ? raiz->FindChild(tipo) : nullptr;
  if (!no) throw platform::Exception(std::string("A resposta da seguradora não traz o elemento ") + tipo + ".");
  x.NumDoc = valor(no, {"NUMDOC"});
  x.SerieDoc = valor(no, {"SERIEDOC"});
  x.FilialDoc = valor(no, {"FILIALDOC"});
  x.CNPJEmissor = valor(no, {"CNPJEMISSOR"});
  // Here the protocol lies directly under the kind's element, while an error reply carries it one
  // level deeper, under ERRODETALHE.
  if (std::string(tipo) != "ERRO") {
    x.DataAverbacao = valor(no, {"PROTOCOLO", "DATA"});
    x.HoraAverbacao = valor(no, {"PROTOCOLO", "HORA"});
    x.ProtocoloAverbacao = valor(no, {"PROTOCOLO", "PROTOCOLONUMERO"});
    x.tipoRetorno = std::string(tipo) == "AVERBADO" ? kAverbado : kTeste;
    return x;
  }
  x.CodigoErro = valor(no, {"ERRODETALHE", "CODIGO"});
  x.ValorEnviado = valor(no, {"ERRODETALHE", "VALORENVIADO"});
  x.ValorEsperado = valor(no, {"ERRODETALHE", "VALORESPERADO"});
  x.Limite = valor(no, {"ERRODETALHE", "LIMITE"});
  x.DescCompletaErro = valor(no, {"ERRODETALHE", "DESCCOMPLETA"});
  x.tipoRetorno = kErro;
  // Compared as text after trimming, so "1" or "01" would not match. The kind becomes endorsed but
  // the error fields stay filled, so callers must judge by tipoRetorno and not by CodigoErro.
  if (platform::Trim(x.CodigoErro) == "001") {
    x.DataAverbacao = valor(no, {"ERRODETALHE", "PROTOCOLO", "DATA"});
    x.HoraAverbacao = valor(no, {"ERRODETALHE", "PROTOCOLO", "HORA"});
    x.ProtocoloAverbacao = valor(no, {"ERRODETALHE", "PROTOCOLO", "PROTOCOLONUMERO"});
    x.tipoRetorno = kAverbado;
  }
  return x;
}

TXMLAverbacao averbarDocumento(bool cancelamento, double id_cte, ATMWebSvrPortType* servico) {
  const TEnvioAverbacao e = lerDadosAverbacao(id_cte);
  TXMLAverbacao x;
  // The checks that end without sending come before the service is obtained, so a missing address
  // raises only when there is something to send.
  if (!e.utilizaWebService) {
    x.tipoRetorno = e.retorno == -1 ? kSemSeguro : kSemWebService;
    return x;
  }
  const std::string& xml = cancelamento ? e.xmlCteCancel : e.xmlCte;
  if (platform::Trim(xml).empty()) {
    x.tipoRetorno = kSemXml;
    return x;
  }
  // Keeps the service created here alive until the call has returned, since `servico` is only a
  // raw pointer. A service passed in remains the caller's.
  std::shared_ptr<ATMWebSvrPortType> proprio;
  if (!servico) {
    proprio = obterServicoAverbacao(false, "", nullptr);
    servico = proprio.get();
  }
  return lerRetornoAverbacao(servico->averbaCTe20(e.usuario, e.senha, e.codAtm, xml));
}

}  // namespace edoc::cte
