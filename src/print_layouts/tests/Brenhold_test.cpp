// Brenhold_test.cpp - the Brenhold and Vaskerel layouts from the list on the
// demo invoice 1901 (customer 1921, carrier 1932), through the preview.
#include "print_layouts/U_Impressao_Nota_Entrada_Brenhold.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Vaskerel.h"
#include "print_layouts/tests/ImpressaoSuite.h"
#include "print_layouts/tests/PaginaPdf.h"

#include "platform/print/Devices.h"
#include "platform/print/Render.h"
#include "platform/print/Viewer.h"
#include "platform/print/tests/LeituraPdf.h"
#include "platform/vcl/UserInput.h"

namespace print_layouts::teste {
namespace {

using platform::vcl::mrOk;
using platform::vcl::TScriptedDriver;
using Layout = void (*)(platform::vcl::TComponent*, platform::print::TRDprint*, double);

constexpr const char* kExcesso = "<abort> A nota possui mais itens que o permitido!";

class Brenhold : public ImpressaoLista {
 protected:
  /// The layout from the list; the preview answered with `botao` ("Print" or "ExitButton"). The
  /// messages shown, "<abort>" when it ended so; the previewed document kept in `previa`.
  std::string Imprime(Layout layout, const char* botao = "Print") {
    Lista();
    shell.impressos.clear();
    platform::vcl::ClearTranscript();
    TScriptedDriver script;
    if (rd->Tag() == 0) script.Reply(mrOk);
    script.On("RDprintPreview", [&](platform::vcl::TCustomForm& f) {
      previa = *static_cast<platform::print::TReportPreview&>(f).Viewer->Document();
      platform::vcl::UserClick(f, botao);
    });
    std::string r;
    try {
      layout(lista, rd.get(), kNota);
    } catch (const platform::EAbort&) {
      r = "<abort>";
    }
    for (const auto& e : platform::vcl::Transcript())
      if (e.kind == platform::vcl::DialogKind::MessageDlg) r += (r.empty() ? "" : " ") + e.text;
    return r;
  }

