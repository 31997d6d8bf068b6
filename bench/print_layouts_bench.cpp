// deps: print_layouts entry_invoice core suite platform_print platform_vcl platform_db platform_oracle platform_os platform_base PkgConfig::PRINT_CAIRO
// print_layouts_bench.cpp - the dot-matrix layouts on one invoice of many
// items, from the entry-invoice list, against their statements replayed
// through the raw SQLite API (bench::Reproducao) plus the same printer bytes
// written straight to a file.
//
// Felisca_Imprime: the Felisca layout on a 500-item invoice never printed
// before, so that every round takes the next form number (the lock, the
// number, the list row, the update block, the commit) and prints 27 pages.
// Sqlite_Felisca replays what one round ran and writes the job's bytes to
// a file of its own (mode 0600, as the print component writes them). The
// ratio of the two is the layout's overhead: the dataset layer, the page
// grid and the printer's bytes (aim: within 1.5x). Both hand the file to
// no printer and remove it.
//
// Continuo_Imprime / Sqlite_Continuo: the same for the paged Zentaro
// Continuo layout on an invoice of 5,000 items (201 pages; it marks the
// invoice at every round).
//
// Jorvessa_Previa / Sqlite_Jorvessa: the Jorvessa layout on 1,000 goods and
// 1,000 services up to the preview's PDF (the preview then closed: nothing
// sent or marked), against its statements replayed plus the same strings
// drawn straight with cairo_show_text at the places the preview gave them,
// in the same font and size, into a PDF of as many pages.
#include "BancoBench.h"

#include "entry_invoice/ImpressaoNota.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/db/Query.h"
#include "platform/os/Settings.h"
#include "platform/os/Shell.h"
#include "platform/print/RDprint.h"
#include "platform/vcl/Forms.h"
#include "platform/print/Devices.h"
#include "platform/print/Render.h"
#include "platform/print/Viewer.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Felisca.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Jorvessa.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro_Continuo.h"
#include "suite/DemoNotas.h"
#include "suite/Suite.h"

#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using entry_invoice::TF_Nota_Entrada_Novo;
using platform::Variant;

const int kItens = bench::Tamanho(500, 40);
const int kItensContinuo = bench::Tamanho(5000, 60);
constexpr double kNota = 1901;
constexpr double kNotaContinuo = 1902;
const int kItensJorvessa = bench::Tamanho(1000, 30);
constexpr double kNotaJorvessa = 1903;

/// lp stood in for: every job taken at once, nothing printed.
class SemImpressora : public platform::os::TShell {
 public:
  void Open(const std::string&) override {}
  void Print(const std::string&, const std::string&) override {}
  std::optional<platform::os::ProcessId> Start(const std::string&, const std::vector<std::string>&, bool) override {
    return platform::os::ProcessId{1};
  }
  bool Wait(platform::os::ProcessId, int) override { return true; }
};

