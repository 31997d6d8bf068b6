// U_eDocImpressao.cpp - printing and preview through the document manager:
// which selected documents the manager may render, the manager's printer
// (printer mode) or its PDFs downloaded, merged and printed or opened (PDF
// mode, preview), the user's printer preference and the taxable-unit option.
//
// Every reply is tested: a printer-mode refusal, a download that fails or
// gives no PDF is a red line and leaves the document out of what was
// printed. Item 0 of the printer list stays the manager's default printer.
// The documents the manager cannot render (cancelled ones with the
// watermark, those a preview cannot fetch) go to the DANFE conference report;
// the NFS-e's preview shows its own conference report.
#include "edoc/U_eDoc.h"

#include "core/ConexaoEDoc.h"
#include "core/RotinasArquivo.h"
#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/CriaControle.h"
#include "edoc/printing/U_DacteConferencia.h"
#include "edoc/printing/U_DanfeConferencia.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/http/Http.h"
#include "platform/os/AtomicFile.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace edoc {

using namespace platform::vcl;
using core::CriaControle;
using platform::Variant;
using platform::db::TQuery;

namespace {

// This number is the CHAVE under which ids are stored in TALVO.CLAUSULA_IN. previewNFe counts the
// set with the literal 5 in its SQL, so changing the value here means changing that statement too.
constexpr int kSetConferencia = 5;
constexpr int kSetManuais = 25;  ///< hand-typed CT-e, which the manager cannot render
// Caption of item 0 in the printer combo. Code that needs a printer name tests ItemIndex() <= 0
// instead of comparing this text, so the item must stay first in the list.
constexpr const char* kPadrao = "Impressora Padrão eDoc";

/// The action buttons off while it lives, on again (the side buttons too) at its end.
struct BotoesDesligados {
  // Must be a named local declared before the first early return: the destructor then turns the
  // buttons on again on every way out, exceptions and an empty selection included.
  explicit BotoesDesligados(TF_eDoc& f) : f(f) { f.habilitarBotoesManager(false, false); }
  ~BotoesDesligados() { f.habilitarBotoesManager(true, false); }
  TF_eDoc& f;
};

std::string texto(TQuery& q, const char* campo) { return platform::Trim(q.FieldByName(campo).AsString()); }

/// "scheme", "host:port" of an address ("" when it has none).
std::pair<std::string, std::string> origem(const std::string& url) {
  // The authority is cut at the first slash, question mark or hash before the search for '@', so
  // an '@' in the path or query is not taken for the end of a user part. The port stays in the
  // result, and both halves are lower-cased so that baixarArquivo can compare them with ==.
  const auto p = url.find("://");
  if (p == std::string::npos) return {};
  const std::string esquema = platform::LowerCase(url.substr(0, p));
  std::string resto = url.substr(p + 3);
  resto = resto.substr(0, resto.find_first_of("/?#"));
  if (const auto arroba = resto.rfind('@'); arroba != std::string::npos) resto = resto.substr(arroba + 1);
  return {esquema, platform::LowerCase(resto)};
}

/// The closing message of a print: nothing printed, some refused, all printed.
void mensagemImpressao(bool impresso, const std::string& recusadas, bool informaTudo) {
  const std::string lista =
      "Os Documentos " + recusadas + " não serão impressos pois não se encontram Autorizados, Cancelados ou Denegados!";
  // When nothing was printed, this one warning is the whole message. With a mix, the second
  // sentence about the other documents is added. When nothing was refused, the success text
  // appears only if informaTudo is set; previewMDFe passes false because opening the file is
  // feedback enough.
  if (!impresso) MessageDlg(lista, TMsgDlgType::mtWarning, mbOK);
  else if (!recusadas.empty())
    MessageDlg(lista + "\rOS outros Documentos Selecionados foram impressos!", TMsgDlgType::mtWarning, mbOK);
  else if (informaTudo) MessageDlg("Documentos impressos na impressora padrão!", TMsgDlgType::mtInformation, mbOK);
}

/// True, after its warning, when the selection is empty.
bool semSelecao(TQuery& w) {
  // True means the caller must return at once; the warning has already been shown by then.
  if (!w.IsEmpty()) return false;
  MessageDlg("Nenhum Documento Selecionado para ser Impresso!", TMsgDlgType::mtWarning, mbOK);
  return true;
}

/// The taxable-unit option; a failure is a red line, the operation goes on.
void unidadeTributada(TF_eDoc& f) {
  // The exception stops here because the option only changes which unit is printed; letting it
  // through would cancel the whole print or preview.
  try {
    f.configurarImpressaoUnidadeTributada();
  } catch (const std::exception& e) {
    f.exibirLog(e.what(), clRed);
  }
}

/// The company's city as the NFS-e requests carry it: encoded like every
/// other value, so no name can change the request.
std::string cidadeCodificada(TQuery& parametros) {
  // A closed or empty parameter query gives an empty city instead of a failing field read.
  return CodificaCampo(parametros.Active() && !parametros.IsEmpty() ? texto(parametros, "CIDADE") : std::string());
}

/// The NFS-e's image request of the current row (its city encoded).
std::string caminhoRps(const std::string& cidade, TQuery& w) {
  // The city must arrive already encoded, since it is joined in as it is. The result already has
  // its question mark and parameters, so callers extend it with "&...", as in "&url=1" for an
  // address or "&Impressora=" for a direct print.
  return "/ManagerAPIWeb/nfse/imprime?NomeCidade=" + cidade + "&NumRPS=" + texto(w, "NUMERO_DOCUMENTO") +
         "&SerieRPS=" + texto(w, "SERIE") + "&ChaveNota=" + texto(w, "CHAVE_ACESSO");
}

// The separator goes before each number but the first: "12" and then "13" give "12, 13".
void junta(std::string& lista, const std::string& numero) { lista += (lista.empty() ? "" : ", ") + numero; }

std::string nomeMesclado(const char* prefixo) {
  return prefixo + platform::FormatDateTime("ddmmyyyyhhnnss", platform::Now()) + ".pdf";
}

}  // namespace

