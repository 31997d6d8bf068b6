// U_Titulo_Pagar_Relatorio_p.h - how the payable screens lay their reports
// out by hand: an A4 report with 6.35 mm margins (746 design pixels between
// them) over a data source, texts named in order, and the company's logo.
#pragma once

#include "core/RotinasBanco.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "platform/print/ppReport.h"

#include <optional>
#include <string>

namespace payables::relatorio {

constexpr int kLargura = 746;

inline platform::print::TppReport* Novo(platform::vcl::TComponent* dono, const std::string& nome,
                                        const std::string& titulo, platform::db::TDataSource* ds,
                                        const std::string& pipeline = {}) {
  using namespace platform::print;
  auto* r = new TppReport(dono);
  r->SetName(nome);
  r->Title = titulo;
  TPageSetup pagina;
  pagina.PaperWidth = 210;
  pagina.PaperHeight = 297;
  pagina.TopMargin = pagina.BottomMargin = pagina.LeftMargin = pagina.RightMargin = 6.35;
  r->Page = pagina;
  auto* p = new TppDBPipeline(dono);
  p->SetName(pipeline.empty() ? nome + "Pipeline" : pipeline);
  p->DataSource = ds;
  r->DataPipeline = p;
  return r;
}

/// Texts placed on bands, 16 pixels high, named "ppTexto<n>" unless named.
struct Montador {
  platform::vcl::TComponent* dono;
  int n = 0;
  platform::print::TReportText* poe(platform::print::TReportText* t, platform::print::TReportBand* banda, int x, int y,
                                    int w, const char* nome = nullptr) {
    t->SetName(nome ? std::string(nome) : "ppTexto" + std::to_string(++n));
    t->SetBand(banda);
    t->Left = x;
    t->Top = y;
    t->Width = w;
    t->Height = 16;
    return t;
  }
  platform::print::TppLabel* rotulo(platform::print::TReportBand* banda, const std::string& caption, int x, int y,
                                    int w, const char* nome = nullptr) {
    auto* l = new platform::print::TppLabel(dono);
    l->Caption = caption;
    return static_cast<platform::print::TppLabel*>(poe(l, banda, x, y, w, nome));
  }
  platform::print::TppDBText* campo(platform::print::TReportBand* banda, platform::db::TDataSet* ds, const char* field,
                                    int x, int y, int w, const char* nome = nullptr) {
    auto* t = new platform::print::TppDBText(dono);
    t->DataSet = ds;
    t->DataField = field;
    return static_cast<platform::print::TppDBText*>(poe(t, banda, x, y, w, nome));
  }
  /// A line or box (TppLine, TppShape) in the given place.
  template <class T>
  T* traco(platform::print::TReportBand* banda, int x, int y, int w, int h) {
    auto* t = new T(dono);
    t->SetBand(banda);
    t->Left = x;
    t->Top = y;
    t->Width = w;
    t->Height = h;
    return t;
  }
  /// Lines broken between words, `linhas` of them at most.
  platform::print::TppMemo* memo(platform::print::TReportBand* banda, int x, int y, int w, int linhas) {
    auto* m = new platform::print::TppMemo(dono);
    poe(m, banda, x, y, w);
    m->Height = 15 * linhas + 2;
    return m;
  }
};

/// The current company's logo put into the image before its first print (Tag 1 after); a logo
/// that cannot be read leaves the image empty.
inline void Logotipo(platform::print::TppImage* imagem) {
  if (!imagem || !imagem->Enabled || imagem->Tag() != 0) return;
  imagem->SetTag(1);
  try {
    if (std::optional<std::string> logo = core::BuscaLogotipoEmpresa()) imagem->Picture = *logo;
  } catch (const platform::Exception&) {
    // printed without the logo
  }
}

}  // namespace payables::relatorio
