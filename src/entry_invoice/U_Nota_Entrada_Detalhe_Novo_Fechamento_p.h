// U_Nota_Entrada_Detalhe_Novo_Fechamento_p.h - what the editor's closing,
// reopening and settlement units share. For those units only.
#pragma once

#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_p.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

namespace entry_invoice {

/// The five columns a close, reopen or settlement changes and a failed save puts back.
struct TSituacaoNota {
  platform::Variant situacao, descricao, usuario, data, justificativa;
  static TSituacaoNota De(platform::db::TQuery& q) {
    return {q.FieldByName("SITUACAO").Value(), q.FieldByName("DESCRICAO_SITUACAO").Value(),
            q.FieldByName("USUARIO_BAIXA_DIVERGENCIA").Value(), q.FieldByName("DATA_BAIXA_DIVERGENCIA").Value(),
            q.FieldByName("JUSTIFICATIVA_BAIXA_DIVERGEN").Value()};
  }
  void Em(platform::db::TQuery& q) const {
    q.FieldByName("SITUACAO").SetValue(situacao);
    q.FieldByName("DESCRICAO_SITUACAO").SetValue(descricao);
    q.FieldByName("USUARIO_BAIXA_DIVERGENCIA").SetValue(usuario);
    q.FieldByName("DATA_BAIXA_DIVERGENCIA").SetValue(data);
    q.FieldByName("JUSTIFICATIVA_BAIXA_DIVERGEN").SetValue(justificativa);
  }
};

struct TF_Nota_Entrada_Detalhe_Novo::Fechamento {
  /// The situation before a save's closing routine changed it; the close it runs restores this one.
  std::optional<TSituacaoNota> antesDaGravacao;
  /// The divergence window, wanted while a transaction was open or the save's first check ran.
  bool janelaPendente = false;
  /// Depth of the close/reopen's transaction and of the save's first check: the window waits.
  int emTransacao = 0;
  platform::db::TQuery divergencias, workflow, permissao;
  platform::db::TQuery compra, divergenciaCompra, itensOcorrencias, recepcaoFisica, protocolo;
  platform::db::TQuery recepcaoFisicaDet;
  platform::db::TDataSource dsRecepcaoFisicaDet{&recepcaoFisicaDet};
  platform::db::TDataSource dsCompra{&compra}, dsDivergenciaCompra{&divergenciaCompra},
      dsItensOcorrencias{&itensOcorrencias}, dsRecepcaoFisica{&recepcaoFisica}, dsProtocolo{&protocolo};
  platform::db::TDataSource dsWorkflow{&workflow};
};

/// A number column read as an integer; 0 when null.
inline int InteiroNota(const platform::Variant& v) { return v.IsClear() ? 0 : static_cast<int>(v.AsFloat()); }

/// The row in edit state unless it is being edited or inserted.
inline void EmEdicaoNota(platform::db::TQuery& q) {
  if (q.State() != platform::db::TDataSetState::dsEdit && q.State() != platform::db::TDataSetState::dsInsert) q.Edit();
}

/// First column of the first row of a statement on "Data_Base"; Null without a row.
platform::Variant ValorNota(const std::string& sql,
                            std::initializer_list<std::pair<const char*, platform::Variant>> params);
/// A statement or block on "Data_Base".
void ExecutaNota(const std::string& sql, std::initializer_list<std::pair<const char*, platform::Variant>> params);

}  // namespace entry_invoice
