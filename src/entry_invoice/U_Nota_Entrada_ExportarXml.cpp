// U_Nota_Entrada_ExportarXml.cpp - the XML export dialog: its controls, the
// companies and invoices it lists, the ticks and the export.
#include "entry_invoice/U_Nota_Entrada_ExportarXml.h"

#include "core/RotinasBanco.h"
#include "core/RotinasTela.h"
#include "core/utils/Texto.h"
#include "entry_invoice/SqlNotaEntrada.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/UndoGuard.h"
#include "platform/os/Paths.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;

// Writes the stored XML of the ticked entry invoices to disk, one file per access key.
// AbreExportarXml builds the dialog, sets the period, loads the data and shows it; AtualizaDados
// opens the companies and abreNotas then opens the invoices of the company row Q_Empresa stands
// on. That cursor, not the combo, is the shared state, so it must be placed before the invoices
// are opened or exported. The tick buttons and the grid change ticks in the invoice query's cache,
// and B_GravaClick reads and clears them. The ajustando flag stops changes made by code from
// starting reloads.
TF_Nota_Entrada_ExportarXml* F_Nota_Entrada_ExportarXml = nullptr;

namespace {

namespace fs = std::filesystem;

// The outer join keeps companies that have no PARAMETRO_LIVROS row; their CAMINHO_BASE is null, as
// it is for the added row 0, and B_GravaClick refuses to export without it. The '09' format leaves
// a place for the sign, so company 5 is listed as "( 05) " and its name.
constexpr const char* kSqlEmpresas =
    "SELECT E.CODIGO_EMPRESA, '(' || TO_CHAR(E.CODIGO_EMPRESA, '09') || ') ' || E.RAZAO_SOCIAL RAZAO_SOCIAL,\n"
    "       L.CAMINHO_BASE, E.CGC\n"
    "  FROM TALVO_FIS.EMPRESA E, TALVO_FIS.PARAMETRO_LIVROS L\n"
    " WHERE L.CODIGO_EMPRESA(+) = E.CODIGO_EMPRESA\n"
    "   AND TALVO.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA, USER) = 1\n"
    "UNION ALL\n"
    "SELECT 0, '<Todas>', NULL, NULL FROM DUAL\n"
    " ORDER BY 2";

// The join on the access key drops invoices with no MDE_XMLNFE row. The shared fragments are
// appended after WHERE has begun, so each must continue the condition, and the CODIGO_EMPRESA
// parameter that abreNotas fills has to come from them. "CHECK" is quoted because it is a reserved
// word in Oracle; as a constant 0 it makes each opening start with nothing ticked.
std::string sqlNotas() {
  std::string s = std::string("SELECT 0 \"CHECK\",\n") + sql::kColunasNota + ",\n";
  s += sql::kColunasComuns;
  s += ",\n       X.ARQUIVO_XML DOWNLOAD, X.CHAVE\n"
       "  FROM TALVO_MAT.NOTA_ENTRADA N, TALVO_FIS.MDE_XMLNFE X, TALVO_MAT.CATEGORIA_NOTA_ENTRADA T,\n"
       "       TALVO_MAT.FORNECEDOR F, TALVO_FIN.CLIENTE C, TALVO_FIS.MODELO_DOCUMENTO_EFD MD,\n"
       "       TALVO_FIS.MODELO_DOCUMENTO_EFD MC, TALVO_NFE.NOTA_FISCAL NF, TALVO_FIN.TITULO_PAGAR TP\n"
       " WHERE X.CHAVE = N.CHAVE_ACESSO_NFE\n"
       "   AND T.SEQUENCIAL_CATEGORIA_ENTRADA(+) = N.SEQUENCIAL_CATEGORIA_ENTRADA\n";
  s += sql::kJuncoesComuns;
  s += sql::kCondicoesComuns;
  s += "   AND N.DATA_ENTRADA BETWEEN :DATA_INICIAL AND :DATA_FINAL\n"
       " ORDER BY N.DATA_ENTRADA, N.SEQUENCIAL_NOTA_ENTRADA";
  return s;
}

// SITUACAO has to stay in the list although it is flagged false: the cell style handler finds the
// row's situation through the column of that field name.
constexpr TColunaNota kColunas[] = {
    {"Emp.", "CODIGO_EMPRESA", 40},       {"Mod.", "CODIGO_MODELO_DOCUMENTO", 40},
    {"Esp.", "ESPECIE", 40},              {"Série", "SERIE", 40},
    {"Documento", "NOTA_ENTRADA", 80},    {"Situação", "DESC_SITUACAO", 110},
    {"Modo", "DESC_FORMA_EMISSAO", 70},   {"Categoria", "SEQUENCIAL_CATEGORIA_ENTRADA", 60},
    {"Remetente", "CODIGO_CLIENTE_FORNECEDOR", 70}, {"Razão Social", "NOME_CLIENTE_FORNECEDOR", 200},
    {"Emissão", "DATA_EMISSAO", 80},      {"Entrada", "DATA_ENTRADA", 80},
    {"Valor Total", "VALOR_TOTAL", 90},   {"Chave de Acesso", "CHAVE_ACESSO_NFE", 300},
    {"Importada", "IMPORTADA_D", 60},     {"Criação", "CRIACAO", 150},
    {"MDe", "ULTIMO_EVENTO", 150},
    {"SITUACAO", "SITUACAO", 40, false},
    {"SEQUENCIAL_NOTA_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA", 40, false},
    {"MDE", "MDE", 40, false},
};

/// The grid frozen and the current row kept until the returned guard goes.
auto congela(TDataSet& q) {
  // The bookmark is taken here, before the caller moves the cursor. The guard returns to it first
  // and enables the controls last, so the grid does not follow the loop, and it does so on an
  // exception too. The dataset is held by reference and must outlive the guard.
  q.DisableControls();
  return std::make_unique<platform::UndoGuard<std::function<void()>>>([&q, b = q.GetBookmark()] {
    if (q.BookmarkValid(b)) q.GotoBookmark(b);
    q.EnableControls();
  });
}

// Both tests are needed: 43 digits and a dash have the right length but shrink to 43 when
// filtered, so they differ from the original. As the key becomes part of a file name, this also
// keeps separators out of the path.
bool chaveValida(const std::string& chave) {
  return chave.size() == 44 && core::SomenteNumeros(chave) == chave;
}

/// Writes `bytes` to `arquivo` unless a file of that name exists: through a
/// temporary beside it, synced, then linked to the name (which never
/// replaces). False when the name was taken; platform::Exception naming the
/// file when the folder or the disk refuses.
bool gravaSeNaoExiste(const std::string& arquivo, const std::string& bytes) {
  const fs::path destino(arquivo);
  // The temporary sits in the destination folder because a hard link cannot cross file systems.
  // mkstemp replaces the XXXXXX inside this string, so temp holds the real name afterwards.
  std::string temp = (destino.parent_path() / ("." + destino.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) throw platform::Exception("Não foi possível gravar " + arquivo + ": " + std::strerror(errno));
  // Removes the temporary name on every way out, the successful one included: after link the
  // content has two names, and unlinking this one leaves the final file whole. It refers to temp,
  // which is declared earlier and so outlives it.
  struct Remove {
    const std::string& t;
    ~Remove() { ::unlink(t.c_str()); }
  } remove{temp};
  const char* p = bytes.data();
  std::size_t falta = bytes.size();
  int erro = 0;
  // write may take only part of the data: of 10000 bytes, a first call that takes 4096 leaves 5904
  // for the next round. An EINTR failure moves nothing and is simply tried again; another error
  // ends the loop.
  while (falta > 0 && erro == 0) {
    const ssize_t w = ::write(fd, p, falta);
    if (w < 0 && errno != EINTR) erro = errno;
    if (w > 0) {
      p += w;
      falta -= std::size_t(w);
    }
  }
  // mkstemp creates the file for its owner only, so the mode is widened before the file gets its
  // final name. Each step runs only while erro is 0, which keeps the first failure for the
  // message.
  if (erro == 0 && ::fchmod(fd, 0644) != 0) erro = errno;
  if (erro == 0 && ::fdatasync(fd) != 0) erro = errno;
  // The descriptor is closed even after a failure, and an error from close counts only if none
  // came before it.
  if (::close(fd) != 0 && erro == 0) erro = errno;
  // link is the step that decides: it fails with EEXIST instead of replacing, so a file created by
  // someone else in the meantime is kept. It comes after the sync so that the final name appears
  // only on complete content.
  if (erro == 0 && ::link(temp.c_str(), arquivo.c_str()) != 0) {
    if (errno == EEXIST) return false;
    erro = errno;
  }
  if (erro != 0) throw platform::Exception("Não foi possível gravar " + arquivo + ": " + std::strerror(erro));
  return true;
}

}  // namespace

// Each data source is declared after the query it points to and is therefore destroyed before it.
// ajustando is true while code, not the user, is setting the combo or the dates.
struct TF_Nota_Entrada_ExportarXml::Impl {
  explicit Impl(TF_Nota_Entrada_Novo& l) : lista(l) {}
  TF_Nota_Entrada_Novo& lista;
  platform::db::TQuery empresa, notas;
  platform::db::TUpdateSQL updNotas;
  platform::db::TDataSource dsEmpresa{&empresa};
  platform::db::TDataSource dsNotas{&notas};
  std::vector<std::string> ignoradas;
  bool ajustando = false;
};

// Builds all controls in code and opens no query. That matters because the Q_Empresa handlers use
// lbCaminho, which is created further down: opening the companies earlier would reach an unset
// pointer. The public query and source pointers refer to objects inside Impl, so they are not to
// be deleted.
TF_Nota_Entrada_ExportarXml::TF_Nota_Entrada_ExportarXml(TComponent* owner, TF_Nota_Entrada_Novo& lista)
    : TF_DetailGrid5(owner), d(std::make_unique<Impl>(lista)) {
  SetName("F_Nota_Entrada_ExportarXml");
  SetCaption("Exportar XML");
  SetBounds(0, 0, 1000, 600);
  Q_Empresa = &d->empresa;
  DSEmpresa = &d->dsEmpresa;
  Q_Nota_Entrada = &d->notas;
  DS_Nota_Entrada = &d->dsNotas;
  Q_Empresa->Name = "Q_Empresa";
  Q_Empresa->DatabaseName = "Data_Base";
  Q_Empresa->SQL.SetText(kSqlEmpresas);
  Q_Empresa->AfterScroll = [this](TDataSet&) {
    lbCaminho->SetCaption(Q_Empresa->FieldByName("CAMINHO_BASE").AsString());
  };
  // The same handler serves the opening, so the path label is filled for the first row as well as
  // after later moves.
  Q_Empresa->AfterOpen = Q_Empresa->AfterScroll;
  Q_Nota_Entrada->Name = "Q_Nota_Entrada";
  Q_Nota_Entrada->DatabaseName = "Data_Base";
  Q_Nota_Entrada->SQL.SetText(sqlNotas());
  // A cache of ticks only: its statements write nothing.
  d->updNotas.ModifySQL.Add("/* os marcadores não são gravados */");
  Q_Nota_Entrada->UpdateObject = &d->updNotas;
  // With cached updates a Post stays in the client's cache, which is what lets a row of this
  // many-table join be ticked at all. Reopening the query drops the cache and the ticks with it.
  Q_Nota_Entrada->SetCachedUpdates(true);
  Q_Nota_Entrada->AfterOpen = [this](TDataSet& q) { d->lista.FormataCamposNota(q); };

  B_Novo->SetVisible(false);
  Novo1->Visible = false;
  B_Novo->SetTag(0);  // laid out by Tag at show: Exportar, then Sair
  B_Grava->SetTag(1);
  B_Sair->SetTag(2);
  B_Grava->SetCaption("&Exportar");
  B_Grava->SetHint("Exportar XML para a Caminho configurado nos Parâmetros Fiscais");

  Panel_Topo = new TPanel(this);
  Panel_Topo->SetName("Panel_Topo");
  Panel_Topo->SetParent(this);
  Panel_Topo->SetBounds(0, 37, 1000, 48);
  auto rotulo = [&](TWinControl* pai, const char* nome, const char* texto, int x, int y, int w) {
    auto* l = new TLabel(this);
    l->SetName(nome);
    l->SetParent(pai);
    l->SetBounds(x, y, w, 14);
    l->SetCaption(texto);
    return l;
  };
  rotulo(Panel_Topo, "lbEmpresa", "Empresa", 8, 4, 60);
  Combo_Empresa = new TDBLookupComboBox(this);
  Combo_Empresa->SetName("Combo_Empresa");
  Combo_Empresa->SetParent(Panel_Topo);
  Combo_Empresa->SetBounds(8, 20, 300, 21);
  Combo_Empresa->ListSource = DSEmpresa;
  Combo_Empresa->KeyField = "CODIGO_EMPRESA";
  Combo_Empresa->ListField = "RAZAO_SOCIAL";
  // The company row is located first because abreNotas reads the company from Q_Empresa; in the
  // other order it would load the previous company's invoices. The move also refreshes the path
  // label through AfterScroll.
  Combo_Empresa->OnClick = [this](TObject* s) {
    if (d->ajustando) return;
    Q_Empresa->Locate("CODIGO_EMPRESA", Combo_Empresa->KeyValue());
    Combo_EmpresaCloseUp(s);
  };
  rotulo(Panel_Topo, "lbCaminhoTitulo", "Caminho", 320, 4, 60);
  lbCaminho = rotulo(Panel_Topo, "lbCaminho", "", 320, 24, 360);
  rotulo(Panel_Topo, "lbPeriodo", "Período Entrada", 700, 4, 100);
  DataInicialEd = new TcxDateEdit(this);
  DataInicialEd->SetName("DataInicialEd");
  DataInicialEd->SetParent(Panel_Topo);
  DataInicialEd->SetBounds(700, 20, 100, 21);
  DataFinalEd = new TcxDateEdit(this);
  DataFinalEd->SetName("DataFinalEd");
  DataFinalEd->SetParent(Panel_Topo);
  DataFinalEd->SetBounds(805, 20, 100, 21);
  DataFinalEd->SetDataCaption("até");
  // A changed date runs the whole of AtualizaDados, so the company goes back to the one selected
  // in the list form as well.
  for (TcxDateEdit* e : {DataInicialEd, DataFinalEd})
    e->OnEditValueChanged = [this](TObject*) {
      if (!d->ajustando) AtualizaDados();
    };

  cxGrid1 = new TcxGrid(this);
  cxGrid1->SetName("cxGrid1");
  cxGrid1->SetParent(this);
  cxGrid1->SetBounds(0, 86, 1000, 440);
  view_NotasEntrada = new TcxGridDBTableView(this);
  view_NotasEntrada->SetName("view_NotasEntrada");
  view_NotasEntrada->DataController.DataSource = DS_Nota_Entrada;
  view_NotasEntrada->OptionsView.GroupByBox = false;
  view_NotasEntrada->OptionsData.Inserting = false;
  view_NotasEntrada->OptionsData.Deleting = false;
  TcxGridDBColumn* marca = view_NotasEntrada->CreateColumn();
  marca->SetName("view_NotasEntradaCheck");
  marca->Caption = "";
  marca->DataBinding.FieldName = "CHECK";
  marca->Width = 24;
  marca->Kind = TcxColumnKind::CheckBox;
  marca->Properties.ValueChecked = "1";
  marca->Properties.ValueUnchecked = "0";
  // Posts the tick as soon as the box is clicked. Otherwise the last one could still be pending in
  // the cell editor when B_GravaClick looks for ticked rows.
  marca->Properties.ImmediatePost = true;
  CriaColunasNota(*view_NotasEntrada, kColunas);
  cxGrid1->AddLevel(view_NotasEntrada);

  Panel_Rodape = new TPanel(this);
  Panel_Rodape->SetName("Panel_Rodape");
  Panel_Rodape->SetParent(this);
  Panel_Rodape->SetBounds(0, 528, 1000, 40);
  lbLegendaAbertas = rotulo(Panel_Rodape, "lbLegendaAbertas", "Abertas", 8, 12, 70);
  lbLegendaDivergentes = rotulo(Panel_Rodape, "lbLegendaDivergentes", "Divergentes", 80, 12, 80);
  lbLegendaCanceladas = rotulo(Panel_Rodape, "lbLegendaCanceladas", "Canceladas", 165, 12, 80);
  lbLegendaFechadas = rotulo(Panel_Rodape, "lbLegendaFechadas", "Fechadas", 250, 12, 70);
  lbLegendaAdvertencias = rotulo(Panel_Rodape, "lbLegendaAdvertencias", "Advertências", 325, 12, 90);
  lbLegendaDenegadas = rotulo(Panel_Rodape, "lbLegendaDenegadas", "Denegadas", 420, 12, 80);
  // The member pointer h and this are copied into the handler, so the button keeps working after
  // this local helper is gone.
  auto botao = [&](const char* nome, const char* texto, int x, void (TF_Nota_Entrada_ExportarXml::*h)(TObject*)) {
    auto* b = new TButton(this);
    b->SetName(nome);
    b->SetParent(Panel_Rodape);
    b->SetBounds(x, 6, 120, 26);
    b->SetCaption(texto);
    b->OnClick = [this, h](TObject* s) { (this->*h)(s); };
    return b;
  };
  b_SelecionarTodos = botao("b_SelecionarTodos", "Selecionar Todos", 620,
                            &TF_Nota_Entrada_ExportarXml::b_SelecionarTodosClick);
  b_DesmarcarTodos = botao("b_DesmarcarTodos", "Desmarcar Todos", 745,
                           &TF_Nota_Entrada_ExportarXml::b_DesmarcarTodosClick);
  b_InverterSelecao = botao("b_InverterSelecao", "Inverter Seleção", 870,
                            &TF_Nota_Entrada_ExportarXml::b_InverterSelecaoClick);

  // The legend's colour of the row's situation.
  view_NotasEntrada->OnGetCellStyle = [this](TcxGridTableView& v, int registro, TcxGridColumn*,
                                             bool selecionado, TcxCellStyle& estilo) {
    // The labels are handed over rather than fixed colours, since AbreExportarXml gives them their
    // colours only after this constructor has run.
    EstiloDaSituacao(estilo, selecionado, v.Values(registro, v.GetColumnByFieldName("SITUACAO")).AsString(),
                     {{"D", lbLegendaDivergentes}, {"A", lbLegendaAbertas}, {"F", lbLegendaFechadas},
                      {"V", lbLegendaAdvertencias}, {"C", lbLegendaCanceladas}, {"R", lbLegendaDenegadas}});
  };
}

// Defined here, where Impl is complete, because the unique_ptr in the header cannot delete a type
// that is only declared.
TF_Nota_Entrada_ExportarXml::~TF_Nota_Entrada_ExportarXml() = default;

const std::vector<std::string>& TF_Nota_Entrada_ExportarXml::ChavesIgnoradas() const {
  return d->ignoradas;
}

void TF_Nota_Entrada_ExportarXml::FormShow(TObject* Sender) {
  TF_DetailGrid5::FormShow(Sender);
  core::OrganizaToolBar(*ToolBar1);
}

// Reloads from the top: companies, then the list's company as current row, then combo and label,
// and the invoices last because they depend on that row.
void TF_Nota_Entrada_ExportarXml::AtualizaDados() {
  Q_Empresa->Close();
  Q_Empresa->Open();
  const Variant empresa(d->lista.EmpresaSelecionada());
  Q_Empresa->Locate("CODIGO_EMPRESA", empresa);
  {
    // The inner block ends the flag before the invoices are opened, and the guard resets it even
    // if setting the key throws. Without the flag, a click event from the combo would open the
    // invoices a second time.
    d->ajustando = true;
    platform::UndoGuard fim([this] { d->ajustando = false; });
    Combo_Empresa->SetKeyValue(empresa);
  }
  lbCaminho->SetCaption(Q_Empresa->FieldByName("CAMINHO_BASE").AsString());
  abreNotas();
}

// Without the flag the first SetDate would reload with one new and one old date. The caller has to
// load afterwards, as AbreExportarXml does with AtualizaDados.
void TF_Nota_Entrada_ExportarXml::DefinePeriodo(platform::TDateTime inicio, platform::TDateTime fim) {
  d->ajustando = true;
  platform::UndoGuard volta([this] { d->ajustando = false; });
  DataInicialEd->SetDate(inicio);
  DataFinalEd->SetDate(fim);
}

void TF_Nota_Entrada_ExportarXml::Combo_EmpresaCloseUp(TObject*) { abreNotas(); }

// Closes first so that the new parameters apply to a fresh opening, which also clears the ticks.
// With no company row the code is 0, the same value as the "<Todas>" row; DateOf strips any time
// from both dates.
void TF_Nota_Entrada_ExportarXml::abreNotas() {
  Q_Nota_Entrada->Close();
  Q_Nota_Entrada->ParamByName("CODIGO_EMPRESA")
      .SetAsFloat(Q_Empresa->IsEmpty() ? 0 : Q_Empresa->FieldByName("CODIGO_EMPRESA").AsFloat());
  Q_Nota_Entrada->ParamByName("DATA_INICIAL").SetAsDate(platform::DateOf(DataInicialEd->Date()));
  Q_Nota_Entrada->ParamByName("DATA_FINAL").SetAsDate(platform::DateOf(DataFinalEd->Date()));
  Q_Nota_Entrada->Open();
}

// ---- ticks ------------------------------------------------------------------------------

void TF_Nota_Entrada_ExportarXml::marca(int modo) {
  if (!Q_Nota_Entrada->Active()) return;
  const auto volta = congela(*Q_Nota_Entrada);
  for (Q_Nota_Entrada->First(); !Q_Nota_Entrada->Eof(); Q_Nota_Entrada->Next()) {
    platform::db::TField& check = Q_Nota_Entrada->FieldByName("CHECK");
    // Modes 0 and 1 are written as they are; mode 2 inverts, turning 1 into 0 and anything else
    // into 1.
    const int novo = modo == 2 ? (check.AsInteger() == 1 ? 0 : 1) : modo;
    Q_Nota_Entrada->Edit();
    check.SetAsInteger(novo);
    Q_Nota_Entrada->Post();
  }
}

void TF_Nota_Entrada_ExportarXml::b_SelecionarTodosClick(TObject*) { marca(1); }
void TF_Nota_Entrada_ExportarXml::b_DesmarcarTodosClick(TObject*) { marca(0); }
void TF_Nota_Entrada_ExportarXml::b_InverterSelecaoClick(TObject*) { marca(2); }

// ---- the export ------------------------------------------------------------------------

void TF_Nota_Entrada_ExportarXml::B_GravaClick(TObject*) {
  TDataSet& q = *Q_Nota_Entrada;
  // Looks for a tick by row number, counted from 1, without moving the cursor, and stops at the
  // first one found.
  bool algum = false;
  if (q.Active())
    for (int r = 1; r <= q.RecordCount() && !algum; ++r) algum = q.RowValue(r, "CHECK").AsInteger() == 1;
  if (!algum) {
    Application->MessageBox("Não há notas fiscais selecionadas.", "Informação", MB_OK | MB_ICONINFORMATION);
    platform::Abort();
  }
  // Null for the "<Todas>" row as well, so an export needs one particular company selected.
  const Variant base = Q_Empresa->IsEmpty() ? Variant::Null() : Q_Empresa->FieldByName("CAMINHO_BASE").Value();
  if (base.IsClear()) {
    Application->MessageBox(
        "É necessário configurar o Caminho Base na aba \"Importação XML\" dos Parâmetros Fiscais.",
        "Informação", MB_OK | MB_ICONINFORMATION);
    platform::Abort();
  }
  // Abort raises the silent exception, so a refusal ends the click with no further message. Up to
  // here no tick has changed and the skipped keys of the last export are still kept.
  if (MessageDlg("Deseja exportar o arquivo XML das Notas selecionadas?", TMsgDlgType::mtConfirmation,
                 mbYesNo) != mrYes)
    platform::Abort();

  // The CNPJ's digits name the company's folder: punctuation (a '/') would make more folders.
  const std::string empresa = core::SomenteNumeros(Q_Empresa->FieldByName("CGC").AsString());
  d->ignoradas.clear();
  {
    const auto volta = congela(q);
    for (q.First(); !q.Eof(); q.Next()) {
      if (q.FieldByName("CHECK").AsInteger() == 1) {
        const std::string chave = q.FieldByName("CHAVE").AsString();
        if (!chaveValida(chave)) {
          d->ignoradas.push_back(chave);
        } else {
          // The month is that of the entry, not of the issue: CGC 12.345.678/0001-90 with an entry
          // on 15 March 2024 gives 12345678000190/2024-03 under the base path.
          const std::string mes = platform::FormatDateTime("yyyy-mm", q.FieldByName("DATA_ENTRADA").AsDateTime());
          const std::string pasta = platform::os::JoinPath(platform::os::JoinPath(base.AsString(), empresa), mes);
          std::error_code erro;
          // The error_code form reports instead of throwing, so the message can name the folder. A
          // folder that already exists is no error.
          fs::create_directories(pasta, erro);
          if (erro) throw platform::Exception("Não foi possível criar a pasta " + pasta + ": " + erro.message());
          const std::string arquivo = platform::os::JoinPath(pasta, "NF" + chave + ".xml");
          // The early test spares reading the XML and writing a temporary for a file already
          // exported. A false result needs no handling, because it means the same: the name is
          // taken and the file stays.
          if (!fs::exists(arquivo)) gravaSeNaoExiste(arquivo, q.FieldByName("DOWNLOAD").AsString());
        }
      }
      // Reached for exported, skipped and unticked rows alike. If a folder or file fails, the
      // exception leaves before this point, so that row and the later ones keep their ticks and a
      // new export goes on from there.
      q.Edit();
      q.FieldByName("CHECK").SetAsInteger(0);
      q.Post();
    }
  }
  Application->MessageBox("Arquivos exportados com sucesso no caminho \"" + base.AsString() + "\"!",
                          "Informação", MB_OK | MB_ICONINFORMATION);
  if (!d->ignoradas.empty()) {
    std::string lista;
    // An empty key would show as a blank line, so it gets a visible word.
    for (const std::string& c : d->ignoradas) lista += "\r\n" + (c.empty() ? std::string("(vazia)") : c);
    Application->MessageBox("Chaves de acesso que não têm 44 dígitos não foram exportadas:" + lista,
                            "Informação", MB_OK | MB_ICONWARNING);
  }
}

// ---- opening -------------------------------------------------------------------------------

void AbreExportarXml(TF_Nota_Entrada_Novo& lista) {
  // The form is owned by the list, but libera destroys it on leaving, also when loading throws,
  // and sets the global back to null. The reference f is valid only until then.
  F_Nota_Entrada_ExportarXml = Create<TF_Nota_Entrada_ExportarXml>(&lista, lista);
  struct Libera {
    ~Libera() { FreeAndNil(F_Nota_Entrada_ExportarXml); }
  } libera;
  TF_Nota_Entrada_ExportarXml& f = *F_Nota_Entrada_ExportarXml;
  const platform::TDateTime hoje = platform::DateOf(core::BuscaDataServidor());
  // The period is set before the load because abreNotas takes its dates from the two editors.
  f.DefinePeriodo(hoje, hoje);
  f.AtualizaDados();
  const struct {
    TLabel* legenda;
    TCheckBox* caixa;
  } cores[] = {{f.lbLegendaAbertas, lista.CkbAbertas},       {f.lbLegendaAdvertencias, lista.CkbAdvertencia},
               {f.lbLegendaDivergentes, lista.CkbDivergentes}, {f.lbLegendaCanceladas, lista.CkbCanceladas},
               {f.lbLegendaDenegadas, lista.CkbDenegadas},     {f.lbLegendaFechadas, lista.CkbFechadas}};
  // Copies the colours of the list's check boxes before the dialog shows, so both forms mark a
  // situation alike.
  for (const auto& c : cores) c.legenda->Font().Color = c.caixa->Font().Color;
  f.ShowModal();
}

}  // namespace entry_invoice
