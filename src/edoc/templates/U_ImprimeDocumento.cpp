// U_ImprimeDocumento.cpp - the general template form: template choice,
// parameter panel, office documents and report templates.
#include "edoc/templates/U_ImprimeDocumento.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/ContratosFaturamento.h"
#include "core/forms/CriaControle.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <vector>

namespace edoc {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

namespace {

// Both uses depend on this one statement: btnDocumentoClick hands it to the search window, and
// edtDocumentoExit wraps it as a subselect. A typed id is therefore held to the same group
// membership as a picked one. The wrapper refers to the quoted aliases "Código" and "Descrição",
// so renaming them here breaks that lookup.
constexpr const char* kModelosDoUsuario =
    "SELECT M.ID_MODELO_DOCUMENTO \"Código\", M.DESCRICAO \"Descrição\"\n"
    "  FROM TALVO.MODELO_DOCUMENTO M, TALVO.GRUPO_DOCUMENTO_PASTA P, TALVO.GRUPO_DOCUMENTO_USUARIO U\n"
    " WHERE P.ID_GRUPO_DOCUMENTO_PASTA = M.ID_GRUPO_DOCUMENTO_PASTA\n"
    "   AND U.ID_GRUPO_DOCUMENTO = P.ID_GRUPO_DOCUMENTO\n"
    "   AND U.USUARIO LIKE TRIM(USER)";

// NVL counts a parameter with no PARAMETRO_INTERNO value as visible, and internal ones get no
// control in the panel. ORDEM sets the order of the rows from top to bottom.
constexpr const char* kSqlParametrosVisiveis =
    "SELECT P.NOME, P.LABEL, P.TIPO, P.VALOR_DEFAULT, P.TAMANHO, P.ORDEM, NVL(P.PESQUISA_DESCRICAO, 0) "
    "PESQUISA_DESCRICAO,\n"
    "       M.TIPO TIPO_MODELO\n"
    "  FROM TALVO.MODELO_DOCUMENTO_PARAMETRO P, TALVO.MODELO_DOCUMENTO M\n"
    " WHERE P.ID_MODELO_DOCUMENTO = :ID_MODELO_DOCUMENTO AND M.ID_MODELO_DOCUMENTO = P.ID_MODELO_DOCUMENTO\n"
    "   AND NVL(P.PARAMETRO_INTERNO, 0) = 0\n"
    " ORDER BY P.ORDEM";

// Height of the parameter box with no rows in it; montarParametros grows the box from this value.
constexpr int kAlturaVazia = 25;
constexpr int kAlturaForm = 145;

// Text that is not a number becomes -1 instead of an exception, so callers can bind the result
// straight into a query and treat "no row" as the one failure case.
double idDe(const std::string& texto) {
  try {
    return platform::StrToFloat(platform::Trim(texto));
  } catch (const platform::Exception&) {
    return -1;
  }
}

}  // namespace

std::string TF_ImprimeDocumento::SqlModelosDoUsuario() { return kModelosDoUsuario; }

TF_ImprimeDocumento::TF_ImprimeDocumento(TComponent* owner) : TF_Print_Form5(owner) {
  SetName("F_ImprimeDocumento");
  SetCaption("Impressão de Documentos");
  SetBounds(0, 0, 520, kAlturaForm);
  auto* rotulo = core::CriaControle<TLabel>(this, this, "lblModelo", 8, 59, 60, 15);
  rotulo->SetCaption("Documento:");
  edtDocumento = core::CriaControle<TEdit>(this, this, "edtDocumento", 72, 56, 80, 21);
  // These handlers keep NovoDocumento in step with the text, but the template is loaded in
  // edtDocumentoExit. Tab and Enter call it at once; the OnExit that may follow finds the text
  // unchanged and returns.
  edtDocumento->OnEnter = [this](TObject*) { NovoDocumento.clear(); };
  edtDocumento->OnChange = [this](TObject*) { NovoDocumento = edtDocumento->Text(); };
  edtDocumento->OnExit = [this](TObject* s) { edtDocumentoExit(s); };
  edtDocumento->OnKeyDown = [this](TObject* s, WORD& key, TShiftState) {
    if (key == VK_TAB || key == VK_RETURN) edtDocumentoExit(s);
  };
  btnDocumento = core::CriaControle<TSpeedButton>(this, this, "btnDocumento", 154, 56, 23, 21);
  btnDocumento->SetCaption("...");
  btnDocumento->SetHint("Pesquisar modelos");
  btnDocumento->OnClick = [this](TObject* s) { btnDocumentoClick(s); };
  lblDocumento = core::CriaControle<TLabel>(this, this, "lblDocumento", 184, 59, 320, 15);
  lblDocumento->SetCaption("<Nenhum>");
  gbParametros = core::CriaControle<TGroupBox>(this, this, "gbParametros", 0, kAlturaForm - kAlturaVazia - 30, 520,
                                               kAlturaVazia);
  gbParametros->SetCaption("Parâmetros");
  Q_Reports = core::NovaQuery("Q_Reports",
                              "SELECT M.* FROM TALVO.MODELO_DOCUMENTO M WHERE M.ID_MODELO_DOCUMENTO = "
                              ":ID_MODELO_DOCUMENTO");
  qryParametros = core::NovaQuery("qryParametros", kSqlParametrosVisiveis);
  // Previewed documents stay open after produzir returns, so closing the form is one of the places
  // where the office session has to be let go.
  OnClose = [this](TObject*, TCloseAction&) {
    m_modelo.liberarQueries();
    m_modelo.finalizarOffice();
  };
}

// Defined here and not in the header, where TQuery is just a forward declaration and unique_ptr
// could not delete it.
TF_ImprimeDocumento::~TF_ImprimeDocumento() = default;

void TF_ImprimeDocumento::btnDocumentoClick(TObject*) {
  if (edtDocumento->CanFocus()) edtDocumento->SetFocus();
  core::TF_PesquisaGlobal5* p = core::F_PesquisaGlobal5;
  // p is dereferenced on the next line, so the method relies on Indisponivel not returning.
  if (!p) core::Indisponivel("A pesquisa de modelos de documento");
  const Variant v = p->Open(kModelosDoUsuario, 1, 2, 1, core::pgStyle::pgWordSearch, "");
  if (v.IsClear()) return;
  edtDocumento->SetText(v.AsString());
  // Setting the text from code does not leave the field, so the exit handler is called by hand to
  // load the picked template and its parameters.
  edtDocumentoExit(edtDocumento);
}

// Loads the template whose id is in the field. AntigoDocumento holds the text last handled: going
// from "12" to "12" does nothing and keeps the values already typed in the panel, while "12" to
// "15" drops the queries and documents of 12 and rebuilds the panel. It is updated before the
// lookup, so leaving the field again with the same unknown id does not repeat the warning.
void TF_ImprimeDocumento::edtDocumentoExit(TObject*) {
  NovoDocumento = edtDocumento->Text();
  if (NovoDocumento == AntigoDocumento) return;
  m_modelo.liberarQueries();
  m_modelo.finalizarOffice();
  AntigoDocumento = NovoDocumento;
  limparParametros();
  lblDocumento->SetCaption("<Nenhum>");
  if (platform::Trim(NovoDocumento).empty()) return;
  // A template outside the user's groups gives no row here and is reported just like an id that
  // does not exist.
  auto q = core::NovaQuery("qryModeloDoUsuario",
                           std::string("SELECT T.\"Descrição\" FROM (") + kModelosDoUsuario +
                               ") T WHERE T.\"Código\" = :ID");
  q->ParamByName("ID").SetAsFloat(idDe(NovoDocumento));
  q->Open();
  if (q->IsEmpty()) {
    MessageDlg("Atenção! Documento não localizado. Por favor verifique.", TMsgDlgType::mtWarning, mbOK);
    // Abort raises an exception that shows no message of its own. It also unwinds the caller, so
    // semTela does not go on to produce a document it could not find.
    platform::Abort();
  }
  lblDocumento->SetCaption(q->Fields(0).AsString());
  montarParametros(idDe(NovoDocumento));
}

void TF_ImprimeDocumento::limparParametros() {
  std::vector<TControl*> filhos;
  // The children are copied to a vector first because freeing a control takes it out of the box's
  // list and shifts the remaining indexes. Freeing them also releases their component names, which
  // the next template's parameters may need again.
  for (int i = 0; i < gbParametros->ControlCount(); ++i) filhos.push_back(gbParametros->Controls(i));
  for (TControl* c : filhos) c->Free();
  gbParametros->SetHeight(kAlturaVazia);
  SetHeight(kAlturaForm);
  gbParametros->SetTop(kAlturaForm - kAlturaVazia - 30);
}

// Builds one row per visible parameter and enlarges the box and the form to fit. For a text
// parameter followed by a list, the box goes 25 + 25 + 25 + 28 = 103 and the form 145 + 78 = 223.
// The memo starts at 50 and ends at 100, inside the box, whose top ends up at 223 - 103 - 30 = 90.
void TF_ImprimeDocumento::montarParametros(double id) {
  qryParametros->Close();
  qryParametros->ParamByName("ID_MODELO_DOCUMENTO").SetAsFloat(id);
  qryParametros->Open();
  if (qryParametros->IsEmpty()) return;
  const int limite = Screen->Height() - 70;
  // The box takes the growth in full, while the form stops growing once the next step would pass
  // 70 pixels short of the screen height.
  auto cresce = [&](int d) {
    gbParametros->SetHeight(gbParametros->Height() + d);
    if (Height() + d <= limite) SetHeight(Height() + d);
  };
  int posicao = 0;
  for (TQuery& p = *qryParametros; !p.Eof(); p.Next()) {
    const std::string nome = p.FieldByName("NOME").AsString();
    const std::string tipo = platform::AnsiUpperCase(p.FieldByName("TIPO").AsString());
    const int tamanho = p.FieldByName("TAMANHO").AsInteger();
    const int ordem = p.FieldByName("ORDEM").AsInteger();
    cresce(25);
    auto* lbl = new TLabel(this);
    // The component names are the link between the parts of a row: "lbl", "psq" and "lblPsq" plus
    // the parameter name, and the bare name for the input. The search handlers and
    // controleDoPainel find their controls by these names, so a changed prefix must be changed
    // there too.
    lbl->SetName("lbl" + nome);
    lbl->SetParent(gbParametros);
    lbl->SetCaption(p.FieldByName("LABEL").AsString());
    lbl->SetAlignment(TAlignment::taRightJustify);
    lbl->SetBounds(2, posicao + 28, 100, 15);
    // Stays null for a type not listed below; such a parameter gets its label but no input and no
    // search button.
    TWinControl* controle = nullptr;
    bool lista = false;
    if (tipo == "CARACTER" || tipo == "NUMÉRICO") {
      auto* e = new TEdit(this);
      e->SetText(p.FieldByName("VALOR_DEFAULT").AsString());
      controle = e;
    } else if (tipo == "DATA") {
      auto* d = new TDateTimePicker(this);
      // Dates start at today and lists start empty; VALOR_DEFAULT is shown just for text and
      // numeric parameters.
      d->SetDate(platform::Date());
      controle = d;
    } else if (tipo == "LISTA DE VALORES") {
      auto* m = new TMemo(this);
      m->ScrollBars = TScrollStyle::ssVertical;
      m->SetHint("Pressione Ctrl+ENTER para adicionar itens");
      m->SetShowHint(true);
      // nome is captured by value because the handler outlives this loop pass. The button is
      // looked up when F3 is pressed, since it is created further down and exists just for
      // parameters with a search.
      m->OnKeyDown = [this, nome](TObject*, WORD& key, TShiftState) {
        if (key == VK_F3)
          if (auto* b = dynamic_cast<TSpeedButton*>(FindComponent("psq" + nome))) b->Click();
      };
      controle = m;
      lista = true;
    }
    if (controle) {
      controle->SetName(nome);
      controle->SetParent(gbParametros);
      controle->SetBounds(104, posicao + 25, tamanho, lista ? 50 : 21);
      // The tag carries ORDEM, which gravarListas later uses as the key of a list's values.
      controle->SetTag(ordem);
    }
    if (lista) cresce(28);
    if (p.FieldByName("PESQUISA_DESCRICAO").AsInteger() == 1 && controle) {
      auto* b = new TSpeedButton(this);
      b->SetName("psq" + nome);
      b->SetParent(gbParametros);
      b->SetCaption("...");
      b->SetHint("Pesquisar (F3)");
      b->SetTag(ordem);
      if (lista) {
        // A list's button sits 25 pixels lower, beside the second half of the memo, and its picks
        // are appended as lines. The other kinds get a bold label instead, which shows the
        // description of the single value.
        b->SetBounds(tamanho + 106, posicao + 50, 23, 21);
        b->OnClick = [this](TObject* s) { pesquisarListaValores(s); };
      } else {
        auto* desc = new TLabel(this);
        desc->SetName("lblPsq" + nome);
        desc->SetParent(gbParametros);
        desc->SetCaption("");
        desc->SetBounds(tamanho + 131, posicao + 28, 200, 15);
        desc->Font().Color = clNavy;
        desc->Font().Style = fsBold;
        b->SetBounds(tamanho + 106, posicao + 25, 23, 21);
        b->OnClick = [this](TObject* s) { pesquisarParametro(s); };
        if (auto* e = dynamic_cast<TEdit*>(controle)) {
          e->OnExit = [this](TObject* s) { editParametroExit(s); };
          e->OnKeyDown = [this, nome](TObject*, WORD& key, TShiftState) {
            if (key == VK_F3)
              if (auto* bt = dynamic_cast<TSpeedButton*>(FindComponent("psq" + nome))) bt->Click();
          };
        }
      }
    }
    // Must match the heights given above: a 50 pixel memo moves the next row down by 50, a 21
    // pixel input by 25.
    posicao += lista ? 50 : 25;
  }
  gbParametros->SetTop(Height() - gbParametros->Height() - 30);
}

// Returns the search statement linked to a parameter of the template, or an empty string when the
// parameter has no linked query.
std::string TF_ImprimeDocumento::buscarComandoPesquisa(double id, const std::string& parametro) {
  auto q = core::NovaQuery("qryComandoPesquisa",
                           "SELECT Q.COMANDO_SQL FROM TALVO.MODELO_DOCUMENTO_QUERY Q, TALVO.MODELO_DOCUMENTO_PARAMETRO P\n"
                           " WHERE P.ID_MODELO_DOCUMENTO = :ID AND UPPER(P.NOME) = UPPER(:NOME)\n"
                           "   AND Q.ID_MODELO_DOCUMENTO_QUERY = P.ID_MODELO_DOCUMENTO_QUERY");
  q->ParamByName("ID").SetAsFloat(id);
  q->ParamByName("NOME").SetAsString(parametro);
  q->Open();
  return q->IsEmpty() ? std::string() : q->Fields(0).AsString();
}

void TF_ImprimeDocumento::pesquisarParametro(TObject* Sender) {
  // Drops the "psq" prefix to get the parameter name, "psqCLIENTE" giving "CLIENTE", so Sender has
  // to be a button made by montarParametros.
  const std::string nome = static_cast<TComponent*>(Sender)->Name().substr(3);
  auto* e = dynamic_cast<TEdit*>(FindComponent(nome));
  core::TF_PesquisaGlobal5* p = core::F_PesquisaGlobal5;
  if (!p) core::Indisponivel("A pesquisa de parâmetros");
  // Uses AntigoDocumento, the id the panel was built for, and not the text now in the field, which
  // may already have been edited.
  const Variant v = p->Open(buscarComandoPesquisa(idDe(AntigoDocumento), nome), 1, 2, 1,
                            core::pgStyle::pgWordSearch, "");
  // A clear value means nothing was chosen, and the typed text is kept. Otherwise the exit handler
  // is called directly to refresh the description beside the field.
  if (!v.IsClear() && e) {
    e->SetText(v.AsString());
    editParametroExit(e);
  }
  if (e && e->CanFocus()) e->SetFocus();
}

void TF_ImprimeDocumento::pesquisarListaValores(TObject* Sender) {
  const std::string nome = static_cast<TComponent*>(Sender)->Name().substr(3);
  auto* m = dynamic_cast<TMemo*>(FindComponent(nome));
  core::TF_PesquisaGlobal5* p = core::F_PesquisaGlobal5;
  if (!p) core::Indisponivel("A pesquisa de parâmetros");
  // Stores the lists as they stand on screen before the search statement runs.
  gravarListas();
  const Variant v = p->Open(buscarComandoPesquisa(idDe(AntigoDocumento), nome), 1, 3, 2,
                            core::pgStyle::pgWordSearch, "");
  if (!v.IsClear() && m) {
    // The picked value is added after the existing lines with no check for repeats, so picking the
    // same one twice gives two lines.
    m->Lines().Add(v.AsString());
    m->LinesChanged();
  }
  if (m && m->CanFocus()) m->SetFocus();
}

// Shows the description that belongs to the typed value. The search statement is opened once just
// to learn the name of its first column, then wrapped in a select that filters on that column; the
// second column is the text shown. No match, or a statement with a single column, leaves the label
// blank.
void TF_ImprimeDocumento::editParametroExit(TObject* Sender) {
  auto* e = static_cast<TEdit*>(Sender);
  auto* desc = dynamic_cast<TLabel*>(FindComponent("lblPsq" + e->Name()));
  if (!desc) return;
  if (e->Text().empty()) {
    desc->SetCaption("");
    return;
  }
  const std::string sql = buscarComandoPesquisa(idDe(AntigoDocumento), e->Name());
  auto colunas = core::NovaQuery("qryPesquisaColunas", sql);
  colunas->Open();
  const std::string primeira = colunas->Fields(0).FieldName();
  colunas->Close();
  // the typed text is bound, never written into the statement
  auto q = core::NovaQuery("qryPesquisaDescricao", "SELECT T.* FROM (" + sql + ") T WHERE TO_CHAR(T.\"" + primeira +
                                                       "\") = :VALOR_DIGITADO");
  q->ParamByName("VALOR_DIGITADO").SetAsString(e->Text());
  q->Open();
  desc->SetCaption(q->IsEmpty() || q->FieldCount() < 2 ? std::string() : q->Fields(1).AsString());
}

TControl* TF_ImprimeDocumento::controleDoPainel(const std::string& nome) const {
  auto* c = dynamic_cast<TControl*>(FindComponent(nome));
  // FindComponent searches the whole form, so the parent test keeps a parameter that shares its
  // name with one of the form's own controls from reading or changing that control.
  return c && c->Parent() == gbParametros ? c : nullptr;
}

void TF_ImprimeDocumento::gravarListas() {
  for (int i = 0; i < gbParametros->ControlCount(); ++i)
    if (auto* m = dynamic_cast<TMemo*>(gbParametros->Controls(i))) {
      // The key is the parameter's ORDEM, set as the tag in montarParametros. It is cleared before
      // the lines are inserted, so a second run replaces the values instead of adding to them.
      const int chave = int(m->Tag());
      core::LimpaClausulaIn(chave);
      for (std::size_t l = 0; l < m->Lines().Count(); ++l) core::InsereClausulaIn(chave, Variant(m->Lines()[l]));
    }
}

// Copies the panel into the template's queries. It must run after criarQueries, whose types and
// defaults it builds on: a query parameter with no control in the panel keeps what it was given
// there. The queries are closed first so that the next opening uses the new values.
void TF_ImprimeDocumento::atribuirParametros() {
  for (const std::string& nome : m_modelo.Nomes()) {
    TQuery& q = *m_modelo.Query(nome);
    q.Close();
    platform::db::TParams& ps = q.Params();
    for (int i = 0; i < ps.Count(); ++i) {
      TControl* c = controleDoPainel(ps[i].Name);
      if (!c) continue;
      // A date picker passes a real date when the parameter is typed as a date; for another type
      // it falls through and passes its text like the other controls.
      if (auto* d = dynamic_cast<TDateTimePicker*>(c); d && ps[i].DataType == platform::db::TFieldType::ftDateTime)
        ps[i].SetAsDateTime(d->Date());
      else if (auto* w = dynamic_cast<TControl*>(c))
        ps[i].SetValue(Variant(w->Text()));
    }
  }
  gravarListas();
}

// Passes its own Sender on, and B_VisualizaClick treats a sender other than B_Visualiza as a
// request to print.
void TF_ImprimeDocumento::B_ImprimeClick(TObject* Sender) { B_VisualizaClick(Sender); }

void TF_ImprimeDocumento::B_VisualizaClick(TObject* Sender) {
  if (platform::Trim(edtDocumento->Text()).empty()) {
    Application->MessageBox("Informe um modelo antes !!!", ".:: Advertência ::.", MB_ICONWARNING);
    return;
  }
  produzir(Sender, Sender != B_Visualiza);
}

// Reads the template's record and picks the report or the office path from TIPO. A query that
// fails and one that finds nothing end in the same message, through lido.
void TF_ImprimeDocumento::produzir(TObject* Sender, bool imprimir) {
  const double id = idDe(edtDocumento->Text());
  bool lido = false;
  try {
    Q_Reports->Close();
    Q_Reports->ParamByName("ID_MODELO_DOCUMENTO").SetAsFloat(id);
    Q_Reports->Open();
    lido = !Q_Reports->IsEmpty();
  } catch (const platform::Exception&) {
  }
  if (!lido) {
    Application->MessageBox("Problemas ao buscar o modelo. Verifique o cadastro de modelos!", ".:: Advertência ::.",
                            MB_ICONERROR);
    return;
  }
  // Frees the data queries on the way out, by return or by exception. Office documents are not
  // touched, so a preview stays open.
  platform::UndoGuard libera([this] { m_modelo.liberarQueries(); });
  if (platform::Trim(Q_Reports->FieldByName("TIPO").AsString()) == "R") {
    produzirRelatorio(id, imprimir);
    return;
  }
  // Printing with B_Visualiza as sender comes from the calls without a screen and also shows the
  // documents; the form's own print button prints without showing them.
  if (imprimir) imprimirDocumentoOffice(id, Sender == B_Visualiza);
  else visualizarDocumentoOffice(id);
}

void TF_ImprimeDocumento::produzirRelatorio(double id, bool imprimir) {
  // criarQueries skips names it already holds, so the old queries must go first or their earlier
  // statements would be reused.
  m_modelo.liberarQueries();
  m_modelo.criarQueries(id, true);
  atribuirParametros();
  int copias = 1;
  if (imprimir) {
    if (!PrintDialog1->Execute()) return;
    copias = PrintDialog1->Copies;
  }
  try {
    m_modelo.produzirRelatorio(Q_Reports->FieldByName("MODELO").AsString(),
                               Q_Reports->FieldByName("DESCRICAO").AsString(), imprimir, copias);
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    Application->MessageBox(e.what(), ".:: Advertência ::.", MB_ICONERROR);
  }
}

// Starts the office program, loads the queries, fills their parameters and merges the documents,
// in that order, because each step uses the one before. It returns false once a message has been
// shown; an abort is passed on to the caller.
bool TF_ImprimeDocumento::gerarDocumento(const std::string& software, double id, bool mostrar) {
  if (!m_modelo.iniciar(software)) return false;
  const bool word = software == "WORD";
  try {
    m_modelo.liberarQueries();
    m_modelo.criarQueries(id, true);
    atribuirParametros();
    m_modelo.preencherDocumentos(m_modelo.gravarModelo(id), mostrar);
    return true;
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception&) {
    AvisoModelo(word ? "Não foi possível acessar o modelo do Microsoft Word." : "Não foi possível acessar o modelo do OpenOffice.",
                "Verifique se existe layout do modelo cadastrado ou se o mesmo não está sendo visualizado!");
    return false;
  }
}

void TF_ImprimeDocumento::visualizarDocumentoOffice(double id) {
  const std::string software = TModelosDocumento::verificarSoftware();
  if (software == "NENHUM") {
    AvisoModelo("Não existe nenhum Software necessário para visualizar o documento!",
                "Verifique a instalação do Microsoft Office ou OpenOffice", true);
    return;
  }
  // The documents stay open for the user after this returns. They are let go when the form closes,
  // another template is chosen or a new office session starts.
  gerarDocumento(software, id, true);
  ProcessoConcluido();
}

void TF_ImprimeDocumento::imprimirDocumentoOffice(double id, bool mostrar) {
  const std::string software = TModelosDocumento::verificarSoftware();
  if (software == "NENHUM") {
    AvisoModelo("Não existe nenhum Software necessário para visualizar o documento!",
                "Verifique a instalação do Microsoft Office ou OpenOffice", true);
    return;
  }
  // Set before the documents are made, so the office session also ends when generation fails or
  // the print dialog is cancelled.
  platform::UndoGuard fim([this] { m_modelo.finalizarOffice(); });
  // The list is empty when the template has master queries but none returned a row; the print
  // dialog is then not shown.
  if (!gerarDocumento(software, id, mostrar) || m_modelo.Documentos().empty()) return;
  if (!PrintDialog1->Execute()) return;
  m_modelo.imprimirDocumentos(PrintDialog1->Copies);
  ProcessoConcluido();
}

// Follows the same path as a user: the id goes into the field, the exit handler builds the panel,
// and the values are written into its controls for atribuirParametros to read back. A parameter
// with no control in the panel is skipped, since both casts of a null pointer give null.
void TF_ImprimeDocumento::semTela(double ID, const platform::db::TParams& Params, TObject* Sender, bool imprimir) {
  edtDocumento->SetText(platform::FloatToStr(ID));
  edtDocumentoExit(edtDocumento);
  for (int i = 0; i < Params.Count(); ++i) {
    TControl* c = controleDoPainel(Params[i].Name);
    if (auto* d = dynamic_cast<TDateTimePicker*>(c)) d->SetDate(Params[i].Value().AsDateTime());
    else if (auto* w = dynamic_cast<TControl*>(c)) w->SetText(Params[i].Value().AsString());
  }
  produzir(Sender, imprimir);
}

void TF_ImprimeDocumento::VisualizaDocumentoSemTela(double ID, const platform::db::TParams& Params, TObject* Sender) {
  semTela(ID, Params, Sender, false);
}

void TF_ImprimeDocumento::ImprimeDocumentoSemTela(double ID, const platform::db::TParams& Params, TObject* Sender) {
  semTela(ID, Params, Sender, true);
}

void ImprimeDocumentoRomaneios(TComponent* owner, int idDocumento, const std::string& romaneios) {
  auto* f = Create<TF_ImprimeDocumento>(owner);
  platform::UndoGuard libera([f] { f->Free(); });
  platform::db::TParams params;
  params.CreateParam(platform::db::TFieldType::ftString, "SEQUENCIAL_ROMANEIO", platform::db::TParamType::ptInput)
      .SetAsString(romaneios);
  // The value reaches the document through the panel, so the template needs a visible parameter
  // named SEQUENCIAL_ROMANEIO.
  f->ImprimeDocumentoSemTela(idDocumento, params, f->B_Visualiza);
}

namespace {
// The constant exists for its initializer, which registers the function during static
// initialization so that core can call it without including this form.
const bool kRegistrado = core::ImprimeDocumentoRomaneios().Registra(&ImprimeDocumentoRomaneios);
}  // namespace

}  // namespace edoc
