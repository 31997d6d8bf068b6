// U_Dados_XML_Novo.cpp - the XML data dialog: its settings and client, the
// document kind and import mode, the file and folder choices kept per user,
// the fetch, the checks and the routing to the import form of the version.
#include "xml_import/U_Dados_XML_Novo.h"

#include "core/ConexaoEDoc.h"
#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/CriaControle.h"
#include "core/forms/Montagem.h"
#include "core/utils/Texto.h"
#include "documents/cte/procCTe_v200.h"
#include "entry_invoice/ManagerEDoc.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/http/Http.h"
#include "platform/os/Paths.h"
#include "platform/os/Preferencias.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/xml/XMLDocument.h"
#include "xml_import/Triagem.h"
#include "xml_import/generation1/U_Nota_Entrada_DE_PARA_Produtos.h"
#include "xml_import/generation2/U_Nota_Entrada_DE_PARA_Produtos_V2_Novo.h"
#include "xml_import/generation3/U_Nota_Entrada_DE_PARA_Produtos_V3_Novo.h"

#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace xml_import {

using namespace platform::vcl;
using platform::Variant;

// Set by the factory at the end of this file when it creates a dialog, and cleared by the
// destructor, so it holds nullptr while no registered dialog exists. A dialog constructed directly
// does not set it.
TF_Dados_XML_Novo* F_Dados_XML_Novo = nullptr;