struct Dados : bench::BancoBench {
  Dados() : BancoBench("print_layouts_bench", true) {
    session->SetUser(suite::kDemoUser, 1);
    suite::LoadDemoImpressao(*session);
    platform::oracle::Binds none;
    session->Execute("BEGIN TALVO.PKG_TALVO.SET_EMPRESA(1); END;", none);
    session->StartTransaction();
    // the demo's printable invoice moved to company 1, so that the list shows it
    session->Execute("UPDATE TALVO_MAT.NOTA_ENTRADA SET CODIGO_EMPRESA = 1, CODIGO_INDICE = (SELECT "
                     "MIN(CODIGO_INDICE) FROM TALVO_MAT.NOTA_ENTRADA WHERE CODIGO_EMPRESA = 1) "
                     "WHERE SEQUENCIAL_NOTA_ENTRADA = 1901",
                     none);
    session->Execute("INSERT INTO TALVO_MAT.NOTA_SAIDA_SEQUENCIA (CODIGO_EMPRESA, SEQUENCIA_NOTA) VALUES (1, 1233)",
                     none);
    session->Execute("DELETE FROM TALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1901", none);
    itens(1901, 600000, kItens);
    // a second invoice of the same parties for the paged layout
    session->Execute("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
                     "CODIGO_CLIENTE, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, TOTAL_PRODUTOS, FRETE, "
                     "VALOR_TOTAL, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, SEQUENCIAL_TRANSPORTADORA, OBSERVACOES, "
                     "ESPECIE_VOLUMES, PESO_BRUTO, PESO_LIQUIDO, ORIGEM) VALUES (1902, 1, 10, 1921, 4521, '1', 'NF', "
                     "TRUNC(SYSDATE) - 2, TRUNC(SYSDATE) - 1, 1000, 50, 1050, 'A', 1, 1932, 'ENTREGA PARCIAL.', "
                     "'VOLUMES', 520.5, 500, 'M')",
                     none);
    itens(1902, 300000, kItensContinuo);
    // goods and services for the Jorvessa layout
    session->Execute("INSERT INTO TALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, CODIGO_FORNECEDOR, "
                     "NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, TOTAL_PRODUTOS, VALOR_TOTAL, SITUACAO, "
                     "SEQUENCIAL_CATEGORIA_ENTRADA, SEQUENCIAL_TRANSPORTADORA, ORIGEM) VALUES (1903, 1, 10, 4522, '1', "
                     "'NF', TRUNC(SYSDATE) - 2, TRUNC(SYSDATE) - 1, 1000, 1000, 'A', 1, 1932, 'M')",
                     none);
    itens(1903, 400000, kItensJorvessa);
    for (int k = 1; k <= kItensJorvessa; ++k) {
      platform::oracle::Binds b{{"s", Variant(500000 + k)}, {"v", Variant(5.0 + k % 20)}};
      session->Execute("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                       "CODIGO_MATERIAL, UNIDADE_ENTRADA, QUANTIDADE_UND, VALOR_UNITARIO_ITEM, VALOR_TOTAL) "
                       "VALUES (:s, 1903, 7201, 'UN', 1, :v, :v)",
                       b);
    }
    session->Commit();
    Liga();
    char modelo[] = "/tmp/print_layouts_bench-XXXXXX";
    if (::mkdtemp(modelo)) pasta = modelo;
    platform::os::SetSettingForTest("PastaImpressaoMatricial", pasta);
    platform::os::SetShell(&shell);
    lista = platform::vcl::Create<TF_Nota_Entrada_Novo>(nullptr);
    lista->Show();
    lista->Q_Nota_Entrada->Close();
    lista->Q_Nota_Entrada->ParamByName("CHAVE").SetAsFloat(kNota);
    lista->Q_Nota_Entrada->ParamByName("ELIMINAR_FILTRO_DATA").SetAsInteger(1);
    lista->Q_Nota_Entrada->Open();
    lista->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(kNota));
    rd.reset(entry_invoice::NovoRDprint(nullptr));
    rd->SetTag(1);  // the printer dialog of the component's first use is behind it
  }
  ~Dados() {
    rd.reset();
    lista->Free();
    platform::os::SetShell(nullptr);
    platform::os::SetSettingForTest("PastaImpressaoMatricial", std::nullopt);
    std::error_code ec;
    if (!pasta.empty()) std::filesystem::remove_all(pasta, ec);
  }
  /// `n` items of the invoice keyed from `primeiro` + 1, each with a stock movement of its own.
  void itens(double nota, int primeiro, int n) {
    for (int k = 1; k <= n; ++k) {
      platform::oracle::Binds b{{"s", Variant(primeiro + k)},
                                {"n", Variant(nota)},
                                {"m", Variant(7101 + k % 3)},
                                {"q", Variant(1 + k % 7)},
                                {"v", Variant(10.0 + k % 50)}};
      session->Execute("INSERT INTO TALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                       "CODIGO_MATERIAL, SEQUENCIAL_MATERIAL, UNIDADE_ENTRADA, QUANTIDADE_UND, VALOR_UNITARIO_ITEM, "
                       "VALOR_TOTAL, ICMS) VALUES (:s, :n, :m, :s, 'CX', :q, :v, :q * :v, 12)",
                       b);
      session->Execute("INSERT INTO TALVO_MAT.CONTA_CORRENTE_ESTOQUE (SEQUENCIAL_MATERIAL, CODIGO_MATERIAL, "
                       "DOCUMENTO) VALUES (:s, :m, 0)",
                       b);
    }
  }
  /// The invoice as never printed: the next round numbers it again.
  void NaoImpressa() {
    platform::oracle::Binds none;
    session->Execute("UPDATE TALVO_MAT.NOTA_ENTRADA SET USO_INTERNO = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 1901",
                     none);
  }
  /// One print of the layout; its file removed.
  void Imprime() {
    print_layouts::imprime_nota_entrada_felisca(lista, rd.get(), kNota);
    ::unlink(rd->UltimoArquivo().c_str());
  }

  SemImpressora shell;
  std::string pasta;
  TF_Nota_Entrada_Novo* lista = nullptr;
  std::unique_ptr<platform::print::TRDprint> rd;
};

