// BoletoExt.h - the outside boleto component ("BoletoExt.ContaCorrente") as
// the boleto form uses it: the payee account's properties, the collection
// documents with theirs, and a print without preview. Properties are named
// by their path from the object ("PadroesBoleto/PadroesBoletoImpresso/
// MargemSuperior"); a document's are set on the last one added.
//
// The component is not on this system. Our stand-in (the default factory)
// prints each document as one page of its own layout: the payee account,
// the payer, dates, amounts, nosso número and the instruction text, handed
// to the printer as a PDF of the private temporary folder. Tests install a
// recording factory.
#pragma once

#include "platform/Variant.h"

#include <functional>
#include <memory>
#include <string>

namespace banking {

class TBoletoExt {
 public:
  virtual ~TBoletoExt();
  /// An account property.
  virtual void Conta(const std::string& caminho, const platform::Variant& valor) = 0;
  /// DocumentosCobranca/Clear.
  virtual void LimpaDocumentos() = 0;
  /// DocumentosCobranca/Add: the documents' properties go to the new one from now on.
  virtual void NovoDocumento() = 0;
  virtual void Documento(const std::string& caminho, const platform::Variant& valor) = 0;
  /// Characters of the component's MascaraNossoNumero.
  virtual int MascaraNossoNumero() const = 0;
  virtual void ImprimeBoletosSemPreview() = 0;
};

using TFabricaBoletoExt = std::function<std::unique_ptr<TBoletoExt>()>;

/// Makes the component's object; the stand-in unless another was installed.
std::unique_ptr<TBoletoExt> CriaBoletoExt();
/// Installs `fabrica` (empty: the stand-in again); returns the one before.
TFabricaBoletoExt InstalaFabricaBoletoExt(TFabricaBoletoExt fabrica);

}  // namespace banking