namespace {

// The preference group shared by salvarRegistro and carregarRegistro. A changed value would leave
// the folders users have already saved under the old group unread.
constexpr const char* kPreferencias = "NotaEntradaImportacaoXML";

constexpr const char* kNaoEncontrada =
    "Nota Fiscal não encontrada! \r\nPor favor, verifique estes passos:\r\n\r\n"
    "1) Integridade do XML ( Pode estar corrompido).\r\n2) Está salvo em formato ANSI.\r\n"
    "Caso afirmativo siga os seguintes passos:\r\n1) Descarte o XML enviado pelo fornecedor.\r\n"
    "2) Efetue o download do XML no site da receita federal utilizando a chave de acesso da nota e o "
    "Certificado Digital.\r\n3) Salve em formato ANSI.\r\n4) Importe novamente na pasta do edoc.\r\n"
    "5) Tente novamente.";

// Shows the message and then leaves through Abort, which throws. Callers therefore need no return
// after it, and the code below a call can rely on the refused case being gone.
[[noreturn]] void aviso(const std::string& texto, TMsgDlgType tipo = TMsgDlgType::mtWarning) {
  MessageDlg(texto, tipo, mbOK);
  platform::Abort();
}

// True only for a regular file. A folder named "nota.xml" gives false, and so does a path that
// stat cannot reach.
bool existeArquivo(const std::string& caminho) {
  struct stat st {};
  return ::stat(caminho.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
bool existePasta(const std::string& caminho) {
  struct stat st {};
  return ::stat(caminho.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/// ".xml" after a name without an extension.
std::string comExtensao(std::string nome) {
  // A dot counts as an extension only after the last separator. In "/notas.2024/nota" the dot
  // comes before the final slash, so the result is "/notas.2024/nota.xml", while "nota.txt" stays
  // as it is.
  const std::size_t barra = nome.find_last_of("/\\");
  const std::size_t ponto = nome.find_last_of('.');
  if (ponto == std::string::npos || (barra != std::string::npos && ponto < barra)) nome += ".xml";
  return nome;
}

/// The file's bytes; raises the reason when it cannot be read or is over the import's limit.
std::string leArquivo(const std::string& caminho) {
  // Binary mode keeps the bytes as stored, with no line-end conversion, so the text that is
  // checked and later written to the backup is the one on disk.
  std::ifstream f(caminho, std::ios::binary);
  if (!f) throw platform::Exception("Não foi possível ler o arquivo " + caminho);
  std::ostringstream s;
  s << f.rdbuf();
  // Tells a read that broke off from a normal end of file. An empty file is no error here and
  // returns "".
  if (f.bad()) throw platform::Exception("Não foi possível ler o arquivo " + caminho);
  return s.str();
}

/// Every "|" outside the root element removed (the manager's delimiter around the text).
std::string semDelimitadores(std::string texto) {
  // The first "<" and the last ">" bound the part that is kept whole. In "|<a>x|y</a>|" they stand
  // at 1 and 10, so the bars at 0 and 11 go and the one at 5 stays, giving "<a>x|y</a>". A text
  // without both marks in that order is returned unchanged.
  const std::size_t inicio = texto.find('<'), fim = texto.rfind('>');
  if (inicio == std::string::npos || fim == std::string::npos || fim < inicio) return texto;
  std::string r;
  for (std::size_t i = 0; i < texto.size(); ++i)
    if (texto[i] != '|' || (i >= inicio && i <= fim)) r += texto[i];
  return r;
}

}  // namespace

// Holds the client and the queries by value, which keeps their headers out of the dialog's own
// header. The public Q_ pointers and IdHTTP1() refer into this object, so they are valid only as
// long as the dialog is.
struct TF_Dados_XML_Novo::Impl {
  platform::http::TIdHTTP http;
  platform::db::TQuery parametros, consultaNota, cnpjDestinatario;
  std::string serverURL, delimitador, grupo, cnpj, ambienteNFe;
  // the last folder import, for moverXML
  std::string arquivo, pastaOrigem, pastaBackup, texto;
};

TF_Dados_XML_Novo::TF_Dados_XML_Novo(TComponent* owner) : TF_Single_Form5(owner), d(std::make_unique<Impl>()) {
  SetName("F_Dados_XML_Novo");
  SetCaption("Dados XML");
  SetBounds(0, 0, 520, 250);
  // Lets the form see keys before the focused edit does. Without it FormKeyDown would miss
  // Ctrl+Shift+M while the cursor is in a field.
  KeyPreview = true;
  Q_ParametrosEDoc = &d->parametros;
  Q_ConsultaNota = &d->consultaNota;
  Q_CNPJDestinatario = &d->cnpjDestinatario;
  for (auto [q, nome] : {std::pair{Q_ParametrosEDoc, "Q_ParametrosEDoc"}, {Q_ConsultaNota, "Q_ConsultaNota"},
                         {Q_CNPJDestinatario, "Q_CNPJDestinatario"}}) {
    q->Name = nome;
    q->DatabaseName = "Data_Base";
  }
  // Joins the document manager settings with the company's own row. A company with no row in
  // PARAMETROS gives an empty result, which ImportaXML turns into null values.
  Q_ParametrosEDoc->SQL.SetText(
      "SELECT P.XML_USUARIO, P.XML_HOST, P.XML_PORTA, P.XML_GRUPO, P.XML_SENHA, P.EDOC_SERIE_SCAN, "
      "P.EDOC_MOTIVOS_CONTINGENCIA, P.EDOC_DELIMITADOR, TALVO.SO_NUMERO(E.CGC) CNPJ, P.IDENTIFICACAO_AMBIENTE_NFE "
      "FROM TALVO_NFE.PARAMETROS P, TALVO_FIS.EMPRESA E WHERE P.CODIGO_EMPRESA = E.CODIGO_EMPRESA "
      "AND E.CODIGO_EMPRESA = :CODIGO_EMPRESA");
  // Looks for a stored entry invoice by company and key. It serves twice in B_ImportaClick: before
  // the form, to refuse an NF-e already entered, and after it, to see whether a folder's document
  // was stored.
  Q_ConsultaNota->SQL.SetText(
      "SELECT NOTA_ENTRADA, DATA_ENTRADA FROM TALVO_MAT.NOTA_ENTRADA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA "
      "AND CHAVE_ACESSO_NFE = :CHAVE_ACESSO");
  Q_CNPJDestinatario->SQL.SetText("SELECT CGC FROM TALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");

  B_Importa = core::forms::NovoBotao(*this, *ToolBar1, "B_Importa", "&Importa", "Importar arquivo");
  B_Importa->OnClick = [this](TObject* s) { B_ImportaClick(s); };
  Importar1 = core::forms::NovoItem(*this, *PopupMenu3, "Importar1", "Importa", "");
  Importar1->OnClick = [this](TObject* s) { B_ImportaClick(s); };

  RGPTIPO = core::CriaControle<TRadioGroup>(this, this, "RGPTIPO", 8, 40, 160, 60);
  RGPTIPO->SetCaption("Tipo Documento");
  RGPTIPO->Items().Add("NFe");
  RGPTIPO->Items().Add("CTe");
  // The index is set before OnClick is assigned, so the handler cannot run while the labels, edits
  // and buttons it changes have not been created yet. RGTipoImportacao below keeps the same order.
  RGPTIPO->SetItemIndex(0);
  RGPTIPO->OnClick = [this](TObject* s) { rdgTipoDocumentoClick(s); };
  RGTipoImportacao = core::CriaControle<TRadioGroup>(this, this, "RGTipoImportacao", 176, 40, 160, 60);
  RGTipoImportacao->SetCaption("Tipo Importação");
  RGTipoImportacao->Items().Add("Arquivo");
  RGTipoImportacao->Items().Add("Pasta");
  RGTipoImportacao->SetItemIndex(0);
  RGTipoImportacao->SetEnabled(false);
  RGTipoImportacao->OnClick = [this](TObject* s) { RGTipoImportacaoClick(s); };

  lblComando = core::CriaControle<TLabel>(this, this, "lblComando", 8, 110, 120, 13);
  lblComando->SetCaption("Chave de Acesso");
  edt_ChaveAcesso = core::CriaControle<TEdit>(this, this, "edt_ChaveAcesso", 8, 126, 440, 21);
  edt_ChaveAcesso->MaxLength = 44;
  b_arquivo = core::CriaControle<TSpeedButton>(this, this, "b_arquivo", 452, 126, 23, 21);
  b_arquivo->SetCaption("...");
  b_arquivo->SetHint("Selecionar arquivo");
  b_arquivo->SetVisible(false);
  b_arquivo->OnClick = [this](TObject* s) { b_arquivoClick(s); };
  // Sits at the same position as b_arquivo. The kind and mode handlers show at most one of the
  // two, so a new mode has to keep them exclusive.
  btnImportacaoPasta = core::CriaControle<TSpeedButton>(this, this, "btnImportacaoPasta", 452, 126, 23, 21);
  btnImportacaoPasta->SetCaption("...");
  btnImportacaoPasta->SetHint("Selecionar pasta");
  btnImportacaoPasta->SetVisible(false);
  btnImportacaoPasta->OnClick = [this](TObject* s) { btnImportacaoPastaClick(s); };
  lblChaveAcesso = core::CriaControle<TLabel>(this, this, "lblChaveAcesso", 8, 156, 120, 13);
  lblChaveAcesso->SetCaption("Chave de Acesso");
  edtChaveAcesso = core::CriaControle<TEdit>(this, this, "edtChaveAcesso", 8, 172, 320, 21);
  edtChaveAcesso->MaxLength = 44;
  lblCaminhoBackup = core::CriaControle<TLabel>(this, this, "lblCaminhoBackup", 8, 200, 120, 13);
  lblCaminhoBackup->SetCaption("Mover para");
  edtCaminhoBackup = core::CriaControle<TEdit>(this, this, "edtCaminhoBackup", 8, 216, 440, 21);
  btnCaminhoBackup = core::CriaControle<TSpeedButton>(this, this, "btnCaminhoBackup", 452, 216, 23, 21);
  btnCaminhoBackup->SetCaption("...");
  btnCaminhoBackup->SetHint("Selecionar pasta de backup");
  btnCaminhoBackup->OnClick = [this](TObject* s) { btnCaminhoBackupClick(s); };
  mostraControlesPasta(false);

  // The button is captured by value because the returned handler outlives this lambda and the
  // constructor. The button must already exist when f3 is called. F3 does nothing while the button
  // is hidden.
  auto f3 = [](TSpeedButton* botao) {
    return [botao](TObject*, WORD& k, TShiftState) {
      if (k == VK_F3 && botao->Visible()) botao->Click();
    };
  };
  edt_ChaveAcesso->OnKeyDown = [this](TObject*, WORD& k, TShiftState) {
    if (k == VK_F3 && b_arquivo->Visible()) b_arquivo->Click();
  };
  edtChaveAcesso->OnKeyDown = edt_ChaveAcesso->OnKeyDown;
  edtCaminhoBackup->OnKeyDown = f3(btnCaminhoBackup);
  edt_ChaveAcesso->OnExit = [this](TObject* s) { edt_ChaveAcessoExit(s); };
  edtCaminhoBackup->OnExit = [this](TObject* s) { edtCaminhoBackupExit(s); };

  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetName("OpenDialog1");
  OpenDialog1->Filter = "xml|*.xml";
  SelecionaPasta = new TFolderDialog(this);
  SelecionaPasta->SetName("SelecionaPasta");
  SelecionaPasta->Title = "Selecione uma pasta";
  OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { FormKeyDown(s, k, sh); };
}

TF_Dados_XML_Novo::~TF_Dados_XML_Novo() {
  // Clears the global only when it points at this dialog, so destroying an older instance does not
  // drop a newer one that has taken its place.
  if (F_Dados_XML_Novo == this) F_Dados_XML_Novo = nullptr;
}

platform::http::TIdHTTP& TF_Dados_XML_Novo::IdHTTP1() { return d->http; }

bool TF_Dados_XML_Novo::cte() const { return RGPTIPO->ItemIndex() != 0; }
// The kind has to be tested too. Going back to NF-e only disables RGTipoImportacao, which may keep
// its index at 1, and the index alone would then still report folder mode.
bool TF_Dados_XML_Novo::pasta() const { return cte() && RGTipoImportacao->ItemIndex() == 1; }

void TF_Dados_XML_Novo::mostraControlesPasta(bool sim) {
  for (TControl* c : std::initializer_list<TControl*>{lblChaveAcesso, edtChaveAcesso, lblCaminhoBackup,
                                                       edtCaminhoBackup, btnCaminhoBackup, btnImportacaoPasta})
    c->SetVisible(sim);
}

// ---- opening -----------------------------------------------------------------------------------

void TF_Dados_XML_Novo::ImportaXML(TObject*, const Variant& CodigoEmpresa) {
  // Kept for the import that runs later inside ShowModal, where the queries and the created form
  // take the company from here.
  codEmpresa = CodigoEmpresa;
  Q_ParametrosEDoc->Close();
  Q_ParametrosEDoc->ParamByName("CODIGO_EMPRESA").SetValue(CodigoEmpresa);
  Q_ParametrosEDoc->Open();
  core::TConfiguracaoEDoc c;
  // Gives null for each setting when the company has no row, so the absence is reported by
  // ParametrosAusentes below instead of by a read from an empty query.
  auto valor = [&](const char* campo) {
    return Q_ParametrosEDoc->IsEmpty() ? Variant::Null() : Q_ParametrosEDoc->FieldByName(campo).Value();
  };
  c.Host = valor("XML_HOST");
  c.Porta = valor("XML_PORTA");
  c.Grupo = valor("XML_GRUPO");
  c.Usuario = valor("XML_USUARIO");
  c.Senha = valor("XML_SENHA");
  c.Delimitador = valor("EDOC_DELIMITADOR");
  c.Cnpj = Q_ParametrosEDoc->IsEmpty() ? "" : core::SomenteNumeros(valor("CNPJ").AsString());
  // Only the first missing setting is raised, and before the client is prepared or the dialog
  // shown. With two missing, the user learns of the second on the next opening.
  const std::vector<std::string> ausentes = core::ParametrosAusentes(c);
  if (!ausentes.empty()) throw platform::Exception(ausentes.front());
  d->delimitador = core::DelimitadorEDoc(c);
  const Variant ambiente = valor("IDENTIFICACAO_AMBIENTE_NFE");
  d->ambienteNFe = ambiente.IsClear() ? "" : ambiente.AsString();
  d->grupo = c.Grupo.AsString();
  d->cnpj = c.Cnpj;
  d->serverURL = core::EnderecoBase(c.Host.AsString(), c.Porta.AsString());
  platform::http::AplicaAjustes(d->http);
  core::PreparaCredenciais(d->http, c, core::TFormaCredencial::Cabecalhos);
  // The opener's flag fixes the kind. When true, CT-e is selected and the group disabled, so the
  // user cannot switch to NF-e. When false, the choice starts at NF-e and stays free.
  RGPTIPO->SetItemIndex(FNotaEntradaNovo ? 1 : 0);
  RGPTIPO->SetEnabled(!FNotaEntradaNovo);
  // Called directly so that captions, buttons and lengths match the kind even when the index set
  // above was already the current one.
  rdgTipoDocumentoClick(RGPTIPO);
  ShowModal();
}

void TF_Dados_XML_Novo::FormCreate(TObject* Sender) {
  TF_Single_Form5::FormCreate(Sender);
  for (TEdit* e : {edt_ChaveAcesso, edtChaveAcesso, edtCaminhoBackup}) e->SetText("");
}

void TF_Dados_XML_Novo::FormShow(TObject* Sender) {
  TF_Single_Form5::FormShow(Sender);
  if (edt_ChaveAcesso->CanFocus()) edt_ChaveAcesso->SetFocus();
}

void TF_Dados_XML_Novo::FormKeyDown(TObject*, WORD& Key, TShiftState Shift) {
  // The mask looks at Ctrl and Shift alone. Both must be down, and another modifier held with them
  // does not stop the switch.
  if (Key != 'M' || (Shift & (ssCtrl | ssShift)) != (ssCtrl | ssShift)) return;
  m_modoDesenvolvedor = !m_modoDesenvolvedor;
  SetCaption(m_modoDesenvolvedor ? "Dados XML - Modo Desenvolvedor Ativado" : "Dados XML");
  // Marks the key as handled, so the focused edit does not act on it as well.
  Key = 0;
}

// ---- kind and mode -----------------------------------------------------------------------------

void TF_Dados_XML_Novo::rdgTipoDocumentoClick(TObject*) {
  edtChaveAcesso->SetText("");
  if (cte()) {
    lblComando->SetCaption("Arquivo XML");
    // The import mode exists only for CT-e. The mode chosen earlier is still in the group, so the
    // controls are set from its index and not reset to file mode.
    RGTipoImportacao->SetEnabled(true);
    const bool p = RGTipoImportacao->ItemIndex() == 1;
    mostraControlesPasta(p);
    b_arquivo->SetVisible(!p);
    if (p) {
      edt_ChaveAcesso->SetText(carregarRegistro("caminho"));
      edtCaminhoBackup->SetText(carregarRegistro("caminhoBackup"));
    } else {
      edt_ChaveAcesso->SetText("");
    }
    // a file or a folder: no key's length
    edt_ChaveAcesso->MaxLength = 0;
  } else {
    lblComando->SetCaption("Chave de Acesso");
    b_arquivo->SetVisible(false);
    RGTipoImportacao->SetEnabled(false);
    mostraControlesPasta(false);
    edt_ChaveAcesso->SetText("");
    // Puts back the key's length, which the CT-e branch lifts to make room for paths.
    edt_ChaveAcesso->MaxLength = 44;
  }
}

void TF_Dados_XML_Novo::RGTipoImportacaoClick(TObject*) {
  edtChaveAcesso->SetText("");
  if (RGTipoImportacao->ItemIndex() == 1) {
    lblComando->SetCaption("Caminho");
    mostraControlesPasta(true);
    b_arquivo->SetVisible(false);
    edt_ChaveAcesso->SetText(carregarRegistro("caminho"));
    edtCaminhoBackup->SetText(carregarRegistro("caminhoBackup"));
  } else {
    // Restores what the folder branch replaced, for example the caption "Caminho" back to "Arquivo
    // XML". The lines after it then settle the controls for file mode.
    rdgTipoDocumentoClick(RGPTIPO);
    mostraControlesPasta(false);
    b_arquivo->SetVisible(true);
    edt_ChaveAcesso->SetText("");
  }
}

void TF_Dados_XML_Novo::b_arquivoClick(TObject*) {
  // A cancelled dialog leaves the field with its present text.
  if (!OpenDialog1->Execute()) return;
  if (RGTipoImportacao->ItemIndex() == 0) edt_ChaveAcesso->SetText(comExtensao(OpenDialog1->FileName));
}

void TF_Dados_XML_Novo::btnImportacaoPastaClick(TObject*) {
  // One folder dialog serves both folder buttons, so its start directory is set on each click.
  // Otherwise it would open at the folder last picked for the other purpose.
  SelecionaPasta->Directory = carregarRegistro("caminho");
  if (!SelecionaPasta->Execute()) return;
  edt_ChaveAcesso->SetText(SelecionaPasta->Directory);
  // Saved at once, because the exit handler runs only when the focus leaves the edit, which
  // picking a folder by button does not require.
  salvarRegistro(SelecionaPasta->Directory, "caminho");
}

void TF_Dados_XML_Novo::btnCaminhoBackupClick(TObject*) {
  SelecionaPasta->Directory = carregarRegistro("caminhoBackup");
  if (!SelecionaPasta->Execute()) return;
  edtCaminhoBackup->SetText(SelecionaPasta->Directory);
  salvarRegistro(SelecionaPasta->Directory, "caminhoBackup");
}

void TF_Dados_XML_Novo::edt_ChaveAcessoExit(TObject*) {
  // For an NF-e the field holds an access key, which must not be saved as a path. An empty field
  // does not overwrite the saved value either.
  if (edt_ChaveAcesso->Text().empty() || !cte()) return;
  if (RGTipoImportacao->ItemIndex() == 0) edt_ChaveAcesso->SetText(comExtensao(edt_ChaveAcesso->Text()));
  salvarRegistro(edt_ChaveAcesso->Text(), "caminho");
}

void TF_Dados_XML_Novo::edtCaminhoBackupExit(TObject*) {
  if (edtCaminhoBackup->Text().empty() || !cte()) return;
  salvarRegistro(edtCaminhoBackup->Text(), "caminhoBackup");
}

// The name is "caminho" or "caminhoBackup". Reader and writer must use the same spelling, since
// the two sides are linked by this text alone.
void TF_Dados_XML_Novo::salvarRegistro(const std::string& pasta, const char* nome) {
  platform::os::GravaPreferencia(kPreferencias, nome, pasta);
}

std::string TF_Dados_XML_Novo::carregarRegistro(const char* nome) const {
  return platform::os::LePreferencia(kPreferencias, nome);
}

// ---- the import --------------------------------------------------------------------------------

std::string TF_Dados_XML_Novo::retornaVersao(const std::string& texto) const {
  if (cte()) {
    // Parsed again here because the method takes plain text and can be called without the import's
    // checks. A text that does not parse gives "", like one without a version.
    platform::xml::TXMLDocument doc;
    if (!doc.TryLoadFromXML(texto)) return {};
    return documents::cte200::GetcteProc(doc)->Get_versao();
  }
  // A plain search of the whole text, so the attribute may be on any element. The order decides
  // when several versions occur: a text holding both "4.00" and "3.10" gives "4.00".
  if (texto.find("versao=\"4.00\"") != std::string::npos) return "4.00";
  if (texto.find("versao=\"3.10\"") != std::string::npos) return "3.10";
  if (texto.find("versao=\"2.00\"") != std::string::npos) return "2.00";
  return {};
}

TF_ImportacaoXML* TF_Dados_XML_Novo::inicializaDePara(const std::string& texto, const std::string& especie) {
  // The same number can lead to different forms by kind: "2.00" opens generation1 for an NF-e and
  // generation2 for a CT-e. A CT-e with any version not named below, even "", goes to generation2,
  // while an NF-e must match exactly or ends in aviso. Since aviso does not return, f is never
  // null after the selection.
  const std::string versao = retornaVersao(texto);
  const bool nfe = especie == "NFE";
  TF_ImportacaoXML* f = nullptr;
  if (nfe ? (versao == "2.00" || versao == "2.0") : versao == "1.04")
    f = Create<generation1::TF_Nota_Entrada_DE_PARA_Produtos>(this);
  else if (nfe ? versao == "4.00" : (versao == "3.00" || versao == "4.00"))
    f = Create<generation3::TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo>(this);
  else if (!nfe || versao == "3.10")
    f = Create<generation2::TF_Nota_Entrada_DE_PARA_Produtos_V2_Novo>(this);
  else
    aviso("Versão de XML não suportada! Apenas permitida versão 2.00, 3.10 e 4.00 do layout da NFe!");
  // From here the form exists, so a failure while it is filled has to free it before the error
  // goes on. The company, state, kind and key are set before CarregaXML and ExecutaWS run.
  try {
    f->CodigoEmpresa = codEmpresa.IsClear() ? 0 : codEmpresa.AsFloat();
    f->UfEmpresa = UfEmpresa;
    f->nEspecie = especie;
    // For a CT-e the field holds a file or folder path, so an empty key is passed instead.
    f->nChaveAcesso = nfe ? platform::Trim(edt_ChaveAcesso->Text()) : std::string();
    f->CarregaXML(texto);
    f->ExecutaWS(especie);
    // Only the generation1 form has this hook. It empties the key field of this dialog when that
    // form calls it.
    if (auto* v1 = dynamic_cast<generation1::TF_Nota_Entrada_DE_PARA_Produtos*>(f))
      v1->AoImportar = [this] { edt_ChaveAcesso->SetText(""); };
  } catch (...) {
    // The dialog owns the form, so without this a failed import would leave a hidden form alive
    // until the dialog itself is destroyed.
    f->Free();
    throw;
  }
  return f;
}

// Every refusal on the way leaves by exception, through aviso or Abort, so each step may assume
// that the earlier ones passed. The kind and mode are read once at the start and used to the end.
void TF_Dados_XML_Novo::B_ImportaClick(TObject*) {
  // 1. the fields
  const bool ehCte = cte(), ehPasta = pasta();
  if (edt_ChaveAcesso->Text().empty()) {
    // The focus is moved before the message because aviso does not return. The same order holds
    // for the checks that follow.
    if (edt_ChaveAcesso->CanFocus()) edt_ChaveAcesso->SetFocus();
    aviso(!ehCte   ? "É necessário informar uma chave de acesso! Por favor Verifique!"
          : ehPasta ? "É necessário informar o caminho! Por favor Verifique!"
                    : "É necessário informar um arquivo XML CTe válido! Por favor Verifique!");
  }
  if (ehPasta) {
    if (edtCaminhoBackup->Text().empty()) {
      if (edtCaminhoBackup->CanFocus()) edtCaminhoBackup->SetFocus();
      aviso("É necessário informar o caminho de backup dos arquivos! Por favor Verifique!");
    }
    if (edtChaveAcesso->Text().empty()) {
      if (edtChaveAcesso->CanFocus()) edtChaveAcesso->SetFocus();
      aviso("É necessário informar a chave a ser localizada! Por favor Verifique!");
    }
    if (edtChaveAcesso->Text().size() != 44) {
      if (edtChaveAcesso->CanFocus()) edtChaveAcesso->SetFocus();
      aviso("Informe uma chave válida! Por favor Verifique!");
    }
  } else if (ehCte) {
    // Repeated from the exit handler, because a speed button or menu item takes no focus and the
    // field may never have been left before the click.
    edt_ChaveAcesso->SetText(comExtensao(edt_ChaveAcesso->Text()));
    if (!existeArquivo(edt_ChaveAcesso->Text())) {
      if (edt_ChaveAcesso->CanFocus()) edt_ChaveAcesso->SetFocus();
      aviso("Arquivo Inexistente !", TMsgDlgType::mtError);
    }
  }

  // 2. the text, checked before any form is made
  std::string texto;
  const std::string chave = platform::Trim(edt_ChaveAcesso->Text());
  const char* legenda = ehCte ? "Erro ao Recuperar XML do Cte! " : "Erro ao importar XML";
  TF_ImportacaoXML* f = nullptr;
  try {
    if (ehPasta) {
      // The paths are copied now, so what is remembered for moverXML does not depend on later
      // edits of the fields.
      const std::string origem = edt_ChaveAcesso->Text(), backup = edtCaminhoBackup->Text();
      std::string achado;
      // A folder that cannot be opened is handled like one without a match: achado stays empty and
      // the user gets the not-found message.
      if (DIR* dir = ::opendir(origem.c_str())) {
        while (dirent* e = ::readdir(dir)) {
          const std::string nome = e->d_name;
          // The extension is compared without regard to case, so "NOTA.XML" counts. The length
          // test leaves out a file named just ".xml" and keeps substr within range.
          const bool xml = nome.size() > 4 && platform::SameText(nome.substr(nome.size() - 4), ".xml");
          // the last file, in name order, whose name holds the key
          if (xml && nome.find(edtChaveAcesso->Text()) != std::string::npos &&
              existeArquivo(platform::os::JoinPath(origem, nome)) && nome > achado)
            achado = nome;
        }
        ::closedir(dir);
      }
      if (achado.empty()) aviso("Arquivo xml não encontrado!");
      texto = leArquivo(platform::os::JoinPath(origem, achado));
      // Done only after the document has been read, so a search that finds nothing creates no
      // folder. mkdir makes just the last level of the path.
      if (!existePasta(backup)) ::mkdir(backup.c_str(), 0777);
      // Remembered for moverXML, which runs after the import form has closed.
      d->arquivo = achado;
      d->pastaOrigem = origem;
      d->pastaBackup = backup;
      d->texto = texto;
    } else if (ehCte) {
      texto = leArquivo(edt_ChaveAcesso->Text());
    } else if (m_modoDesenvolvedor) {
      texto = leArquivo(comExtensao(edt_ChaveAcesso->Text()));
    } else {
      entry_invoice::TXmlEDoc r;
      try {
        r = entry_invoice::TManagerEDoc(d->http, d->serverURL, d->delimitador).Xml(chave, d->grupo, d->cnpj);
      } catch (const platform::http::EIdHTTPProtocolException&) {
        throw;
      } catch (const platform::http::ECredenciaisSemTLS&) {
        throw;
      } catch (const platform::http::EIdException&) {
        // refused, unresolved or silent: the settings to look at, not the client's words
        throw platform::Exception("O gerenciador de documentos (" + d->serverURL +
                                  ") não respondeu. Verifique o host e a porta nos parâmetros de e-Doc da empresa.");
      }
      // Not found is a normal answer with its own advice and leaves as an abort. The error status
      // instead carries its reason in Texto and goes through the common error box below.
      if (r.Status == entry_invoice::TXmlStatus::NaoEncontrado) aviso(kNaoEncontrada);
      if (r.Status == entry_invoice::TXmlStatus::Erro) throw platform::Exception(r.Texto);
      // The bars around the document have to go before the check, which expects XML text. Files
      // read from disk skip this step.
      texto = semDelimitadores(r.Texto);
    }
    // Runs for all four sources alike, before a version is looked for or a form created, so a
    // refused text costs nothing to undo.
    const TriagemResult triagem = Triagem(texto, ehCte ? TipoDocumento::CTe : TipoDocumento::NFe);
    if (!triagem) throw platform::Exception(MensagemErroImportacao(triagem.motivo, chave));
    f = inicializaDePara(texto, ehCte ? "CTE" : "NFE");
  } catch (const platform::EAbort&) {
    // The user has already seen the message from aviso, so the abort passes on without a second
    // box.
    throw;
  } catch (const std::exception& e) {
    // one message, nothing made
    Application->MessageBox(e.what(), legenda, MB_OK | MB_ICONERROR);
    // Stops the click here. f is still null, since inicializaDePara frees its own form when it
    // fails.
    platform::Abort();
  }

  // 3. an NF-e: not imported before, addressed to the company, from a registered supplier
  std::unique_ptr<TF_ImportacaoXML, void (*)(TF_ImportacaoXML*)> forma(f, [](TF_ImportacaoXML* x) { x->Free(); });
  // These checks come after the form is created because two of them need the issuer and recipient
  // it read from the document. The holder above frees the form when one of them aborts.
  if (!ehCte) {
    Q_ConsultaNota->Close();
    Q_ConsultaNota->ParamByName("CODIGO_EMPRESA").SetValue(codEmpresa);
    Q_ConsultaNota->ParamByName("CHAVE_ACESSO").SetAsString(chave);
    Q_ConsultaNota->Open();
    if (!Q_ConsultaNota->IsEmpty())
      aviso("Uma nota de entrada com esta chave de acesso já existe cadastrada no sistema\r\n\r\nDocumento: " +
                Q_ConsultaNota->FieldByName("NOTA_ENTRADA").AsString() + "\r\nData de Entrada: " +
                Q_ConsultaNota->FieldByName("DATA_ENTRADA").AsString(),
            TMsgDlgType::mtError);
    Q_CNPJDestinatario->Close();
    Q_CNPJDestinatario->ParamByName("CODIGO_EMPRESA").SetValue(codEmpresa);
    Q_CNPJDestinatario->Open();
    const std::string cgc = Q_CNPJDestinatario->IsEmpty() ? "" : Q_CNPJDestinatario->Fields(0).AsString();
    // the recipient the created form read from the document
    CNPJDestinatario = f->CNPJDestinatario;
    // Only the digits are compared, so "12.345.678/0001-90" equals "12345678000190". A difference
    // stops the import only when the company's environment setting is "1"; with another value, or
    // none, the import goes on.
    if (core::SomenteNumeros(CNPJDestinatario) != core::SomenteNumeros(cgc) && d->ambienteNFe == "1") {
      Application->MessageBox("CNPJ do Destinatário da Nota não confere com a Empresa selecionada.", "Erro",
                              MB_OK | MB_ICONERROR);
      platform::Abort();
    }
    auto q = core::NovaQuery();
    q->SQL.SetText(
        "SELECT F.CODIGO_FORNECEDOR, F.RAZAO_SOCIAL, E.UF FROM TALVO_MAT.FORNECEDOR F, TALVO_VEN.ENTIDADE E "
        "WHERE F.ID_ENTIDADE = E.ID_ENTIDADE AND E.CPF_CNPJ = :CNPJ");
    q->ParamByName("CNPJ").SetAsString(f->CNPJEmitente);
    q->Open();
    if (q->IsEmpty()) {
      Application->MessageBox("Fornecedor não cadastrado", "Importação XML", MB_OK | MB_ICONINFORMATION);
      platform::Abort();
    }
    // The import form gets the supplier's code from here, so the lookup has to succeed before the
    // form is shown.
    f->codigo_fornecedor = q->FieldByName("CODIGO_FORNECEDOR").AsFloat();
  }

  // 4. the form, modally; a folder's file moves once its invoice is committed
  f->ShowModal();
  // Copied before the form is freed, as f is not valid after forma.reset(). The loop then removes
  // the prefixes, so "NFe3519..." becomes "3519...", the bare key that the query compares.
  std::string chaveDocumento = f->ChaveAcessoNFe;
  for (const char* prefixo : {"NFe", "CTe"})
    for (std::size_t p; (p = chaveDocumento.find(prefixo)) != std::string::npos;) chaveDocumento.erase(p, 3);
  forma.reset();
  if (ehPasta && !chaveDocumento.empty()) {
    // Closing the form does not tell whether the user saved, so the database is asked. The file is
    // moved only when the document's key is found for the company; otherwise it stays in the
    // folder for another try.
    Q_ConsultaNota->Close();
    Q_ConsultaNota->ParamByName("CODIGO_EMPRESA").SetValue(codEmpresa);
    Q_ConsultaNota->ParamByName("CHAVE_ACESSO").SetAsString(chaveDocumento);
    Q_ConsultaNota->Open();
    if (!Q_ConsultaNota->IsEmpty()) moverXML();
  }
  if (edt_ChaveAcesso->CanFocus()) edt_ChaveAcesso->SetFocus();
}

void TF_Dados_XML_Novo::moverXML() {
  // Does nothing outside folder mode, before a first folder import, or after the file has been
  // moved.
  if (!pasta() || d->arquivo.empty()) return;
  const std::string origem = platform::os::JoinPath(d->pastaOrigem, d->arquivo);
  if (!existeArquivo(origem)) return;
  const std::string destino = platform::os::JoinPath(d->pastaBackup, d->arquivo);
  {
    // The move is a write of the remembered text followed by a delete, so it also works when the
    // two folders are on different file systems, where a rename would fail. A file of the same
    // name in the backup folder is overwritten.
    std::ofstream out(destino, std::ios::binary | std::ios::trunc);
    out << d->texto;
    // The flush must succeed before the source is removed below. A failed write raises here and
    // leaves the original file in place.
    if (!out.flush()) throw platform::Exception("Não foi possível gravar o arquivo " + destino);
  }
  std::remove(origem.c_str());
  // Marks the move as done, so a second call returns at the first test.
  d->arquivo.clear();
}

namespace {

// Runs during static initialization and hands the entry-invoice list a way to create the dialog
// without depending on this class. Create is used so that the new dialog is also recorded in
// F_Dados_XML_Novo.
const bool kRegistrado = core::CriaDadosXML().Registra([](TComponent* owner) -> TCustomForm* {
  auto* f = Create<TF_Dados_XML_Novo>(owner);
  F_Dados_XML_Novo = f;
  return f;
});

}  // namespace

// A call from another unit also makes a linker that takes objects from a static library include
// this one, and with it the registration above.
bool DadosXMLRegistrado() { return kRegistrado; }

}  // namespace xml_import
