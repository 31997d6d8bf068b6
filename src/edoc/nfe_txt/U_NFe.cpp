// U_NFe.cpp - the NF-e TXT writer's run: the invoices of the run in set 1,
// their fiscal documents in set 2, the records of each invoice, the text
// rows and the file (both or neither), the invoices without records, the
// question to transmit.
#include "edoc/nfe_txt/U_NFe.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/CriaControle.h"
#include "core/utils/Texto.h"
#include "edoc/nfe_txt/U_NFe_Layout.h"
#include "edoc/nfe_txt/U_NFe_Msg.h"
#include "edoc/nfe_txt/U_NFe_SQL.h"
#include "edoc/printing/U_DanfeConferencia.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Shell.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <initializer_list>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace edoc {

using namespace platform::vcl;
using core::CriaControle;
using platform::Variant;
using platform::db::TQuery;

// Set by GerarNFeEntrada for the length of one run and back to null afterwards.
TF_NFe* F_NFe = nullptr;

namespace {

// Must stay one below the size of TNronf, whose 201 slots are used from index 1.
constexpr int kMaxNotas = 200;
constexpr int kSetNotas = 1;
// Set 2 is filled while the invoices are walked and read by the conference report, so it is
// cleared before the walk and again only after the report.
constexpr int kSetDocumentos = 2;
// U_NFe_Layout.cpp holds the same limit for the text with the referenced invoices added; the two
// values belong together.
constexpr std::size_t kMaxTextoAdicional = 4344;

bool eUmDe(const std::string& tpnf, std::initializer_list<const char*> tipos) {
  for (const char* t : tipos)
    if (tpnf == t) return true;
  return false;
}

// Puts the step's prefix and a CR before the reason. Whatever was caught leaves as a
// platform::Exception, and noreturn lets callers use it as the last statement of a catch.
[[noreturn]] void falha(const char* prefixo, const std::exception& e) {
  throw platform::Exception(std::string(prefixo) + "\r" + e.what());
}

void negrito(TLabel* l, bool sim) {
  l->SetVisible(true);
  l->Font().Style = sim ? fsBold : 0;
  // gerarNFe holds the interface thread, so pending messages are processed here to let the label
  // repaint before the next long step.
  Application->ProcessMessages();
}

std::string texto(TQuery& q, const char* campo) { return q.FieldByName(campo).AsString(); }

/// Writes all of `dados` to the descriptor; false with errno set on a failure.
bool escreveTudo(int fd, const std::string& dados) {
  // write may take fewer bytes than asked. With 10 bytes of which the first call takes 6, the
  // second starts at offset 6 and asks for 4. A call interrupted by a signal is repeated from the
  // same offset.
  std::size_t feito = 0;
  while (feito < dados.size()) {
    const ssize_t n = ::write(fd, dados.data() + feito, dados.size() - feito);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    feito += std::size_t(n);
  }
  return true;
}

}  // namespace

// The queries live as long as the form and are reused from one invoice to the next, which is why
// each is closed before its parameters change.
struct TF_NFe::Impl {
  std::unique_ptr<TQuery> Q_NF = core::NovaQuery();
  std::unique_ptr<TQuery> Q_NFItem = core::NovaQuery();
  std::unique_ptr<TQuery> Q_Busca = core::NovaQuery();
  std::unique_ptr<TQuery> Q_Parametros = core::NovaQuery();
  std::unique_ptr<TQuery> Q_NF_Referenciadas = core::NovaQuery();
  std::unique_ptr<TQuery> Q_infCpl = core::NovaQuery();
  std::unique_ptr<TQuery> Q_TotalNFP = core::NovaQuery();
  std::unique_ptr<TQuery> Q_NPR = core::NovaQuery();
  std::unique_ptr<TQuery> Q_Titulo = core::NovaQuery();

