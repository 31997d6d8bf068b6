// U_Notify.cpp - TF_Notify: the e-mail queue writer, the placeholder
// substitution, the size text, and the interactive composer.
//
// One e-mail is written under one transaction guard: its queue row and every
// file it carries, or nothing. The files are read before anything is
// written, so an unreadable one leaves no row for the sender to deliver
// without it. The guard commits only the e-mail's own rows; inside a
// transaction of the caller they join it (a savepoint), and a failed e-mail
// undoes only itself.
//
// The composer lists the parties with their addresses of the process's kind,
// validates what the user typed, queues one e-mail per selected party and,
// once the queue took them, registers the new addresses in small letters.
#include "integrations/notifications/U_Notify.h"

#include "core/RotinasArquivo.h"
#include "core/RotinasBanco.h"
#include "core/forms/Montagem.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

namespace integrations {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TFieldType;

// Files the tag under the text of its variable, the key that notificar later searches for
// "<LISTA_ANEXO>". The pointer is dereferenced at once, so it must not be null.
void TEntidade::adicionarTag(std::shared_ptr<TTag> tag) {
  // The key is read into its own string first: in a single call the order of the arguments is not
  // fixed, and the tag could be moved away before its variable was read.
  std::string texto = tag->variavel.AsString();
  ListaTags.Add(std::move(texto), std::move(tag));
}

void TEntidade::adicionarTag(const Variant& variavel, const Variant& valor) {
  auto tag = std::make_shared<TTag>();
  tag->variavel = variavel;
  tag->valor = valor;
  adicionarTag(std::move(tag));
}

namespace {

// A new row starts with ENVIADO and TENTATIVAS at 0; the creation date and user come from the
// database session, not from this program. The id is a parameter because the attachment rows need
// the same number.
constexpr const char* kInsereNotificacao =
    "BEGIN\n"
    "  INSERT /*PRG #5210*/ INTO TALVO.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO,\n"
    "         USUARIO_CRIACAO, TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE,\n"
    "         CODIGO_EMPRESA, TENTATIVAS)\n"
    "  VALUES (:ID_NOTIFICACAO, :ID_PROCESSO_NOTIFICACAO, SYSDATE, TRIM(USER), :TIPO, :REMETENTE,\n"
    "         :DESTINATARIO, :ASSUNTO, :MENSAGEM, 0, :TABELA, :CHAVE, :CODIGO_EMPRESA, 0);\n"
    "END;";

// The attachment's own key is drawn inside the statement, since nothing else refers to it;
// ID_NOTIFICACAO ties the file to the queue row inserted just before.
constexpr const char* kInsereAnexo =
    "INSERT /*PRG #5210*/ INTO TALVO.NOTIFICACAO_ANEXO (ID_NOTIFICACAO_ANEXO, ID_NOTIFICACAO, ANEXO,\n"
    "       NOME_ARQUIVO)\n"
    "VALUES (TALVO.SQ_NOTIFICACAO_ANEXO.NEXTVAL, :ID_NOTIFICACAO, :ANEXO, :NOME_ARQUIVO)";

// Looks the connection up by name on each call and throws when there is none, so callers may use
// the reference without a test.
platform::db::TDatabase& banco() {
  platform::db::TDatabase* db = platform::db::TDatabase::FindDatabase("Data_Base");
  if (!db) throw platform::Exception("Conexão principal (Data_Base) não encontrada");
  return *db;
}

/// The key as a number; false for unset, blank or a text that is not one.
bool numeroDe(const Variant& v, double& n) {
  if (v.IsClear()) return false;
  // A text is parsed, not refused, so a key held as "12" and one held as the number 12 compare
  // equal in mesmoId.
  if (const std::string* s = v.StringIf()) return platform::TryStrToFloat(*s, n);
  n = v.AsFloat();
  return true;
}

/// Unset, blank or 0: the attachment goes with every e-mail.
bool idVazio(const Variant& v) {
  double n = 0;
  if (numeroDe(v, n)) return n == 0;
  // Reached only when the value is not a number: a blank text counts as no id, while a text such
  // as "abc" is an id of its own.
  return v.IsClear() || platform::Trim(v.AsString()).empty();
}

// Compares as numbers when both sides are numbers, otherwise as text without regard to case. Two
// unset ids are not the same id, so an e-mail without an entity matches no attachment that names
// one.
bool mesmoId(const Variant& a, const Variant& b) {
  double x = 0, y = 0;
  if (numeroDe(a, x) && numeroDe(b, y)) return x == y;
  return !a.IsClear() && !b.IsClear() && platform::SameText(a.AsString(), b.AsString());
}

/// The whole file; throws with the system's reason when it cannot be read.
std::string leArquivo(const std::string& caminho) {
  // Binary mode keeps the bytes as they are on disk; text mode would translate line ends on
  // Windows and damage the attachment. An empty file is a valid result, "".
  std::ifstream in(caminho, std::ios::binary);
  if (!in) throw platform::Exception("Não foi possível abrir o arquivo \"" + caminho + "\"");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw platform::Exception("Não foi possível ler o arquivo \"" + caminho + "\"");
  return bytes;
}

void caixaErro(const std::string& texto) { MessageDlg(texto, TMsgDlgType::mtError, mbOK); }
void aviso(const std::string& texto) { MessageDlg(texto, TMsgDlgType::mtWarning, mbOK); }

/// Unicode code points of a UTF-8 text; a stray byte stands for itself.
std::vector<char32_t> codigos(std::string_view s) {
  std::vector<char32_t> r;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many continuation bytes follow, -1 when it cannot start a sequence.
    // For "é", bytes C3 A9: C3 >> 5 is 6, so n = 1; the mask leaves 03, and (03 << 6) | 29 gives
    // E9, the code point.
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // The test for n < 0 must come first, because -1 turned into size_t would wrap. The second
    // test asks whether the last continuation byte still lies inside the text; for plain ASCII n
    // is 0 and it never holds.
    if (n < 0 || i + std::size_t(n) >= s.size()) {  // not a lead byte, or a cut sequence
      r.push_back(c);
      ++i;
      continue;
    }
    char32_t v = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
    bool ok = true;
    for (int k = 1; k <= n; ++k) {
      const unsigned char t = static_cast<unsigned char>(s[i + std::size_t(k)]);
      // A continuation byte has the form 10xxxxxx. The loop runs on after a bad one, but the value
      // built is then thrown away below.
      if ((t >> 6) != 2) ok = false;
      v = (v << 6) | (t & 0x3F);
    }
    if (!ok) {
      r.push_back(c);
      // Only one byte is consumed, so the byte that broke the sequence is read again as a possible
      // start and no valid character after it is lost.
      ++i;
      continue;
    }
    r.push_back(v);
    i += std::size_t(n) + 1;
  }
  return r;
}

// Characters an address may not hold, in UTF-8. They must be compared as code points: accented
// letters share their first byte, so a search byte by byte would also hit letters that are not
// listed. The "+" is among them, so an address with a plus sign is refused.
constexpr std::string_view kProibidos = "àâêôûãõáéíóúçüñýÀÂÊÔÛÃÕÁÉÍÓÚÇÜÑÝ*;:/\\|#$%&*§!()][{}<>˜ˆ´ªº+¹²³";

/// The kind of address a process shows and registers, and the kind its lookup leaves out.
struct TipoProcesso {
  // Rows of this TIPO_MAIL fill the recipient's EMAIL when the form is prepared; with "" the
  // column starts blank and the user picks or types the address.
  const char* mostrado;    ///< "" for none
  // The kind under which gravarEmailsEntidade looks for an existing address and stores a new one.
  const char* registrado;
  // Goes into the lookup's "TIPO_MAIL <>" condition: the addresses already shown in the grid are
  // not offered again.
  const char* excluido;
};

TipoProcesso tipoDoProcesso(double idProcesso) {
  if (idProcesso == 1) return {"FI", "FI", "FI"};
  if (idProcesso == 2) return {"CP", "CP", "CP"};
  return {"", "PE", "TODOS"};
}

std::string numeroTexto(double v) { return platform::FloatToStr(v); }

// Creates a named control with its bounds. Owner and parent are separate: the owner goes to the
// constructor, the parent is the container it is drawn in and may be null.
template <class T>
T* cria(TComponent* owner, TWinControl* parent, const char* nome, int x, int y, int w, int h) {
  auto* c = new T(owner);
  c->SetName(nome);
  if (parent) c->SetParent(parent);
  c->SetBounds(x, y, w, h);
  return c;
}

}  // namespace

