// ImpostoItemBanco.h - item tax routines that read the invoice and the
// configuration, and the deferral edit of the item editor.
//
// Database forms of the calculations in core/utils/ImpostoItem.h: the
// invoice's currency, its other items and the installation's country come
// from "Data_Base", each read only when the calculation needs it.
#pragma once

#include <memory>
#include <string_view>

namespace platform::vcl {
class TDBEdit;
}

namespace core {

/// The reads of CalculaImpostoItem for a caller that calculates over and over (the item
/// editor): each statement prepared at its first use and opened again at every later one,
/// and the installation's country read at the first call and kept until EsquecePais.
class ConsultasImpostoItem {
 public:
  ConsultasImpostoItem();
  ~ConsultasImpostoItem();
  ConsultasImpostoItem(const ConsultasImpostoItem&) = delete;
  ConsultasImpostoItem& operator=(const ConsultasImpostoItem&) = delete;
  /// The configuration may have changed: the next call reads the country again.
  void EsquecePais();

  struct Impl;
  std::unique_ptr<Impl> d;
};

/// Shares, base and tax value of one item (flags are "1" when equal to 1.0).
/// Throws platform::EZeroDivide when a share is due and TotalNota is 0. Over the caller's held
/// reads when it hands them.
void CalculaImpostoItem(double& Aliquota, double& Reducao, double& Base, double DescontoNota,
                        double ValorItem, double TotalNota, double DespesasNota, double ValorFrete,
                        double ValorIPI, double TipoTributacao, double RateiaDiferenca,
                        double& DescontoItem, double& DespesasItem, double& ValorImposto,
                        double AtualizaBase, double CalculaImposto, double SequencialNota,
                        double SequencialItem, double NaoConsideraDesconto, double ImpostoSobreBase,
                        double PercentualDiferido, ConsultasImpostoItem* Consultas = nullptr);

/// Adds the invoice's rounding difference to the shares when SequencialItem is its
/// largest stored item; nothing without a discount or expenses, or without other items.
void RateiaDescontoDespesasNota(double& DescontoItem, double& DespesasItem, double SequencialNota,
                                double SequencialItem, double DespesasNota, double DescontoNota,
                                double ValorItem);

/// Diferimento 1 enables the edit (white); any other value disables it (menu colour)
/// and sets its field to 0. -1 with a CST reads the situation's DIFERIMENTO first,
/// which raises platform::EVariantError when the situation has none.
void HabilitaDiferimento(std::string_view CST, platform::vcl::TDBEdit& Edit, int Diferimento);

}  // namespace core