// ---- controls ---------------------------------------------------------------------------------

void TF_eDoc::montaImpressao() {
  lblImpressao = CriaControle<TLabel>(this, TabSheetNFe, "lblImpressao", 10, 164, 95, 16);
  lblImpressao->SetCaption("Impressão");
  CheckUtilizaImpressaoEdoc = CriaControle<TCheckBox>(this, TabSheetNFe, "CheckUtilizaImpressaoEdoc", 110, 162, 170, 20);
  CheckUtilizaImpressaoEdoc->SetCaption("Utilizar Gerenciador eDoc");
  CheckUtilizaImpressaoEdoc->OnClick = [this](TObject* s) { CheckUtilizaImpressaoEdocClick(s); };
  ComboBoxImpressoras = CriaControle<TComboBox>(this, TabSheetNFe, "ComboBoxImpressoras", 290, 160, 150, 21);
  ComboBoxImpressoras->SetHint("Impressora");
  ComboBoxImpressoras->SetDataCaption("Impressora");
  ComboBoxImpressoras->Items().Add(kPadrao);
  // The handler is named after the close-up event but is wired to OnSelect, so it runs when an
  // item is chosen.
  ComboBoxImpressoras->OnSelect = [this](TObject* s) { ComboBoxImpressorasCloseUp(s); };
  Q_UsuarioPreferencias = core::NovaQuery();
  Q_UsuarioPreferencias->Name = "Q_UsuarioPreferencias";
  Q_UsuarioPreferencias->SQL.SetText(
      "SELECT P.ID_USUARIO_PREFERENCIAS, P.UTILIZA_IMPRESSAO_EDOC, P.IMPRESSORA, P.ID_ENTIDADE\n"
      "  FROM TALVO.USUARIO_PREFERENCIAS P WHERE P.ID_ENTIDADE = :ID_ENTIDADE");
  // With cached updates, the Edit and Post calls in the click and select handlers change just the
  // row held in memory. The lasting write is the separate statement in
  // gravarPreferenciasImpressao.
  Q_UsuarioPreferencias->SetCachedUpdates(true);
}

// ---- the printer preference -------------------------------------------------------------------

