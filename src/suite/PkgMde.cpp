// PkgMde.cpp - TALVO_FIS.PKG_MDE, the recipient manifests (MD-e), and
// TALVO.SO_NUMERO.
//
// PR_EXECUTAR_MDE (pn_cod_empresa, pv_tipo_consulta, pv_chave, pv_manifesto,
// pv_justificativa, pv_manifesto_terc, pv_xml_invalido_resolve):
//   with an event: one TALVO_NFE.HISTORICO_MANIFESTO row (event, SYSDATE,
//   USER, justification, reply); a successful event sets the key's
//   CIENCIAOPERACAO_CONFIRMADA to 'S';
//   with no event: the download: the key's XML_DOWNLOAD, XML_EXPORTADO and
//   ARQUIVO_XML_INVALIDO flags set and its XML stored in TALVO_FIS.MDE_XMLNFE.
// MANIFESTO_MDE_INDIVIDUAL (pv_manifesto_tipo, pv_tipo_consulta, pv_chave,
//   pv_codigo_empresa, pv_justificativa): one event row; a CT-e's one event,
//   disagreement, recorded as 'X' whatever code it is sent with; any other
//   kind's as the code sent (1: the recipient's acknowledgement).
//
// The reply by rule, d being the company's EDOC_DELIMITADOR ('|' without one):
//   "135" d "Evento registrado e vinculado a NF-e" d "AUTORIZADA" d
//   the same key and event already registered: "573" d "Rejeição: Duplicidade de evento" d
// A script of PkgMde.h replaces it. Neither procedure commits; their callers do.
#include "suite/PkgMde.h"

#include "platform/SysUtils.h"
#include "platform/oracle/Session.h"
#include "suite/Registry.h"

