// PreviewDocumento.h - the supplier document's DANFE, fetched for a preview.
//
// The document manager is asked for the PDF's address of a 44-digit key
// through the list's prepared client; the address must be http or https and
// is fetched by a fresh client that carries none of the manager's
// credentials, into a new private temporary file (0600, a name no one else
// can have chosen). The file is opened only when the whole reply came and
// begins with "%PDF"; otherwise nothing is opened and the reason is returned.
#pragma once

#include <string>
#include <string_view>

namespace platform::http {
class TIdHTTP;
}

namespace xml_import {

/// True for 44 decimal digits.
bool ChaveAcessoValida(std::string_view chave);
/// True for an "http://" or "https://" address (any case) with a host.
bool EnderecoDanfeValido(std::string_view endereco);

/// "" when the DANFE was opened, else the Portuguese reason. `gerenciador`
/// is the manager's prepared client, `base` its address.
std::string AbreDanfe(platform::http::TIdHTTP& gerenciador, const std::string& base, const std::string& delimitador,
                      std::string_view chave);

}  // namespace xml_import
