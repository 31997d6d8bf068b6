// U_EdocImpressaoBoleto.cpp - the boleto form: its datasets, the run, the
// stored boletos and the merged print (U_EdocImpressaoBoleto.h).
#include "banking/boleto/U_EdocImpressaoBoleto.h"

#include "banking/BancoBase.h"
#include "banking/boleto/ArquivoBoleto.h"
#include "banking/boleto/ConsultasBoleto.h"
#include "banking/boleto/Homologacao.h"
#include "banking/boleto/NossoNumero.h"
#include "banking/boleto/SelecaoBoleto.h"
#include "banking/boleto/U_MensagemNossoNumero.h"
#include "banking/boleto/U_Rel_DivergenciaHomologacao.h"
#include "core/RotinasArquivo.h"
#include "core/RotinasBanco.h"
#include "core/utils/Caracteres.h"
#include "core/utils/Texto.h"
#include "core/forms/ContratoEDoc.h"
#include "core/forms/ContratosFaturamento.h"
#include "banking/boleto/PlugBoleto.h"
#include "core/forms/Montagem.h"
#include "core/forms/U_Preview.h"
#include "platform/Exception.h"
#include "platform/UndoGuard.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/os/AtomicFile.h"
#include "platform/print/ppReport.h"
#include "platform/os/Paths.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>


