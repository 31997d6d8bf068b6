// ConexaoEDoc.cpp - the document manager's settings, base address and the
// two credential forms.
#include "core/ConexaoEDoc.h"

#include "platform/SysUtils.h"
#include "platform/http/Http.h"

namespace core {

namespace {

// Reads a missing setting as "", so the functions below can join and compare values without
// testing for Null first.
std::string texto(const platform::Variant& v) { return v.IsClear() ? std::string() : v.AsString(); }

}  // namespace

// The table points into the caller's settings and is read top to bottom, so its row order is the
// order of the warnings.
std::vector<std::string> ParametrosAusentes(const TConfiguracaoEDoc& c) {
  const struct {
    const platform::Variant* valor;
    const char* aviso;
  } kAvisos[] = {
      {&c.Host, "Atenção! Host não configurado!"},
      {&c.Porta, "Atenção! Porta não configurada!"},
      {&c.Grupo, "Atenção! Grupo não configurado!"},
      {&c.Usuario, "Atenção! Usuario não configurado!"},
      {&c.Senha, "Atenção! Senha não configurada!"},
      {&c.Delimitador, "Atenção! Delimitador não configurado!"},
  };
  std::vector<std::string> r;
  for (const auto& a : kAvisos)
    if (a.valor->IsClear()) r.emplace_back(a.aviso);
  return r;
}

std::string MensagemNaoConfigurado(std::string_view cnpj) {
  return "Atenção! Host não configurado para CNPJ " + std::string(cnpj);
}

// A Null delimiter and a stored empty one both end as "|".
std::string DelimitadorEDoc(const TConfiguracaoEDoc& c) {
  const std::string d = texto(c.Delimitador);
  return d.empty() ? "|" : d;
}

std::string EnderecoBase(std::string_view host, std::string_view porta) {
  const std::string h = platform::LowerCase(platform::Trim(host));
  const std::string p = platform::Trim(porta);
  return (h.rfind("http", 0) == 0 ? h : "http://" + h) + ":" + p;
}

std::string CampoCookieInvalido(const TConfiguracaoEDoc& c, const std::vector<std::string>& nomes) {
  // This order is tied to the caller's list of names: CNPJ, group, user, password. Reordering one
  // side alone would blame the wrong field.
  const std::string valores[] = {c.Cnpj, texto(c.Grupo), texto(c.Usuario), texto(c.Senha)};
  // A list of names that is too short yields "?", so a bad value is still reported and not
  // mistaken for "".
  for (std::size_t i = 0; i < std::size(valores); ++i)
    if (valores[i].find_first_of("&;\r\n") != std::string::npos)
      return i < nomes.size() ? nomes[i] : std::string("?");
  return {};
}

std::string MensagemCookieInvalido(std::string_view campo) {
  return "Atenção! O valor de " + std::string(campo) +
         " contém '&', ';' ou quebra de linha e não pode ser enviado ao e-Doc.";
}

void PreparaCredenciais(platform::http::TIdHTTP& http, const TConfiguracaoEDoc& c,
                        TFormaCredencial forma) {
  // Clearing first keeps a reused client from sending the credentials of an earlier company or of
  // the other form.
  http.Request.ClearCredentials();
  switch (forma) {
    case TFormaCredencial::Cabecalhos:
      http.Request.AddHeader("encode", "true");
      http.Request.AddHeader("cnpj", c.Cnpj);
      http.Request.AddHeader("grupo", texto(c.Grupo));
      // Basic authentication has room for user and password alone, so CNPJ and group go in headers
      // of their own.
      http.Request.BasicAuthentication = true;
      http.Request.Username = texto(c.Usuario);
      http.Request.Password = texto(c.Senha);
      return;
    case TFormaCredencial::Cookie:
      // Values are joined without escaping, so CampoCookieInvalido must have returned "" before: a
      // group "A&B" would split into "A" and a stray field.
      http.Request.AddHeader("Cookie",
                             "ManagerAPIWeb=cnpj=" + c.Cnpj + "&grupo=" + texto(c.Grupo) +
                                 "&usuario=" + texto(c.Usuario) + "&senha=" + texto(c.Senha) + ";",
                             true);
      return;
  }
}

}  // namespace core
