// PkgItemEntradaDifal.cpp - the DIFAL functions of TALVO_MAT.PKG_ITEM_ENTRADA.
//
// The suite's own formulas, as this stand-in defines them (the library only
// passes the arguments and stores the results). With VM the merchandise
// value, O the origin state's rate, I the internal rate, F the calculation
// form ("D" double base, anything else, empty included, single base):
//
//   base  = the typed base when the user fixed it (libera = 1); otherwise
//           F = "D": (VM - VM * O / 100) / (1 - I / 100); else VM
//   valor = F = "D": base * I / 100 - VM * O / 100; else base * differential / 100
//
// Both are rounded to 2 places, halves away from zero (the database's ROUND).
// Under "D" an internal rate of 100 or more has no base by the formula: the
// base is 0 unless it was typed, and the value is 0. Null arguments count as 0.
#include "suite/Registry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace suite {

namespace {

using platform::Variant;

double numero(const Args& a, std::size_t i) {
  return i < a.size() && !a[i].IsNull() && !a[i].IsEmpty() ? a[i].AsFloat() : 0.0;
}

bool baseDupla(const Args& a) {
  return !a.empty() && !a[0].IsNull() && !a[0].IsEmpty() && a[0].AsString() == "D";
}

// ROUND(x, 2) on the value's decimal form: 15 significant digits drop the
// binary noise of x * 100 (1.005 rounds to 1.01, as on the server).
double round2(double x) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", x * 100);
  return std::round(std::strtod(buf, nullptr)) / 100;
}

}  // namespace

void PkgItemEntradaDifal(RoutineList& list) {
  list.push_back(Function(
      "TALVO_MAT.PKG_ITEM_ENTRADA.CALCULA_BASE_DIF_ALIQUOTA",
      {"P_FORMA_CALCULO_DIFAL", "P_VALOR_MERCADORIA", "P_DIFERENCIAL_ALIQUOTA",
       "P_ALIQUOTA_ESTADO_ORIGEM", "P_ALIQUOTA_ICMS_INTERNO", "P_LIBERA_BASE_DIF_ALIQUOTA",
       "P_BASE_DIFERENCIAL_ALIQUOTA"},
      [](Session&, Args& a) {
        const double vm = numero(a, 1), origem = numero(a, 3), interna = numero(a, 4);
        if (numero(a, 5) == 1) return Variant(round2(numero(a, 6)));
        if (!baseDupla(a)) return Variant(round2(vm));
        if (interna >= 100) return Variant(0.0);
        return Variant(round2((vm - vm * origem / 100) / (1 - interna / 100)));
      }));
  list.push_back(Function(
      "TALVO_MAT.PKG_ITEM_ENTRADA.CALCULA_VALOR_DIF_ALIQUOTA",
      {"P_FORMA_CALCULO_DIFAL", "P_VALOR_MERCADORIA", "P_BASE_DIFERENCIAL_ALIQUOTA",
       "P_DIFERENCIAL_ALIQUOTA", "P_ALIQUOTA_ICMS_INTERNO", "P_ALIQUOTA_ESTADO_ORIGEM"},
      [](Session&, Args& a) {
        const double vm = numero(a, 1), base = numero(a, 2), diferencial = numero(a, 3),
                     interna = numero(a, 4), origem = numero(a, 5);
        if (!baseDupla(a)) return Variant(round2(base * diferencial / 100));
        if (interna >= 100) return Variant(0.0);
        return Variant(round2(base * interna / 100 - vm * origem / 100));
      }));
}

}  // namespace suite