void TF_eDoc::carregarPreferenciasImpressao() {
  ComboBoxImpressoras->Items().Clear();
  // MAX without GROUP BY returns one row even when no employee has this user name, and NVL turns
  // its null into 0. The preference query is then opened for entity 0 rather than with an unset
  // parameter. Both sides are upper-cased, so the case of the login does not matter.
  const Variant entidade = core::BuscaValorCampo(
      "TALVO_RH.FUNCIONARIO", "NVL(MAX(ID_ENTIDADE), 0)", "UPPER(USERNAME)", "", Variant(platform::AnsiUpperCase(
                                                                                  platform::Trim(core::BuscaUsuarioBanco()))));
  m_entidadePreferencias = entidade.IsClear() ? 0 : entidade.AsInteger();
  TQuery& q = *Q_UsuarioPreferencias;
  q.Close();
  q.ParamByName("ID_ENTIDADE").SetAsInteger(m_entidadePreferencias);
  q.Open();
  // No preference row counts as not using the manager. The click handler has to run in both cases
  // because it fills or hides the combo; a box already in the wanted state would not fire it,
  // hence the direct call.
  const bool utiliza = !q.IsEmpty() && q.FieldByName("UTILIZA_IMPRESSAO_EDOC").AsInteger() != 0;
  // ticking the box runs its click
  if (CheckUtilizaImpressaoEdoc->Checked() == utiliza) CheckUtilizaImpressaoEdocClick(CheckUtilizaImpressaoEdoc);
  else CheckUtilizaImpressaoEdoc->SetChecked(utiliza);
}

void TF_eDoc::CheckUtilizaImpressaoEdocClick(TObject*) {
  TQuery& q = *Q_UsuarioPreferencias;
  const bool utiliza = CheckUtilizaImpressaoEdoc->Checked();
  // carregarPreferenciasImpressao also reaches this point with no row loaded; Edit is skipped then
  // and only the controls change.
  if (q.Active() && !q.IsEmpty()) {
    q.Edit();
    q.FieldByName("UTILIZA_IMPRESSAO_EDOC").SetAsInteger(utiliza ? 1 : 0);
    q.Post();
  }
  // Emptying the combo also drops its selection, so impressoraSelecionada and impressoraPreferida
  // cannot pick up a printer left from before.
  if (!utiliza) {
    ComboBoxImpressoras->Items().Clear();
    ComboBoxImpressoras->SetVisible(false);
    return;
  }
  ComboBoxImpressoras->SetVisible(true);
  const std::string lista = Q_Parametros->Active() && !Q_Parametros->IsEmpty() ? texto(*Q_Parametros, "IMPRESSORAS_EDOC")
                                                                               : std::string();
  carregarImpressorasEdoc(lista, q.Active() && !q.IsEmpty() ? texto(q, "IMPRESSORA") : std::string());
}

// Rebuilds the combo from a list separated by semicolons and selects the saved printer. With lista
// "Caixa; ;Doca" and salva "Doca", the blank entry is skipped, the items are the default, Caixa
// and Doca, and index 2 is selected. A saved name that is no longer in the list leaves index 0,
// the default.
void TF_eDoc::carregarImpressorasEdoc(const std::string& lista, const std::string& salva) {
  ComboBoxImpressoras->Items().Clear();
  ComboBoxImpressoras->Items().Add(kPadrao);  // the manager's default, never sent by name
  int escolhida = 0;
  std::string resto = platform::Trim(lista);
  while (!resto.empty()) {
    const auto p = resto.find(';');
    // Without a semicolon p is npos, and substr(0, npos) takes the whole remainder; the next line
    // then empties resto, which ends the loop.
    const std::string nome = platform::Trim(resto.substr(0, p));
    resto = p == std::string::npos ? std::string() : platform::Trim(resto.substr(p + 1));
    if (nome.empty()) continue;
    ComboBoxImpressoras->Items().Add(nome);
    if (nome == salva) escolhida = int(ComboBoxImpressoras->Items().Count()) - 1;
  }
  ComboBoxImpressoras->SetItemIndex(escolhida);
}

// Stores the visible text in the cached row, so choosing item 0 stores the caption of the default.
// impressoraPreferida and gravarPreferenciasImpressao look at ItemIndex to keep that caption from
// passing as a printer name.
void TF_eDoc::ComboBoxImpressorasCloseUp(TObject*) {
  TQuery& q = *Q_UsuarioPreferencias;
  if (!q.Active() || q.IsEmpty()) return;
  q.Edit();
  q.FieldByName("IMPRESSORA").SetAsString(ComboBoxImpressoras->Text());
  q.Post();
}

// An empty result stands for the default printer: the box is unticked, nothing is selected (-1) or
// item 0 is. imprimeFacade then sends an empty Impressora parameter.
std::string TF_eDoc::impressoraSelecionada() {
  if (!CheckUtilizaImpressaoEdoc->Checked() || ComboBoxImpressoras->ItemIndex() <= 0) return {};
  return ComboBoxImpressoras->Text();
}