// The composer's state. The data sources and the form's public pointers hold addresses of these
// members, so the object must stay where it was allocated. Members are destroyed in reverse order,
// which removes each data source before the dataset it points to.
struct TF_Notify::Impl {
  platform::db::TRxMemoryData destinatarios;
  platform::db::TDataSource dsDestinatarios{&destinatarios};
  platform::db::TQuery remetente;
  platform::db::TDataSource dsRemetente{&remetente};
  // What the attachment grid shows: a copy of name and size for each entry of anexos. Whoever
  // changes one of the two while the form is open must change the other.
  platform::db::TRxMemoryData anexosVisao;
  platform::db::TDataSource dsAnexos{&anexosVisao};
  // The attachments that will really be sent, keyed by file name; adicionarAnexo and removerAnexo
  // are the ways in and out.
  TListaObjetos<TAnexo> anexos;
  // The caller's entities, kept so that btnEnviarClick can find each recipient's tags by the text
  // of its id.
  TListaObjetos<TEntidade> entidades;
  // Chooses the address kinds through tipoDoProcesso and limits the ready-made texts offered for
  // the subject.
  double idProcesso = 0;
  double codigoEmpresa = 0;
  std::string tabela;
};

TF_Notify::TF_Notify(TComponent* AOwner) : TF_Single_Form5(AOwner), d(std::make_unique<Impl>()) {
  SetName("F_Notify");
  SetCaption("Notificação");
  SetBounds(0, 0, 1016, 563 + 40);

  mdDestinatarios = &d->destinatarios;
  mdDestinatarios->Name = "mdDestinatarios";
  // An integer holding 0 or 1, matching the checkbox column's ValueUnchecked and ValueChecked;
  // sending takes only records with exactly 1.
  mdDestinatarios->AddField("SELECIONADO", TFieldType::ftInteger);
  mdDestinatarios->AddField("ID_ENTIDADE", TFieldType::ftFloat);
  mdDestinatarios->AddField("CODIGO_CLIENTE", TFieldType::ftFloat);
  mdDestinatarios->AddField("RAZAO_SOCIAL", TFieldType::ftString, 100);
  // Holds the whole recipient text, several addresses joined by ";", hence the length.
  mdDestinatarios->AddField("EMAIL", TFieldType::ftString, 4000);
  d->anexosVisao.Name = "mdAnexos";
  d->anexosVisao.AddField("ARQUIVO", TFieldType::ftString, 255);
  d->anexosVisao.AddField("TAMANHO", TFieldType::ftString, 30);

  qryRemetente = &d->remetente;
  qryRemetente->Name = "qryRemetente";
  qryRemetente->DatabaseName = "Data_Base";
  // The process's default sender comes first through ORDEM 1, followed by the addresses of the
  // logged-in employee. gerenciarNotificacoes preselects the first row, so this order decides the
  // default.
  qryRemetente->SQL.SetText(
      "SELECT /*PRG #5211*/ REMETENTE_DEFAULT, ORDEM FROM (\n"
      "  SELECT P.REMETENTE_DEFAULT, 1 ORDEM FROM TALVO.PROCESSO_NOTIFICACAO P\n"
      "   WHERE P.ID_PROCESSO_NOTIFICACAO = :id_processo\n"
      "  UNION ALL\n"
      "  SELECT EE.EMAIL REMETENTE_DEFAULT, 2 ORDEM FROM TALVO_VEN.ENTIDADE_EMAIL EE, TALVO_RH.FUNCIONARIO F\n"
      "   WHERE TRIM(F.USERNAME) = :usuario AND EE.ID_ENTIDADE = F.ID_ENTIDADE)\n"
      " ORDER BY ORDEM");

  btnEnviar = new TSpeedButton(this);
  btnEnviar->SetName("btnEnviar");
  btnEnviar->SetParent(ToolBar1);
  btnEnviar->SetCaption("&Enviar");
  btnEnviar->SetHint("Enviar Notificação");
  btnEnviar->SetShowHint(true);
  // After the toolbar's other buttons, the toolbar as wide as they are.
  int esquerda = 0;
  // btnEnviar is already a child of the toolbar here, so it is left out; its own bounds must not
  // count when its place is worked out.
  for (int i = 0; i < ToolBar1->ControlCount(); ++i)
    if (TControl* c = ToolBar1->Controls(i); c != btnEnviar) esquerda = std::max(esquerda, c->Left() + c->Width());
  btnEnviar->SetBounds(esquerda, 0, 80, 26);
  core::forms::CabeNaBarra(*ToolBar1, *btnEnviar);
  btnEnviar->OnClick = [this](TObject* s) { btnEnviarClick(s); };

  const int topo = 40;
  pnlRemetente = cria<TPanel>(this, this, "pnlRemetente", 0, topo, 1016, 33);
  lblRemetente = cria<TLabel>(this, pnlRemetente, "lblRemetente", 8, 9, 60, 15);
  lblRemetente->SetCaption("Remetente");
  cbRemetente = cria<TDBLookupComboBox>(this, pnlRemetente, "cbRemetente", 72, 5, 400, 23);
  cbRemetente->ListSource = &d->dsRemetente;
  cbRemetente->KeyField = "REMETENTE_DEFAULT";
  cbRemetente->ListField = "REMETENTE_DEFAULT";
  lblRemetente->FocusControl = cbRemetente;

  gbDestinatarios = cria<TGroupBox>(this, this, "gbDestinatarios", 0, topo + 33, 520, 530);
  gbDestinatarios->SetCaption("Destinatários");
  grdDestinatarios = cria<TcxGrid>(this, gbDestinatarios, "grdDestinatarios", 4, 18, 408, 506);
  grdDestinatariosDBTableView1 = new TcxGridDBTableView(this);
  TcxGridDBTableView& v = *grdDestinatariosDBTableView1;
  v.SetName("grdDestinatariosDBTableView1");
  v.DataController.DataSource = &d->dsDestinatarios;
  v.DataController.KeyFieldNames = "ID_ENTIDADE";
  v.OptionsView.GroupByBox = false;
  v.OptionsData.Inserting = false;
  v.OptionsData.Deleting = false;
  TcxGridDBColumn* sel = v.CreateColumn("grdDestinatariosDBTableView1SELECIONADO", "Selecionado", "SELECIONADO", true);
  sel->Kind = TcxColumnKind::CheckBox;
  sel->Properties.ValueChecked = "1";
  sel->Properties.ValueUnchecked = "0";
  // Posts a tick as soon as it is clicked, without waiting for the focus to leave the cell.
  sel->Properties.ImmediatePost = true;
  sel->Options.Sorting = false;
  sel->Width = 24;
  v.CreateColumn("grdDestinatariosDBTableView1CODIGO_CLIENTE", "Código", "CODIGO_CLIENTE", false);
  v.CreateColumn("grdDestinatariosDBTableView1RAZAO_SOCIAL", "Razão Social", "RAZAO_SOCIAL", false);
  v.CreateColumn("grdDestinatariosDBTableView1EMAIL", "e-mail", "EMAIL", true);
  grdDestinatarios->AddLevel(&v);

  btnEmailDestinatario = cria<TSpeedButton>(this, gbDestinatarios, "btnEmailDestinatario", 416, 18, 100, 24);
  btnEmailDestinatario->SetCaption("Adicionar e-mail");
  btnEmailDestinatario->SetHint("Adicionar um e-mail cadastrado da entidade");
  btnEmailDestinatario->OnClick = [this](TObject* s) { btnEmailDestinatarioClick(s); };
  // One row per selection button. The address of the form's member is kept, not its value, because
  // the loop is what creates the button and stores it there.
  struct Selecao {
    TSpeedButton** botao;
    const char* nome;
    const char* titulo;
    int y;
  };
  for (const Selecao& s : {Selecao{&b_SelecionarTodos, "b_SelecionarTodos", "Selecionar Todos", 440},
                           Selecao{&b_DesmarcarTodos, "b_DesmarcarTodos", "Desmarcar Todos", 468},
                           Selecao{&b_InverterSelecao, "b_InverterSelecao", "Inverter Seleção", 496}}) {
    *s.botao = cria<TSpeedButton>(this, gbDestinatarios, s.nome, 416, s.y, 100, 24);  // as wide as "Desmarcar Todos"
    (*s.botao)->SetCaption(s.titulo);
  }
  b_SelecionarTodos->OnClick = [this](TObject* s) { b_SelecionarTodosClick(s); };
  b_DesmarcarTodos->OnClick = [this](TObject* s) { b_DesmarcarTodosClick(s); };
  b_InverterSelecao->OnClick = [this](TObject* s) { b_InverterSelecaoClick(s); };

  lblAssunto = cria<TLabel>(this, this, "lblAssunto", 528, topo + 37, 60, 15);
  lblAssunto->SetCaption("Assunto");
  edtAssunto = cria<TEdit>(this, this, "edtAssunto", 528, topo + 54, 360, 23);
  lblAssunto->FocusControl = edtAssunto;
  btnLocalizarAssunto = cria<TSpeedButton>(this, this, "btnLocalizarAssunto", 892, topo + 54, 120, 23);
  btnLocalizarAssunto->SetCaption("Selecionar o Assunto");
  btnLocalizarAssunto->OnClick = [this](TObject* s) { btnLocalizarAssuntoClick(s); };
  lblMensagem = cria<TLabel>(this, this, "lblMensagem", 528, topo + 82, 60, 15);
  lblMensagem->SetCaption("Mensagem");
  meMensagens = cria<TMemo>(this, this, "meMensagens", 528, topo + 99, 484, 378);
  lblMensagem->FocusControl = meMensagens;

  pnlAnexo = cria<TPanel>(this, this, "pnlAnexo", 528, topo + 353, 484, 210);
  pnlAnexo->SetCaption("Anexo");
  lvAnexos = cria<TcxGrid>(this, pnlAnexo, "lvAnexos", 4, 4, 380, 202);
  lvAnexosDBTableView1 = new TcxGridDBTableView(this);
  lvAnexosDBTableView1->SetName("lvAnexosDBTableView1");
  lvAnexosDBTableView1->DataController.DataSource = &d->dsAnexos;
  lvAnexosDBTableView1->OptionsView.GroupByBox = false;
  // Read-only, because an edit made in the grid would change the copy alone and leave d->anexos
  // with the old name.
  lvAnexosDBTableView1->OptionsData.Editing = false;
  lvAnexosDBTableView1->OptionsData.Inserting = false;
  lvAnexosDBTableView1->OptionsData.Deleting = false;
  lvAnexosDBTableView1->CreateColumn("lvAnexosDBTableView1ARQUIVO", "Arquivo", "ARQUIVO", false);
  lvAnexosDBTableView1->CreateColumn("lvAnexosDBTableView1TAMANHO", "Tamanho", "TAMANHO", false);
  lvAnexosDBTableView1->OnDblClick = [this](TObject* s) { lvAnexosDblClick(s); };
  lvAnexos->AddLevel(lvAnexosDBTableView1);
  btnAnexarArquivo = cria<TSpeedButton>(this, pnlAnexo, "btnAnexarArquivo", 388, 4, 92, 24);
  btnAnexarArquivo->SetCaption("Anexar Arquivo");
  btnAnexarArquivo->OnClick = [this](TObject* s) { btnAnexarArquivoClick(s); };
  btnRemoverAnexo = cria<TSpeedButton>(this, pnlAnexo, "btnRemoverAnexo", 388, 32, 92, 24);
  btnRemoverAnexo->SetCaption("Remover Anexo");
  btnRemoverAnexo->OnClick = [this](TObject* s) { btnRemoverAnexoClick(s); };
  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetName("OpenDialog1");
  OpenDialog1->Filter = "*.*";

  // Opened once for the life of the form: FormShow empties and fills this dataset and the
  // attachment buttons append to it, none of them opening it first.
  d->anexosVisao.Open();
}

