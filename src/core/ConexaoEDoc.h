// ConexaoEDoc.h - the document manager's settings and credentials, shared by
// every screen that talks to it (the entry-invoice list, the record editor's
// key check and the manager form).
//
// A company's settings come from TALVO_NFE.PARAMETROS; a caller reads them,
// checks that none is missing (ParametrosAusentes), that none would end or
// split the login cookie (CampoCookieInvalido), builds the base address
// (EnderecoBase) and prepares its HTTP client (PreparaCredenciais) after the
// deployment settings (platform::http::AplicaAjustes). The password travels
// only as a secret header or basic authentication, so the platform client
// refuses to send it over plain http unless PermiteSenhaHttpSemTLS allows it.
#pragma once

#include "platform/Variant.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::http {
class TIdHTTP;
}

namespace core {

/// One company's settings as stored; a Null member is missing.
struct TConfiguracaoEDoc {
  platform::Variant Host, Porta, Grupo, Usuario, Senha, Delimitador;
  std::string Cnpj;  ///< the company's CNPJ, digits only ("" without a settings row)
};

/// The warning of each missing setting, in the order host, port, group,
/// user, password, delimiter; empty when all six are set (a blank is set).
std::vector<std::string> ParametrosAusentes(const TConfiguracaoEDoc& c);
/// "Atenção! Host não configurado para CNPJ " + cnpj.
std::string MensagemNaoConfigurado(std::string_view cnpj);
/// "|" when the stored delimiter is empty.
std::string DelimitadorEDoc(const TConfiguracaoEDoc& c);
/// host (trimmed, lower case) + ":" + port, with "http://" in front unless it begins with "http".
std::string EnderecoBase(std::string_view host, std::string_view porta);

/// Which of CNPJ, group, user and password holds '&', ';', CR or LF (they
/// would end or split the cookie): its name among `nomes` (same order), or
/// "" when every value fits.
std::string CampoCookieInvalido(const TConfiguracaoEDoc& c, const std::vector<std::string>& nomes);
/// "Atenção! O valor de " + campo + " contém '&', ';' ou quebra de linha e não pode ser enviado ao e-Doc."
std::string MensagemCookieInvalido(std::string_view campo);

enum class TFormaCredencial {
  Cabecalhos,  ///< headers "encode", "cnpj", "grupo" and basic authentication
  Cookie,      ///< one header "Cookie: ManagerAPIWeb=cnpj=...&grupo=...&usuario=...&senha=...;"
};
/// Replaces the client's headers and credentials by the form's; the password
/// travels only as a credential (never in an address).
void PreparaCredenciais(platform::http::TIdHTTP& http, const TConfiguracaoEDoc& c,
                        TFormaCredencial forma);

}  // namespace core