// The counterpart of impressoraSelecionada that reads the preference row and returns Null instead
// of an empty string, so that gerarLinhaImpressoraNFSe can leave its line out altogether.
Variant TF_eDoc::impressoraPreferida() {
  TQuery& q = *Q_UsuarioPreferencias;
  if (!q.Active() || q.IsEmpty() || q.FieldByName("UTILIZA_IMPRESSAO_EDOC").AsInteger() == 0) return Variant::Null();
  // The combo is checked before the stored name because IMPRESSORA may hold the default's caption,
  // written by ComboBoxImpressorasCloseUp.
  if (q.FieldByName("UTILIZA_IMPRESSAO_EDOC").AsInteger() == 1 && ComboBoxImpressoras->ItemIndex() <= 0)
    return Variant::Null();
  const std::string nome = texto(q, "IMPRESSORA");
  return nome.empty() ? Variant::Null() : Variant(nome);
}

// Saves what the controls show, not the cached row. With the box unticked an existing row is kept,
// but its flag becomes 0 and its printer NULL. A database error ends as a red line and does not
// reach the caller.
void TF_eDoc::gravarPreferenciasImpressao() {
  const bool utiliza = CheckUtilizaImpressaoEdoc->Checked();
  // Item 0 becomes an empty string here and NULL in the parameter below, so the default's caption
  // is not saved to the table.
  const std::string impressora =
      utiliza ? (ComboBoxImpressoras->ItemIndex() > 0 ? ComboBoxImpressoras->Text() : std::string()) : std::string();
  try {
    platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
    auto q = core::NovaQuery();
    // A loaded row is updated by its own id; otherwise a new id is drawn from the sequence and the
    // row is tied to the entity found by carregarPreferenciasImpressao, which therefore has to run
    // first.
    const bool existe = Q_UsuarioPreferencias->Active() && !Q_UsuarioPreferencias->IsEmpty();
    if (existe) {
      q->SQL.SetText("UPDATE TALVO.USUARIO_PREFERENCIAS SET UTILIZA_IMPRESSAO_EDOC = :U, IMPRESSORA = :I\n"
                     " WHERE ID_USUARIO_PREFERENCIAS = :ID");
      q->ParamByName("ID").SetValue(Q_UsuarioPreferencias->FieldByName("ID_USUARIO_PREFERENCIAS").Value());
    } else {
      if (!utiliza) return;  // nothing chosen and nothing kept: no row to write
      q->SQL.SetText("INSERT INTO TALVO.USUARIO_PREFERENCIAS (ID_USUARIO_PREFERENCIAS, UTILIZA_IMPRESSAO_EDOC,\n"
                     "       IMPRESSORA, ID_ENTIDADE) VALUES (:ID, :U, :I, :E)");
      q->ParamByName("ID").SetValue(Variant(core::BuscaSequencia("TALVO.SQ_USUARIO_PREFERENCIAS")));
      q->ParamByName("E").SetAsInteger(m_entidadePreferencias);
    }
    q->ParamByName("U").SetAsInteger(utiliza ? 1 : 0);
    q->ParamByName("I").SetValue(impressora.empty() ? Variant::Null() : Variant(impressora));
    q->ExecSQL();
    tx.Commit();
  } catch (const std::exception& e) {
    exibirLog(std::string("Problemas ao gravar a impressora preferida: ") + e.what(), clRed);
  }
}

void TF_eDoc::gerarLinhaImpressoraNFSe(std::vector<std::string>& lista) {
  const Variant impressora = impressoraPreferida();
  if (!impressora.IsClear()) lista.push_back("IMPRESSORA=" + platform::Trim(impressora.AsString()));
}

// ---- requests ---------------------------------------------------------------------------------

void TF_eDoc::configurarImpressaoUnidadeTributada() {
  // Counts the items in set 1 whose commercial and taxable units differ. "CX" against "KG" counts;
  // a null taxable unit is replaced by the item's own unit and does not, and two nulls compare as
  // "-" with "-". One differing item is enough to turn the option on for the whole batch.
  auto q = core::NovaQuery();
  q->SQL.SetText(
      "SELECT COUNT(*) QTD FROM TALVO_NFE.NOTA_FISCAL NF, TALVO_NFE.ITEM_NOTA I\n"
      " WHERE NF.ID_NOTA_FISCAL IN (SELECT C.NUMERO FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 1)\n"
      "   AND I.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL\n"
      "   AND NVL(I.UNIDADE, '-') <> NVL(I.UNIDADE_TRIBUTAVEL, NVL(I.UNIDADE, '-'))");
  q->Open();
  const bool unidade = q->FieldByName("QTD").AsInteger() > 0 || core::BuscaNomeInstalacao() == "DUDIDIVOZIR";
  // The mode is a setting sent apart from the documents, so callers must send it before their
  // first image request. The 0 is sent as well, to undo a 1 left by an earlier batch.
  validaException(m_conexao->Get(std::string("/ManagerAPIWeb/nfe/modo?ImprimirUnidadeTributada=") +
                                 (unidade ? "1" : "0")));
}