// Defined here because unique_ptr needs the complete Impl to destroy it, and Impl is complete only
// in this source file.
TF_Notify::~TF_Notify() = default;

// A reference to the live list, not a snapshot: later additions and removals show through it.
const TListaObjetos<TAnexo>& TF_Notify::listaAnexos() const { return d->anexos; }

// ---- the queue ----------------------------------------------------------------

std::string TF_Notify::SubstituiVariavelMensagem(const TListaObjetos<TTag>& ListaTags,
                                                 const std::string& mensagemOriginal) {
  // The tags are applied one after another to the text already changed, so their order counts.
  // With <A> valued "<B>" and then <B> valued "x", "<A>" ends as "x"; with the two in the opposite
  // order it ends as "<B>".
  std::string texto = mensagemOriginal;
  for (int i = 0; i < ListaTags.Count(); ++i) {
    const TTag* tag = ListaTags.Objects(i);
    if (!tag) continue;
    const std::string variavel = tag->variavel.AsString();
    // An empty variable names no placeholder, so there is nothing to search for.
    if (variavel.empty()) continue;
    texto = platform::StringReplace(texto, variavel, tag->valor.AsString(),
                                    platform::ReplaceFlags::ReplaceAllIgnoreCase);
  }
  return texto;
}

// Returns -1 when the path is missing or cannot be examined, and 0 when it exists but is not a
// regular file, such as a folder. The error_code overloads report file system errors as values
// instead of throwing.
std::int64_t TF_Notify::TamanhoArquivoBytes(const std::string& arquivo) {
  std::error_code ec;
  const auto estado = std::filesystem::status(arquivo, ec);
  if (ec || !std::filesystem::exists(estado)) return -1;
  if (!std::filesystem::is_regular_file(estado)) return 0;
  const auto n = std::filesystem::file_size(arquivo, ec);
  return ec ? -1 : std::int64_t(n);
}

