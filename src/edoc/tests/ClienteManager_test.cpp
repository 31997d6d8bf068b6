// ClienteManager_test.cpp - the document manager's client: the encoding,
// error replies, consult lines and their interpretation as tables; then the
// connection against the fake manager: the cookie, verified https, plain
// http and bad values refused, each missing setting, each fault.
#include "edoc/ClienteManager.h"

#include "core/ConexaoEDoc.h"
#include "edoc/tests/ManagerFalso.h"
#include "platform/http/Http.h"
#include "platform/os/Settings.h"

#include <gtest/gtest.h>

#include <string>

namespace edoc {
namespace {

using platform::Variant;
using teste::ServidorFalso;

// Distinctive text, so that searching an error message for it shows whether the password leaked
// into it.
constexpr const char* kSenha = "Senh@Secreta-42";
// In these 44-digit keys characters 21 and 22 are the model, character 35 the emission form and
// the last one the check digit.
const std::string kChave55 = "35240112345678000195550010000010101000010100";  // model 55, emission 1
const std::string kChaveEpec = "35240112345678000195550010000010104000010100";  // emission digit 4
// Same emission digit as the EPEC key but another model, to show that the digit alone does not
// make a document EPEC.
const std::string kChave65 = "35240112345678000195650010000010104000010100";

// ---- encoding ------------------------------------------------------------------------------

TEST(CodificaCampo, Tabela) {
  // Letters, digits and a few signs pass unchanged and a blank becomes a plus. The rest turns into
  // percent codes, byte by byte, so the two UTF-8 bytes of a cedilla give two codes.
  struct Caso {
    const char* nome;
    const char* valor;
    const char* esperado;
  };
  const Caso casos[] = {
      {"kept set", "Az09!$'()*-.@_", "Az09!$'()*-.@_"},
      {"blank", "a b", "a+b"},
      {"empty", "", ""},
      {"c cedilla as UTF-8", "ç", "%C3%A7"},
      {"tilde is not kept", "~", "%7E"},
      {"ampersand", "a&b=c", "a%26b%3Dc"},
      {"line break", "a\r\nb", "a%0D%0Ab"},
      {"plus and percent", "+%", "%2B%25"},
      {"key unchanged", "35240112345678000195550010000010101000010100",
       "35240112345678000195550010000010101000010100"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(CodificaCampo(c.valor), c.esperado);
  }
  // Pairs keep the order in which they are given. The = and & between them stay bare while those
  // inside a value are encoded, so the receiver can split the body again.
  EXPECT_EQ(CorpoFormulario({{"arquivo", "NumLote=1\r\nç"}, {"chaveNota", "1 2"}}),
            "arquivo=NumLote%3D1%0D%0A%C3%A7&chaveNota=1+2");
  // The path keeps its slashes; just the parameters after the question mark are encoded.
  EXPECT_EQ(CaminhoConsulta("/ManagerAPIWeb/nfe/consulta", {{"Filtro", "chave=1"}, {"limite", "1"}}),
            "/ManagerAPIWeb/nfe/consulta?Filtro=chave%3D1&limite=1");
  // Without parameters there is no trailing question mark.
  EXPECT_EQ(CaminhoConsulta("/ManagerAPIWeb/nfe/modo", {}), "/ManagerAPIWeb/nfe/modo");
}

// ---- error replies ---------------------------------------------------------------------------

TEST(ValidaException, NomeEMensagem) {
  // The field after the marker is the exception's name and what follows is its message; what()
  // joins the two with a blank.
  try {
    validaException("EXCEPTION|EspdManNFeHandleNotFoundException|Nota não encontrada", "|");
    FAIL() << "an error reply raises";
  } catch (const EManagerEDoc& e) {
    EXPECT_STREQ(e.what(), "EspdManNFeHandleNotFoundException Nota não encontrada");
    EXPECT_EQ(e.Nome, "EspdManNFeHandleNotFoundException");
  }
  // Neither capitals nor a delimiter are needed for the marker to be recognised.
  EXPECT_TRUE(validaExceptionSemRetornarExcecao("erro: exception interna")) << "any case";
  // The marker may stand in a later field, and the delimiter is the one passed in, not a fixed
  // bar.
  EXPECT_THROW(validaException("x;exception;y", ";"), EManagerEDoc);
  // An ordinary reply passes silently here, and the variant that does not raise answers false for
  // it.
  EXPECT_NO_THROW(validaException("100|Autorizado", "|"));
  EXPECT_FALSE(validaExceptionSemRetornarExcecao("100|Autorizado"));
  // no second delimiter: the whole rest is the name, never a read past the end
  try {
    validaException("EXCEPTION|EspdX", "|");
    FAIL();
  } catch (const EManagerEDoc& e) {
    EXPECT_EQ(e.Nome, "EspdX");
    EXPECT_EQ(e.Mensagem, "");
  }
}

// ---- consult lines ---------------------------------------------------------------------------

std::string linha(const std::vector<std::string>& campos, const std::string& d = "|") {
  // Puts the delimiter between fields and none at the ends, so the last field is the open rest of
  // the line. Tests of short lines depend on that.
  std::string r;
  for (std::size_t i = 0; i < campos.size(); ++i) r += (i ? d : "") + campos[i];
  return r;
}

/// The fields padded to twelve, each followed by its delimiter (a line with an empty rest).
std::string completa(std::vector<std::string> campos) {
  // resize adds empty fields up to twelve and would cut any beyond that. The closing bar ends the
  // twelfth field, leaving an empty thirteenth where the XML would be.
  campos.resize(12);
  return linha(campos) + "|";
}

// Stands in for the lookup of status texts and echoes its argument, so a result of "desc A" shows
// which letter was looked up.
std::string descricao(const std::string& letra) { return "desc " + letra; }

// A full line of thirteen fields, with a different value in most of them so that a shifted field
// would show.
TEST(ConverterRetornoManager, CamposChaveEXml) {
  const std::string l = linha({"135240000012345", kChave55, "100", "Autorizado o uso da NF-e", "AUTORIZADA",
                               "Sim", "a@b.com", "", "01/02/2024 10:00:00", "1010", "1", "",
                               "<![CDATA[<nfeProc>ação</nfeProc>]]>resto"});
  const TRetornoManager r = converterRetornoManager(l, 7, "|", TAbaRetorno::NFe, descricao);
  // Comes from the caller's argument, not from the line.
  EXPECT_EQ(r.id_documento, 7);
  EXPECT_EQ(r.protocolo, "135240000012345");
  EXPECT_EQ(r.chaveAcesso, kChave55);
  // Cut from the key: the last character, then the 35th for the emission form and the 21st and
  // 22nd for the model.
  EXPECT_EQ(r.digitoChaveAcesso, "0");
  EXPECT_EQ(r.formaEmissao, "1");
  EXPECT_EQ(r.modeloDocumento, "55");
  EXPECT_EQ(r.codigoRetorno, "100");
  // The word AUTORIZADA is reduced to a letter first, and that letter is what the description is
  // looked up with.
  EXPECT_EQ(r.situacao, "A");
  EXPECT_EQ(r.descricaoSituacao, "desc A");
  EXPECT_EQ(r.eMailEnviado, "Sim");
  EXPECT_EQ(r.destinatariosEmail, "a@b.com");
  EXPECT_EQ(r.dataAutorizacao, "01/02/2024 10:00:00");
  EXPECT_EQ(r.numero_documento, "1010");
  EXPECT_EQ(r.serie_documento, "1");
  // The CDATA opening is removed and the text ends with the closing nfeProc tag, so the "resto"
  // behind it is dropped.
  EXPECT_EQ(r.xmlDestinatario, "<nfeProc>ação</nfeProc>");
  EXPECT_FALSE(r.EPEC);
}

// Fields are cut at delimiters, and from the eleventh on the reader takes the remaining text when
// no delimiter follows. Short replies therefore give empty fields and not an error.
TEST(ConverterRetornoManager, LinhasCurtasEORestoDe11E12) {
  // no delimiter at all: fields 1-10 empty, field 11 takes the line
  TRetornoManager r = converterRetornoManager("curta", 1, "|", TAbaRetorno::NFe, descricao);
  EXPECT_EQ(r.protocolo, "");
  EXPECT_EQ(r.situacao, "");
  EXPECT_EQ(r.descricaoSituacao, "") << "no letter, no description";
  // A line without delimiters lands in the series, since the first ten fields need a delimiter to
  // be filled and the eleventh does not.
  EXPECT_EQ(r.serie_documento, "curta");
  EXPECT_EQ(r.protocoloCancelamento, "");
  EXPECT_EQ(r.xmlDestinatario, "");
  // eleven fields: the 11th is the rest, the 12th and the XML empty
  r = converterRetornoManager(linha({"p", "", "", "", "", "", "", "", "", "10", "1"}), 1, "|",
                              TAbaRetorno::NFe, descricao);
  EXPECT_EQ(r.numero_documento, "10");
  EXPECT_EQ(r.serie_documento, "1");
  EXPECT_EQ(r.protocoloCancelamento, "");
  // twelve: the 12th is the rest
  r = converterRetornoManager(linha({"", "", "", "", "", "", "", "", "", "", "1", "PC<x>"}), 1, "|",
                              TAbaRetorno::NFe, descricao);
  // The last field present is taken whole, markup included, and the XML stays empty because
  // nothing follows.
  EXPECT_EQ(r.protocoloCancelamento, "PC<x>");
  EXPECT_EQ(r.xmlDestinatario, "");
  // empty line and empty delimiter never read past the end
  r = converterRetornoManager("", 1, "|", TAbaRetorno::NFe, descricao);
  EXPECT_EQ(r.serie_documento, "");
  r = converterRetornoManager("a|b", 1, "", TAbaRetorno::NFe, descricao);
  // With an empty delimiter nothing can be split, so the line is treated like one that has none.
  EXPECT_EQ(r.serie_documento, "a|b");
  // a key shorter than 35 characters: no emission digit, no model
  r = converterRetornoManager(linha({"", "123"}), 1, "|", TAbaRetorno::NFe, descricao);
  // Even the check digit stays empty: "123" does not yield "3", because the three values are read
  // together or not at all.
  EXPECT_EQ(r.digitoChaveAcesso, "");
  EXPECT_EQ(r.formaEmissao, "");
  EXPECT_EQ(r.modeloDocumento, "");
}

// The processed XML is accepted just when the closing tag for the tab is found; a partial document
// yields an empty string.
TEST(ConverterRetornoManager, XmlSemEtiquetaFinalFicaVazio) {
  // Places the text in field 13 after a valid key, so the cases differ just in the XML and the
  // tab.
  const auto xml = [](const std::string& resto, TAbaRetorno aba) {
    return converterRetornoManager(linha({"", kChave55, "", "", "", "", "", "", "", "", "", "", resto}), 1, "|",
                                   aba, descricao)
        .xmlDestinatario;
  };
  EXPECT_EQ(xml("<![CDATA[<nfeProc>sem fim", TAbaRetorno::NFe), "") << "not the first 9 characters";
  EXPECT_EQ(xml("<![CDATA[<cteProc>x</cteProc>]]>", TAbaRetorno::CTe), "<cteProc>x</cteProc>");
  // The same text was accepted for CTe above; under NFe the search is for nfeProc, which it lacks.
  EXPECT_EQ(xml("<![CDATA[<cteProc>x</cteProc>]]>", TAbaRetorno::NFe), "") << "the tab decides the tag";
  EXPECT_EQ(xml("   ", TAbaRetorno::NFe), "");
  // Called directly with nothing behind the CDATA opening, the shortest input that still has one.
  EXPECT_EQ(extrairXmlProcessado("<![CDATA[", "</nfeProc>"), "");
}

// For this tab the two fields after the cancellation protocol are the closing date and its
// protocol, so field 13 is not read as XML.
TEST(ConverterRetornoManager, MdfeLeCampos13E14) {
  const TRetornoManager r = converterRetornoManager(
      linha({"", "", "", "", "ENCERRADA", "", "", "", "", "", "", "", "02/02/2024", "PE1", "x"}), 1, "|",
      TAbaRetorno::MDFe, descricao);
  EXPECT_EQ(r.situacao, "E");
  EXPECT_EQ(r.dataEncerramento, "02/02/2024");
  EXPECT_EQ(r.protocoloEncerramento, "PE1");
  EXPECT_EQ(r.xmlDestinatario, "");
}

// Shows how key, motive and status word together decide the letter. A word without a rule is kept
// as it came.
TEST(ConverterRetornoManager, PalavrasParaLetras) {
  struct Caso {
    const char* nome;
    std::string chave;
    const char* motivo;
    const char* palavra;
    const char* letra;
    bool epec;
  };
  // Read the REJEITADA rows together: an ordinary motive gives D, while duplicity, "Ja AUTORIZADO"
  // or an EPEC key give P. The motive can even override AUTORIZADA, as with improper use. An
  // INUTILIZADA whose motive says AUTORIZADO keeps its word instead of becoming D.
  const Caso casos[] = {
      {"authorised", kChave55, "Autorizado", "autorizada", "A", false},
      {"cancelled", kChave55, "", "CANCELADA", "C", false},
      {"denied", kChave55, "", "DENEGADA", "G", false},
      {"closed", kChave55, "", "ENCERRADA", "E", false},
      {"rejected", kChave55, "Rejeicao: CNPJ invalido", "REJEITADA", "D", false},
      {"voided", kChave55, "", "INUTILIZADA", "D", false},
      {"other words stay", kChave55, "", "REGISTRADA", "REGISTRADA", false},
      // the motive rule wins
      {"duplicity", kChave55, "Rejeicao: Duplicidade de NF-e", "REJEITADA", "P", false},
      {"batch in process", kChave55, "Lote em processamento", "ENVIADA", "P", false},
      {"improper use", kChave55, "Consumo indevido", "AUTORIZADA", "P", false},
      // already authorised, or EPEC
      {"rejected but authorised", kChave55, "Ja AUTORIZADO", "REJEITADA", "P", false},
      {"voided but authorised stays", kChave55, "AUTORIZADO", "INUTILIZADA", "INUTILIZADA", false},
      {"EPEC by the emission digit", kChaveEpec, "", "REJEITADA", "P", true},
      {"model 65 never EPEC", kChave65, "", "REJEITADA", "D", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // Key, motive and word go into fields 2, 4 and 5; the fields after them are padded as empty.
    const TRetornoManager r = converterRetornoManager(completa({"", c.chave, "1", c.motivo, c.palavra}), 1, "|",
                                                      TAbaRetorno::NFe, descricao);
    EXPECT_EQ(r.situacao, c.letra);
    EXPECT_EQ(r.EPEC, c.epec);
  }
  // " EPEC " anywhere in the line, on a model-55 key
  EXPECT_TRUE(converterRetornoManager(completa({"", kChave55, "1", "emitida em EPEC ok", "X"}), 1, "|",
                                      TAbaRetorno::NFe, descricao)
                  .EPEC);
  // the NFS-e tab describes the letter by itself
  EXPECT_EQ(converterRetornoManager(completa({"", "", "", "", "CANCELADA"}), 1, "|", TAbaRetorno::NFSe, descricao)
                .descricaoSituacao,
            "C");
}

// An error raised by the description lookup reaches the caller as a notice about the document,
// with the original text after a carriage return.
TEST(ConverterRetornoManager, FalhaNaDescricaoViraAviso) {
  // The return type is spelled out because the body just throws and would otherwise be deduced as
  // void.
  const TDescricaoSituacao falha = [](const std::string&) -> std::string {
    throw platform::Exception("ORA-00942");
  };
  try {
    converterRetornoManager(completa({"", kChave55, "", "", "AUTORIZADA"}), 1, "|", TAbaRetorno::NFe, falha);
    FAIL();
  } catch (const platform::Exception& e) {
    EXPECT_STREQ(e.what(), "Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! \rORA-00942");
  }
}

// The consumer conversion has motive rules of its own, tried here on model 65 keys.
TEST(ConverterRetornoConsumidor, PalavrasEMotivos) {
  struct Caso {
    const char* motivo;
    const char* palavra;
    const char* letra;
  };
  // "valor null" turns a rejection into P but leaves an authorisation at A, so that motive counts
  // together with the word. The timeout also changes a rejection to P, which would otherwise be D.
  const Caso casos[] = {
      {"", "AUTORIZADA", "A"},          {"", "REJEITADA", "D"},
      {"", "INUTILIZADA", "D"},         {"Operation timed out", "REJEITADA", "P"},
      {"NÃO CONSTA NA BASE DE DADOS DA SEFAZ", "X", "P"},
      {"valor null", "REJEITADA", "P"}, {"valor null", "AUTORIZADA", "A"},
      {"Enviada", "RECEBIDA", "P"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.motivo + std::string("/") + c.palavra);
    EXPECT_EQ(converterRetornoConsumidor(completa({"", kChave65, "", c.motivo, c.palavra}), 1, "|", descricao).situacao,
              c.letra);
  }
  // Unlike the NF-e conversion, the thirteenth field is kept with its CDATA wrapper and no closing
  // tag is looked for.
  const TRetornoManager r = converterRetornoConsumidor(
      linha({"", kChave65, "", "", "AUTORIZADA", "", "", "", "", "", "", "", "<![CDATA[<x/>]]>"}), 1, "|", descricao);
  EXPECT_EQ(r.xmlDestinatario, "<![CDATA[<x/>]]>") << "the whole rest";
  EXPECT_EQ(r.digitoChaveAcesso, "0");
  // The key carries emission digit 4, yet the document is not EPEC here.
  EXPECT_FALSE(r.EPEC);
}

// The emission form and the raw reply may replace the converted result. Where no rule applies the
// values of `c` come back, which is why its status is the otherwise unused "X".
TEST(InterpretarRetornoManager, ContingenciaEAviso468) {
  TRetornoManager c;
  c.situacao = "X";
  c.codigoRetorno = "1";
  // FS-DA: "REGISTRADA" in any case and "999"
  TRetornoManager r = interpretarRetornoManager(5, c, "FS-DA", "nota registrada|999");
  EXPECT_EQ(r.id_documento, 5);
  EXPECT_EQ(r.situacao, "P");
  EXPECT_EQ(r.codigoRetorno, "999");
  EXPECT_EQ(r.descricaoSituacao, "Processamento");
  EXPECT_EQ(r.descricaoRetorno, "NFe emitida em Contingência FS-DA");
  EXPECT_EQ(r.descricaoFormaEmissao, "FS-DA");
  // Here REGISTRADA is enough; the reply has no 999 as the FS-DA one does.
  EXPECT_EQ(interpretarRetornoManager(5, c, "CONTINGENCIA", "REGISTRADA").descricaoRetorno,
            "MDFe emitido em Contingência");
  // With the EPEC form, the 124 in the reply replaces the former code "1".
  EXPECT_EQ(interpretarRetornoManager(5, c, "EPEC", "EPEC 124 enviado").codigoRetorno, "124");
  EXPECT_EQ(interpretarRetornoManager(5, c, "DPEC", "DPEC 124").situacao, "X") << "DPEC needs RECEBIDO";
  // Both marks of the FS-DA case are present, but under normal emission they have no effect.
  EXPECT_EQ(interpretarRetornoManager(5, c, "Normal", "REGISTRADA 999").situacao, "X");
  // EPEC with 468: the notice appended
  c.EPEC = true;
  // The notice needs the EPEC flag set above as well as this code, and it is added behind the
  // existing text after a carriage return.
  c.codigoRetorno = "468";
  c.descricaoRetorno = "Rejeicao";
  EXPECT_EQ(interpretarRetornoManager(5, c, "Normal", "").descricaoRetorno,
            "Rejeicao\rPor Favor Aguarde o Compartilhamento do Evento EPEC pela Sefaz Nacional e Realize a "
            "Trasmissão da NFe Novamente.");
}

// ---- the connection against the fake manager ------------------------------------------------

class Conexao : public ::testing::Test {
 protected:
  teste::AjustesTeste ajustes;
  // A complete and valid configuration. Tests that need a bad one change a single field of it, so
  // the error can be traced to that field. The port is stored as text.
  static core::TConfiguracaoEDoc config(const std::string& host, int porta) {
    core::TConfiguracaoEDoc c;
    c.Host = Variant(host);
    c.Porta = Variant(std::to_string(porta));
    c.Grupo = Variant("G1");
    c.Usuario = Variant("fiscal");
    c.Senha = Variant(kSenha);
    c.Delimitador = Variant("|");
    c.Cnpj = "12345678000195";
    return c;
  }
  // Handed to each connection a test creates, so two connections in one test share this client.
  platform::http::TIdHTTP http;
};

// One GET and one POST over TLS, then checks on what the server received; finally the same call
// without the authority that vouches for the fake's certificate.
TEST_F(Conexao, CookieSoPorHttpsVerificado) {
  teste::ManagerFalso fake;
  TConexaoManager m(http);
  m.Configura(config(fake.Host(), fake.Porta()));
  EXPECT_EQ(m.ServerURL(), "https://127.0.0.1:" + std::to_string(fake.Porta()));
  EXPECT_EQ(m.Get("/ManagerAPIWeb/nfe/modo"), "NORMAL");
  EXPECT_EQ(m.Post("/ManagerAPIWeb/nfe/descarta", {{"chaveNota", "a b&ç"}}), "OK");
  const auto pedidos = fake.Pedidos();
  ASSERT_EQ(pedidos.size(), 2u);
  // The credentials form a single cookie whose parts are joined by & and ended by a semicolon,
  // which is why those signs are refused in the values.
  EXPECT_EQ(pedidos[0].Cabecalho("Cookie"),
            std::string("ManagerAPIWeb=cnpj=12345678000195&grupo=G1&usuario=fiscal&senha=") + kSenha + ";");
  EXPECT_EQ(pedidos[1].metodo, "POST");
  EXPECT_EQ(pedidos[1].caminho, "/ManagerAPIWeb/nfe/descarta");
  // `corpo` is the body as sent and `parametros` the server's decoded view; comparing both shows
  // that the encoding is applied exactly once.
  EXPECT_EQ(pedidos[1].corpo, "chaveNota=a+b%26%C3%A7") << "pre-encoded";
  EXPECT_EQ(pedidos[1].parametros.at("chaveNota"), "a b&ç");
  EXPECT_EQ(pedidos[1].Cabecalho("Content-Type"), "text/html");
  // without the test authority (the system's only): nothing completes
  platform::os::SetSettingForTest("CertificadosCA", std::nullopt);
  TConexaoManager outra(http);
  outra.Configura(config(fake.Host(), fake.Porta()));
  // The server is the one that answered before, so what fails is the check of its certificate.
  EXPECT_THROW(outra.Get("/ManagerAPIWeb/nfe/modo"), platform::http::EIdException);
}

// The second argument starts the fake without TLS. Credentials are held back until a setting
// allows them over plain http.
TEST_F(Conexao, HttpSemTlsSoComPermissao) {
  teste::ManagerFalso fake(ServidorFalso::Modo::Normal, false);
  TConexaoManager m(http);
  m.Configura(config("127.0.0.1", fake.Porta()));
  EXPECT_EQ(m.ServerURL(), "http://127.0.0.1:" + std::to_string(fake.Porta()));
  try {
    m.Get("/ManagerAPIWeb/nfe/modo");
    FAIL() << "refused";
  } catch (const platform::http::ECredenciaisSemTLS& e) {
    // The refusal concerns the password, but its text must not contain it.
    EXPECT_EQ(std::string(e.what()).find(kSenha), std::string::npos);
  }
  EXPECT_TRUE(fake.Pedidos().empty()) << "nothing was sent";
  platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::string("1"));
  // Configured again after the setting has changed; the same address that was refused is now used.
  m.Configura(config("127.0.0.1", fake.Porta()));
  EXPECT_EQ(m.Get("/ManagerAPIWeb/nfe/modo"), "NORMAL");
}

// Three groups of settings: a host stored with its scheme, missing values, and values that would
// break the cookie.
TEST_F(Conexao, AjustesAusentesEValoresInvalidos) {
  TConexaoManager m(http);
  m.Configura(config("https://edoc/", 8443));
  EXPECT_EQ(m.ServerURL(), "https://edoc/:8443") << "the port follows the host as stored";
  const std::string antes = m.ServerURL();
  struct Caso {
    const char* nome;
    // Pointer to the member to spoil, which lets one loop body empty a different setting in each
    // case.
    Variant core::TConfiguracaoEDoc::*campo;
    const char* mensagem;
  };
  const Caso ausentes[] = {
      {"host", &core::TConfiguracaoEDoc::Host, "Atenção! Host não configurado!"},
      {"port", &core::TConfiguracaoEDoc::Porta, "Atenção! Porta não configurada!"},
      {"group", &core::TConfiguracaoEDoc::Grupo, "Atenção! Grupo não configurado!"},
      {"user", &core::TConfiguracaoEDoc::Usuario, "Atenção! Usuario não configurado!"},
      {"password", &core::TConfiguracaoEDoc::Senha, "Atenção! Senha não configurada!"},
      {"delimiter", &core::TConfiguracaoEDoc::Delimitador, "Atenção! Delimitador não configurado!"},
  };
  for (const Caso& c : ausentes) {
    SCOPED_TRACE(c.nome);
    core::TConfiguracaoEDoc cfg = config("edoc", 1);
    // Just this field is null and the others stay valid, so the message must name this setting.
    cfg.*c.campo = Variant::Null();
    try {
      m.Configura(cfg);
      FAIL();
    } catch (const platform::Exception& e) {
      EXPECT_STREQ(e.what(), c.mensagem);
    }
    // A refused configuration leaves the previous one in force, with no half of the new values
    // taken over.
    EXPECT_EQ(m.ServerURL(), antes) << "nothing changes";
  }
  // Missing means null: a host of one blank passes the check.
  core::TConfiguracaoEDoc branco = config(" ", 1);
  EXPECT_NO_THROW(m.Configura(branco)) << "a blank host is set";
  struct Invalido {
    Variant core::TConfiguracaoEDoc::*campo;
    const char* valor;
    const char* coluna;
  };
  // The & would add a part to the cookie and the semicolon would end it, while a carriage return
  // or line feed would break the header line.
  const Invalido invalidos[] = {
      {&core::TConfiguracaoEDoc::Grupo, "G1&admin=1", "EDOC_GRUPO"},
      {&core::TConfiguracaoEDoc::Usuario, "fiscal;x", "EDOC_USUARIO"},
      {&core::TConfiguracaoEDoc::Senha, "a\rb", "EDOC_SENHA"},
      {&core::TConfiguracaoEDoc::Senha, "a\nb", "EDOC_SENHA"},
  };
  for (const Invalido& c : invalidos) {
    SCOPED_TRACE(c.coluna);
    core::TConfiguracaoEDoc cfg = config("edoc", 1);
    cfg.*c.campo = Variant(c.valor);
    try {
      m.Configura(cfg);
      FAIL();
    } catch (const platform::Exception& e) {
      // The message names the database column so the user can find the setting, and the next check
      // makes sure that the rejected value is not repeated.
      EXPECT_EQ(std::string(e.what()), core::MensagemCookieInvalido(c.coluna));
      EXPECT_EQ(std::string(e.what()).find(c.valor), std::string::npos) << "the value is not shown";
    }
  }
}

// Refused connection, slow answer, server error and garbage must all surface as the same exception
// type, with the password absent from its text.
TEST_F(Conexao, FalhasDoManager) {
  for (ServidorFalso::Modo modo : {ServidorFalso::Modo::Recusa, ServidorFalso::Modo::Demora,
                                   ServidorFalso::Modo::Erro500, ServidorFalso::Modo::Lixo}) {
    SCOPED_TRACE(int(modo));
    // The slow answer and the server error are tried over TLS, the other two over plain http.
    const bool tls = modo == ServidorFalso::Modo::Demora || modo == ServidorFalso::Modo::Erro500;
    // Needed for the plain http modes; without it they would stop at the credentials check and the
    // fault itself would not be reached.
    platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::string("1"));
    teste::ManagerFalso fake(modo, tls);
    TConexaoManager m(http);
    // Applies while `curto` is alive, so it covers the request below and keeps the slow mode from
    // holding up the test.
    const teste::AjustesTeste::LimiteCurto curto;
    m.Configura(config(fake.Host(), fake.Porta()));
    try {
      m.Get("/ManagerAPIWeb/nfe/modo");
      FAIL();
    } catch (const platform::http::EIdException& e) {
      EXPECT_EQ(std::string(e.what()).find(kSenha), std::string::npos);
    }
  }
}

// The reply lists the fields in the order asked for in Campos, joined by the delimiter, which is
// the line format the conversions above take apart.
TEST_F(Conexao, ConsultaResponde0sCamposPedidos) {
  teste::ManagerFalso fake;
  teste::DocumentoFalso d;
  d.chave = kChave55;
  d.protocolo = "135";
  d.numero = "1010";
  d.xml = "<nfeProc/>";
  fake.Guarda(d);
  TConexaoManager m(http);
  m.Configura(config(fake.Host(), fake.Porta()));
  const std::string r = m.Consulta("/ManagerAPIWeb/nfe/consulta",
                                   {{"limite", "1"}, {"Campos", "nprotenvio,chave,nnf,xmldestinatario"},
                                    {"Filtro", "chave=" + kChave55}});
  // The fake wraps the XML in CDATA, the same form the conversion expects in its XML field.
  EXPECT_EQ(r, "135|" + kChave55 + "|1010|<![CDATA[<nfeProc/>]]>");
  // From here the fake answers with an exception text. Get returns it like any other reply, and it
  // takes validaException, with the connection's own delimiter, to turn it into an error.
  fake.Excecao("EspdManNFeHandleNotFoundException");
  EXPECT_THROW(validaException(m.Get("/ManagerAPIWeb/nfe/consulta"), m.Delimitador()), EManagerEDoc);
}

}  // namespace
}  // namespace edoc