  platform::print::TReportDocument previa;
};

// Brenhold: 11 items print, 12 stop after the items; Vaskerel 20 and 21.
TEST_F(Brenhold, Capacidade) {
  struct Caso {
    Layout layout;
    int itens;
    bool cabe;
    const char* golden;
  };
  const Caso casos[] = {{&imprime_nota_entrada_brenhold, 11, true, "brenhold-11"},
                        {&imprime_nota_entrada_brenhold, 12, false, nullptr},
                        {&imprime_nota_entrada_vaskerel, 20, true, "vaskerel-20"},
                        {&imprime_nota_entrada_vaskerel, 21, false, nullptr}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.itens);
    Itens(c.itens);
    Observacoes("");
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET USO_INTERNO = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
    EXPECT_EQ(Imprime(c.layout), c.cabe ? "" : kExcesso);
    EXPECT_EQ(Marca(), c.cabe ? "I" : "<null>");
    EXPECT_FALSE(rd->Aberto());
    ASSERT_EQ(shell.impressos.size(), c.cabe ? 1u : 0u);
    if (!c.cabe) continue;
    const auto l = Leitura();
    EXPECT_TRUE(l.ok);
    ConfereGolden(std::string(c.golden) + ".txt", l.texto);
    ConfereGolden(std::string(c.golden) + ".prn", UltimoTrabalho());
  }
}

// The demo invoice: the list row's customer, its carrier, the observations line by line after the
// items; a customer of "EX" prints no registration, postal code or state.
TEST_F(Brenhold, ClienteEObservacoes) {
  Observacoes("PRIMEIRA LINHA\r\nSEGUNDA LINHA\r\nTERCEIRA LINHA");
  EXPECT_EQ(Imprime(&imprime_nota_entrada_vaskerel), "");
  auto l = Leitura();
  EXPECT_EQ(l.Linha(1, 4).substr(124), "XX                            004520");
  EXPECT_EQ(l.Linha(1, 15).substr(0, 31), " AGROPECUARIA SANTA CLARA LTDA ");
  EXPECT_NE(l.Linha(1, 15).find("12.345.678/0001-95"), std::string::npos);
  EXPECT_NE(l.Linha(1, 17).find("CENTRO"), std::string::npos);
  EXPECT_NE(l.Linha(1, 20).find("283001122"), std::string::npos);
  // items by name: the scale, the gloves, the vaccine (once, though its material has two products);
  // the quantity past the unit
  EXPECT_EQ(l.Linha(1, 32).substr(0, 5), " 7103");
  EXPECT_EQ(l.Linha(1, 33).substr(99, 14), "CX       10,00");
  EXPECT_EQ(l.Linha(1, 34).substr(0, 5), " 7102");
  EXPECT_EQ(l.Linha(1, 35), " PRIMEIRA LINHA");
  EXPECT_EQ(l.Linha(1, 37), " TERCEIRA LINHA");
  EXPECT_NE(l.Linha(1, 67).find("TRANSPORTADORA PANTANAL LTDA"), std::string::npos);
  ConfereGolden("vaskerel.txt", l.texto);

  Exec("UPDATE TALVO_FIN.CLIENTE SET UF = 'EX' WHERE CODIGO_CLIENTE = 1921");
  EXPECT_EQ(Imprime(&imprime_nota_entrada_brenhold), "");
  l = Leitura();
  EXPECT_EQ(l.Linha(1, 16).find("79800000"), std::string::npos);
  EXPECT_EQ(l.Linha(1, 18).find("283001122"), std::string::npos);
  EXPECT_EQ(l.Linha(1, 18).find("MS"), std::string::npos);
  EXPECT_NE(l.Linha(1, 18).find("DOURADOS"), std::string::npos);
}

// The preview: closed without printing nothing is sent or marked; printed from it the bytes go and
// the invoice is marked; its PDF reads as the bytes do; the caller's setting is put back.
TEST_F(Brenhold, Previa) {
  Itens(3);
  for (bool antes : {false, true}) {
    SCOPED_TRACE(antes);
    rd->OpcoesPreview.Preview = antes;
    Exec("UPDATE TALVO_MAT.NOTA_ENTRADA SET USO_INTERNO = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 1901");
    EXPECT_EQ(Imprime(&imprime_nota_entrada_brenhold, "ExitButton"), "");
    EXPECT_TRUE(shell.chamadas.empty());
    EXPECT_EQ(Marca(), "<null>");
    EXPECT_EQ(rd->OpcoesPreview.Preview, antes);
    EXPECT_EQ(previa.PageCount(), 1);
  }
  rd->OpcoesPreview.Preview = false;
  EXPECT_EQ(Imprime(&imprime_nota_entrada_brenhold, "Print"), "");
  ASSERT_EQ(shell.impressos.size(), 1u);
  EXPECT_EQ(Marca(), "I");
  EXPECT_FALSE(rd->OpcoesPreview.Preview);

  if (!platform::print::teste::Have("pdftotext")) GTEST_FAIL() << "poppler-utils is not installed";
  char modelo[] = "/tmp/previa-brenhold-XXXXXX";
  ASSERT_NE(::mkdtemp(modelo), nullptr);
  const std::string pdf = std::string(modelo) + "/previa.pdf";
  platform::print::SavePDF(previa, pdf);
  // the characters in their order, blanks left out: pdftotext spaces the columns by its own measure,
  // and a compressed run ends short of the next field, which the bytes' reading joins to it
  auto palavras = [](const std::string& t) {
    std::string r;
    std::istringstream in(t);
    for (std::string w; in >> w;) r += w;
    return r;
  };
  std::string lido;
  const auto l = Leitura();
  for (const auto& [linha, texto] : l.linhas.at(1)) lido += texto + "\n";
  EXPECT_EQ(palavras(platform::print::teste::PdfText(pdf, true)), palavras(lido));
  // The columns where the printer puts them: at the page's 10 characters an inch the description
  // 5 columns (36 points) right of the code on every item line, its first letter's ink there and a
  // blank just before it.
  std::vector<Palavra> codigos, nomes;
  for (const Palavra& w : Palavras(pdf)) {
    if (w.texto == "7101") codigos.push_back(w);
    if (w.texto == "LUVA") nomes.push_back(w);
  }
  ASSERT_EQ(codigos.size(), 3u);
  ASSERT_EQ(nomes.size(), 3u);
  const Imagem img = Pagina(pdf);
  ASSERT_GT(img.w, 0) << "pdftoppm";
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(nomes[k].x0 - codigos[k].x0, 5 * 72.0 / 10, 1.5);
    EXPECT_NEAR(nomes[k].x0, nomes[0].x0, 0.5);
    const int x = int(nomes[k].x0 * 96 / 72 + 0.5), y0 = int(nomes[k].y0 * 96 / 72), y1 = int(nomes[k].y1 * 96 / 72);
    bool tinta = false, antes = false;
    for (int y = y0; y <= y1; ++y) {
      for (int dx = 0; dx < 3; ++dx) tinta = tinta || img.escuro(x + dx, y);
      for (int dx = 2; dx <= 4; ++dx) antes = antes || img.escuro(x - dx, y);
    }
    EXPECT_TRUE(tinta) << "the L's stem at x " << x;
    EXPECT_FALSE(antes) << "ink before the column";
  }
  std::error_code ec;
  std::filesystem::remove_all(modelo, ec);
}

}  // namespace
}  // namespace print_layouts::teste
