// Extenso.h - an amount of money written out in Portuguese words (TExtenso).
//
// Value is the amount; Text its words in lower case with the currency names
// "real"/"reais" and "centavo"/"centavos": "cento e um reais", "um real e
// cinquenta centavos", "dois milhões de reais". Text is made again when
// Value changes; it starts empty at 0 and stays empty for 0, for negative
// amounts and from one trillion (10^12) on.
#pragma once

#include <string>

namespace platform {

class TExtenso {
 public:
  double Value() const { return m_value; }
  /// Recomputes Text only when the value changes.
  void SetValue(double value);
  /// "" for 0, negative amounts and amounts from 10^12 on.
  const std::string& Text() const { return m_text; }

 private:
  double m_value = 0;
  std::string m_text;
};

/// The words of a whole number of cents (the rules of TExtenso::Text).
std::string ExtensoCentavos(long long centavos);

}  // namespace platform