Dados& dados() {
  static Dados d;
  return d;
}

void Felisca_Imprime(benchmark::State& state) {
  Dados& d = dados();
  for (auto _ : state) {
    state.PauseTiming();
    d.NaoImpressa();
    state.ResumeTiming();
    d.Imprime();
  }
  state.counters["itens"] = kItens;
}
BENCHMARK(Felisca_Imprime)->Unit(benchmark::kMillisecond);

/// The statements of one round of `imprime` (see bench::Reproducao), then the round's bytes
/// written to a file of mode 0600 and removed. `prepara` runs before each of the capture's rounds,
/// as it runs before each timed round of the layout's own bench.
template <class F, class P>
void replayEGrava(benchmark::State& state, F&& imprime, P&& prepara) {
  Dados& d = dados();
  std::string bytes;
  const auto replay = bench::Captura(*d.session, imprime, prepara);
  {
    std::ifstream in(d.rd->UltimoArquivo(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    bytes = s.str();
    ::unlink(d.rd->UltimoArquivo().c_str());
  }
  if (bytes.empty()) state.SkipWithError("the print sent no job");
  const std::string modelo = d.pasta + "/nota-XXXXXX.prn";
  for (auto _ : state) {
    if (!bench::Executa(state, *replay)) break;
    std::string arquivo = modelo;
    const int fd = ::mkstemps(arquivo.data(), 4);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
      state.SkipWithError("the file was not written");
      break;
    }
    ::close(fd);
    ::unlink(arquivo.c_str());
  }
  bench::Conta(state, *replay);
  state.counters["bytes"] = double(bytes.size());
}

// The captured round numbers the invoice as every timed round of Felisca_Imprime does (the lock, the
// number, the list row, the update block, the commit): without NaoImpressa before it, it would be a
// reprint, which runs none of them.
void Sqlite_Felisca(benchmark::State& state) {
  Dados& d = dados();
  replayEGrava(
      state, [&] { print_layouts::imprime_nota_entrada_felisca(d.lista, d.rd.get(), kNota); },
      [&] { d.NaoImpressa(); });
}
BENCHMARK(Sqlite_Felisca)->Unit(benchmark::kMillisecond);

void Continuo_Imprime(benchmark::State& state) {
  Dados& d = dados();
  for (auto _ : state) {
    print_layouts::imprime_nota_entrada_zentaro_continuo(d.lista, d.rd.get(), kNotaContinuo);
    ::unlink(d.rd->UltimoArquivo().c_str());
  }
  state.counters["itens"] = kItensContinuo;
}
BENCHMARK(Continuo_Imprime)->Unit(benchmark::kMillisecond);

void Sqlite_Continuo(benchmark::State& state) {
  Dados& d = dados();
  replayEGrava(
      state, [&] { print_layouts::imprime_nota_entrada_zentaro_continuo(d.lista, d.rd.get(), kNotaContinuo); },
      [] {});
}
BENCHMARK(Sqlite_Continuo)->Unit(benchmark::kMillisecond);

// ---- the Jorvessa layout to the preview's PDF ----------------------------------------------

/// One print of the Jorvessa layout up to its preview: the preview's PDF made, the window closed.
std::string jorvessaAtePdf() {
  Dados& d = dados();
  std::string pdf;
  platform::vcl::TScriptedDriver script;
  script.On("RDprintPreview", [&pdf](platform::vcl::TCustomForm& f) {
    pdf = platform::print::RenderPDF(*static_cast<platform::print::TReportPreview&>(f).Viewer->Document());
    platform::vcl::UserClick(f, "ExitButton");
  });
  print_layouts::imprime_nota_entrada_jorvessa(d.lista, d.rd.get(), kNotaJorvessa);
  return pdf;
}

void Jorvessa_Previa(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) bytes = jorvessaAtePdf().size();
  state.counters["itens"] = 2 * kItensJorvessa;
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(Jorvessa_Previa)->Unit(benchmark::kMillisecond);

struct Colocado {
  std::string texto;
  double x, y, tamanho;
};

cairo_status_t junta(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void Sqlite_Jorvessa(benchmark::State& state) {
  Dados& d = dados();
  using namespace platform::print;
  // what one round ran, and the strings of the document the preview showed
  TReportDocument doc;
  platform::vcl::TScriptedDriver script;
  // the capture runs the round twice (its first alone warms the engine): one preview each
  for (int vez = 0; vez < 2; ++vez)
    script.On("RDprintPreview", [&doc](platform::vcl::TCustomForm& f) {
      doc = *static_cast<TReportPreview&>(f).Viewer->Document();
      platform::vcl::UserClick(f, "ExitButton");
    });
  const auto replay = bench::Captura(
      *d.session, [&] { print_layouts::imprime_nota_entrada_jorvessa(d.lista, d.rd.get(), kNotaJorvessa); });
  if (doc.pages.empty()) state.SkipWithError("no preview");
  std::vector<std::vector<Colocado>> paginas;
  for (const TPageLayout& p : doc.pages) {
    paginas.emplace_back();
    for (const TDrawOp& op : p.ops)
      if (op.kind == TDrawKind::Text)
        paginas.back().push_back({p.TextOf(op), p.glyphs[op.firstGlyph].x, p.glyphs[op.firstGlyph].y,
                                  doc.fonts[op.resource].sizePt * 96.0 / 72});
  }
  const double largura = doc.pages.empty() ? 0 : doc.pages[0].WidthPx() * 0.75;
  const double altura = doc.pages.empty() ? 0 : doc.pages[0].HeightPx() * 0.75;
  for (auto _ : state) {
    if (!bench::Executa(state, *replay)) break;
    std::string pdf;
    cairo_surface_t* s = cairo_pdf_surface_create_for_stream(junta, &pdf, largura, altura);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, 0.75, 0.75);
    cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    double tamanho = 0;
    for (const auto& pagina : paginas) {
      for (const Colocado& t : pagina) {
        if (t.tamanho != tamanho) cairo_set_font_size(cr, tamanho = t.tamanho);
        cairo_move_to(cr, t.x, t.y);
        cairo_show_text(cr, t.texto.c_str());
      }
      cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
    benchmark::DoNotOptimize(pdf.data());
  }
  bench::Conta(state, *replay);
  state.counters["paginas"] = double(paginas.size());
}
BENCHMARK(Sqlite_Jorvessa)->Unit(benchmark::kMillisecond);

}  // namespace
