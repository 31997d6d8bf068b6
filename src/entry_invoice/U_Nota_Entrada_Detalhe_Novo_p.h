// U_Nota_Entrada_Detalhe_Novo_p.h - what the editor's units share: its
// datasets and small readers of the header row. For U_Nota_Entrada_Detalhe_Novo*.cpp only.
#pragma once

#include "core/ConsultasMantidas.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "entry_invoice/items/ItensNotaEntrada.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"

#include <optional>
#include <string>
#include <utility>

namespace entry_invoice {

/// The caption of the editor's warning boxes.
inline constexpr const char* kAdvertencia = ".:: Advertência ::.";
/// A message dialog of the kind, then a silent abort.
[[noreturn]] void Recusa(const std::string& texto,
                         platform::vcl::TMsgDlgType tipo = platform::vcl::TMsgDlgType::mtError);
/// A warning box with the editor's warning caption, then a silent abort.
[[noreturn]] void Adverte(const std::string& texto);

struct TF_Nota_Entrada_Detalhe_Novo::Impl {
  /// The item record on the header row (the list's Q_Nota_Entrada).
  explicit Impl(platform::db::TDataSet& cabecalho) : itens(cabecalho) {}
  /// The lookups of every save run again on the queries of the last one.
  core::ConsultasMantidas consultas;
  TItensNotaEntrada itens;
  platform::db::TQuery tituloPagar, ordCompAnimais, numeroNFe, contaContabil, bo, verificaReferenciadas;
  platform::db::TDataSource dsTituloPagar{&tituloPagar};
  platform::db::TQuery cartaFrete;
  platform::db::TDataSource dsCartaFrete{&cartaFrete};
  /// The own NF-e number drawn for the invoice being inserted: its key,
  /// company and kind, and the number. A refused save keeps it for the next attempt.
  struct NumeroSorteado {
    double chave = 0, empresa = 0;
    std::string tipo;
    platform::Variant numero;
  };
  std::optional<NumeroSorteado> sorteado;
  // header fields: the company parameters, model defaults and the lists of the header's combos
  platform::db::TQuery parametros, especieSerie, uf, modalidadeFrete, modalidadeTransporte, grupoTensao,
      tipoLigacao;
  platform::db::TDataSource dsUF{&uf}, dsModalidadeFrete{&modalidadeFrete}, dsGrupoTensao{&grupoTensao},
      dsTipoLigacao{&tipoLigacao};
  /// The number a new return got from the category exit (company, species, series).
  struct NumeroDevolucao {
    double chave = 0, empresa = 0, numero = 0;
    std::string especie, serie;
  };
  std::optional<NumeroDevolucao> devolucao;
  /// Draws the own NF-e number of the invoice being inserted, once per key, company and kind.
  platform::Variant SorteiaNumeroNFe(platform::db::TQuery& q, double chave, double empresa, const std::string& tipo);
  // financial distribution
  platform::db::TQuery distribuicao, totalCusto, validaDistribuicao;
  platform::db::TUpdateSQL updDistribuicao;
  platform::db::TDataSource dsDistribuicao{&distribuicao}, dsTotalCusto{&totalCusto};
  // links: delivered orders, cattle orders, supply orders, freight, attachments
  platform::db::TQuery ordemCompraEntregue, itensOrdemCompra, ordemAbastecimento, freteNota, anexos;
  platform::db::TUpdateSQL updOrdemCompraEntregue, updOrdCompAnimais, updFreteNota, updAnexos;
  platform::db::TDataSource dsOrdemCompraEntregue{&ordemCompraEntregue}, dsItensOrdemCompra{&itensOrdemCompra},
      dsOrdCompAnimais{&ordCompAnimais}, dsOrdemAbastecimento{&ordemAbastecimento}, dsFreteNota{&freteNota},
      dsAnexos{&anexos};
};

/// Statements of the editor (U_Nota_Entrada_Detalhe_Novo_SQL.cpp).
/// The divergence and protocol buttons and menu items by the invoice's situation.
void BotoesPorSituacao(TF_Nota_Entrada_Detalhe_Novo& e, const std::string& sit);

// items: the item editor's state and the item buttons (U_Nota_Entrada_Detalhe_Novo_Itens.cpp)
void LigaEditorItem(TF_Nota_Entrada_Detalhe_Novo& e);
/// The item editor the record editor created (F_Nota_Entrada_Detalhe_Item_Novo); nullptr without one.
class TF_Nota_Entrada_Detalhe_Item_Novo* EditorItemNota();

namespace sql_editor {
std::string TituloPagar();
std::string OrdCompAnimais();
std::string NumeroNFe();
std::string ContaContabil();
std::string BO();
std::string VerificaNotasReferenciadas();
std::string CartaFrete();
std::string BuscaNFOrigem();
// financial distribution
std::string DistribuicaoCusto();
std::string TotalCusto();
std::string ValidaAlteracaoDistribuicao();
}  // namespace sql_editor

}  // namespace entry_invoice
