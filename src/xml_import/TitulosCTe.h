// TitulosCTe.h - the titles an import proposes for a CT-e when its entry
// category is entered: the carrier's installment rules when they generate
// the freight titles (the shares rounded to the cent, halves up, the last
// taking the rest, the first of several approved), else one title per fat
// of infCTeNorm/cobr (its vOrig; none without fat).
#pragma once

#include "platform/SysUtils.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::db {
class TQuery;
}
namespace documents::cte200 {
class TXMLCteProc;
}

namespace xml_import {

struct TituloCTe {
  std::optional<double> Valor;  ///< none for a fat without vOrig
  platform::TDateTime Vencimento = 0;
  int Aprovado = 0;
};

struct PropostaTitulosCTe {
  bool porRegras = false;  ///< the carrier's rules made them: the user may not change them
  std::string RazaoSocial;
  std::vector<TituloCTe> titulos;
};

/// `regras` is the carrier's installment query (Q_VerificaTransportadora), open. `ValorTotal` and
/// `DataEmissao` ("dd/mm/yyyy") are the load's texts; a text that does not convert raises
/// EImportacaoXML naming its element, with `chave` in the message.
PropostaTitulosCTe PropoeTitulosCTe(platform::db::TQuery& regras, documents::cte200::TXMLCteProc& cte,
                                    const std::string& ValorTotal, const std::string& DataEmissao,
                                    const std::string& chave);

}  // namespace xml_import
