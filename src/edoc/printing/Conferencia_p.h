// Conferencia_p.h - what the conference reports (DANFE, NFS-e, DACTE) share:
// texts placed on a band in design pixels (a caption, a field, a caption over
// its field, a bold section title), the company's logo loaded once into its
// image, and the preview of a report. Private to the printing units.
#pragma once

#include "core/RotinasBanco.h"
#include "core/forms/U_Preview.h"
#include "platform/UndoGuard.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/Forms.h"

#include <optional>
#include <string>

namespace edoc::conferencia {

class TDesenho {
 public:
  explicit TDesenho(platform::vcl::TComponent* dono) : m_dono(dono) {}
  platform::print::TppLabel* rotulo(platform::print::TReportBand* banda, const std::string& texto, int x, int y, int w,
                                    double tamanho = 6) const {
    auto* l = new platform::print::TppLabel(m_dono);
    l->Caption = texto;
    poe(l, banda, x, y, w, tamanho);
    return l;
  }
  platform::print::TppDBText* campo(platform::print::TReportBand* banda, const char* nome, int x, int y, int w,
                                    double tamanho = 7) const {
    auto* t = new platform::print::TppDBText(m_dono);
    t->DataField = nome;
    poe(t, banda, x, y, w, tamanho);
    return t;
  }
  /// A caption over its value, `abaixo` pixels lower.
  void par(platform::print::TReportBand* banda, const char* titulo, const char* nome, int x, int y, int w,
           int abaixo = 10) const {
    rotulo(banda, titulo, x, y, w);
    campo(banda, nome, x, y + abaixo, w);
  }
  void secao(platform::print::TReportBand* banda, const char* titulo, int y, int w = 300) const {
    rotulo(banda, titulo, 0, y, w, 7)->Font.Style = platform::vcl::fsBold;
  }

 private:
  static void poe(platform::print::TReportText* t, platform::print::TReportBand* banda, int x, int y, int w,
                  double tamanho) {
    t->SetBand(banda);
    t->Left = x;
    t->Top = y;
    t->Width = w;
    t->Height = int(tamanho * 1.8) + 2;
    t->Font.Size = int(tamanho);
  }
  platform::vcl::TComponent* m_dono;
};

/// The company's logo into `imagem` the first time it is enabled (its Tag marks it loaded); a failure
/// prints without it.
inline void CarregaLogotipo(platform::print::TppImage& imagem) {
  if (!imagem.Enabled || imagem.Tag() != 0) return;
  imagem.SetTag(1);
  try {
    if (std::optional<std::string> l = core::BuscaLogotipoEmpresa()) imagem.Picture = *l;
  } catch (const std::exception&) {
    // printed without the logo
  }
}

/// A conference report owned by `dono`: named and titled, 6.35 mm margins, over `dados`; before printing it
/// runs `abre` and loads the logo into `logo`.
template <class Abre>
platform::print::TppReport* NovoRelatorio(platform::vcl::TComponent* dono, const char* nome, const char* titulo,
                                          platform::db::TDataSet* dados, platform::print::TppImage*& logo,
                                          Abre abre) {
  auto* r = new platform::print::TppReport(dono);
  r->SetName(nome);
  r->Title = titulo;
  platform::print::TPageSetup pagina;
  pagina.TopMargin = pagina.BottomMargin = pagina.LeftMargin = pagina.RightMargin = 6.35;
  r->Page = pagina;
  r->DataSet = dados;
  r->BeforePrint = [abre, &logo](platform::vcl::TObject*) {
    abre();
    CarregaLogotipo(*logo);
  };
  return r;
}

/// A sub-report of `altura` design pixels, over `dados` when it lists rows of its own.
inline platform::print::TppSubReport* SubRelatorio(platform::vcl::TComponent* dono, int altura,
                                                   platform::db::TDataSet* dados = nullptr) {
  auto* s = new platform::print::TppSubReport(dono);
  s->Height = altura;
  if (dados) s->DataSet = dados;
  return s;
}


/// The report on the screen, in TF_Preview (released afterwards).
inline void Visualiza(platform::vcl::TComponent* dono, platform::print::TppReport& relatorio) {
  relatorio.DeviceType = "Screen";
  auto* preview = platform::vcl::Create<core::TF_Preview>(dono);
  platform::UndoGuard libera([preview] { preview->Free(); });
  preview->Execute(&relatorio);
}

}  // namespace edoc::conferencia