namespace suite {

namespace {

using platform::Variant;
using platform::oracle::Binds;
using platform::oracle::OracleError;

std::string chaveRoteiro(const std::string& chave, const char* campo) {
  return "PKG_MDE." + chave + "." + campo;
}

std::string texto(const Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }

Variant valor(Session& s, const std::string& sql, Binds b) {
  auto c = s.Query(sql, b);
  return c->Next() ? c->Value(0) : Variant::Null();
}

void exec(Session& s, const std::string& sql, Binds b) { s.Execute(sql, b); }

/// The script's error, raised before the call writes anything.
void falhaRoteirizada(Session& s, const std::string& chave) {
  const std::string erro = texto(s.State(chaveRoteiro(chave, "ERRO")));
  if (!erro.empty()) throw OracleError(erro);
}

std::string delimitador(Session& s, const Variant& empresa) {
  const std::string d = texto(valor(s, "SELECT EDOC_DELIMITADOR FROM TALVO_NFE.PARAMETROS WHERE CODIGO_EMPRESA = :e",
                                    {{"e", empresa}}));
  return d.empty() ? "|" : d;
}

void registraEvento(Session& s, const Variant& empresa, const std::string& chave, const std::string& evento,
                    const Variant& justificativa) {
  falhaRoteirizada(s, chave);
  const std::string d = delimitador(s, empresa);
  std::string resposta;
  const Variant& roteiro = s.State(chaveRoteiro(chave, "RESPOSTA"));
  if (!roteiro.IsEmpty()) {
    resposta = texto(roteiro);
  } else {
    const bool repetido = !valor(s,
                                 "SELECT 1 FROM TALVO_NFE.HISTORICO_MANIFESTO WHERE CHAVE_ACESSO = :c "
                                 "AND EVENTO = :e AND INSTR(WEBSERVICE_RETORNO, 'AUTORIZADA') > 0",
                                 {{"c", Variant(chave)}, {"e", Variant(evento)}})
                               .IsClear();
    resposta = repetido ? "573" + d + "Rejeição: Duplicidade de evento" + d
                        : "135" + d + "Evento registrado e vinculado a NF-e" + d + "AUTORIZADA" + d;
  }
  exec(s,
       "INSERT INTO TALVO_NFE.HISTORICO_MANIFESTO (ID_HISTORICO_MANIFESTO, CHAVE_ACESSO, EVENTO, DATA_EVENTO, "
       "USUARIO, JUSTIFICATIVA, WEBSERVICE_RETORNO) SELECT NVL(MAX(ID_HISTORICO_MANIFESTO), 0) + 1, :c, :e, "
       "SYSDATE, USER, :j, :r FROM TALVO_NFE.HISTORICO_MANIFESTO",
       {{"c", Variant(chave)}, {"e", Variant(evento)}, {"j", justificativa}, {"r", Variant(resposta)}});
  if (resposta.find("AUTORIZADA" + d) != std::string::npos || resposta.find("AUTORIZADA,") != std::string::npos)
    exec(s, "UPDATE TALVO_FIS.MDE_CONSULTARETORNO SET CIENCIAOPERACAO_CONFIRMADA = 'S' WHERE CHAVE = :c",
         {{"c", Variant(chave)}});
}

void download(Session& s, const std::string& chave) {
  falhaRoteirizada(s, chave);
  auto flag = [&](const char* campo, const char* padrao) {
    const std::string v = texto(s.State(chaveRoteiro(chave, campo)));
    return Variant(v.empty() ? std::string(padrao) : v);
  };
  exec(s,
       "UPDATE TALVO_FIS.MDE_CONSULTARETORNO SET XML_DOWNLOAD = :d, XML_EXPORTADO = :x, "
       "ARQUIVO_XML_INVALIDO = :i WHERE CHAVE = :c",
       {{"d", flag("XML_DOWNLOAD", "S")}, {"x", flag("XML_EXPORTADO", "S")},
        {"i", flag("ARQUIVO_XML_INVALIDO", "N")}, {"c", Variant(chave)}});
  if (texto(s.State(chaveRoteiro(chave, "SEM_XML"))) == "S") return;
  if (!valor(s, "SELECT 1 FROM TALVO_FIS.MDE_XMLNFE WHERE CHAVE = :c", {{"c", Variant(chave)}}).IsClear()) return;
  const bool cte = chave.size() == 44 && chave.substr(20, 2) == "57";
  const std::string xml =
      cte ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cteProc versao=\"3.00\" "
            "xmlns=\"http://www.portalfiscal.inf.br/cte\"><CTe><infCte Id=\"CTe" + chave +
                "\" versao=\"3.00\"/></CTe></cteProc>\n"
          : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<nfeProc versao=\"4.00\" "
            "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe Id=\"NFe" + chave +
                "\" versao=\"4.00\"/></NFe></nfeProc>\n";
  exec(s, "INSERT INTO TALVO_FIS.MDE_XMLNFE (CHAVE, ARQUIVO_ZIP_NOME, ARQUIVO_XML) VALUES (:c, :z, :x)",
       {{"c", Variant(chave)}, {"z", Variant(chave + ".zip")}, {"x", Variant(xml)}});
}

Routine comParametros(Routine r, std::vector<std::string> params) {
  r.params = std::move(params);
  return r;
}

}  // namespace

void RoteiroMde(Session& s, const std::string& chave, const TRoteiroMde& r) {
  s.State(chaveRoteiro(chave, "RESPOSTA")) = r.Resposta ? Variant(*r.Resposta) : Variant();
  s.State(chaveRoteiro(chave, "ERRO")) = Variant(r.Erro);
  s.State(chaveRoteiro(chave, "XML_DOWNLOAD")) = Variant(r.XmlDownload);
  s.State(chaveRoteiro(chave, "XML_EXPORTADO")) = Variant(r.XmlExportado);
  s.State(chaveRoteiro(chave, "ARQUIVO_XML_INVALIDO")) = Variant(r.ArquivoXmlInvalido);
  s.State(chaveRoteiro(chave, "SEM_XML")) = Variant(r.GuardaXml ? "N" : "S");
}

void PkgMde(RoutineList& list) {
  list.push_back(comParametros(
      Procedure("TALVO_FIS.PKG_MDE.PR_EXECUTAR_MDE",
                [](Session& s, Args& a) {
                  const std::string chave = texto(a[2]);
                  const std::string evento = texto(a[3]);
                  if (evento.empty()) download(s, chave);
                  else registraEvento(s, a[0], chave, evento, a[4]);
                }),
      {"PN_COD_EMPRESA", "PV_TIPO_CONSULTA", "PV_CHAVE", "PV_MANIFESTO", "PV_JUSTIFICATIVA", "PV_MANIFESTO_TERC",
       "PV_XML_INVALIDO_RESOLVE"}));
  list.push_back(comParametros(
      Procedure("TALVO_FIS.PKG_MDE.MANIFESTO_MDE_INDIVIDUAL",
                [](Session& s, Args& a) {
                  // A CT-e's one event is the disagreement; an NF-e's is the code sent.
                  const bool cte = platform::SameText(texto(a[1]), "CTE");
                  registraEvento(s, a[3], texto(a[2]), cte ? "X" : texto(a[0]), a[4]);
                }),
      {"PV_MANIFESTO_TIPO", "PV_TIPO_CONSULTA", "PV_CHAVE", "PV_CODIGO_EMPRESA", "PV_JUSTIFICATIVA"}));
  list.push_back(Function("TALVO.SO_NUMERO", [](Session&, Args& a) {
    if (a.empty() || a[0].IsClear()) return Variant::Null();
    std::string d;
    for (char c : a[0].AsString())
      if (c >= '0' && c <= '9') d += c;
    return d.empty() ? Variant::Null() : Variant(d);
  }));
}

}  // namespace suite
