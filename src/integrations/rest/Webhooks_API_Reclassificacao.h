// Webhooks_API_Reclassificacao.h - the reclassification webhook.
//
// TReclassificacao reads one reclassification (origin product to destination
// product, with quantity and weight) and posts it through TConexao to the
// resource "Reclassificacao" of the API "BrivantaWebhooks", for the four
// kinds: a reclassification production order ("OP", its production table),
// an entry invoice ("NF"), a shipping manifest's orders ("FAT") and a boning
// into compositions ("EP", its production table).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::db {
class TDataSet;
}

namespace integrations {

class TReclassificacao {
 public:
  TReclassificacao();
  ~TReclassificacao();
  TReclassificacao(const TReclassificacao&) = delete;
  TReclassificacao& operator=(const TReclassificacao&) = delete;

  /// "OK" when accepted or when there is nothing to send, else the reason.
  /// Throws only when the connector cannot open its connection or the
  /// resource check fails.
  std::string Post_Reclassificacao(std::string_view AId_Reclassificacao, std::string_view AOperacao,
                                   std::string_view ATipoReclassificacao,
                                   std::string_view AJsonRetorno);

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

/// The current row as a JSON object's text; "" when the dataset is empty.
/// Throws "Cannot find type for field \"name\"" for a field of a type it cannot write.
std::string QueryParaJsonObjeto(platform::db::TDataSet& dataSet);
/// Every row from the first as a JSON array's text; "" when the dataset is empty.
std::string QueryParaJsonArray(platform::db::TDataSet& dataSet);

/// The entry-invoice record editor's commit callback, sending side: reports
/// the invoice's reclassification when Exclusao is false, the resource is
/// enabled, Tipo_Operacao is "I" or "D", EnviaWebHooks is "S" and
/// ItensCompostosNota holds for the invoice; then EnviaWebHooks becomes "N".
/// Any failure throws "Erro ao comunicar com o WebHooks " and the reason.
void EnviaReclassificacaoWebHooks(bool Exclusao, double SequencialNota,
                                  std::string_view Tipo_Operacao, std::string& EnviaWebHooks,
                                  const std::function<bool(double)>& ItensCompostosNota);

}  // namespace integrations
