// RespostaImpressao.h - the print dialog's answer, read the same way by the
// printer choice of the print layer and by TPrintDialog.
//
// A window's dialog answers "printer\ncopies"; a script answers either one
// alone: a number is the copies, any other text the printer.
#pragma once

#include "platform/SysUtils.h"

#include <string>
#include <string_view>

namespace platform::vcl {

/// What the answer chose; an empty printer or copies 0 keep what was offered.
struct TRespostaImpressao {
  std::string impressora;
  int copias = 0;
};

inline TRespostaImpressao LeRespostaImpressao(std::string_view valor) {
  TRespostaImpressao r;
  const std::size_t quebra = valor.find('\n');
  const std::string_view nome = valor.substr(0, quebra);
  int n = 0;
  if (quebra != std::string_view::npos) {
    r.impressora = nome;
    if (platform::TryStrToInt(valor.substr(quebra + 1), n) && n > 0) r.copias = n;
  } else if (platform::TryStrToInt(nome, n)) {
    if (n > 0) r.copias = n;
  } else {
    r.impressora = nome;
  }
  return r;
}

}  // namespace platform::vcl
