// ParcelasCiap.h - the CIAP installments of a test's item 1, for the item editor's and the record
// editor's tests.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace entry_invoice::teste {

/// A number as SQL writes it.
inline std::string Numero(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.5f", v);
  return b;
}

/// Item 1's installments replaced by `valores`, numbered from 1, through the fixture's `exec`.
template <class Exec>
void GravaParcelas(Exec&& exec, const std::vector<double>& valores) {
  exec("DELETE FROM TALVO_MAT.ITEM_ENTRADA_BEM_CIAP");
  int k = 0;
  for (double v : valores) {
    ++k;
    exec("INSERT INTO TALVO_MAT.ITEM_ENTRADA_BEM_CIAP (ID_ITEM_ENTRADA_BEM_CIAP, SEQUENCIAL_ITEM_ENTRADA, "
         "NUMERO_PARCELA, VALOR) VALUES (" +
         std::to_string(k) + ", 1, " + std::to_string(k) + ", " + Numero(v) + ")");
  }
}

}  // namespace entry_invoice::teste
