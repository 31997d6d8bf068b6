// U_EdocImpressaoBoleto_Email.cpp - the boleto e-mail of a receivable: one
// notification of the composer (TF_Notify) to the client's financial
// addresses, the company's template, the boleto attached.
//
// Each receivable that cannot be e-mailed for want of a sender or recipient
// is reported (in the document manager's log, naming its NF-e, else in a
// dialog) and counts as not sent; a receivable without a stored boleto gets
// no e-mail, with a line that says so.
#include "banking/boleto/U_EdocImpressaoBoleto.h"

#include "core/RotinasBanco.h"
#include "core/forms/ContratoEDoc.h"
#include "integrations/notifications/U_Notify.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace banking {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;

namespace {

// Gives a row only when the receivable's company has the boleto e-mail switched on; an unknown
// receivable gives none either.
constexpr const char* kEnviaEmail =
    "SELECT 1\n  FROM TALVO_FIN.TITULO_RECEBER TR, TALVO_FIN.PARAMETROS P\n"
    " WHERE TR.CODIGO_EMPRESA            = P.CODIGO_EMPRESA           \n"
    "   AND P.ENVIAR_EMAIL_BOLETO        = 1                          \n"
    "   AND TR.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER";

// The template, its process and the invoice are outer joins, so a receivable without them still
// gives a row. That is how the caller can tell a missing template (ID_AUTO_TEXTO null) and how a
// receivable with no invoice can still be e-mailed.
constexpr const char* kDadosEmail =
    "SELECT P.ENVIAR_EMAIL_BOLETO, AT.ID_AUTO_TEXTO, AT.ASSUNTO, AT.MENSAGEM, PN.REMETENTE_DEFAULT,\n"
    "       C.ID_ENTIDADE, C.RAZAO_SOCIAL, C.CGC CLIENTE_CNPJ, AT.ID_PROCESSO_NOTIFICACAO,\n"
    "       TR.CODIGO_EMPRESA, TR.SEQUENCIAL_TITULO_RECEBER, TR.DATA_VENCIMENTO,\n"
    "       E.CGC EMPRESA_CNPJ, E.RAZAO_SOCIAL EMPRESA_RAZAO_SOCIAL, E.ENDERECO EMPRESA_ENDERECO,\n"
    "       E.CEP EMPRESA_CEP, E.UF EMPRESA_UF, E.CIDADE EMPRESA_CIDADE, NS.NOTA_SAIDA\n"
    "  FROM TALVO_FIN.TITULO_RECEBER TR\n"
    "  JOIN TALVO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = TR.CODIGO_CLIENTE\n"
    "  JOIN TALVO_FIN.PARAMETROS P ON P.CODIGO_EMPRESA = TR.CODIGO_EMPRESA AND P.ENVIAR_EMAIL_BOLETO = 1\n"
    "  JOIN TALVO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = TR.CODIGO_EMPRESA\n"
    "  LEFT JOIN TALVO.AUTO_TEXTO AT ON AT.ID_AUTO_TEXTO = P.ID_AUTO_TEXTO\n"
    "  LEFT JOIN TALVO.PROCESSO_NOTIFICACAO PN ON PN.ID_PROCESSO_NOTIFICACAO = AT.ID_PROCESSO_NOTIFICACAO\n"
    "  LEFT JOIN TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER RT\n"
    "         ON RT.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER\n"
    "  LEFT JOIN TALVO_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = RT.SEQUENCIAL_NOTA_SAIDA\n"
    " WHERE TR.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER";

// Ordered by the address key, so the recipients come in the same order every time.
constexpr const char* kEntidade =
    "SELECT EN.CODIGO_ENTIDADE, EN.NOME, EE.EMAIL\n"
    "  FROM TALVO_VEN.ENTIDADE EN, TALVO_VEN.ENTIDADE_EMAIL EE\n"
    " WHERE EE.ID_ENTIDADE = EN.ID_ENTIDADE\n"
    "   AND EE.TIPO_MAIL = 'FI'\n"
    "   AND EN.ID_ENTIDADE = :id_entidade\n"
    " ORDER BY EE.ID_ENTIDADE_EMAIL";

// The joins are inner and go through the invoice, so a receivable tied only to a sales order finds
// nothing here and is named by its own number in the messages.
constexpr const char* kNFe =
    "select nf.numero_documento,\n"
    "       nf.serie\n"
    "  from TALVO_FIN.TITULO_RECEBER TR, TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER RT, TALVO_MAT.NOTA_SAIDA NS,\n"
    "       TALVO_NFE.NOTA_FISCAL NF\n"
    " where RT.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER\n"
    "   and NS.SEQUENCIAL_NOTA_SAIDA = RT.SEQUENCIAL_NOTA_SAIDA\n"
    "   and NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL\n"
    "  and NS.situacao = 'I'                                          \n"
    "  and nf.situacao ='A'                                           \n"
    "   and TR.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER";

constexpr platform::vcl::TColor kVermelho = clRed;

/// A problem in the document manager's log, else in a warning dialog.
void avisa(const std::string& log, const std::string& dialogo) {
  const core::TGerenciadorEDoc& edoc = core::GerenciadorEDoc();
  // With the document manager present the text goes to its log, so a run over many receivables
  // does not stop at a dialog for each problem.
  if (edoc.Existe()) edoc.ExibirLog(log, kVermelho);
  else MessageDlg(dialogo, TMsgDlgType::mtWarning, mbOK);
}

/// "NFe <number> série <series>" of the receivable's authorised NF-e; "" when it has none.
std::string nfeDoTitulo(double seq) {
  auto q = core::NovaQuery();
  q->SQL.SetText(kNFe);
  q->ParamByName("SEQUENCIAL_TITULO_RECEBER").SetAsFloat(seq);
  q->Open();
  if (q->IsEmpty()) return "";
  return "NFe " + q->Fields(0).AsString() + " série " + q->Fields(1).AsString();
}

}  // namespace