std::string TF_Notify::getTamanhoArquivoFormatado(const std::string& Caminho) {
  // The limits are strict and the units are powers of 1024: 1024 bytes are still shown in bytes,
  // while 1536 gives 1.5 Kb. The -1 of a missing file falls through to the last mask.
  const long double n = static_cast<long double>(TamanhoArquivoBytes(Caminho));
  // Two decimals kept, as the mask rounds them; no grouping, no trailing zeros.
  if (n > 1073741824.0L) return platform::FormatFloat("#.## Gb", n / 1073741824.0L);
  if (n > 1048576.0L) return platform::FormatFloat("#.## Mb", n / 1048576.0L);
  if (n > 1024.0L) return platform::FormatFloat("#.## Kb", n / 1024.0L);
  return platform::FormatFloat("#.## bytes", n);
}

// Queues the list one e-mail at a time, each under its own guard. True needs at least one e-mail
// written and none failed, so an empty list gives false, and false does not mean that nothing was
// queued: e-mails before and after a failed one may have been written.
bool TF_Notify::notificar(const TListaObjetos<TNotificacoes>& pListaNotificacoes) {
  bool algumGravado = false;
  bool algumaFalha = false;
  for (int i = 0; i < pListaNotificacoes.Count(); ++i) {
    const TNotificacoes* n = pListaNotificacoes.Objects(i);
    if (!n) continue;
    // Drawn before the insert because the queue row and its attachment rows share it. An e-mail
    // that fails afterwards leaves its number unused. The call stands outside the try blocks, so
    // an exception from it ends the whole run.
    const double id = core::BuscaSequencia("TALVO.SQ_NOTIFICACAO");

    std::vector<const TAnexo*> anexos;
    std::string nomes;
    const Variant idEntidade = n->Entidade ? n->Entidade->idEntidade : Variant();
    for (int a = 0; a < n->ListaAnexos.Count(); ++a) {
      const TAnexo* anexo = n->ListaAnexos.Objects(a);
      if (!anexo) continue;
      // An attachment with id 0 goes with each e-mail, one with id 7 only with the e-mail of
      // entity 7. Without an entity idEntidade is unset, and only attachments without an id pass.
      if (!idVazio(anexo->idEntidade) && !mesmoId(anexo->idEntidade, idEntidade)) continue;
      anexos.push_back(anexo);
      if (!nomes.empty()) nomes += "; ";
      nomes += anexo->nomeArquivo.AsString();
    }
    // A lasting empty list, so that the reference below has something to bind to when the
    // notification has no entity.
    static const TListaObjetos<TTag> semTags;
    const TListaObjetos<TTag>& tags = n->Entidade ? n->Entidade->ListaTags : semTags;
    const int lista = tags.IndexOf("<LISTA_ANEXO>");
    // The names gathered above become the tag's value, which must happen before the substitution
    // below. Only a tag the caller put in the list is filled. The value is written into the
    // entity's own tag and stays there until the next e-mail for it replaces it.
    if (lista >= 0 && tags.Objects(lista)) tags.Objects(lista)->valor = Variant(nomes);
    const std::string mensagem = SubstituiVariavelMensagem(tags, n->mensagem.AsString());
    const std::string assunto = SubstituiVariavelMensagem(tags, n->assunto.AsString());

    // Every file first: one that cannot be read queues nothing for this e-mail.
    std::vector<std::string> conteudos;
    try {
      for (const TAnexo* anexo : anexos) conteudos.push_back(leArquivo(anexo->caminhoArquivo.AsString()));
    } catch (const platform::Exception& e) {
      caixaErro(std::string("Erro ao gerar Notificação. Erro: ") + e.what());
      algumaFalha = true;
      continue;
    }

    try {
      // Leaving this block by an exception skips Commit, which takes back the queue row together
      // with any attachment rows already inserted.
      platform::db::TransactionGuard tx(banco());
      {
        platform::db::TQuery q;
        q.DatabaseName = "Data_Base";
        q.SQL.SetText(kInsereNotificacao);
        q.ParamByName("ID_NOTIFICACAO").SetAsFloat(id);
        q.ParamByName("ID_PROCESSO_NOTIFICACAO").SetValue(n->idProcesso);
        q.ParamByName("TIPO").SetAsString("E");
        q.ParamByName("REMETENTE").SetValue(n->remetente);
        q.ParamByName("DESTINATARIO").SetValue(n->destinatario);
        q.ParamByName("ASSUNTO").SetAsString(assunto);
        q.ParamByName("MENSAGEM").SetAsString(mensagem);
        q.ParamByName("TABELA").SetValue(n->tabela);
        q.ParamByName("CHAVE").SetAsString(n->chave.AsString());
        q.ParamByName("CODIGO_EMPRESA").SetValue(n->codigoEmpresa);
        try {
          q.ExecSQL();
        } catch (const platform::Exception& e) {
          caixaErro(std::string("Erro ao gerar Notificação. Erro: ") + e.what());
          // The message box is shown here, where the failing statement is known; the rethrow
          // abandons the e-mail, and the outer catch only records the failure so that the loop
          // goes on with the next one.
          throw;
        }
      }
      for (std::size_t a = 0; a < anexos.size(); ++a) {
        platform::db::TQuery q;
        q.DatabaseName = "Data_Base";
        q.SQL.SetText(kInsereAnexo);
        q.ParamByName("ID_NOTIFICACAO").SetAsFloat(id);
        // The bytes travel in a std::string, so the parameter is declared a blob explicitly and
        // not left to be taken for text.
        q.ParamByName("ANEXO").DataType = TFieldType::ftBlob;
        // conteudos was filled in the order of anexos, so index a names the same file in both.
        // Each content is used once and is moved to spare a copy of the file.
        q.ParamByName("ANEXO").SetValue(Variant(std::move(conteudos[a])));
        q.ParamByName("NOME_ARQUIVO").SetValue(anexos[a]->nomeArquivo);
        try {
          q.ExecSQL();
        } catch (const platform::Exception& e) {
          caixaErro(std::string("Erro ao gerar Anexo Notificação. Erro: ") + e.what());
          throw;
        }
      }
      tx.Commit();
      // Set after the commit, so an e-mail whose commit throws is counted as a failure and not as
      // written.
      algumGravado = true;
    } catch (const platform::Exception&) {
      algumaFalha = true;
    }
  }
  return algumGravado && !algumaFalha;
}