std::string TF_eDoc::baixarArquivo(const std::string& resposta, const std::string& nome) {
  const std::string endereco = platform::Trim(resposta);
  // The reply is tested for an error before it is read as an address, so a refusal surfaces with
  // its own message rather than as an invalid address.
  validaException(endereco);
  const auto [esquema, destino] = origem(endereco);
  if (esquema != "http" && esquema != "https")
    throw platform::Exception("O Manager eDoc não devolveu um endereço de download válido para " + nome + ".");
  // the manager's own host gets its cookie; any other address is fetched without it
  if (destino == origem(m_conexao->ServerURL()).second) return IdHTTP1->Get(endereco);
  platform::http::TIdHTTP outro;
  platform::http::AplicaAjustes(outro);
  return outro.Get(endereco);
}

// Turns the manager's reply into a PDF in the user's temporary folder and returns its path, ready
// for MesclaPDF. Each failure is an exception, so a caller never adds a path whose file was not
// completely written.
std::string TF_eDoc::baixarPdf(const std::string& resposta, const std::string& nome) {
  const std::string corpo = baixarArquivo(resposta, nome);
  // An error page can also arrive as a normal download; checking the signature keeps it out of the
  // merge. A body shorter than five bytes, or an empty one, simply compares as different.
  if (corpo.compare(0, 5, "%PDF-") != 0)
    throw platform::Exception("O Manager eDoc não devolveu um PDF para " + nome + ".");
  const std::string pasta = GetNomeDiretorioTemp();
  if (pasta.empty()) throw platform::Exception("Pasta temporária do usuário indisponível.");
  // Folder and name are joined without a separator, so the folder must already end in one.
  const std::string caminho = pasta + nome;
  platform::os::TempFileBeside arquivo(caminho);
  // write may accept fewer bytes than asked. If 4096 of 10000 are taken, feito becomes 4096 and
  // the next call offers the remaining 5904. An interrupted call (EINTR) wrote nothing and is
  // repeated.
  std::size_t feito = 0;
  while (feito < corpo.size()) {
    const ssize_t n = ::write(arquivo.Fd(), corpo.data() + feito, corpo.size() - feito);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw platform::Exception("Problemas ao gravar " + caminho + ": " + std::strerror(errno));
    feito += std::size_t(n);
  }
  // Reached only once every byte is written; an exception in the loop skips it, so a partial file
  // is not committed under the final name.
  arquivo.Commit();
  return caminho;
}

// ---- print --------------------------------------------------------------------------------------