  /// The additional text of the current row of Q_NF (kinds F, A, DE, FE, DS), at most 4344 characters.
  std::string textoAdicional(const std::string& tpnf);
};

// Reads keys from the current row of Q_NF, so that query must be open and standing on the invoice.
// Kinds outside the list, such as ES and EC, get an empty text without a query being run.
std::string TF_NFe::Impl::textoAdicional(const std::string& tpnf) {
  std::string r;
  if (!eUmDe(tpnf, {"F", "A", "DE", "FE", "DS"})) return r;
  TQuery& nf = *Q_NF;
  try {
    Q_infCpl->Close();
    Q_infCpl->ParamByName("SEQUENCIAL_NOTA").SetValue(nf.FieldByName("SEQUENCIAL_NOTA").Value());
    Q_infCpl->ParamByName("CODIGO_EMPRESA").SetValue(nf.FieldByName("CODIGO_EMPRESA").Value());
    Q_infCpl->ParamByName("TPNF").SetAsString(tpnf);
    Q_infCpl->Open();
    for (; !Q_infCpl->Eof(); Q_infCpl->Next()) r += Q_infCpl->FieldByName("OBSERVACAO").AsString() + " ";
    // A cattle purchase also carries the total of Q_TotalNFP and, when there are any, its NPR
    // values after one heading. The keys for both come from the invoice row.
    if (tpnf == "FE") {
      Q_TotalNFP->Close();
      Q_TotalNFP->ParamByName("SEQUENCIAL_NOTA").SetValue(nf.FieldByName("SEQUENCIAL_NOTA").Value());
      Q_TotalNFP->ParamByName("ID_PROPRIEDADE_RURAL").SetValue(nf.FieldByName("ID_PROPRIEDADE_RURAL").Value());
      Q_TotalNFP->ParamByName("ID_ORDEM_COMPRA_GADO").SetValue(nf.FieldByName("ID_ORDEM_COMPRA_GADO").Value());
      Q_TotalNFP->Open();
      if (!Q_TotalNFP->IsEmpty()) r += Q_TotalNFP->FieldByName("NFP_VALOR_TOTAL").AsString();
      Q_NPR->Close();
      Q_NPR->ParamByName("ID_ACERTO").SetValue(nf.FieldByName("ID_ACERTO").Value());
      Q_NPR->Open();
      if (!Q_NPR->IsEmpty()) {
        r += " Desdobramento da(s) NPR(s).:";
        for (; !Q_NPR->Eof(); Q_NPR->Next()) r += Q_NPR->FieldByName("NPR").AsString();
      }
    }
  } catch (const std::exception& e) {
    falha(" - Erro ao selecionar as informações adicionais da nota: ", e);
  }
  // The cut comes after all parts are joined, so the last parts are the ones lost. The size is
  // counted in bytes.
  if (r.size() > kMaxTextoAdicional) r.resize(kMaxTextoAdicional);
  return r;
}

// The labels start hidden, and gerarNFe shows them as it reaches their steps. Queries that are the
// same for all kinds get their SQL here; those that depend on the kind get it in gerarNFe.
TF_NFe::TF_NFe(TComponent* owner) : TForm(owner), d(std::make_unique<Impl>()) {
  SetName("F_NFe");
  SetCaption(" Nota Fiscal Eletrônica");
  Position = TPosition::poScreenCenter;
  SetBounds(0, 0, 360, 130);
  auto rotulo = [&](const char* nome, const char* caption, int y) {
    auto* l = CriaControle<TLabel>(this, this, nome, 12, y, 330, 16);
    l->SetCaption(caption);
    l->SetVisible(false);
    return l;
  };
  lblBuscandoNFs = rotulo("lblBuscandoNFs", "Buscando dados das Notas Fiscais", 10);
  lblMontandoNFe = rotulo("lblMontandoNFe", "Montando estrutura do arquivo NFe", 30);
  lblGravandoNFe = rotulo("lblGravandoNFe", "Gravando arquivo NFe", 50);
  GaugeProgressao = CriaControle<TProgressBar>(this, this, "GaugeProgressao", 12, 80, 330, 20);
  d->Q_infCpl->SQL.SetText(nfe_txt::kSqlInfCpl);
  d->Q_TotalNFP->SQL.SetText(nfe_txt::kSqlTotalNFP);
  d->Q_NPR->SQL.SetText(nfe_txt::kSqlNPR);
  d->Q_Titulo->SQL.SetText(nfe_txt::SqlTitulo());
  d->Q_Parametros->SQL.SetText(
      "SELECT /*PRG #8110*/ PASTA_DESTINO_NFE, NVL(IDENTIFICACAO_AMBIENTE_NFE, 2) IDENTIFICACAO_AMBIENTE_NFE,\n"
      "       TRIM(IP_NFE) IP_NFE, TRIM(PORTA_NFE) PORTA_NFE, TIPO_EMISSOR, IMPRIME_DANFE_CONFERENCIA\n"
      "  FROM TALVO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA");
}