// ---- the composer ------------------------------------------------------------

void TF_Notify::gerenciarNotificacoes(double idTipoProcesso, const std::string& tabela,
                                      const TListaObjetos<TEntidade>& ListaEntidade, double vCodigoEmpresa,
                                      bool vExibiListaAnexos) {
  // Prepares the form for one process: sender, recipients and layout. It must run before the user
  // sends, since the buttons work on what is stored here. The attachment list is not touched, so
  // adicionarAnexo may be called before or after it.
  d->idProcesso = idTipoProcesso;
  d->tabela = tabela;
  d->codigoEmpresa = vCodigoEmpresa;
  pnlAnexo->SetVisible(vExibiListaAnexos);
  // The memo starts at topo + 99. At 248 high it ends at topo + 347, just above the attachment
  // panel at topo + 353; at 378 it takes over the room of the hidden panel.
  meMensagens->SetHeight(vExibiListaAnexos ? 248 : 378);

  TDataSet& md = *mdDestinatarios;
  if (md.Active()) md.Close();
  md.Open();
  qryRemetente->Close();
  qryRemetente->ParamByName("id_processo").SetAsFloat(idTipoProcesso);
  qryRemetente->ParamByName("usuario").SetAsString(platform::Trim(core::BuscaUsuarioBanco()));
  qryRemetente->Open();
  grdDestinatariosDBTableView1->GetColumnByFieldName("CODIGO_CLIENTE")->Caption = "Código";
  qryRemetente->First();
  if (!qryRemetente->Eof()) cbRemetente->UserSelectKey(qryRemetente->FieldByName("REMETENTE_DEFAULT").Value());

  const TipoProcesso tipo = tipoDoProcesso(idTipoProcesso);
  // The outer join returns one row with a null address for an entity that has none, so it still
  // appears in the grid. An address without a kind counts as personal.
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "SELECT /*PRG #5211*/ E.CODIGO_ENTIDADE, E.NOME, EE.EMAIL, NVL(EE.TIPO_MAIL, 'PE') TIPO_MAIL\n"
      "  FROM TALVO_VEN.ENTIDADE E, TALVO_VEN.ENTIDADE_EMAIL EE\n"
      " WHERE E.ID_ENTIDADE = :id_entidade AND EE.ID_ENTIDADE (+) = E.ID_ENTIDADE\n"
      " ORDER BY EE.ID_ENTIDADE_EMAIL");
  for (int i = 0; i < ListaEntidade.Count(); ++i) {
    const TEntidade* e = ListaEntidade.Objects(i);
    if (!e) continue;
    q->Close();
    q->ParamByName("id_entidade").SetValue(e->idEntidade);
    q->Open();
    bool primeira = true;
    for (; !q->Eof(); q->Next()) {
      // The entity's first row opens its record and the later ones only add addresses to it. For
      // process 1, rows FI "A", CP "B" and FI "C" end as one record with "A;C".
      if (primeira) {
        md.Append();
        md.FieldByName("SELECIONADO").SetAsInteger(1);
        md.FieldByName("CODIGO_CLIENTE").SetValue(q->FieldByName("CODIGO_ENTIDADE").Value());
        md.FieldByName("RAZAO_SOCIAL").SetAsString(q->FieldByName("NOME").AsString());
        md.FieldByName("ID_ENTIDADE").SetValue(e->idEntidade);
        md.FieldByName("EMAIL").SetAsString("");
        primeira = false;
      }
      if (*tipo.mostrado && q->FieldByName("TIPO_MAIL").AsString() == tipo.mostrado) {
        const std::string atual = md.FieldByName("EMAIL").AsString();
        const std::string email = q->FieldByName("EMAIL").AsString();
        md.FieldByName("EMAIL").SetAsString(atual.empty() ? email : atual + ";" + email);
      }
    }
    // When the id matched no entity the query had no rows and no record was opened, so there is
    // nothing to post.
    if (!primeira) md.Post();
  }
  md.First();
  d->entidades = ListaEntidade;
}

