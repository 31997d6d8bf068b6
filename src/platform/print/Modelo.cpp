// Modelo.cpp - the text templates, the designer stand-in and the printers' forms.
#include "platform/print/Modelo.h"

#include "platform/SysUtils.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/StdCtrls.h"

#include <map>
#include <memory>
#include <mutex>
#include <sstream>

namespace platform::print {

namespace {

// Turns line-based template text into the bands and elements of a report, holds the form that
// edits such text, and keeps an in-memory table of paper forms per printer. LoadTemplate reads
// each statement through a Leitor into plain Banda and Elemento values, and invalido can throw
// from any point of that pass because the report is changed only afterwards, when the components
// are built from those values. The designer never parses: it compares and hands over text. The
// printer functions share one map under one mutex, and FormOptions joins a printer's device mode
// with its forms to give lp arguments.
[[noreturn]] void invalido(int linha, const std::string& motivo) {
  throw EPrintError("Modelo de relatório inválido na linha " + std::to_string(linha) + ": " + motivo);
}

struct Leitor {
  std::istringstream in;
  int linha;
  std::string palavra(const char* o_que) {
    std::string w;
    if (!(in >> w)) invalido(linha, std::string("falta ") + o_que + ".");
    return w;
  }
  // The whole word must be the number: for "12mm" stoi returns 12 but stops at 2 of 4 characters,
  // so the word is refused. Words that are not numeric or overflow int make stoi throw, and both
  // cases end at the same error below.
  int numero(const char* o_que) {
    const std::string w = palavra(o_que);
    try {
      std::size_t fim = 0;
      const int v = std::stoi(w, &fim);
      if (fim == w.size()) return v;
    } catch (const std::exception&) {
    }
    invalido(linha, std::string(o_que) + " não é um número: \"" + w + "\".");
  }
  std::string resto() {
    std::string r;
    std::getline(in, r);
    return platform::Trim(r);
  }
  // Closes statements with a fixed number of words, so a surplus word is an error instead of being
  // silently dropped.
  void fim() {
    std::string w;
    if (in >> w) invalido(linha, "texto a mais: \"" + w + "\".");
  }
};

// Matching is case-sensitive, and column headers and group bands have no word here, so a template
// cannot ask for them.
TBandKind tipoBanda(const std::string& w, int linha) {
  static const std::map<std::string, TBandKind> tipos = {
      {"TITULO", TBandKind::Title},   {"CABECALHO", TBandKind::PageHeader}, {"DETALHE", TBandKind::Detail},
      {"SUMARIO", TBandKind::Summary}, {"RODAPE", TBandKind::PageFooter},   {"SUBDETALHE", TBandKind::SubDetail}};
  const auto it = tipos.find(w);
  if (it == tipos.end()) invalido(linha, "banda desconhecida \"" + w + "\".");
  return it->second;
}

}  // namespace

namespace {

struct Elemento {
  std::string tipo, texto, coluna;
  db::TDataSet* fonte = nullptr;
  int box[4] = {};
};
// A band as parsed, before any component exists. `fonte` stays null except for a SUBDETALHE that
// names its own source.
struct Banda {
  TBandKind tipo;
  int altura = 0;
  db::TDataSet* fonte = nullptr;
  std::vector<Elemento> elementos;
};

}  // namespace

void LoadTemplate(TCustomReport& report, const std::string& text, const TResolveFonte& fontes) {
  // Read whole first: a text that fails leaves the report as it was.
  TPageSetup page = report.Page;
  db::TDataSet* dados = nullptr;
  std::vector<Banda> bandas;
  std::istringstream linhas(text);
  std::string s;
  int n = 0;
  bool cabecalho = false;
  // An empty resolver counts as knowing no source, since calling an empty std::function would
  // throw bad_function_call instead of an error with the line number.
  const auto fonte = [&](const std::string& nome, int linha) {
    db::TDataSet* ds = fontes ? fontes(nome) : nullptr;
    if (!ds) invalido(linha, "fonte de dados desconhecida \"" + nome + "\".");
    return ds;
  };
  while (std::getline(linhas, s)) {
    // Blank and comment lines are counted too, so the number in an error matches the line seen in
    // the editor.
    ++n;
    if (!s.empty() && s.back() == '\r') s.pop_back();
    const std::string t = platform::Trim(s);
    if (t.empty() || t[0] == '#') continue;
    Leitor l{std::istringstream(t), n};
    const std::string cmd = l.palavra("o comando");
    // The first statement must be the version line. A text with nothing but blanks and comments
    // never gets here, so it passes and empties the report.
    if (!cabecalho) {
      if (cmd != "MODELO") invalido(n, "o modelo começa por MODELO.");
      if (l.numero("a versão") != 1) invalido(n, "versão não suportada.");
      l.fim();
      cabecalho = true;
      continue;
    }
    // `page` began as a copy of the report's own setup, so without a PAGINA that setup is kept;
    // with several, the last one wins.
    if (cmd == "PAGINA") {
      page.PaperWidth = l.numero("a largura");
      page.PaperHeight = l.numero("a altura");
      const std::string o = l.palavra("a orientação");
      if (o != "R" && o != "P") invalido(n, "orientação \"" + o + "\" (R ou P).");
      page.Orientation = o == "P" ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
      page.TopMargin = l.numero("a margem superior");
      page.BottomMargin = l.numero("a margem inferior");
      page.LeftMargin = l.numero("a margem esquerda");
      page.RightMargin = l.numero("a margem direita");
      if (page.PaperWidth <= 0 || page.PaperHeight <= 0) invalido(n, "página sem tamanho.");
      l.fim();
    } else if (cmd == "DADOS") {
      dados = fonte(l.palavra("a fonte"), n);
      l.fim();
    } else if (cmd == "BANDA") {
      Banda b{tipoBanda(l.palavra("o tipo"), n)};
      b.altura = l.numero("a altura");
      // resto() takes all that is left of the line, so this statement needs no fim() check.
      const std::string f = l.resto();
      if (!f.empty()) {
        if (b.tipo != TBandKind::SubDetail) invalido(n, "só a SUBDETALHE tem fonte própria.");
        b.fonte = fonte(f, n);
      }
      bandas.push_back(std::move(b));
    } else if (cmd == "ROTULO" || cmd == "CAMPO" || cmd == "LINHA" || cmd == "CAIXA") {
      // Elements go to the most recent BANDA, and back() on an empty vector would be undefined.
      if (bandas.empty()) invalido(n, cmd + " fora de uma banda.");
      Elemento e{cmd};
      // The order is left, top, width, height: "CAIXA 10 4 200 16" gives box = {10, 4, 200, 16},
      // read back by index when the element is built.
      for (int& v : e.box) v = l.numero("a posição");
      if (cmd == "ROTULO") {
        e.texto = l.resto();
      } else {
        if (cmd == "CAMPO") {
          e.fonte = fonte(l.palavra("a fonte"), n);
          e.coluna = l.palavra("a coluna");
        }
        l.fim();
      }
      bandas.back().elementos.push_back(std::move(e));
    } else {
      invalido(n, "comando desconhecido \"" + cmd + "\".");
    }
  }
  // Nothing below calls invalido, so the old layout is given up only for a text that parsed
  // completely. Index 0 is taken each time because freeing shortens the list; an ascending index
  // would skip items.
  while (report.BandCount() > 0) {
    TReportBand* b = report.Bands(0);
    while (b->ElementCount() > 0) b->Elements(0)->Free();
    b->Free();
  }
  report.Page = page;
  // Null when the template had no DADOS, which also clears a dataset left from an earlier layout.
  report.DataSet = dados;
  for (const Banda& b : bandas) {
    // The report is passed as owner of the band and of its elements, so no pointer is kept here
    // for later deletion.
    auto* banda = new TReportBand(&report, b.tipo);
    banda->Height = b.altura;
    banda->DataSet = b.fonte;
    banda->SetReport(&report);
    for (const Elemento& e : b.elementos) {
      TReportElement* el = nullptr;
      if (e.tipo == "ROTULO") {
        auto* r = new TppLabel(&report);
        r->Caption = e.texto;
        el = r;
      } else if (e.tipo == "CAMPO") {
        auto* c = new TppDBText(&report);
        c->DataSet = e.fonte;
        c->DataField = e.coluna;
        el = c;
      } else {
        auto* f = new TppShape(&report);
        f->Shape = e.tipo == "LINHA" ? TShapeKind::HorzLine : TShapeKind::Rectangle;
        el = f;
      }
      el->Left = e.box[0];
      el->Top = e.box[1];
      el->Width = e.box[2];
      el->Height = e.box[3];
      el->SetBand(banda);
    }
  }
}

// ---- the designer ---------------------------------------------------------------------------

TppDesigner::TppDesigner(vcl::TComponent* owner) : vcl::TForm(owner) {
  SetName(vcl::UniqueComponentName(owner, "ppDesigner"));
  SetCaption("Gerador de Relatórios");
  SetBounds(0, 0, 800, 600);
  Texto = new vcl::TMemo(this);
  Texto->SetName("Texto");
  Texto->SetParent(this);
  Texto->SetBounds(0, 0, 800, 560);
  Texto->SetHint("Modelo");
  auto* salvar = new vcl::TButton(this);
  salvar->SetName("B_Salvar");
  salvar->SetCaption("Salvar");
  salvar->SetParent(this);
  salvar->SetBounds(8, 566, 90, 26);
  // Capturing `this` is sound because the button is owned by this form and does not outlive it.
  salvar->OnClick = [this](vcl::TObject*) { SaveTemplate(); };
  auto* fechar = new vcl::TButton(this);
  fechar->SetName("B_Fechar");
  fechar->SetCaption("Fechar");
  fechar->SetParent(this);
  fechar->SetBounds(104, 566, 90, 26);
  fechar->OnClick = [this](vcl::TObject*) { Close(); };
}

TppDesigner::~TppDesigner() = default;

void TppDesigner::SetTemplate(const std::string& text) {
  Texto->SetText(text);
  // The baseline is read back from the memo, not taken from `text`, so Modified() starts false
  // even if the control alters the text it is given.
  m_original = Texto->Text();
}

std::string TppDesigner::TemplateText() const { return Texto->Text(); }

bool TppDesigner::Modified() const { return Texto->Text() != m_original; }

void TppDesigner::SaveTemplate() {
  if (OnSaveTemplate) OnSaveTemplate(Texto->Text());
  // Moved only after the callback returns: if OnSaveTemplate throws, the text still counts as
  // modified.
  m_original = Texto->Text();
}

// ---- printer forms ---------------------------------------------------------------------------

namespace {

struct Impressora {
  std::vector<TPrinterForm> formas;
  TPrinterDeviceMode modo;
};

// Guards every use of the map below. It is not recursive, so these functions must not call one
// another while holding it.
std::mutex g_mutex;
std::map<std::string, Impressora>& impressoras() {
  static std::map<std::string, Impressora> m;
  return m;
}

}  // namespace

// Returns a copy, so callers can go through it without the lock. Indexing creates an empty entry
// for a printer not seen before.
std::vector<TPrinterForm> EnumForms(const std::string& printer) {
  std::lock_guard lock(g_mutex);
  return impressoras()[printer].formas;
}

// The device mode is left alone: if it named the deleted form, FormOptions finds no match and
// gives no options until a form of that name is added again.
bool DeleteForm(const std::string& printer, const std::string& name) {
  std::lock_guard lock(g_mutex);
  auto& f = impressoras()[printer].formas;
  for (auto it = f.begin(); it != f.end(); ++it)
    if (it->Name == name) {
      // AddForm keeps names unique, so the first match is the only one; returning at once also
      // avoids using the iterator that erase invalidated.
      f.erase(it);
      return true;
    }
  return false;
}

bool AddForm(const std::string& printer, const TPrinterForm& form) {
  std::lock_guard lock(g_mutex);
  auto& f = impressoras()[printer].formas;
  if (form.Name.empty() || form.Width <= 0 || form.Height <= 0) return false;
  for (const TPrinterForm& x : f)
    if (x.Name == form.Name) return false;
  f.push_back(form);
  return true;
}

TPrinterDeviceMode GetDeviceMode(const std::string& printer) {
  std::lock_guard lock(g_mutex);
  return impressoras()[printer].modo;
}

// The name is not checked against the printer's forms here; FormOptions does that when it looks
// the form up.
void SetDeviceMode(const std::string& printer, const TPrinterDeviceMode& mode) {
  std::lock_guard lock(g_mutex);
  impressoras()[printer].modo = mode;
}

std::vector<std::string> FormOptions(const std::string& printer) {
  std::lock_guard lock(g_mutex);
  // find() is used so that asking for options does not add an entry for an unknown printer.
  const auto it = impressoras().find(printer);
  if (it == impressoras().end() || it->second.modo.FormName.empty()) return {};
  for (const TPrinterForm& f : it->second.formas)
    if (f.Name == it->second.modo.FormName) {
      // whole millimetres when exact, else two decimals (a point, whatever the locale)
      const auto mm = [](int um) {
        if (um % 1000 == 0) return std::to_string(um / 1000);
        // Adding 100 and dropping the first digit keeps the leading zero: 210050 gives 100 + 5 =
        // 105, so "05" and "210.05". Anything below a hundredth is cut off, not rounded.
        std::string s = std::to_string(um / 1000) + "." + std::to_string(100 + (um % 1000) / 10).substr(1);
        return s;
      };
      return {"-o", "media=Custom." + mm(f.Width) + "x" + mm(f.Height) + "mm"};
    }
  return {};
}

void ResetPrinterForms() {
  std::lock_guard lock(g_mutex);
  impressoras().clear();
}

}  // namespace platform::print
