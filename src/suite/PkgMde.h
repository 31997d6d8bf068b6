// PkgMde.h - what tests may tell TALVO_FIS.PKG_MDE to answer for one key.
//
// Without a script the package answers by rule (PkgMde.cpp); a script for a
// key replaces the manifest reply, the download's flags, or makes the call
// fail with an Oracle error before anything is written. Scripts live in the
// session and last until the session closes.
#pragma once

#include <optional>
#include <string>

namespace platform::oracle {
class Session;
}

namespace suite {

struct TRoteiroMde {
  /// The manifest's reply (webservice_retorno) instead of the rule's.
  std::optional<std::string> Resposta;
  /// Raised as the call's error ("ORA-20001: ..."); nothing is written.
  std::string Erro;
  /// The download's flags ('S' or 'N'); the rule's are 'S', 'S', 'N'.
  std::string XmlDownload = "S", XmlExportado = "S", ArquivoXmlInvalido = "N";
  /// Whether the download stores the key's XML in TALVO_FIS.MDE_XMLNFE.
  bool GuardaXml = true;
};

void RoteiroMde(platform::oracle::Session& s, const std::string& chave, const TRoteiroMde& roteiro);

/// The reply TALVO_FIS.PKG_MDE.FN_SITUACAO_CHAVE gives for the key in this session.
void RoteiroSituacaoChave(platform::oracle::Session& s, const std::string& chave, const std::string& resposta);

}  // namespace suite
