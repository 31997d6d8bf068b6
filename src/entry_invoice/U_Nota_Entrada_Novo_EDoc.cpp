// U_Nota_Entrada_Novo_EDoc.cpp - the entry-invoice list and the fiscal
// document manager: the connection set-up from the company's settings and
// the manual upload of a supplier's XML file.
//
// The manager's password goes only as a credential of IdHTTP1: over https
// (certificate verified), or over plain http when the deployment setting
// PermiteSenhaHttpSemTLS allows it; a red line says so when it does not.
// No line of the log holds it.
#include "core/utils/Texto.h"
#include "entry_invoice/ManagerEDoc.h"
#include "entry_invoice/U_Nota_Entrada_Novo_p.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <fstream>
#include <sstream>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;

namespace {

/// The whole file as it is on disk; EInOutError naming it when it cannot be read.
std::string leArquivo(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f.is_open()) throw platform::Exception("Não foi possível abrir o arquivo " + caminho);
  std::ostringstream conteudo;
  conteudo << f.rdbuf();
  if (f.bad()) throw platform::Exception("Não foi possível ler o arquivo " + caminho);
  return conteudo.str();
}

bool https(const std::string& url) { return url.rfind("https://", 0) == 0; }

}  // namespace

void TF_Nota_Entrada_Novo::Q_ParametrosEDocBeforeOpen() {
  Q_ParametrosEDoc->ParamByName("CODIGO_EMPRESA").SetAsFloat(EmpresaSelecionada());
}

void TF_Nota_Entrada_Novo::ConfiguraConexaoEDoc() {
  Q_ParametrosEDoc->Close();
  Q_ParametrosEDoc->Open();
  TConfiguracaoEDoc c;
  if (!Q_ParametrosEDoc->IsEmpty()) {
    auto valor = [&](const char* campo) { return Q_ParametrosEDoc->FieldByName(campo).Value(); };
    c.Host = valor("XML_HOST");
    c.Porta = valor("XML_PORTA");
    c.Grupo = valor("XML_GRUPO");
    c.Usuario = valor("XML_USUARIO");
    c.Senha = valor("XML_SENHA");
    c.Delimitador = valor("EDOC_DELIMITADOR");
    c.Cnpj = core::SomenteNumeros(Q_ParametrosEDoc->FieldByName("CGC").AsString());
  } else {
    c.Host = c.Porta = c.Grupo = c.Usuario = c.Senha = c.Delimitador = Variant::Null();
  }
  const std::vector<std::string> ausentes = ParametrosAusentes(c);
  for (const std::string& aviso : ausentes) AdicionaResultado(aviso, clRed);
  e_delimitador = DelimitadorEDoc(c);
  if (!ausentes.empty()) throw platform::Exception(MensagemNaoConfigurado(c.Cnpj));

  ServerURL = EnderecoBase(c.Host.AsString(), c.Porta.AsString());
  platform::http::AplicaAjustes(*IdHTTP1);
  PreparaCredenciais(*IdHTTP1, c, TFormaCredencial::Cabecalhos);
  AdicionaResultado("Conectado no e-Doc (" + ServerURL + "). CNPJ: " + c.Cnpj, clBlack);
  if (!https(ServerURL) && !IdHTTP1->AllowCredentialsOverHttp)
    AdicionaResultado("Atenção! O e-Doc não recebe usuário e senha por http sem TLS: configure o "
                      "host com https:// ou permita-o no ajuste PermiteSenhaHttpSemTLS.",
                      clRed);
}

void TF_Nota_Entrada_Novo::SpeedButton3Click(TObject*) {
  OpenDialog1->Filter = "xml|*.xml";
  if (!OpenDialog1->Execute()) return;
  redtResultado->Clear();
  ConfiguraConexaoEDoc();
  const std::string xml = leArquivo(OpenDialog1->FileName);
  AdicionaResultado("Tentando importar arquivo XML para o eDoc...", clBlue);
  TImportacaoEDoc r;
  try {
    r = TManagerEDoc(*IdHTTP1, ServerURL, e_delimitador).Importa(xml);
  } catch (const platform::http::EIdException&) {
    AdicionaResultado("Erro na comunicação com o Manager eDOC", clRed);
    return;
  }
  AdicionaResultado(r.Resposta, clPurple);
  if (r.Armazenado) AdicionaResultado("Atualize a pesquisa (F3), e importe Notas de Entrada.", clBlue);
}

}  // namespace entry_invoice
