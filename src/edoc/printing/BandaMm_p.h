// BandaMm_p.h - elements placed on a report band in millimetres, named in
// turn after a prefix unless named already: the local reports of the
// document manager (carta frete, fuel vouchers) lay their sheets out with it.
#pragma once

#include "platform/print/ppReport.h"

#include <cmath>
#include <string>

namespace edoc {

/// Millimetres as design pixels (96 per inch).
inline int mm(double v) { return int(std::lround(v * 96.0 / 25.4)); }

class TBandaMm {
 public:
  TBandaMm(platform::vcl::TComponent* dono, platform::print::TReportBand* banda, std::string prefixo)
      : m_dono(dono), m_banda(banda), m_prefixo(std::move(prefixo)) {}

  template <class E>
  E* poe(E* e, double x, double y, double w, double h) {
    if (e->Name().empty()) e->SetName(m_prefixo + std::to_string(++m_n));
    e->SetBand(m_banda);
    e->Left = mm(x);
    e->Top = mm(y);
    e->Width = mm(w);
    e->Height = mm(h);
    return e;
  }
  /// A caption in Arial, one line high.
  platform::print::TppLabel* rotulo(const std::string& texto, double x, double y, double w, int tamanho = 8,
                                    platform::vcl::TFontStyles estilo = 0) {
    auto* l = poe(new platform::print::TppLabel(m_dono), x, y, w, 4.5);
    l->Caption = texto;
    fonte(*l, tamanho, estilo);
    return l;
  }
  /// A field of the current row in bold Arial 8.
  platform::print::TppDBText* campo(const char* field, double x, double y, double w, const char* formato = "") {
    auto* t = poe(new platform::print::TppDBText(m_dono), x, y, w, 4.5);
    t->DataField = field;
    t->DisplayFormat = formato;
    fonte(*t, 8, platform::vcl::fsBold);
    return t;
  }
  static void fonte(platform::print::TReportText& t, int tamanho, platform::vcl::TFontStyles estilo) {
    t.Font.Name = "Arial";
    t.Font.Size = tamanho;
    t.Font.Style = estilo;
  }

 private:
  platform::vcl::TComponent* m_dono;
  platform::print::TReportBand* m_banda;
  std::string m_prefixo;
  int m_n = 0;
};

}  // namespace edoc