// Walks the rows and puts the separator before every address but the first: two rows give
// "first;second". An entity without financial addresses, or a null key, gives "". The query is a
// member, closed before and after use, so calls must not be nested.
std::string TF_eDocImpressaoBoleto::BuscaEmailsEntidade(const Variant& IdEntidade) {
  TQuery& q = *qryEntidade;
  q.Close();
  q.SQL.SetText(kEntidade);
  q.ParamByName("id_entidade").SetValue(IdEntidade);
  q.Open();
  std::string lista;
  for (q.First(); !q.Eof(); q.Next()) lista += (lista.empty() ? "" : ";") + q.FieldByName("EMAIL").AsString();
  q.Close();
  return lista;
}

bool TF_eDocImpressaoBoleto::GerarNotificacaoEnvioBoleto(double SequencialTitulo, bool Enviar) {
  // The empty path makes the other overload load the stored boleto.
  return GerarNotificacaoEnvioBoleto(SequencialTitulo, "", Enviar);
}

// False means the e-mail was wanted but could not go; true covers both queued and not applicable.
// The tests run from cheapest to most specific, and the notification is only built once file,
// sender and recipients are known.
bool TF_eDocImpressaoBoleto::GerarNotificacaoEnvioBoleto(double SequencialTitulo, const std::string& Caminho,
                                                         bool Enviar) {
  if (!Enviar) return true;
  {
    auto q = core::NovaQuery();
    q->SQL.SetText(kEnviaEmail);
    q->ParamByName("SEQUENCIAL_TITULO_RECEBER").SetAsFloat(SequencialTitulo);
    q->Open();
    // A company that does not e-mail boletos is no failure, so the run's result stays untouched.
    if (q->IsEmpty()) return true;
  }
  TQuery& dados = *qryDadosEmail;
  dados.Close();
  dados.SQL.SetText(kDadosEmail);
  dados.ParamByName("SEQUENCIAL_TITULO_RECEBER").SetAsFloat(SequencialTitulo);
  dados.Open();
  // Closes the shared query on every way out, exceptions included. The fields are read until the
  // last tag is added, so it cannot be closed earlier.
  platform::UndoGuard fecha([&dados] { dados.Close(); });
  // A company without a template is warned about but counts as success, unlike the missing file or
  // address below.
  if (dados.IsEmpty() || dados.FieldByName("ID_AUTO_TEXTO").IsNull()) {
    avisa("Esta empresa não está com parâmetros de Notificação configurados.",
          "ATENÇÃO! Esta empresa não está com parâmetros de Notificação configurados.");
    return true;
  }
  const std::string destinatarios = BuscaEmailsEntidade(dados.FieldByName("ID_ENTIDADE").Value());
  const std::string remetente = dados.FieldByName("REMETENTE_DEFAULT").AsString();
  // A file just generated is attached as it is; otherwise the newest stored boleto is written to
  // the temporary folder. An empty result means there is none or that loading it failed.
  const std::string arquivo = Caminho.empty() ? carregarBoleto(SequencialTitulo) : Caminho;
  const std::string nfe = nfeDoTitulo(SequencialTitulo);
  // Ends the messages with the article that fits: "a NFe 123 série 1" when there is an authorised
  // NF-e, else "o título 4567".
  const std::string qual = nfe.empty() ? "o título " + platform::FloatToStr(SequencialTitulo) : "a " + nfe;
  // Tested before the addresses, so a receivable lacking both gets this line alone and the
  // missing-address flag is not set for it.
  if (arquivo.empty()) {
    avisa("Não há boleto gravado para " + qual + ": e-mail não enviado.",
          "ATENÇÃO! Não há boleto gravado para " + qual + ": e-mail não enviado.");
    return false;
  }
  if (platform::Trim(destinatarios).empty() || platform::Trim(remetente).empty()) {
    // Sender and recipient are tested separately, so when both are missing both messages appear in
    // one run.
    if (platform::Trim(remetente).empty())
      avisa("É necessário informar o email do remetente(Processo Notificação 1) para " + qual,
            "ATENÇÃO! É necessário informar o email do remetente(Processo Notificação 1) para " + qual);
    if (platform::Trim(destinatarios).empty())
      avisa("É necessário informar o email do destinatário(Grupo Financeiro dos emails da Entidade) para " + qual,
            "ATENÇÃO! É necessário informar o email do destinatário(Grupo Financeiro dos emails da Entidade) para " +
                qual);
    // Stays set for the receivables that follow, until a new form clears it.
    AvisoEmailBoletoDado = true;
    return false;
  }

  auto* notify = Create<integrations::TF_Notify>(this);
  // Frees the composer on every later exit. Locals go in reverse order, so the list and the
  // notification declared below are released before it.
  platform::UndoGuard libera([notify] { notify->Free(); });
  auto notificacao = std::make_shared<integrations::TNotificacoes>();
  integrations::TNotificacoes& n = *notificacao;
  n.chave = Variant(SequencialTitulo);
  n.tabela = Variant("TALVO_FIN.TITULO_RECEBER");
  n.remetente = Variant(remetente);
  n.destinatario = Variant(destinatarios);
  n.assunto = dados.FieldByName("ASSUNTO").Value();
  n.mensagem = dados.FieldByName("MENSAGEM").Value();
  n.nome = dados.FieldByName("RAZAO_SOCIAL").Value();
  n.codigoEmpresa = dados.FieldByName("CODIGO_EMPRESA").Value();
  n.idProcesso = dados.FieldByName("ID_PROCESSO_NOTIFICACAO").Value();
  // Entidade is used without being created here: a new TNotificacoes has to come with one.
  n.Entidade->idEntidade = dados.FieldByName("ID_ENTIDADE").Value();
  integrations::TEntidade& e = *n.Entidade;
  // Pairs of template tag and column of kDadosEmail. The names match except for the client's name,
  // whose column is plain RAZAO_SOCIAL because the company's carries the prefix. A new pair needs
  // its column in that query.
  const std::pair<const char*, const char*> colunas[] = {
      {"<EMPRESA_CNPJ>", "EMPRESA_CNPJ"},       {"<EMPRESA_RAZAO_SOCIAL>", "EMPRESA_RAZAO_SOCIAL"},
      {"<EMPRESA_ENDERECO>", "EMPRESA_ENDERECO"}, {"<EMPRESA_CEP>", "EMPRESA_CEP"},
      {"<EMPRESA_UF>", "EMPRESA_UF"},           {"<EMPRESA_CIDADE>", "EMPRESA_CIDADE"},
      {"<CLIENTE_CNPJ>", "CLIENTE_CNPJ"},       {"<CLIENTE_RAZAO_SOCIAL>", "RAZAO_SOCIAL"}};
  for (const auto& [variavel, coluna] : colunas)
    e.adicionarTag(Variant(variavel), Variant(dados.FieldByName(coluna).AsString()));
  // This e-mail works out no overdue, open or credit figures. The tags are still given an empty
  // text, so a template that mentions them has a value for each.
  for (const char* vazia : {"<CLIENTE_LISTA_ATRASADOS>", "<CLIENTE_TOTAL_ATRASADOS>", "<CLIENTE_LISTA_VENCER>",
                            "<CLIENTE_TOTAL_VENCER>", "<CLIENTE_LISTA_ABERTOS>", "<CLIENTE_TOTAL_ABERTOS>",
                            "<CLIENTE_LIMITE_CREDITO>", "<CLIENTE_SALDO_LIMITE_CREDITO>"})
    e.adicionarTag(Variant(vazia), Variant(std::string()));
  const platform::db::TField& vencimento = dados.FieldByName("DATA_VENCIMENTO");
  // A null due date gives an empty text; converted as a date it would read as day zero,
  // 30/12/1899.
  e.adicionarTag(Variant("<TITULO_DATA_VENCIMENTO>"),
                 Variant(vencimento.IsNull() ? std::string() : platform::DateToStr(vencimento.AsDateTime())));
  e.adicionarTag(Variant("<TITULO_NUMERO_NOTA>"), Variant(dados.FieldByName("NOTA_SAIDA").AsString()));
  auto anexo = std::make_shared<integrations::TAnexo>();
  // Keeps what follows the last slash: "/tmp/x/b.pdf" gives "b.pdf". Without a slash the search
  // returns npos, which plus 1 wraps to 0, so the whole text is kept.
  const std::string nome = arquivo.substr(arquivo.find_last_of('/') + 1);
  anexo->nomeArquivo = Variant(nome);
  anexo->caminhoArquivo = Variant(arquivo);
  anexo->tamanhoArquivo = Variant(notify->getTamanhoArquivoFormatado(arquivo));
  // The same name is the list key, the attachment's name and the text of the tag below, so the
  // message names the file as it is attached.
  n.ListaAnexos.Add(nome, anexo);
  e.adicionarTag(Variant("<LISTA_ANEXO>"), Variant(nome));

  // The composer takes a list, so the single notification is wrapped in one, keyed by the
  // receivable's number.
  integrations::TListaObjetos<integrations::TNotificacoes> lista;
  lista.Add(platform::FloatToStr(SequencialTitulo), notificacao);
  try {
    // The composer's own answer is the result. A platform exception becomes false, so one failed
    // e-mail does not end the caller's run; other exception types pass through, with the guards
    // still cleaning up.
    return notify->notificar(lista);
  } catch (const platform::Exception&) {
    return false;  // the composer said why in its own box
  }
}

}  // namespace banking
