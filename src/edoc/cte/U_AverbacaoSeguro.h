// U_AverbacaoSeguro.h - one CT-e endorsed (or its endorsement cancelled) at
// the insurer: what is sent, read from the CT-e, its carrier insurance row
// and the insurer, and the insurer's reply read as one of its kinds.
//
// The request is the CT-e's stored XML as it stands (its authorised XML, or
// its cancellation XML), with the insurer's user, password and code.
// Reply kinds (tipoRetorno):
//   0 endorsed: <AVERBADO>, or <ERRO> with code "001" (endorsed before; its
//     protocol under ERRODETALHE/PROTOCOLO)
//   1 error: <ERRO> with any other code
//   2 a test endorsement: <TESTE>
//   3 the insurer does not endorse through the web service: nothing sent
//   4 no carrier insurance row to endorse: nothing sent
//   5 the XML to send is missing: nothing sent
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace edoc::cte {

class ATMWebSvrPortType;

struct TEnvioAverbacao {
  bool utilizaWebService = false;
  std::string usuario, senha, codAtm, xmlCte, xmlCteCancel;
  int retorno = -1;  ///< 1 web service used, 0 not used, -1 no insurance row to endorse
};

struct TXMLAverbacao {
  std::string XML;  ///< the whole reply
  std::string NumDoc, SerieDoc, FilialDoc, CNPJEmissor, DataAverbacao, HoraAverbacao, ProtocoloAverbacao,
      CodigoErro, ValorEnviado, ValorEsperado, Limite, DescCompletaErro;
  std::uint8_t tipoRetorno = 4;
};

inline constexpr std::uint8_t kAverbado = 0, kErro = 1, kTeste = 2, kSemWebService = 3, kSemSeguro = 4,
                              kSemXml = 5;

/// The request of a CT-e: its first normal carrier insurance row not cancelled.
TEnvioAverbacao lerDadosAverbacao(double id_cte);
/// The reply's kind and values; a text that is not XML, or whose document
/// element lacks the child of its kind, raises.
TXMLAverbacao lerRetornoAverbacao(const std::string& xml);
/// The CT-e's XML (its cancellation XML with `cancelamento`) sent through
/// `servico` (nullptr: the configured service), the reply read.
TXMLAverbacao averbarDocumento(bool cancelamento, double id_cte, ATMWebSvrPortType* servico = nullptr);

}  // namespace edoc::cte