// The file name alone identifies an attachment: a second file of the same name from another folder
// is refused with false. The copy takes its entity from the parameter, not from anexo.idEntidade;
// 0 sends it to everyone. The grid's copy is left to the caller.
bool TF_Notify::adicionarAnexo(const TAnexo& anexo, double idEntidade) {
  if (d->anexos.IndexOf(anexo.nomeArquivo.AsString()) >= 0) return false;
  auto copia = std::make_shared<TAnexo>();
  copia->nomeArquivo = anexo.nomeArquivo;
  copia->caminhoArquivo = anexo.caminhoArquivo;
  copia->tamanhoArquivo = anexo.tamanhoArquivo;
  copia->idEntidade = Variant(idEntidade);
  d->anexos.Add(copia->nomeArquivo.AsString(), copia);
  return true;
}

void TF_Notify::removerAnexo(const std::string& arquivo) {
  // A name that is not in the list is ignored.
  const int i = d->anexos.IndexOf(arquivo);
  if (i >= 0) d->anexos.Delete(i);
}

void TF_Notify::FormShow(TObject* Sender) {
  TF_Single_Form5::FormShow(Sender);
  platform::db::TRxMemoryData& v = d->anexosVisao;
  // Rebuilt on each showing, because attachments added by code through adicionarAnexo reach only
  // d->anexos.
  v.EmptyTable();
  for (int i = 0; i < d->anexos.Count(); ++i) {
    v.Append();
    v.FieldByName("ARQUIVO").SetAsString(d->anexos.Strings(i));
    v.FieldByName("TAMANHO").SetAsString(d->anexos.Objects(i)->tamanhoArquivo.AsString());
    v.Post();
  }
}

void TF_Notify::btnEmailDestinatarioClick(TObject*) {
  TDataSet& md = *mdDestinatarios;
  // Posts an address still being typed, so that it is part of the text the chosen one is appended
  // to.
  if (md.State() == TDataSetState::dsEdit) md.Post();
  if (md.IsEmpty()) return;
  const TipoProcesso tipo = tipoDoProcesso(d->idProcesso);
  // The search form is shared by the whole program and created by the first user of it.
  if (!core::F_PesquisaGlobal2) core::F_PesquisaGlobal2 = Create<core::TF_PesquisaGlobal2>(nullptr);
  // The code is the grid's own read-only number, the kind one of ours.
  const std::string sql =
      "SELECT /*PRG #5211*/ EE.EMAIL \"Email\",\n"
      "       DECODE(EE.TIPO_MAIL, 'FI', 'Financeiro', 'FA', 'Faturamento', 'CO', 'Comercial',\n"
      "              'EX', 'Exportação', 'PE', 'Pessoal', 'CP', 'Compras', 'Transferencia de Arquivos')"
      " \"Tipo de Email\"\n"
      "  FROM TALVO_VEN.ENTIDADE E, TALVO_VEN.ENTIDADE_EMAIL EE\n"
      " WHERE E.CODIGO_ENTIDADE = " +
      numeroTexto(md.FieldByName("CODIGO_CLIENTE").AsFloat()) +
      "\n   AND EE.ID_ENTIDADE = E.ID_ENTIDADE\n   AND EE.TIPO_MAIL <> '" + tipo.excluido + "'";
  const Variant escolhido = core::F_PesquisaGlobal2->Open(sql, 1, 2, 3, core::pgStyle::pgWordSearch);
  if (escolhido.IsClear()) return;
  const std::string atual = md.FieldByName("EMAIL").AsString();
  md.Edit();
  // A chosen address is added after the existing ones with ";", the separator pedacos cuts at;
  // with a blank text it stands alone, so no empty piece comes first.
  md.FieldByName("EMAIL").SetAsString(platform::Trim(atual).empty() ? escolhido.AsString()
                                                                   : atual + ";" + escolhido.AsString());
  md.Post();
}

void TF_Notify::btnLocalizarAssuntoClick(TObject*) {
  if (!core::F_PesquisaGlobal2) core::F_PesquisaGlobal2 = Create<core::TF_PesquisaGlobal2>(nullptr);
  const std::string processo = numeroTexto(d->idProcesso);
  const Variant id = core::F_PesquisaGlobal2->Open(
      "SELECT /*PRG #5211*/ A.ID_AUTO_TEXTO \"Código\", A.ASSUNTO \"Assunto\", A.MENSAGEM \"Mensagem\"\n"
      "  FROM TALVO.AUTO_TEXTO A\n"
      " WHERE A.ID_PROCESSO_NOTIFICACAO = " +
          processo,
      1, 2, 3, core::pgStyle::pgWordSearch);
  if (id.IsClear()) return;
  // Repeats the restriction of the search, so subject and message are read from a text of the same
  // process.
  const std::string condicao = "id_processo_notificacao = " + processo;
  edtAssunto->SetText(core::BuscaValorCampo("TALVO.AUTO_TEXTO", "assunto", "id_auto_texto", condicao, id).AsString());
  // The subject is replaced, but the message is added below what the user has already written.
  meMensagens->Lines().Add(
      core::BuscaValorCampo("TALVO.AUTO_TEXTO", "mensagem", "id_auto_texto", condicao, id).AsString());
  meMensagens->LinesChanged();
}