namespace banking {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

// Turns receivable titles into boletos, stores each PDF in the database and prints the run's files
// merged. GerarBoleto drives the run: AbreSelecao opens the rows, then each title either reuses
// its stored PDF or goes through NossoNumeroDaLinha, PreencheBoleto, the homologation check,
// GerarPDF and GravaBoletoGerado. These steps share the current row of Q_Impressao_Boleto_Laser
// and the members Estado, NumeroBoletoTitulo, Banco_Correspondente and blBoleto, so
// NossoNumeroDaLinha must run before PreencheBoleto on the same row. B_ImpressaoLaserClick takes
// the same first steps but prints directly and stores nothing itself. The document manager comes
// in through the functions registered at the end, and two of these create and release the form for
// each call.
TF_eDocImpressaoBoleto* F_eDocImpressaoBoleto = nullptr;
// Outlives the form, so FormCreate clears it again for each new one.
bool AvisoEmailBoletoDado = false;

namespace {

// The constant 1 is enough, because ExisteBoletoGerado only looks at whether a row came back.
constexpr const char* kExisteBoleto =
    "SELECT 1 FROM TALVO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = :SEQ_BOLETO ";

// Newest first, because carregarBoleto reads only the first row. The id breaks the tie between
// boletos created in the same second, the finest step SYSDATE records.
constexpr const char* kBoletoGravado =
    "SELECT /*PRG# 0000*/ T.BOLETO_IMPRESSO, T.NOME_ARQUIVO\n"
    "  FROM TALVO_FIN.TITULO_RECEBER_BOLETO T\n"
    " WHERE T.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER\n"
    " ORDER BY T.DATA_CRIACAO DESC, T.ID_TITULO_RECEBER_BOLETO DESC";

// The id, user and creation date come from the database, not from the caller. The parameters L1 to
// L8 are bound by names built in a loop in GravaBoletoGerado, so they can't be renamed here alone.
constexpr const char* kInsereBoleto =
    "INSERT INTO TALVO_FIN.TITULO_RECEBER_BOLETO (ID_TITULO_RECEBER_BOLETO, SEQUENCIAL_TITULO_RECEBER, "
    "NOME_ARQUIVO, BOLETO_IMPRESSO, USUARIO_CRIACAO, DATA_CRIACAO, ORIGEM, VALOR_BOLETO, JUSTIFICATIVA, "
    "LINHA_INSTRUCAO_1, LINHA_INSTRUCAO_2, LINHA_INSTRUCAO_3, LINHA_INSTRUCAO_4, LINHA_INSTRUCAO_5, "
    "LINHA_INSTRUCAO_6, LINHA_INSTRUCAO_7, LINHA_INSTRUCAO_8, MENSAGEM_COMPLETA)\n"
    "VALUES (TALVO_FIN.SQ_TITULO_RECEBER_BOLETO.NEXTVAL, :SEQUENCIAL_TITULO_RECEBER, :NOME_ARQUIVO, "
    ":BOLETO_IMPRESSO, USER, SYSDATE, :ORIGEM, :VALOR_BOLETO, :JUSTIFICATIVA, :L1, :L2, :L3, :L4, :L5, :L6, :L7, "
    ":L8, :MENSAGEM_COMPLETA)";

constexpr const char* kLinhaDigitavel =
    "UPDATE talvo_fin.titulo_receber SET LINHA_DIGITAVEL_BOLETO = :LINHA_DIGITAVEL "
    "WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER";

// Changes an existing item and adds no row. GravaBoletoGerado uses it instead of the insert when
// ID_SERASA_PEFIN_ITEM is set, and binds L1 to L8 with the same loop.
constexpr const char* kSerasa =
    "UPDATE TALVO_FIN.SERASA_PEFIN_ITEM SET BOLETO_IMPRESSO = :BOLETO_IMPRESSO, NOME_ARQUIVO = :NOME_ARQUIVO, "
    "LINHA_DIGITAVEL = :LINHA_DIGITAVEL, LINHA_INSTRUCAO_1 = :L1, LINHA_INSTRUCAO_2 = :L2, LINHA_INSTRUCAO_3 = :L3, "
    "LINHA_INSTRUCAO_4 = :L4, LINHA_INSTRUCAO_5 = :L5, LINHA_INSTRUCAO_6 = :L6, LINHA_INSTRUCAO_7 = :L7, "
    "LINHA_INSTRUCAO_8 = :L8, LOCAL_PAGAMENTO = :LOCAL_PAGAMENTO WHERE ID_SERASA_PEFIN_ITEM = :ID_SERASA_PEFIN_ITEM";

// Finds the employee by the connected database user. Both sides are trimmed so that padding
// doesn't spoil the match.
constexpr const char* kModoEmissao =
    "select MODO_EMISSAO_DOCUMENTO_EDOC   \n  from TALVO_RH.FUNCIONARIO f\n where trim(f.username) = trim(user) ";

/// The last part of a stored file name (after any folder, either separator).
std::string ultimaParte(const std::string& nome) {
  // Looks for both separators whatever the platform, as the name may have been stored with either:
  // "a\b/Tit5.pdf" gives "Tit5.pdf". A name that ends in a separator gives "".
  const std::size_t barra = nome.find_last_of("/\\");
  return barra == std::string::npos ? nome : nome.substr(barra + 1);
}

// Breaks are dropped, not replaced by a space: "a\r\nb" becomes "ab".
std::string semQuebras(std::string s) {
  std::string r;
  for (char c : s)
    if (c != '\r' && c != '\n') r += c;
  return r;
}


}  // namespace

// ---- creation --------------------------------------------------------------------------------

struct TF_eDocImpressaoBoleto::Impl {
  // Owns the queries; the form's public members are plain pointers to them.
  std::unique_ptr<TQuery> laser = NovaQ_Impressao_Boleto_Laser(), avulso = NovaQ_Impressao_Boleto_Avulsa_Laser(),
                          parametros = NovaQ_Parametros(), financeiro = NovaQ_ParametrosFinanceiro(),
                          cedente = NovaQ_DadosCedente(), agencia = NovaQ_AgenciaBoleto(),
                          observacao = NovaQ_Observacao_Banco(), email = core::NovaQuery(),
                          entidade = core::NovaQuery(), duplicata = core::NovaQuery();
  // Must stay below duplicata: it is built from that pointer, and being declared later it is
  // destroyed first.
  platform::db::TDataSource fonteDuplicata{duplicata.get()};
};

TF_eDocImpressaoBoleto::TF_eDocImpressaoBoleto(TComponent* owner)
    : TFilter(owner), d(std::make_unique<Impl>()) {
  RegistraClassesBanco();
  SetName("F_eDocImpressaoBoleto");
  SetCaption("Detalhe Nota Faturada");
  // From here to DS_Duplicata the members only borrow what d owns. They must not be freed and are
  // valid only as long as the form.
  Q_Impressao_Boleto_Laser = d->laser.get();
  Q_Impressao_Boleto_Avulsa_Laser = d->avulso.get();
  Q_Parametros = d->parametros.get();
  Q_ParametrosFinanceiro = d->financeiro.get();
  Q_DadosCedente = d->cedente.get();
  Q_AgenciaBoleto = d->agencia.get();
  Q_Observacao_Banco = d->observacao.get();
  qryDadosEmail = d->email.get();
  qryEntidade = d->entidade.get();
  Q_Duplicata = d->duplicata.get();
  DS_Duplicata = &d->fonteDuplicata;
  CriaDuplicata();
  qryDadosEmail->Name = "qryDadosEmail";
  qryEntidade->Name = "qryEntidade";
  // The two inherited buttons are switched off as well as hidden; b_Sair closes the form instead.
  B_OK->SetVisible(false);
  B_OK->SetEnabled(false);
  B_Cancela->SetVisible(false);
  B_Cancela->SetEnabled(false);
  b_Sair = core::forms::NovoBotao(*this, *ToolBar1, "b_Sair", "&Sair", "");
  b_Sair->OnClick = [this](TObject* s) { b_SairClick(s); };
  B_ImpressaoLaser = core::forms::NovoBotao(*this, *ToolBar1, "B_ImpressaoLaser", "&Impressão", "");
  B_ImpressaoLaser->SetVisible(false);
  B_ImpressaoLaser->OnClick = [this](TObject* s) { B_ImpressaoLaserClick(s); };
  // Never shown by its runs: as small as its toolbar, with room under it.
  SetBounds(0, 0, std::max(Panel_ToolBar->Width(), 240), Panel_ToolBar->Height() + 40);
  // FormCreate reads the SQL text of the datasets, so they have to be assigned before this event
  // can fire.
  OnCreate = [this](TObject* s) { FormCreate(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
}

TF_eDocImpressaoBoleto::~TF_eDocImpressaoBoleto() {
  // Another instance may be the current one, so only a pointer to this form is cleared. It also
  // keeps the guard in comFormulario from freeing a form that is already gone.
  if (F_eDocImpressaoBoleto == this) F_eDocImpressaoBoleto = nullptr;
}

// Sets the defaults of a run. Callers must set Empresa and the other options after creation, or
// they are overwritten here.
void TF_eDocImpressaoBoleto::FormCreate(TObject*) {
  AvisoEmailBoletoDado = false;
  Empresa = 0;
  ID_SERASA_PEFIN_ITEM = 0;
  // Nonzero sends boletos to the printer; 0 opens them on screen, in the direct print and in the
  // merged one.
  Imprimir = 1;
  // Any other value makes GerarBoleto skip the merged print at the end.
  Faturamento = 0;
  // Untouched copies of both selections. AbreSelecao switches sections and appends an ORDER BY in
  // the query's own text, so each run has to start again from these.
  sql_boleto_laser = Q_Impressao_Boleto_Laser->SQL.Text();
  sql_boleto_avulso = Q_Impressao_Boleto_Avulsa_Laser->SQL.Text();
  auto q = core::NovaQuery();
  q->SQL.SetText("SELECT /*PRG# 9070*/ calculo_faturamento FROM talvo.config_talvo");
  q->Open();
  // An empty configuration table gives "", and so do the two unset values below. AbreSelecao and
  // PreencheBoleto use these members, so they are read once here.
  Metodo_Faturamento = q->IsEmpty() ? "" : q->Fields(0).AsString();
  const Variant mora = core::BuscaConfiguracao("calculo_mora");
  const Variant multa = core::BuscaConfiguracao("calculo_multa");
  Calculo_Mora = mora.IsClear() ? "" : mora.AsString();
  Calculo_Multa = multa.IsClear() ? "" : multa.AsString();
}

void TF_eDocImpressaoBoleto::FormShow(TObject*) { Estado.FlagProtesto = 0; }

void TF_eDocImpressaoBoleto::b_SairClick(TObject*) { Close(); }

// ---- the run ----------------------------------------------------------------------------------

bool TF_eDocImpressaoBoleto::GerenciarGeracaoBoleto(TOperacaoBoleto Operacao, bool Enviar,
                                                    bool SomenteLinhaDigitavel) {
  const core::TGerenciadorEDoc& edoc = core::GerenciadorEDoc();
  // "A" selects by note and mails by title alone; "N" lets a stored boleto be notified again.
  // Viewing passes "I", so a stored boleto is only shown, and the origin becomes "M" only while
  // the manager is open on its NFSe tab.
  std::string origem = "A", operacao = "N";
  if (Operacao == TOperacaoBoleto::opVisualizar) {
    operacao = "I";
    if (edoc.Mostrando() && edoc.AbaNFSeVisivel()) origem = "M";
  }
  // Option 0, today's date and no regeneration: a title that already has a stored boleto gets that
  // one back.
  return GerarBoleto(origem, operacao, 0, platform::Date(), "", false, Enviar, SomenteLinhaDigitavel);
}

bool TF_eDocImpressaoBoleto::GerarBoleto(const std::string& Origem, const std::string& Operacao, int OpcaoValor,
                                         platform::TDateTime DataBase, const std::string& Justificativa,
                                         bool regerar, bool Enviar, bool SomenteLinhaDigitavel) {
  // One failed notification or a failed final print turns this to false, but the loop still
  // handles the remaining titles.
  bool resultado = true;
  bool imprimeNoFim = false;
  platform::TStringList impressao;

  const core::TGerenciadorEDoc& edoc = core::GerenciadorEDoc();
  VDivergenciaHomologacao = false;
  AbreSelecao(edoc.Mostrando() && (edoc.AbaNFeVisivel() || edoc.AbaNFSeVisivel()), Origem == "A",
              Origem == "A" ? " ORDER BY t.nota_saida, t.sequencial_titulo_receber "
                            : " ORDER BY t.sequencial_titulo_receber ",
              DataBase, OpcaoValor, false);
  TQuery& sel = *Q_Impressao_Boleto_Laser;

  // 8: each receivable
  for (sel.First(); !sel.Eof(); sel.Next()) {
    const double seq = sel.FieldByName("SEQUENCIAL_TITULO_RECEBER").AsFloat();
    // One unapproved title ends the whole run, and the merged print is not reached. Boletos of
    // earlier rows stay stored, since GravaBoletoGerado commits title by title. A run for the
    // digitable line only skips this check.
    if (sel.FieldByName("SITUACAO_APROVACAO").AsString() != "A" && !SomenteLinhaDigitavel) {
      MessageDlg("Atenção! Não é permitido gerar Boleto de Títulos a Receber originados de Notas de Saída não "
                 "autorizada!",
                 TMsgDlgType::mtError, mbOK);
      platform::Abort();
    }
    bool listar = false, enviarEmail = false;
    // Decides only about printing and mailing; the boleto is still loaded or generated. For
    // example, an automatic run with Enviar set and the column at 1 stores the title's boleto but
    // neither lists nor mails it.
    if (Origem == "A" && Enviar && sel.FieldByName("NAO_EMITE_BOLETO_FATURAMENTO").AsInteger() == 1) {
      listar = enviarEmail = false;
    } else if (FEnviaBoletoApenasSeNaoExistir == 1) {
      // Has to be asked before this pass stores its own boleto, which would otherwise be found and
      // keep the title out of the print.
      listar = !ExisteBoletoGerado(seq);
      enviarEmail = Enviar;
    } else {
      listar = true;
      enviarEmail = Enviar;
    }
    // One title to be listed is enough to call the merged print, even if that title later yields
    // no file.
    imprimeNoFim = imprimeNoFim || listar;
    // Starts each title from a blank state, so that nothing computed for the previous one carries
    // over.
    Estado = EstadoBoletoTitulo{};
    if (!platform::Trim(sel.FieldByName("SUPPLIER_CODIGO_AUTORIZACAO").AsString()).empty()) regerar = false;

    std::string arquivo;
    bool carregado = false;
    if (!regerar) {
      // An empty name means either that nothing is stored or that loading failed; both lead to
      // generation below.
      arquivo = carregarBoleto(seq);
      carregado = !arquivo.empty();
      if (carregado && Operacao == "N" && !GerarNotificacaoEnvioBoleto(seq, enviarEmail)) resultado = false;
    }
    if (regerar || !carregado) {
      arquivo.clear();
      // True means the title has been handed to the outside component: it is not stored, notified
      // or listed here.
      if (NossoNumeroDaLinha()) continue;  // printed by the outside component; the others go on
      BoletoGerado boleto;
      // Uses the number and the correspondent bank that NossoNumeroDaLinha has just left in the
      // members.
      const std::string substituida = PreencheBoleto(OpcaoValor, false);
      boleto.LinhaDigitavel = core::SomenteNumeros(blBoleto->CodigoBarra().LinhaDigitavel());
      boleto.LocalPagamento = PrimeirosCaracteres(blBoleto->LocalPagamento, 70);
      // The bank's own text, when there is one, takes the place of the boleto's instructions.
      boleto.Linhas = LinhasInstrucao(substituida, blBoleto->Instrucoes);

      VDivergenciaHomologacao = false;
      DadosHomologacao dados{&sel, Q_Parametros, Q_ParametrosFinanceiro, &Estado};
      try {
        ValidaHomologacaoBoleto(dados);
      } catch (...) {
        // An exception is swallowed only when the check has recorded a divergence, which is
        // reported below. Other errors go on to the caller.
        if (!ExisteDivergenciaHomologacao()) throw;
      }
      if (ExisteDivergenciaHomologacao()) {
        F_Rel_DivergenciaHomologacao = Create<TF_Rel_DivergenciaHomologacao>(nullptr);
        // Releases the report on both ways out of this block, the continue and an exception.
        platform::UndoGuard libera([] {
          F_Rel_DivergenciaHomologacao->Free();
          F_Rel_DivergenciaHomologacao = nullptr;
        });
        MessageDlg("Chave inválida! Não é possível gerar o boleto porque a parametrização homologada foi alterada!",
                   TMsgDlgType::mtError, mbOK);
        F_Rel_DivergenciaHomologacao->Pr_ImprimeDivergenciaHomologacao();
        VDivergenciaHomologacao = true;
        // The title gets no PDF and no stored row, and the run moves on to the next one.
        continue;
      }
      // an error from here on reaches the caller: the run ends
      boleto.Arquivo = blBoleto->GerarPDF("X", Origem, boleto.MensagemInstrucao);
      boleto.Origem = Origem;
      boleto.SequencialTitulo = seq;
      boleto.Valor = sel.FieldByName("VALOR").AsFloat();
      boleto.Justificativa = Justificativa;
      // Reads the PDF back from boleto.Arquivo, so it must come after GerarPDF and after all the
      // fields are filled.
      GravaBoletoGerado(boleto);
      arquivo = boleto.Arquivo;
      // The automatic run notifies by title, the others pass the file just generated. Both come
      // after the boleto is stored.
      const bool enviado = Origem == "A" ? GerarNotificacaoEnvioBoleto(seq, enviarEmail)
                                         : GerarNotificacaoEnvioBoleto(seq, arquivo, enviarEmail);
      if (!enviado) resultado = false;
    }
    if (listar && !arquivo.empty()) impressao.Add(arquivo);
  }
  // 9: the merged print
  if (imprimeNoFim && Faturamento == 0 && !ImprimeBoletosGerados(impressao)) resultado = false;
  return resultado;
}

void TF_eDocImpressaoBoleto::AbreSelecao(bool Avulso, bool PorNota, const std::string& Ordem,
                                         platform::TDateTime DataBase, int OpcaoValor, bool SempreTestaPrimeira) {
  // Both selections run through this one query; the "avulso" text is loaded into it, so the rest
  // of the code reads rows from a single place.
  TQuery& sel = *Q_Impressao_Boleto_Laser;
  sel.Close();
  sel.SQL.Clear();
  sel.SQL.SetText(Avulso ? sql_boleto_avulso : sql_boleto_laser);
  // Switches both sections off first, then exactly one on, so the two criteria can never be active
  // together.
  core::AtivaSecoesSQL(sel, {"CRITERIO-00", "CRITERIO-01"}, false);
  core::AtivaSecoesSQL(sel, {PorNota ? "CRITERIO-01" : "CRITERIO-00"}, true);
  // The order goes on the end of the text, so it must be added after the sections are set and
  // before opening.
  sel.SQL.Add(Ordem);
  sel.ParamByName("DATA_BASE").SetAsDateTime(DataBase);
  sel.ParamByName("OPCAO_VALOR").SetAsInteger(OpcaoValor);
  sel.Open();
  // Ends the caller's run too, so code after AbreSelecao can count on a current row.
  if (sel.IsEmpty()) {
    MessageDlg("Não há boletos a serem impressos!", TMsgDlgType::mtError, mbOK);
    platform::Abort();
  }
  // the first row's bank and account
  if (SempreTestaPrimeira || platform::Trim(sel.FieldByName("SUPPLIER_CODIGO_AUTORIZACAO").AsString()).empty()) {
    // Tests the first row only. A row with an authorization code skips both tests, unless
    // SempreTestaPrimeira asks for them as the direct print does.
    if (sel.FieldByName("CODIGO_BANCO").IsNull()) {
      MessageDlg("O título referente a nota " + sel.FieldByName("NOTA_SAIDA").AsString() +
                     " não esta relacionado a nenhum banco!",
                 TMsgDlgType::mtError, mbOK);
      platform::Abort();
    }
    if (sel.FieldByName("CONTA_CORRENTE_DEFAULT").IsNull()) {
      MessageDlg("Não existe Conta Corrente cadastrada no título e nenhuma conta default neste banco!",
                 TMsgDlgType::mtError, mbOK);
      platform::Abort();
    }
  }
  // the merge needs no outside component here (MesclaPDF); the run's company data
  AbreParametrosFinanceiro(sel.FieldByName("CODIGO_EMPRESA").Value());
  // Opened once, with the first row's company, and shared by the titles of the run.
  Q_Parametros->Close();
  Q_Parametros->ParamByName("codigo_empresa").SetValue(sel.FieldByName("CODIGO_EMPRESA").Value());
  Q_Parametros->Open();
  Q_DadosCedente->Close();
  // The company is worked out from EMPRESA_LOCAL and the billing method, which FormCreate must
  // have read by now.
  Q_DadosCedente->ParamByName("EMPRESA")
      .SetAsFloat(EmpresaDadosCedente(sel.FieldByName("EMPRESA_LOCAL").AsFloat(), Metodo_Faturamento));
  Q_DadosCedente->Open();
}

// The parameter hides the form's member Empresa inside this method. Closing first makes the new
// value take effect on reopening.
void TF_eDocImpressaoBoleto::AbreParametrosFinanceiro(const Variant& Empresa) {
  Q_ParametrosFinanceiro->Close();
  Q_ParametrosFinanceiro->ParamByName("CODIGO_EMPRESA").SetValue(Empresa);
  Q_ParametrosFinanceiro->Open();
}

// Prepares the current row's number and bank data, and returns true if the outside component took
// the title. On false, Q_AgenciaBoleto stays open on purpose: PreencheBoleto reads it and then
// closes it.
bool TF_eDocImpressaoBoleto::NossoNumeroDaLinha() {
  TQuery& sel = *Q_Impressao_Boleto_Laser;
  Banco_Correspondente = sel.FieldByName("BANCO_CORRESPONDENTE").Value();
  conta_correspondente = sel.FieldByName("SEQ_CONTA_CORRESPONDENTE").Value();
  Q_AgenciaBoleto->Close();
  Q_AgenciaBoleto->ParamByName("SEQUENCIAL_CONTA_CORRENTE").SetValue(sel.FieldByName("SEQ_CONTA_CORRENTE_DEFAULT").Value());
  Q_AgenciaBoleto->ParamByName("SEQ_CONTA_CORRESPONDENTE").SetValue(conta_correspondente);
  Q_AgenciaBoleto->Open();
  NumeroBoletoTitulo = GeraNossoNumero(sel.FieldByName("SEQUENCIAL_TITULO_RECEBER").AsFloat());
  const bool correspondente = !Banco_Correspondente.IsClear();
  // A correspondent bank replaces the row's bank, and its account replaces the default account.
  // With CODIGO_BANCO 10 and BANCO_CORRESPONDENTE 20, the range is checked for 20.
  banco_NN = correspondente ? Banco_Correspondente.AsFloat() : sel.FieldByName("CODIGO_BANCO").AsFloat();
  sequencial_conta =
      correspondente ? conta_correspondente.AsFloat() : sel.FieldByName("SEQ_CONTA_CORRENTE_DEFAULT").AsFloat();
  // Runs before the branch below, so titles for the outside component are checked as well.
  VerificaFaixaNossoNumero(Variant(banco_NN), Variant(sequencial_conta));
  if (sel.FieldByName("UTILIZA_BOLETO_EXT").AsInteger() != 1) return false;
  // the outside component prints this one
  if (sel.FieldByName("CODIGO_BANCO").AsInteger() == 104 && !NumeroBoletoTitulo.empty()) NumeroBoletoTitulo.erase(0, 1);
  // By now a nonempty number of bank 104 has lost its first character: "1234" has become "234".
  ImprimeBoletoExt();
  return true;
}

// Fills a new blBoleto from the current row and returns the bank's note with its variables
// replaced, or "" when there is none. The caller then takes the instruction lines from the boleto
// itself.
std::string TF_eDocImpressaoBoleto::PreencheBoleto(int OpcaoValor, bool Direta) {
  TQuery& sel = *Q_Impressao_Boleto_Laser;
  // A fresh object for each title, so no instruction or option of the previous one remains.
  blBoleto = std::make_unique<TblTitulo>();
  Q_Observacao_Banco->Close();
  Q_Observacao_Banco->ParamByName("SEQUENCIAL_CONTA_CORRENTE")
      .SetValue(sel.FieldByName("SEQ_CONTA_CORRENTE_DEFAULT").Value());
  Q_Observacao_Banco->ParamByName("BANCO").SetValue(
      !Banco_Correspondente.IsClear() ? Banco_Correspondente : sel.FieldByName("CODIGO_BANCO").Value());
  Q_Observacao_Banco->Open();
  // Copied out now because the query is closed before the text is used.
  const std::string observacao =
      Q_Observacao_Banco->IsEmpty() ? "" : Q_Observacao_Banco->FieldByName("OBSERVACAO_BOLETO").AsString();
  // Carries pointers to the form's open queries, so they may be closed only after
  // PreencheBoletoTitulo returns.
  ContextoBoletoTitulo contexto;
  contexto.Parametros = Q_Parametros;
  contexto.ParametrosFinanceiro = Q_ParametrosFinanceiro;
  contexto.DadosCedente = Q_DadosCedente;
  contexto.AgenciaBoleto = Q_AgenciaBoleto;
  contexto.ObservacaoBanco = Q_Observacao_Banco;
  contexto.MetodoFaturamento = Metodo_Faturamento;
  contexto.CalculoMora = Calculo_Mora;
  contexto.OpcaoValor = OpcaoValor;
  contexto.NumeroBoletoTitulo = NumeroBoletoTitulo;
  contexto.Consultas = ConsultasObservacaoBanco();
  contexto.ImpressaoDireta = Direta;
  PreencheBoletoTitulo(*blBoleto, sel, contexto, Estado);
  Q_AgenciaBoleto->Close();
  Q_Observacao_Banco->Close();
  if (observacao.empty()) return "";
  // The substitution works on a copy, so whatever it changes does not reach Estado, which the
  // homologation check reads next.
  EstadoBoletoTitulo outro = Estado;
  return SubstituiVariaveisObservacao(observacao, blBoleto->GeraObsevacaoPadraoVariaveis, OpcaoValor, sel,
                                      contexto.Consultas, outro);
}

// ---- the document manager's calls -------------------------------------------------------------------

namespace {

/// The form for one call of the document manager, released with the guard.
template <class F>
auto comFormulario(double empresa, F&& f) {
  // Creates the form in the global pointer and releases it when the call ends, by a return or by
  // an exception. The result of f is formed before the release, so it must not refer to the form.
  Application->CreateForm(F_eDocImpressaoBoleto);
  platform::UndoGuard libera([] {
    // The pointer may already be null if the form was destroyed during the call.
    if (F_eDocImpressaoBoleto) F_eDocImpressaoBoleto->Free();
    F_eDocImpressaoBoleto = nullptr;
  });
  // Must follow the creation, because FormCreate sets Empresa to 0.
  F_eDocImpressaoBoleto->Empresa = empresa;
  return f(*F_eDocImpressaoBoleto);
}

}  // namespace

bool GerenciarBoletosDocumentos(double Empresa, int EnviaBoletoApenasSeNaoExistir, TOperacaoBoleto Operacao,
                                bool Enviar, bool SomenteLinhaDigitavel) {
  return comFormulario(Empresa, [&](TF_eDocImpressaoBoleto& f) {
    // GerarBoleto looks at this option for each title, so it is set before the run starts.
    f.SetEnviaBoletoApenasSeNaoExistir(EnviaBoletoApenasSeNaoExistir);
    return f.GerenciarGeracaoBoleto(Operacao, Enviar, SomenteLinhaDigitavel);
  });
}

bool VisualizaDuplicatas(double Empresa) {
  return comFormulario(Empresa, [](TF_eDocImpressaoBoleto& f) {
    f.Q_Duplicata->Close();
    f.Q_Duplicata->Open();
    // With no duplicates, no preview appears and the caller gets false.
    if (f.Q_Duplicata->IsEmpty()) return false;
    f.ppRpDuplicata->DeviceType = "Screen";
    auto* preview = Create<core::TF_Preview>(&f);
    // The preview is owned by the form but freed here first; the guard in comFormulario releases
    // the form afterwards.
    platform::UndoGuard libera([preview] { preview->Free(); });
    preview->Execute(f.ppRpDuplicata);
    f.Q_Duplicata->Close();
    return true;
  });
}

// ---- the direct print -------------------------------------------------------------------------------

void TF_eDocImpressaoBoleto::B_ImpressaoLaserClick(TObject*) {
  const core::TGerenciadorEDoc& edoc = core::GerenciadorEDoc();
  // Takes the date from the server and always tests the first row's bank and account.
  AbreSelecao(edoc.AbaNFeVisivel(), true, " ORDER BY t.nota_saida ", core::BuscaDataServidor(), 0, true);
  TQuery& sel = *Q_Impressao_Boleto_Laser;
  for (sel.First(); !sel.Eof(); sel.Next()) {
    Estado = EstadoBoletoTitulo{};
    if (NossoNumeroDaLinha()) continue;
    PreencheBoleto(0, true);
    // Read again for each row, since its company may differ from the first row's.
    AbreParametrosFinanceiro(sel.FieldByName("CODIGO_EMPRESA").Value());
    if (!Q_ParametrosFinanceiro->IsEmpty()) {
      const bool comprovante = Q_ParametrosFinanceiro->FieldByName("IMPRIME_COMPROVANTE_ENTREGA").AsInteger() == 1;
      // When the company has no parameters, the boleto keeps its own default for the delivery
      // receipt.
      blBoleto->ImprimeComprovanteEntrega =
          comprovante ? TImprimeComprovanteEntrega::aSim : TImprimeComprovanteEntrega::aNao;
    }
    if (Imprimir != 0) blBoleto->Imprimir();
    else blBoleto->Visualizar();
  }
}

// Shows or prints the stored boleto from a temporary copy. No stored boleto, a failed open or
// print, and a platform exception all give false.
bool TF_eDocImpressaoBoleto::ImprimeBoletoGerado(double SequencialTitulo, bool Visualizar) {
  try {
    const std::string arquivo = carregarBoleto(SequencialTitulo);
    if (arquivo.empty()) return false;
    return Visualizar ? core::AbreArquivo(arquivo) : core::ImprimeArquivo(arquivo);
  } catch (const platform::Exception&) {
    return false;
  }
}

// ---- stored boletos --------------------------------------------------------------------------

bool TF_eDocImpressaoBoleto::ExisteBoletoGerado(double SequencialTitulo) {
  auto q = core::NovaQuery();
  q->SQL.SetText(kExisteBoleto);
  q->ParamByName("SEQ_BOLETO").SetAsFloat(SequencialTitulo);
  q->Open();
  return !q->IsEmpty();
}

// Writes the newest stored PDF to the private temporary folder and returns its path. "" stands for
// no boleto as well as for a failure, and callers treat the two alike.
std::string TF_eDocImpressaoBoleto::carregarBoleto(double SequencialTitulo) {
  try {
    auto q = core::NovaQuery();
    q->SQL.SetText(kBoletoGravado);
    q->ParamByName("SEQUENCIAL_TITULO_RECEBER").SetAsFloat(SequencialTitulo);
    q->Open();
    if (q->IsEmpty()) return "";
    // Any stored folder is dropped, so the copy lands in the temporary folder whatever path the
    // name had.
    std::string nome = ultimaParte(platform::Trim(q->FieldByName("NOME_ARQUIVO").AsString()));
    if (!platform::os::IsPlainFileName(nome)) {
      std::string digitos;
      // Keeps only the digits of the current date and time, because their separators may not be
      // allowed in a file name. Title 123 gets "Tit123", these digits and ".pdf".
      for (char c : platform::DateTimeToStr(platform::Now()))
        if (c >= '0' && c <= '9') digitos += c;
      nome = "Tit" + platform::FloatToStr(SequencialTitulo) + digitos + ".pdf";
    }
    const std::string caminho = platform::os::JoinPath(platform::os::PrivateTempDir(), nome);
    GravaArquivoInteiro(caminho, q->FieldByName("BOLETO_IMPRESSO").AsString());
    return caminho;
  } catch (const platform::Exception&) {
    return "";
  }
}

// Gives eight lines of at most 70 characters, either from the boleto's instructions or, when
// Observacao has text, from that text alone. Lines without content stay empty.
std::array<std::string, 8> TF_eDocImpressaoBoleto::LinhasInstrucao(const std::string& Observacao,
                                                                   const platform::TStringList& Instrucoes) {
  std::array<std::string, 8> linhas;
  if (platform::Trim(Observacao).empty()) {
    // Bounded by both sizes: three instructions fill three lines, and a ninth instruction is left
    // out.
    for (std::size_t n = 0; n < linhas.size() && n < Instrucoes.Count(); ++n)
      linhas[n] = PrimeirosCaracteres(Instrucoes[n], 70);
    return linhas;
  }
  // Line breaks don't count as separators here; only a period ends a line.
  std::string resto = semQuebras(Observacao);
  for (std::string& linha : linhas) {
    if (platform::Trim(resto).empty()) break;
    const std::size_t ponto = resto.find('.');
    // The period stays with its sentence: "Multa 2%. Juros 1%." gives "Multa 2%." and then "Juros
    // 1%.". Text without a period is taken whole. Whatever follows the eighth sentence, or the
    // 70th character of one, is dropped.
    const std::size_t fim = ponto == std::string::npos ? resto.size() : ponto + 1;
    linha = PrimeirosCaracteres(platform::Trim(resto.substr(0, fim)), 70);
    resto.erase(0, fim);
  }
  return linhas;
}

void TF_eDocImpressaoBoleto::GravaBoletoGerado(const BoletoGerado& Boleto) {
  // The file is read before the transaction begins, so an unreadable PDF leaves the database
  // untouched.
  const std::string bytes = LeArquivoInteiro(Boleto.Arquivo);
  const std::string nome = ultimaParte(Boleto.Arquivo);
  // Array index 0 goes to parameter L1 and index 7 to L8; both statements use the same names.
  auto linhas = [&](TQuery& q) {
    for (std::size_t n = 0; n < Boleto.Linhas.size(); ++n)
      q.ParamByName("L" + std::to_string(n + 1)).SetAsString(Boleto.Linhas[n]);
  };
  // The type is set before the value, so that the PDF's bytes are bound as a blob and not as text.
  auto blob = [&](TQuery& q) {
    q.ParamByName("BOLETO_IMPRESSO").DataType = platform::db::TFieldType::ftBlob;
    q.ParamByName("BOLETO_IMPRESSO").SetValue(Variant(bytes));
  };
  // The new boleto row and the title's digitable line belong to one transaction, so neither is
  // saved without the other.
  platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
  // With a Serasa item set, only that item is updated: no boleto row is added and the title's
  // digitable line stays as it was.
  if (ID_SERASA_PEFIN_ITEM != 0) {
    auto q = core::NovaQuery();
    q->SQL.SetText(kSerasa);
    blob(*q);
    q->ParamByName("NOME_ARQUIVO").SetAsString(nome);
    q->ParamByName("LINHA_DIGITAVEL").SetAsString(Boleto.LinhaDigitavel);
    linhas(*q);
    q->ParamByName("LOCAL_PAGAMENTO").SetAsString(Boleto.LocalPagamento);
    q->ParamByName("ID_SERASA_PEFIN_ITEM").SetAsFloat(ID_SERASA_PEFIN_ITEM);
    q->ExecSQL();
  } else {
    // Joins the full message with a line break after each line, the last one included.
    std::string mensagem;
    for (std::size_t n = 0; n < Boleto.MensagemInstrucao.Count(); ++n) mensagem += Boleto.MensagemInstrucao[n] + "\r\n";
    auto q = core::NovaQuery();
    q->SQL.SetText(kInsereBoleto);
    q->ParamByName("SEQUENCIAL_TITULO_RECEBER").SetAsFloat(Boleto.SequencialTitulo);
    q->ParamByName("NOME_ARQUIVO").SetAsString(nome);
    blob(*q);
    q->ParamByName("ORIGEM").SetAsString(Boleto.Origem);
    q->ParamByName("VALOR_BOLETO").SetAsFloat(Boleto.Valor);
    q->ParamByName("JUSTIFICATIVA").SetAsString(Boleto.Justificativa);
    linhas(*q);
    q->ParamByName("MENSAGEM_COMPLETA").SetAsString(mensagem);
    q->ExecSQL();
    auto u = core::NovaQuery();
    u->SQL.SetText(kLinhaDigitavel);
    u->ParamByName("LINHA_DIGITAVEL").SetAsString(Boleto.LinhaDigitavel);
    u->ParamByName("SEQUENCIAL_TITULO_RECEBER").SetAsFloat(Boleto.SequencialTitulo);
    u->ExecSQL();
  }
  tx.Commit();
}

// ---- the merged print -------------------------------------------------------------------------

bool TF_eDocImpressaoBoleto::ImprimeBoletosGerados(const platform::TStringList& Boletos) {
  try {
    auto q = core::NovaQuery();
    q->SQL.SetText(kModoEmissao);
    q->Open();
    // "V" makes the merged file open on screen instead of going to the printer; a user without an
    // employee row gets the printer.
    const bool ver = !q->IsEmpty() && q->Fields(0).AsString() == "V";
    // Not a failure, so the run's result stays as it was. It happens when the titles to be listed
    // yielded no file, for instance because the outside component printed them.
    if (Boletos.Count() == 0) {
      MessageDlg("Nenhum Boleto a Ser Impresso!", TMsgDlgType::mtInformation, mbOK);
      return true;
    }
    const std::string mesclado = core::MesclaPDF(Boletos, "Merge.pdf");
    // The condition is the whole "ver or Imprimir is 0"; either one is enough to open the file.
    const bool feito = ver || Imprimir == 0 ? core::AbreArquivo(mesclado) : core::ImprimeArquivo(mesclado);
    return feito;
  } catch (const platform::Exception&) {
    return false;
  }
}

// ---- the document manager's entries ---------------------------------------------------------------

namespace {

// Initialized at program start, which is what makes the functions known to the core. The calls are
// chained with &&, so a registration that returns false keeps the ones after it from running.
const bool kRegistrado =
    core::GeracaoBoletos().Registra([](double empresa, int envia, int operacao, bool enviar, bool somenteLinha) {
      // The core passes the operation as a plain int, so its values must match the order of
      // TOperacaoBoleto.
      return GerenciarBoletosDocumentos(empresa, envia, static_cast<TOperacaoBoleto>(operacao), enviar, somenteLinha);
    }) &&
    core::VisualizacaoDuplicatas().Registra(&VisualizaDuplicatas) &&
    core::SelecaoTitulosBoleto().Registra([] { return sql_boleto_laser(); }) &&
    core::RegistroBoletosServico().Registra(&IncluiBoletosPlugBoleto) &&
    core::PdfBoletosServico().Registra([](platform::db::TDataSet& titulos, const std::string& origem,
                                          const std::string& modo) { GeraPdfBoletosPlugBoleto(titulos, origem, modo, ""); }) &&
    core::ImpressaoBoletosServico().Registra([](platform::db::TDataSet& titulos, const std::string& acao) {
      ImprimeBoletosPlugBoleto(titulos, acao, nullptr, "");
    });

}  // namespace

}  // namespace banking