void TF_eDoc::imprimeFacade() {
  BotoesDesligados botoes(*this);
  std::string recusadas;
  bool impresso = false;
  // Encoded once, because the name goes into the query string and may hold spaces or an ampersand.
  const std::string impressora = CodificaCampo(impressoraSelecionada());

  if (abaMDFeAtiva() || abaCTeAtiva()) {
    const bool mdfe = abaMDFeAtiva();
    TQuery& w = mdfe ? selecionarMDFe() : selecionarCTe();
    if (semSelecao(w)) return;
    for (w.First(); !w.Eof(); w.Next()) {
      const std::string s = texto(w, mdfe ? "SITUACAO_MDFE" : "SITUACAO");
      const bool normal = w.FieldByName("FORMA_EMISSAO").AsInteger() == 1;
      // Any FORMA_EMISSAO other than 1 may be printed whatever its situation. With form 1 the
      // situation decides: "E" passes for an MDF-e but is refused for a CT-e.
      const bool imprimivel = mdfe ? (s == "E" || s == "A" || s == "C" || !normal) : (s == "A" || s == "C" || !normal);
      if (!imprimivel) {
        junta(recusadas, texto(w, mdfe ? "NUMERO_MDFE" : "NUMERO_DOCUMENTO"));
        continue;
      }
      const std::string chave = texto(w, "CHAVE_ACESSO");
      // There is no catch around this call, unlike the NF-e loop below: an exception leaves the
      // function, the remaining rows are not sent and the closing message is not shown.
      validaException(m_conexao->Get(
          mdfe ? "/ManagerAPIWeb/mdfe/imprime?ChaveNota=" + chave + "&Impressora=" + impressora +
                     "&ModoImpressao=Impressora&quantidade=1&Url=0"
               : "/ManagerAPIWeb/cte/imprime?ChaveNota=" + chave + "&Url=2&Impressora=&ModoImpressao=impressora"
                                                                   "&quantidade=1"));
      impresso = true;
    }
    mensagemImpressao(impresso, recusadas, true);
    return;
  }

  // NF-e and NFS-e
  const bool nfse = TabSheetNFSe->TabVisible();
  // The set must be emptied before the loop, or ids from an earlier print or preview would come
  // out in this conference report.
  core::LimpaClausulaIn(kSetConferencia);
  TQuery& w = nfse ? selecionarNFSe() : selecionarNFe();
  if (semSelecao(w)) return;
  unidadeTributada(*this);
  w.First();
  // Read from the first row alone and applied to the whole batch, so one run is either all direct
  // printing or all PDF.
  const bool pdf = w.FieldByName("IMPRIME_DOCUMENTO_PDF").AsInteger() != 0;
  const std::string cidade = cidadeCodificada(*Q_Parametros);
  platform::TStringList arquivos;
  bool conferencia = false;
  for (; !w.Eof(); w.Next()) {
    const std::string numero = texto(w, "NUMERO_DOCUMENTO");
    const std::string s = texto(w, "SITUACAO");
    const std::string chave = texto(w, "CHAVE_ACESSO");
    if (s != "A" && w.FieldByName("FORMA_EMISSAO").AsInteger() == 1) {
      // Takes the form 1 documents that are not authorised. A cancelled one with the watermark
      // flag at 1 goes to the conference report and counts as printed; the same one with flag 0 is
      // listed as refused.
      if (s == "C" && w.FieldByName("NFE_TARJA_CANCELADA").AsInteger() == 1) {
        core::InsereClausulaIn(kSetConferencia, Variant(w.FieldByName("ID_NOTA_FISCAL").AsInteger()));
        conferencia = true;
        impresso = true;
      } else {
        junta(recusadas, numero);
      }
      continue;
    }
    const std::string rps = caminhoRps(cidade, w);
    // The try is inside the loop so that one failing document is logged and listed while the rest
    // still go out.
    try {
      if (!pdf) {
        validaException(m_conexao->Get(
            (nfse ? rps : "/ManagerAPIWeb/nfe/imprime?ChaveNota=" + chave) + "&Impressora=" + impressora +
            "&ModoImpressao=Impressora&quantidade=1&Url=0"));
        impresso = true;
      } else {
        const std::string r = m_conexao->Get(nfse ? rps + "&url=1"
                                                  : "/ManagerAPIWeb/nfe/imprime?ChaveNota=" + chave +
                                                        "&url=1&ModoImpressao=PDF");
        // impresso stays untouched here: in PDF mode a download is not yet a print, and the flag
        // is set once the merged file has gone to the printer.
        arquivos.Add(baixarPdf(r, (nfse ? numero : chave) + ".pdf"));
      }
    } catch (const std::exception& e) {
      exibirLog("Documento " + numero + " não impresso: " + e.what(), clRed);
      junta(recusadas, numero);
    }
  }
  if (arquivos.Count() > 0) {
    try {
      const std::string mesclado = core::MesclaPDF(arquivos, nomeMesclado("Danfe"));
      if (core::ImprimeArquivo(mesclado)) impresso = true;
      else exibirLog("Arquivo " + mesclado + " não encontrado para impressão.", clRed);
    } catch (const std::exception& e) {
      exibirLog(std::string("Problemas ao imprimir os documentos: ") + e.what(), clRed);
    }
  }
  mensagemImpressao(impresso, recusadas, true);
  if (conferencia) {
    auto* danfe = new TDanfeConferencia(this, kSetConferencia);
    // Frees the report on leaving the block, also when opening or printing throws.
    platform::UndoGuard libera([danfe] { danfe->Free(); });
    if (danfe->Abrir() > 0) {
      danfe->Tarja("Documento", " ", "Cancelado");
      danfe->Imprimir();
    }
  }
}

// ---- preview ------------------------------------------------------------------------------------

void TF_eDoc::previewFacade() {
  try {
    // The order of the tests matters: NF-e is the fallback for whatever no earlier test claimed.
    if (TabSheetCTe->TabVisible() || abaCTeAtiva()) previewCTe();
    else if (abaMDFeAtiva()) previewMDFe();
    else if (abaNFSeAtiva()) previewNFSe();
    else previewNFe();
  } catch (const platform::EAbort&) {
    throw;
  } catch (const std::exception& e) {
    exibirLog(e.what(), clRed);
  }
}