namespace {

/// Sets SELECIONADO on every record through novo(old value); returns to the first.
template <class F>
void marcaTodos(TDataSet& md, F novo) {
  // A pending edit is closed before the cursor moves through the records.
  if (md.State() == TDataSetState::dsEdit) md.Post();
  for (md.First(); !md.Eof(); md.Next()) {
    const int atual = md.FieldByName("SELECIONADO").AsInteger();
    const int valor = novo(atual);
    // Records whose value would not change are neither edited nor posted.
    if (valor == atual) continue;
    md.Edit();
    md.FieldByName("SELECIONADO").SetAsInteger(valor);
    md.Post();
  }
  md.First();
}

}  // namespace

void TF_Notify::b_SelecionarTodosClick(TObject*) {
  // Only 0 becomes 1; any other value is kept as it is.
  marcaTodos(*mdDestinatarios, [](int v) { return v == 0 ? 1 : v; });
}
void TF_Notify::b_DesmarcarTodosClick(TObject*) {
  marcaTodos(*mdDestinatarios, [](int v) { return v == 1 ? 0 : v; });
}
void TF_Notify::b_InverterSelecaoClick(TObject*) {
  // Any value other than 0 becomes 0, and 0 becomes 1.
  marcaTodos(*mdDestinatarios, [](int v) { return v != 0 ? 0 : 1; });
}

void TF_Notify::btnAnexarArquivoClick(TObject*) {
  if (!OpenDialog1->Execute()) return;
  const std::string caminho = OpenDialog1->FileName;
  std::error_code ec;
  // The error_code form turns a path that cannot be examined into a plain false, and the choice is
  // then dropped without a message.
  if (!std::filesystem::is_regular_file(caminho, ec)) return;
  TAnexo anexo;
  anexo.nomeArquivo = Variant(std::filesystem::path(caminho).filename().string());
  // Only the path is kept. The content is read by notificar when the e-mail is queued, so the file
  // must still be there at that moment.
  anexo.caminhoArquivo = Variant(caminho);
  anexo.tamanhoArquivo = Variant(getTamanhoArquivoFormatado(caminho));
  // Entity 0: a file chosen by hand goes to all the selected recipients. The grid row is appended
  // only after the list has accepted the file, which keeps the two in step.
  if (!adicionarAnexo(anexo, 0)) {
    aviso("ATENÇÃO: O Arquivo \" " + anexo.nomeArquivo.AsString() + "\" já foi anexado. Por favor verifique.");
    return;
  }
  platform::db::TRxMemoryData& v = d->anexosVisao;
  v.Append();
  v.FieldByName("ARQUIVO").SetAsString(anexo.nomeArquivo.AsString());
  v.FieldByName("TAMANHO").SetAsString(anexo.tamanhoArquivo.AsString());
  v.Post();
}

void TF_Notify::btnRemoverAnexoClick(TObject*) {
  platform::db::TRxMemoryData& v = d->anexosVisao;
  if (v.IsEmpty() || lvAnexosDBTableView1->FocusedRecordIndex() < 0) return;
  // The name comes from the current row, so the list entry goes first; once the row is deleted the
  // cursor stands on another record.
  removerAnexo(v.FieldByName("ARQUIVO").AsString());
  v.Delete();
}

void TF_Notify::lvAnexosDblClick(TObject*) {
  platform::db::TRxMemoryData& v = d->anexosVisao;
  if (v.IsEmpty()) return;
  const int i = d->anexos.IndexOf(v.FieldByName("ARQUIVO").AsString());
  if (i >= 0) core::AbreArquivo(d->anexos.Objects(i)->caminhoArquivo.AsString());
}

bool TF_Notify::ValidarEmail(std::string_view email) {
  // Exactly one "@" also proves that the text is not empty, which front() and back() below rely
  // on.
  if (std::count(email.begin(), email.end(), '@') != 1) return false;
  // One dot anywhere is enough; it need not stand after the "@".
  if (email.find('.') == std::string_view::npos) return false;
  const char primeiro = email.front(), ultimo = email.back();
  if (primeiro == '.' || primeiro == '@' || ultimo == '.' || ultimo == '@') return false;
  const std::size_t arroba = email.find('@');
  // The "@" is neither first nor last by now, so both neighbours exist.
  if (email[arroba - 1] == '.' || email[arroba + 1] == '.') return false;
  // Built on the first call and reused by the later ones.
  static const std::set<char32_t> proibidos = [] {
    const std::vector<char32_t> v = codigos(kProibidos);
    return std::set<char32_t>(v.begin(), v.end());
  }();
  // A byte that is not valid UTF-8 comes through as its own value, so a lone E9, which is "é" in
  // Latin-1, is refused just like the UTF-8 letter.
  for (char32_t c : codigos(email))
    if (proibidos.count(c)) return false;
  return true;
}

namespace {

/// The pieces between ";" as the validation reads them: untrimmed, the last one after the last ";".
std::vector<std::string> pedacos(const std::string& texto) {
  // "a;b;" gives "a", "b" and "", and an empty text gives one empty piece. Validation therefore
  // refuses a trailing ";", while gravarEmailsEntidade skips the empty piece.
  std::vector<std::string> r;
  std::size_t inicio = 0;
  for (std::size_t p; (p = texto.find(';', inicio)) != std::string::npos; inicio = p + 1)
    r.push_back(texto.substr(inicio, p - inicio));
  r.push_back(texto.substr(inicio));
  return r;
}

/// The first failure's warning, "" when the e-mail passes.
std::string falhaValidacao(const TNotificacoes& n) {
  // The key and name are added to each warning, since the list may hold several recipients and
  // only the first failure is told.
  const std::string sufixo = n.chave.AsString() + " - " + n.nome.AsString() + "!";
  if (platform::Trim(n.mensagem.AsString()).empty())
    return "É Necessário Informar uma Mensagem para a Entidade: " + sufixo;
  if (platform::Trim(n.remetente.AsString()).empty())
    return "É Necessário Informar o Remetente para a Entidade: " + sufixo;
  if (platform::Trim(n.assunto.AsString()).empty())
    return "É Necessário Informar o Assunto para a Entidade: " + sufixo;
  // Only the ends of the whole text are trimmed; the pieces between separators go to ValidarEmail
  // as they were typed.
  const std::string destino = platform::Trim(n.destinatario.AsString());
  if (destino.empty()) return "É Necessário informar o Email para a Entidade: " + sufixo;
  for (const std::string& email : pedacos(destino))
    if (!TF_Notify::ValidarEmail(email)) return "Email Inválido para a Entidade: " + sufixo;
  return {};
}

}  // namespace

