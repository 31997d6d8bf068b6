// CodigoBarraImagem.h - the interleaved 2 of 5 bars of a boleto barcode.
//
// GerarPadraoBarras turns digits into a width pattern ("0" narrow, "1" wide,
// bars and spaces alternating from a bar); ImagemCodigoBarra draws that
// pattern 50 pixels high, 1 pixel per narrow and 3 per wide element, and
// writes it as PNG: the bars straight as a 1-bit grey picture, the "Erro"
// picture drawn with cairo, both hidden in the .cpp.
#pragma once

#include <string>
#include <string_view>

namespace banking {

/// Start "0000", digit pairs interleaved (first in bars, second in spaces),
/// stop "100"; an odd count gets a leading 0; "Erro" when a non-digit occurs.
std::string GerarPadraoBarras(std::string_view codigo);

/// A picture of the bars of one code.
class ImagemCodigoBarra {
 public:
  static constexpr int kAltura = 50;
  static constexpr int kEstreita = 1;
  static constexpr int kLarga = 3;
  /// Width of the "Erro" picture (that of a 44-digit code).
  static constexpr int kLarguraErro = 405;

  static ImagemCodigoBarra De(std::string_view codigo);

  const std::string& Padrao() const { return m_padrao; }
  bool Erro() const { return m_padrao == "Erro"; }
  int Largura() const { return m_largura; }
  int Altura() const { return kAltura; }
  /// PNG bytes; "" when the drawing library fails.
  std::string Png() const;
  /// False when the file cannot be written.
  bool SalvaPng(const std::string& caminho) const;

 private:
  std::string m_padrao;
  int m_largura = 0;
};

}  // namespace banking