// Downloads have no catch of their own, so the first failure ends the preview before anything is
// opened, and previewFacade logs it.
void TF_eDoc::previewMDFe() {
  BotoesDesligados botoes(*this);
  TQuery& w = selecionarMDFe();
  if (semSelecao(w)) return;
  platform::TStringList arquivos;
  std::string recusadas;
  for (w.First(); !w.Eof(); w.Next()) {
    const std::string s = texto(w, "SITUACAO_MDFE");
    if (!(s == "E" || s == "A" || s == "C" || w.FieldByName("FORMA_EMISSAO").AsInteger() != 1)) {
      junta(recusadas, texto(w, "NUMERO_MDFE"));
      continue;
    }
    const std::string chave = texto(w, "CHAVE_ACESSO");
    arquivos.Add(baixarPdf(m_conexao->Get("/ManagerAPIWeb/mdfe/imprime?ChaveNota=" + chave + "&Url=1"), chave + ".pdf"));
  }
  mensagemImpressao(arquivos.Count() > 0, recusadas, false);
  if (arquivos.Count() > 0) core::AbreArquivo(core::MesclaPDF(arquivos, nomeMesclado("MDFe")));
}

// The CT-e the manager renders are downloaded and opened; those it cannot
// render (hand-typed, or not authorised) go to the DACTE conference reports.
void TF_eDoc::previewCTe() {
  BotoesDesligados botoes(*this);
  core::LimpaClausulaIn(kSetConferencia);
  core::LimpaClausulaIn(kSetManuais);
  TQuery& w = selecionarCTe();
  bool conferencia = false;
  if (semSelecao(w)) return;
  platform::TStringList arquivos;
  for (w.First(); !w.Eof(); w.Next()) {
    const std::string s = texto(w, "SITUACAO");
    const std::string numero = texto(w, "NUMERO_DOCUMENTO");
    // Narrower than the test in imprimeFacade: of the emission forms, 5 alone passes whatever the
    // situation. A form 3 document that is neither "A" nor "C" goes to a conference set here,
    // though it would be printed there.
    if (!(s == "A" || s == "C" || w.FieldByName("FORMA_EMISSAO").AsInteger() == 5)) {
      core::InsereClausulaIn(w.FieldByName("DOCUMENTO_MANUAL").AsInteger() != 0 ? kSetManuais : kSetConferencia,
                             Variant(w.FieldByName("ID_CTE").AsInteger()));
      conferencia = true;
      continue;
    }
    const std::string chave = texto(w, "CHAVE_ACESSO");
    try {
      arquivos.Add(baixarPdf(m_conexao->Get("/ManagerAPIWeb/cte/imprime?ChaveNota=" + chave + "&url=1"),
                             chave + ".pdf"));
    } catch (const std::exception& e) {
      exibirLog("CT-e " + numero + " não visualizado: " + e.what(), clRed);
    }
  }
  if (arquivos.Count() > 0) core::AbreArquivo(core::MesclaPDF(arquivos, nomeMesclado("Dactes")));
  if (!conferencia) return;
  // One report for each set, the ordinary one first. A set without rows makes Abrir return 0 and
  // shows nothing, and each report is freed before the next is created.
  for (bool manual : {false, true}) {
    auto* dacte = new TDacteConferencia(this, manual);
    platform::UndoGuard libera([dacte] { dacte->Free(); });
    if (dacte->Abrir() > 0) dacte->Visualizar();
  }
}