// Registers the recipient's addresses that the entity does not have yet under the process's kind.
// They share one guard, so a failure on one registers none of this entity's. The error is shown
// here and false returned; n.chave must hold the entity's numeric id.
bool TF_Notify::gravarEmailsEntidade(const TNotificacoes& n) {
  const TipoProcesso tipo = tipoDoProcesso(d->idProcesso);
  std::string texto = platform::Trim(n.destinatario.AsString()) + ";";
  std::string limpo;
  // Line breaks are dropped before the cut, which leaves ";" as the only separator.
  for (char c : texto)
    if (c != '\r' && c != '\n') limpo += c;
  // Declared outside the try so that the error message can name the address being handled; it is
  // still blank if the guard itself fails.
  std::string atual;
  try {
    platform::db::TransactionGuard tx(banco());
    for (const std::string& pedaco : pedacos(limpo)) {
      // Lowered here because the query compares with LOWER(EMAIL), and the same text is what gets
      // stored.
      const std::string email = platform::AnsiLowerCase(platform::Trim(pedaco));
      if (email.empty()) continue;
      atual = email;
      auto q = core::NovaQuery();
      q->SQL.SetText(
          "SELECT /*PRG #5211*/ COUNT(*) FROM TALVO_VEN.ENTIDADE_EMAIL\n"
          " WHERE ID_ENTIDADE = :id_entidade AND TIPO_MAIL = :tipo_mail AND LOWER(EMAIL) = :email");
      q->ParamByName("id_entidade").SetAsFloat(n.chave.AsFloat());
      q->ParamByName("tipo_mail").SetAsString(tipo.registrado);
      q->ParamByName("email").SetAsString(email);
      q->Open();
      if (q->Fields(0).AsInteger() > 0) continue;
      // The same query object goes on to the insert, so it is closed, given the new statement and
      // has its parameters set again.
      q->Close();
      q->SQL.SetText(
          "BEGIN\n"
          "  INSERT /*PRG #5211*/ INTO TALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL)\n"
          "  VALUES (TALVO_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, :id_entidade, :tipo_mail, :email);\n"
          "END;");
      q->ParamByName("id_entidade").SetAsFloat(n.chave.AsFloat());
      q->ParamByName("tipo_mail").SetAsString(tipo.registrado);
      q->ParamByName("email").SetAsString(email);
      q->ExecSQL();
    }
    tx.Commit();
    return true;
  } catch (const platform::Exception& e) {
    caixaErro("Não foi possível registrar o e-mail " + atual + " para a Entidade: " + n.chave.AsString() + " - " +
              n.nome.AsString() + "! Erro: " + e.what());
    return false;
  }
}

// Confirms, gathers the ticked recipients, validates them all, queues them and only then registers
// addresses and closes. An early return or an exception leaves the form open.
void TF_Notify::btnEnviarClick(TObject*) {
  if (MessageDlg("Deseja Enviar as Notificações?", TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  TDataSet& md = *mdDestinatarios;
  // An address or tick still being edited must be posted, or the loops below would not see it.
  if (md.State() == TDataSetState::dsEdit) md.Post();
  bool algum = false;
  // Stops at the first ticked record; the loop that builds the list starts again from First.
  for (md.First(); !md.Eof() && !algum; md.Next()) algum = md.FieldByName("SELECIONADO").AsInteger() == 1;
  if (!algum) {
    aviso("ATENÇÃO! Não existe(m) destinatário(s) selecionado(s). Por favor verifique.");
    return;
  }
  try {
    TListaObjetos<TNotificacoes> lista;
    for (md.First(); !md.Eof(); md.Next()) {
      if (md.FieldByName("SELECIONADO").AsInteger() != 1) continue;
      auto n = std::make_shared<TNotificacoes>();
      n->assunto = Variant(edtAssunto->Text());
      n->mensagem = Variant(meMensagens->Text());
      n->remetente = Variant(cbRemetente->Text());
      n->destinatario = Variant(md.FieldByName("EMAIL").AsString());
      n->tabela = Variant(d->tabela);
      n->chave = md.FieldByName("ID_ENTIDADE").Value();
      n->nome = Variant(md.FieldByName("RAZAO_SOCIAL").AsString());
      n->idProcesso = Variant(d->idProcesso);
      n->codigoEmpresa = Variant(d->codigoEmpresa);
      // Each notification gets the full list; notificar picks the files that belong to its entity.
      n->ListaAnexos = d->anexos;
      // The lookup is by text, so the caller must have keyed its entities by the id as the dataset
      // prints it. One that is not found throws before anything is queued.
      const int e = d->entidades.IndexOf(md.FieldByName("ID_ENTIDADE").AsString());
      if (e < 0 || !d->entidades.Objects(e))
        throw platform::Exception("Entidade " + md.FieldByName("ID_ENTIDADE").AsString() +
                                  " não está na lista de entidades.");
      n->Entidade = d->entidades.Objeto(e);
      lista.Add(n->chave.AsString(), n);
    }
    // The whole list is checked before the first insert, so one bad recipient means that no e-mail
    // is queued.
    for (int i = 0; i < lista.Count(); ++i) {
      const std::string falha = falhaValidacao(*lista.Objects(i));
      if (!falha.empty()) {
        aviso(falha);
        return;  // the form stays open with what was typed
      }
    }
    // On false the addresses are not registered and the typed text stays on the form.
    if (!notificar(lista)) return;
    // The result is not used: by now the e-mails are queued, and an address that could not be
    // registered has already shown its own message and does not stop the others.
    for (int i = 0; i < lista.Count(); ++i) gravarEmailsEntidade(*lista.Objects(i));
    aviso("Notificações Geradas com Sucesso!");
    Close();
  } catch (const platform::Exception& e) {
    MessageDlg(std::string("Erro: ") + e.what(), TMsgDlgType::mtError, mbOK);
  }
}

}  // namespace integrations
