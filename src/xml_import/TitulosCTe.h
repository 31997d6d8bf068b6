// TitulosCTe.h - the titles an import proposes for a CT-e when its entry
// category is entered: the carrier's installment rules when they generate
// the freight titles (the shares rounded to the cent, halves up, the last
// taking the rest, the first of several approved), else one title per fat
// of infCTeNorm/cobr (its vOrig; none without fat).
#pragma once

#include "core/utils/Valores.h"
#include "platform/SysUtils.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::db {
class TQuery;
class TRxMemoryData;
}  // namespace platform::db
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

/// The title table `t` emptied and filled with the proposal's titles, each numbered `numero`, of supplier
/// `fornecedor`, in order (Sequencial 0, 1 ...).
void PreencheTitulosCTe(const PropostaTitulosCTe& p, platform::db::TRxMemoryData& t, const std::string& numero,
                        double fornecedor);

/// The category exit's titles on the import form `f` (generations 2 and 3) when its document is a CT-e
/// (`tipoDocumento` "CTe"): the carrier's rules for the category looked up, the proposal made, the title
/// buttons and the grid's editing locked when the rules made it, the title table refilled.
template <class Form>
void GeraTitulosCTe(Form& f, const std::string& tipoDocumento) {
  if (tipoDocumento != "CTe" || !f.DocXMLCTe) return;
  auto& q = *f.Q_VerificaTransportadora;
  q.Close();
  q.ParamByName("codigo_fornecedor").SetAsFloat(f.codFornec);
  q.ParamByName("sequencial_categoria_entrada").SetAsFloat(core::TextoParaValor(f.edt_CategoriaEntrada->Text(), 0));
  q.Open();
  const PropostaTitulosCTe p = PropoeTitulosCTe(q, *f.DocXMLCTe, f.ValorTotal, f.DataEmissao, f.nChaveAcesso);
  // The carrier's rules lock the titles; the CT-e's own are the user's to change.
  const bool livre = !p.porRegras;
  f.sbInserirTitulo->SetEnabled(livre);
  f.sbExcluirTitulo->SetEnabled(livre);
  f.cxGrid2DBTableView1->OptionsData.Inserting = f.cxGrid2DBTableView1->OptionsData.Editing =
      f.cxGrid2DBTableView1->OptionsData.Deleting = livre;
  PreencheTitulosCTe(p, *f.RxMTitulos, f.NumeroNota, f.codFornec);
}

}  // namespace xml_import