void TF_eDoc::previewNFSe() {
  BotoesDesligados botoes(*this);
  core::LimpaClausulaIn(kSetConferencia);
  TQuery& w = selecionarNFSe();
  if (semSelecao(w)) return;
  const std::string cidade = cidadeCodificada(*Q_Parametros);
  platform::TStringList arquivos;
  int tarja = 0;
  for (w.First(); !w.Eof(); w.Next()) {
    const std::string s = texto(w, "SITUACAO");
    const std::string numero = texto(w, "NUMERO_DOCUMENTO");
    // Overwritten on each pass, so after the loop it holds the flag of the last selected row,
    // including rows set aside for the report.
    tarja = w.FieldByName("NFE_TARJA_CANCELADA").AsInteger();
    if (s != "A" && w.FieldByName("FORMA_EMISSAO").AsInteger() == 1) {
      core::InsereClausulaIn(kSetConferencia, Variant(w.FieldByName("ID_NOTA_FISCAL").AsInteger()));
      continue;
    }
    try {
      arquivos.Add(baixarPdf(m_conexao->Get(caminhoRps(cidade, w) + "&url=1"), numero + ".pdf"));
    } catch (const std::exception& e) {
      exibirLog("NFS-e " + numero + " não visualizada: " + e.what(), clRed);
    }
  }
  if (arquivos.Count() > 0) core::AbreArquivo(core::MesclaPDF(arquivos, nomeMesclado("Danfe")));
  auto* conferencia = new TDanfeConferencia(this, kSetConferencia, TConferencia::NFSe);
  platform::UndoGuard libera([conferencia] { conferencia->Free(); });
  // The report is created even if no row was set aside; an empty set ends the preview here, after
  // the downloaded PDFs have been opened.
  if (conferencia->Abrir() == 0) return;
  // the last selected row's flag, the report's first document
  conferencia->Q_DanfeConferencia->First();
  if (tarja == 0 && texto(*conferencia->Q_DanfeConferencia, "SITUACAO") == "C") {
    MessageDlg("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!", TMsgDlgType::mtWarning,
               mbOK);
    return;
  }
  conferencia->Visualizar();
}

void TF_eDoc::previewNFe() {
  BotoesDesligados botoes(*this);
  core::LimpaClausulaIn(kSetConferencia);
  TQuery& w = selecionarNFe();
  if (semSelecao(w)) return;
  unidadeTributada(*this);
  exibirLog("Buscando documentos eletrônicos...", clBlack);
  platform::TStringList sDanfes;
  bool ultimaCancelada = false;
  int tarja = 0;
  for (w.First(); !w.Eof(); w.Next()) {
    const std::string numero = texto(w, "NUMERO_DOCUMENTO");
    const std::string s = texto(w, "SITUACAO");
    // Like tarja below, this keeps the value of the last row only; both decide further down
    // whether the report is shown and with which watermark.
    ultimaCancelada = s == "C";
    tarja = w.FieldByName("NFE_TARJA_CANCELADA").AsInteger();
    if (s != "A" && w.FieldByName("FORMA_EMISSAO").AsInteger() == 1) {
      core::InsereClausulaIn(kSetConferencia, Variant(w.FieldByName("ID_NOTA_FISCAL").AsInteger()));
      continue;
    }
    exibirLog("Realizando download da NF-e " + numero + " ...", clBlack);
    const std::string chave = texto(w, "CHAVE_ACESSO");
    try {
      sDanfes.Add(baixarPdf(m_conexao->Get("/ManagerAPIWeb/nfe/imprime?ChaveNota=" + chave + "&url=1&ModoImpressao=PDF"),
                            chave + ".pdf"));
    } catch (const std::exception& e) {
      exibirLog("NF-e " + numero + " não visualizada: " + e.what(), clRed);
    }
    // Lets the log lines appear while the downloads run. The user can act on the window meanwhile,
    // which is why the action buttons are off for the whole method.
    Application->ProcessMessages();
  }
  if (sDanfes.Count() > 0) {
    exibirLog("Donwload realizado com sucesso, abrindo arquivo ...", clBlack);
    core::AbreArquivo(core::MesclaPDF(sDanfes, nomeMesclado("Danfe")));
  }
  auto conferencia = core::NovaQuery();
  conferencia->SQL.SetText("SELECT COUNT(*) QTD FROM TALVO.CLAUSULA_IN C WHERE C.CHAVE = 5");
  conferencia->Open();
  if (conferencia->FieldByName("QTD").AsInteger() == 0) return;
  // With the last row cancelled, flag 0 gives the warning and no report, while flag 1 goes on to
  // the "Cancelado" watermark. If the last row is not cancelled, the report opens with the
  // "Conferência" watermark whatever the flag.
  if (tarja == 0 && ultimaCancelada) {
    MessageDlg("ATENÇÃO! Somente é permitido visualizar uma nota que não esteja cancelada!", TMsgDlgType::mtWarning,
               mbOK);
    return;
  }
  auto* danfe = new TDanfeConferencia(this, kSetConferencia);
  platform::UndoGuard libera([danfe] { danfe->Free(); });
  if (danfe->Abrir() == 0) return;
  // one watermark for the report: the last selected row's
  if (ultimaCancelada) danfe->Tarja("Documento", " ", "Cancelado");
  else danfe->Tarja("Documento", "para", "Conferência");
  danfe->Visualizar();
}

}  // namespace edoc