TF_NFe::~TF_NFe() = default;

// Numbers 120 to 125, user ANA, 05032024101500 and the suffix (Romaneio_77) give
// NFe_120-125_ANA_05032024101500(Romaneio_77).txt. An empty suffix adds nothing.
std::string TF_NFe::NomeArquivo(long long de, long long ate, const std::string& usuario, const std::string& quando,
                                const std::string& sufixo) {
  auto limpa = [](std::string s) {
    std::string r;
    for (char c : s)
      if (!std::strchr("\\/:*?\"<>|", c)) r += c;
    return r;
  };
  return "NFe_" + std::to_string(de) + "-" + std::to_string(ate) + "_" + limpa(usuario) + "_" + quando +
         limpa(sufixo) + ".txt";
}

// The settings decide the path. Emitter 2 builds records, text rows and file; emitter 1 only marks
// the documents and goes to the report; others walk the invoices without writing records. Set 1
// must be filled before the kind's query opens, and the form is closed at the end.
void TF_NFe::gerarNFe(const TNronf& nronf, int count, const std::string& tpnf, double nfini, int funcaoEmissor) {
  // The count is checked before nronf is indexed, so the loops below stay within its slots.
  if (count < 0 || count > kMaxNotas)
    throw platform::Exception("Não é possível gerar o arquivo NF-e de mais de 200 notas de uma vez.");
  const nfe_txt::Consultas* t = nfe_txt::ConsultasDoTipo(tpnf);
  if (!t) throw platform::Exception("Tipo de nota desconhecido para o arquivo NF-e: \"" + tpnf + "\"");

  // 1, 2: progress and the company's settings
  GaugeProgressao->Max = count;
  GaugeProgressao->Position = 0;
  lblBuscandoNFs->SetCaption(count < 2 ? "Buscando dados da Nota Fiscal" : "Buscando dados das Notas Fiscais");
  for (TLabel* l : {lblBuscandoNFs, lblMontandoNFe, lblGravandoNFe}) l->SetVisible(false);
  TQuery& par = *d->Q_Parametros;
  par.Close();
  par.ParamByName("CODIGO_EMPRESA").SetValue(core::BuscaEmpresaAtual());
  par.Open();
  const std::string pasta = par.IsEmpty() ? std::string() : texto(par, "PASTA_DESTINO_NFE");
  // A company without a settings row runs as environment 2 and emitter 0, so its invoices are
  // walked but no file comes out. The 2 matches the NVL in the settings query.
  const int ambiente = par.IsEmpty() ? 2 : par.FieldByName("IDENTIFICACAO_AMBIENTE_NFE").AsInteger();
  const int emissor = par.IsEmpty() ? 0 : par.FieldByName("TIPO_EMISSOR").AsInteger();
  const bool conferencia = !par.IsEmpty() && par.FieldByName("IMPRIME_DANFE_CONFERENCIA").AsInteger() == 1;
  const std::string ip = par.IsEmpty() ? std::string() : texto(par, "IP_NFE");
  const std::string porta = par.IsEmpty() ? std::string() : texto(par, "PORTA_NFE");

  // 3: the invoices of the run and their grid lookup
  core::LimpaClausulaIn(kSetNotas);
  TMnota encontradas{};
  int achadas = 0;
  TQuery& busca = *d->Q_Busca;
  busca.SQL.SetText(t->busca);
  for (int i = 1; i <= count; ++i) {
    // The key goes into set 1 before the lookup, so an invoice the lookup does not find still
    // takes part in the run; it is merely absent from the list used at the end.
    core::InsereClausulaIn(kSetNotas, Variant(nronf[std::size_t(i)]));
    busca.Close();
    busca.ParamByName("SEQUENCIAL_NOTA").SetAsInteger(nronf[std::size_t(i)]);
    busca.Open();
    if (busca.IsEmpty()) continue;
    // The increment comes first, so the rows start at index 1 and achadas is also the index of the
    // last one.
    auto& linha = encontradas[std::size_t(++achadas)];
    linha = {platform::IntToStr(nronf[std::size_t(i)]), texto(busca, "NUMERO"), texto(busca, "SERIE"),
             texto(busca, "DESTINATARIO")};
  }

  // 4: the kind's queries
  TQuery& nf = *d->Q_NF;
  TQuery& itens = *d->Q_NFItem;
  TQuery& referenciadas = *d->Q_NF_Referenciadas;
  nf.SQL.SetText(t->nf);
  itens.SQL.SetText(t->itens);
  const bool temReferenciadas = !t->referenciadas.empty();
  if (temReferenciadas) referenciadas.SQL.SetText(t->referenciadas);
  negrito(lblBuscandoNFs, true);
  try {
    nf.Close();
    nf.Open();
    nf.First();
  } catch (const std::exception& e) {
    falha(" - Erro ao selecionar os dados da(s) nota(s): ", e);
  }

  std::vector<std::string> processadas;
  std::string arquivo;
  // The starting values are extremes that the first invoice replaces: numbers 120 and then 118
  // leave menor at 118 and maior at 120.
  long long menor = 999999999, maior = 0;
  core::LimpaClausulaIn(kSetDocumentos);
  std::string nome;
  std::string romaneio;  // the manifest of the last sales invoice
  if (!nf.IsEmpty()) {
    if (funcaoEmissor == 1) {
      Show();
      negrito(lblBuscandoNFs, false);
      negrito(lblMontandoNFe, true);
    }
    // 6: the invoices' records and text rows, in one transaction with the file
    platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
    for (; !nf.Eof(); nf.Next()) {
      const Variant documento = nf.FieldByName("ID_NOTA_FISCAL").Value();
      // Documents are marked for any emitter, before the branches below. An invoice with no fiscal
      // document yet adds nothing to the set.
      if (!documento.IsClear()) core::InsereClausulaIn(kSetDocumentos, Variant(documento.AsInteger()));
      // For emitter 1 the marking above is all the work on an invoice; the rest of the loop is
      // skipped.
      if (emissor == 1) continue;
      GaugeProgressao->Position = GaugeProgressao->Position + 1;
      const int sequencial = nf.FieldByName("SEQUENCIAL_NOTA").AsInteger();
      processadas.push_back(platform::IntToStr(sequencial));
      std::string adicional = d->textoAdicional(tpnf);
      long long numero = 0;
      // Test numbering applies to sales invoices in environment 2 with nfini of 0 or more.
      // Starting at 500, three invoices get 500, 501 and 502, because the increment follows the
      // use.
      if (tpnf == "F" && nfini > -1 && ambiente == 2) numero = static_cast<long long>(nfini++);
      else {
        std::int64_t n = 0;
        // Outside test numbering the invoice's own number is used; a text that is not a whole
        // number counts as 0.
        numero = platform::TryStrToInt64(platform::Trim(texto(nf, "nNF")), n) ? n : 0;
      }
      try {
        itens.Close();
        itens.ParamByName("SEQUENCIAL_NOTA").SetAsInteger(sequencial);
        itens.Open();
      } catch (const std::exception& e) {
        falha(" - Erro ao selecionar os dados do(s) item(ns) da nota: ", e);
      }
      // An emitter other than 1 or 2 stops here: the progress has moved and the items were opened,
      // but no text row or file content is made.
      if (emissor != 2) continue;
      menor = std::min(menor, numero);
      maior = std::max(maior, numero);
      if (temReferenciadas) {
        try {
          referenciadas.Close();
          referenciadas.ParamByName("SEQUENCIAL_NOTA").SetAsInteger(sequencial);
          referenciadas.Open();
        } catch (const std::exception& e) {
          falha(" - Erro ao selecionar os dados da(s) nota(s) referenciada(s): ", e);
        }
        // This walks the referenced invoices to the end; RegistrosNota goes back to the first one
        // itself.
        adicional = nfe_txt::TextoComReferenciadas(adicional, referenciadas, tpnf);
      }
      // Stays null for kinds other than F and A, which tells RegistrosNota to write no billing
      // records.
      TQuery* titulos = nullptr;
      if (eUmDe(tpnf, {"F", "A"})) {
        titulos = d->Q_Titulo.get();
        try {
          titulos->Close();
          titulos->ParamByName("SEQUENCIAL_NOTA").SetAsInteger(sequencial);
          titulos->ParamByName("NFAT").SetAsString(std::to_string(numero));
          titulos->Open();
        } catch (const std::exception& e) {
          falha(" - Erro ao selecionar as informações do(s) título(s): ", e);
        }
      }
      if (tpnf == "F") romaneio = "(Romaneio_" + texto(nf, "SEQUENCIAL_ROMANEIO") + ")";
      const std::string registros = core::RemoveAcentos(nfe_txt::RegistrosNota(
          nf, itens, temReferenciadas ? &referenciadas : nullptr, titulos, tpnf, std::to_string(numero), adicional));
      try {
        auto bloco = core::NovaQuery();
        bloco->SQL.SetText(t->texto);
        // The stored row is complete by itself, with a heading that counts one invoice. The file
        // instead has one heading with the total, so only the bare records are added to arquivo.
        bloco->ParamByName("NOTA").SetAsString("NOTA FISCAL|1|\r" + registros);
        bloco->ParamByName("SEQUENCIAL_NOTA").SetAsInteger(sequencial);
        bloco->ExecSQL();
      } catch (const std::exception& e) {
        falha(" - Erro ao registro de log: ", e);
      }
      arquivo += registros;
    }

    // 7: the file, under a temporary name until the rows commit
    if (emissor == 2) {
      negrito(lblMontandoNFe, false);
      negrito(lblGravandoNFe, true);
      const platform::TDateTime agora = core::BuscaDataServidor();
      // The name can be made only now, when the lowest and highest numbers and the last manifest
      // are known. The time in it is the server's.
      nome = NomeArquivo(menor, maior, core::BuscaUsuarioBanco(), platform::FormatDateTime("ddmmyyyyhhnnss", agora),
                         romaneio);
      const std::string caminho = pasta + "/" + nome;
      auto erroArquivo = [&](const std::string& motivo) {
        return platform::Exception(" - Erro ao salvar o arquivo: " + nome + "\rVerifique se o caminho " + pasta +
                                   " está acessível.\r" + motivo);
      };
      std::unique_ptr<platform::os::TempFileBeside> temporario;
      try {
        temporario = std::make_unique<platform::os::TempFileBeside>(caminho);
      } catch (const std::exception& e) {
        throw erroArquivo(e.what());
      }
      // For emitter 2 each invoice in processadas has its records in arquivo, since any failure
      // leaves the loop by exception, so the count in the heading agrees with the content.
      const std::string conteudo =
          nfe_txt::ParaWindows1252("NOTA FISCAL|" + std::to_string(processadas.size()) + "|\r" + arquivo);
      if (!escreveTudo(temporario->Fd(), conteudo)) throw erroArquivo(std::strerror(errno));
      try {
        // The file takes its final name before the database commits. A failure here leaves the
        // rows uncommitted; a failure of the later commit removes the file again.
        temporario->Commit();
      } catch (const std::exception& e) {
        throw erroArquivo(e.what());
      }
      try {
        tx.Commit();
      } catch (...) {
        ::unlink(caminho.c_str());  // the rows did not stay: neither does the file
        throw;
      }
      MessageDlg("Arquivo " + nome + " gerado com sucesso!\rSalvo em: " + pasta, TMsgDlgType::mtInformation, mbOK);
      lblGravandoNFe->Font().Style = 0;
    } else {
      tx.Commit();
    }
  }

  // 8: the invoices found but not processed
  if (emissor == 2) {
    TMnota semArquivo{};
    int linhas = 0;
    for (int i = 1; i <= achadas; ++i) {
      const auto& e = encontradas[std::size_t(i)];
      // Compared by the key as text, which is why both lists use IntToStr. With 10, 11 and 12
      // found and 10 and 12 processed, the grid gets one row, for 11.
      if (std::find(processadas.begin(), processadas.end(), e[0]) != processadas.end()) continue;
      semArquivo[std::size_t(++linhas)] = {e[0], "Nota: " + e[1], "Série: " + e[2], "Destinatário: " + e[3]};
    }
    if (linhas > 0) {
      Application->CreateForm(F_NFe_Msg);
      // Releases the message form also when filling or showing it throws.
      struct Libera {
        ~Libera() { FreeAndNil(F_NFe_Msg); }
      } libera;
      F_NFe_Msg->preencher_grid(semArquivo, linhas);
      F_NFe_Msg->ShowModal();
    }
  }

  // 9-11: closed; the conference report and the question to transmit
  Close();
  if (funcaoEmissor == 1 && conferencia) {
    auto* danfe = new TDanfeConferencia(this, kSetDocumentos);
    platform::UndoGuard libera([danfe] { danfe->Free(); });
    const int documentos = danfe->Abrir();
    danfe->Visualizar();
    // The question is for the web application alone, and only when the report found at least one
    // document.
    if (emissor == 1 && documentos > 0 &&
        MessageDlg("NF-e(s) gerada(s) com sucesso!\rDeseja transmití-la(s)?", TMsgDlgType::mtConfirmation,
                   mbYesNo) == mrYes)
      platform::os::Shell().Open("http://" + ip + ":" + porta + "/talvo-nfe/");
  }
  // Must follow the report, which reads this set.
  core::LimpaClausulaIn(kSetDocumentos);
}

// ---- the entry-invoice print path ---------------------------------------------------------------

void GerarNFeEntrada(TComponent* owner, int sequencialNotaEntrada) {
  F_NFe = Create<TF_NFe>(owner);
  // Declared right after the creation so that the form is released and F_NFe set to null even when
  // gerarNFe throws.
  struct Libera {
    ~Libera() { FreeAndNil(F_NFe); }
  } libera;
  F_NFe->Show();
  TNronf n{};
  // Slot 0 is unused; gerarNFe starts reading at index 1.
  n[1] = sequencialNotaEntrada;
  F_NFe->gerarNFe(n, 1, "ES", -1, 1);
}

namespace {
// Runs during static initialization, so core can reach the entry print path without including this
// unit. The constant exists to make the registration happen.
const bool kRegistrado = core::GerarNFeEntrada().Registra(&GerarNFeEntrada);
}

}  // namespace edoc
