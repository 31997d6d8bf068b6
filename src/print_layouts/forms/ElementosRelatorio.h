// ElementosRelatorio.h - the texts the entry-invoice reports place on their
// bands: a fixed caption and a field of a dataset, each in a box of its own
// (16 pixels high, no auto-size).
#pragma once

#include "platform/print/QuickRpt.h"

namespace platform::db {
class TDataSet;
}

namespace print_layouts::relatorio {

template <class T>
T* Elemento(platform::print::TQuickRep& rep, platform::print::TQRCustomBand* band, int x, int y, int w,
            platform::vcl::TAlignment a = platform::vcl::TAlignment::taLeftJustify) {
  auto* e = new T(&rep);
  e->SetBand(band);
  e->AutoSize = false;
  e->Left = x;
  e->Top = y;
  e->Width = w;
  e->Height = 16;
  e->Alignment = a;
  return e;
}

inline platform::print::TQRLabel* Rotulo(platform::print::TQuickRep& rep, platform::print::TQRCustomBand* band,
                                         const char* texto, int x, int y, int w,
                                         platform::vcl::TAlignment a = platform::vcl::TAlignment::taLeftJustify,
                                         bool negrito = false) {
  auto* l = Elemento<platform::print::TQRLabel>(rep, band, x, y, w, a);
  l->Caption = texto;
  if (negrito) l->Font.Style = platform::vcl::fsBold;
  return l;
}

inline void Campo(platform::print::TQuickRep& rep, platform::print::TQRCustomBand* band, platform::db::TDataSet& q,
                  const char* nome, int x, int y, int w,
                  platform::vcl::TAlignment a = platform::vcl::TAlignment::taLeftJustify) {
  auto* t = Elemento<platform::print::TQRDBText>(rep, band, x, y, w, a);
  t->DataSet = &q;
  t->DataField = nome;
}

}  // namespace print_layouts::relatorio
