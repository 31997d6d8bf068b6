// blBoleto_test.cpp - the printed boleto: form choice, filling, PDF, bars, pictures.
//
// The forms are filled from hand-made titles and read back as the report
// layer laid them out (the texts of the page), as pdftotext reads the PDF,
// and, for the bars, as zbarimg decodes the page rendered by pdftoppm
// (poppler-utils, zbar-tools): readers that know nothing of how it was drawn.
#include "banking/blBoleto5.h"
#include "banking/blCobranca.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "banking/BancoBase.h"
#include "banking/tests/TituloBase.h"
#include "platform/SysUtils.h"
#include "platform/os/Paths.h"
#include "platform/os/Settings.h"
#include "platform/os/tests/FakeShell.h"
#include "platform/print/Devices.h"
#include "platform/print/Render.h"
#include "platform/print/tests/LeituraPdf.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"

namespace banking {
namespace {

namespace fs = std::filesystem;
using platform::Currency;
using platform::EncodeDate;
using platform::print::TDrawKind;
using platform::print::TReportDocument;
using teste::MensagemDe;

/// A title with payee, payer and one free instruction line.
TblTitulo titulo(const std::string& banco) {
  // TituloBase registers the bank classes and fills account, amounts and dates, so only the people
  // and the free text are added here. The title is returned by value: a test may change its own
  // copy without touching another test's.
  TblTitulo t = teste::TituloBase(banco);
  t.Cedente.Nome = "Agro Sul Cereais Ltda";
  t.Cedente.RazaoSocial = "AGRO SUL CEREAIS LTDA";
  t.Cedente.NumeroCPFCGC = "12345678000195";
  t.Cedente.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
  t.Cedente.Endereco.Rua = "Rua das Flores";
  t.Cedente.Endereco.Numero = "100";
  t.Cedente.Endereco.CEP = "85800000";
  t.Cedente.Endereco.Bairro = "Centro";
  t.Cedente.Endereco.Cidade = "Cascavel";
  t.Cedente.Endereco.Estado = "PR";
  t.Sacado.Nome = "João da Silva";
  t.Sacado.NumeroCPFCGC = "12345678909";
  t.Sacado.Endereco.Rua = "Av. Brasil";
  t.Sacado.Endereco.Numero = "55";
  t.Sacado.Endereco.Complemento = "sala 2";
  t.Sacado.Endereco.CEP = "85801000";
  t.Sacado.Endereco.Bairro = "Centro";
  t.Sacado.Endereco.Cidade = "Cascavel";
  t.Sacado.Endereco.Estado = "PR";
  // The slash is used by later checks: the report title keeps "NF123/1", while the PDF file name
  // must turn it into "NF123-1".
  t.NumeroDocumento = "NF123/1";
  // InstructionLinesInOrder counts on this being the only free line: with no standard lines the
  // instruction box must hold exactly one.
  t.Instrucoes.Add("Não receber após 30 dias");
  return t;
}

/// Every text the layout drew, page after page.
std::vector<std::string> textos(const TReportDocument& doc) {
  // Order and repetition are kept: TableOfBanks counts how often a text occurs, so collecting into
  // a set would break it. Draw operations that are not text, such as lines or bars, are left out.
  std::vector<std::string> v;
  for (const auto& p : doc.pages)
    for (const auto& op : p.ops)
      if (op.kind == TDrawKind::Text) v.push_back(p.TextOf(op));
  return v;
}
// Matches a whole drawn text, not a part of one. tem(v, "Cedente") is false when the page only has
// a longer text containing that word.
bool tem(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}
std::string caption(const TFormBoleto& f, const char* nome) {
  // A control the form lacks gives a text of its own rather than "". The many checks that expect
  // an empty caption would otherwise pass on a misspelled control name.
  const auto* t = f.Texto(nome);
  return t ? t->Caption : "(sem controle)";
}

/// A private temporary folder of the test's own (TMPDIR while it lives).
struct PastaTemporaria {
  fs::path path;
  // Empty stands for "TMPDIR was not set"; the destructor then unsets the variable instead of
  // restoring it.
  std::string antes;
  PastaTemporaria() {
    // Copied into a string before setenv runs, because the pointer from getenv may no longer be
    // valid once the variable changes.
    if (const char* t = ::getenv("TMPDIR")) antes = t;
    // temp_directory_path() reads TMPDIR, so this must come before setenv. The process id keeps
    // test programs running side by side apart, but two of these objects alive in one process
    // would share a folder, and the second would wipe the first's files.
    path = fs::temp_directory_path() / ("boleto-test-" + std::to_string(::getpid()));
    // A run that was killed may have left a folder under a process id that is now in use again;
    // the checks that count PDFs need an empty start.
    fs::remove_all(path);
    fs::create_directories(path);
    ::setenv("TMPDIR", path.c_str(), 1);
  }
  ~PastaTemporaria() {
    // The environment is put back before the folder is deleted, so TMPDIR does not name a deleted
    // folder when the next test starts.
    if (antes.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", antes.c_str(), 1);
    fs::remove_all(path);
  }
  // Looks into subfolders too, since GerarPDF writes to PrivateTempDir(), which need not be this
  // folder itself.
  std::vector<fs::path> pdfs() const {
    std::vector<fs::path> v;
    for (const auto& e : fs::recursive_directory_iterator(path))
      if (e.path().extension() == ".pdf") v.push_back(e.path());
    return v;
  }
};

// ---- form choice and the bank table -------------------------------------------------

TEST(Boleto, FormFollowsTheBank) {
  struct Caso {
    const char* banco;
    int registrada;
    FormaBoleto forma;
  };
  // Bank 399 is listed twice because its form depends on registration as well: 0 gives
  // SemRegistro, 1 the generic form. Bank 001 stays generic even with 0, so registration alone
  // does not decide.
  const Caso casos[] = {
      {"399", 0, FormaBoleto::SemRegistro}, {"399", 1, FormaBoleto::Generico},
      {"104", 1, FormaBoleto::Caixa104},    {"021", 1, FormaBoleto::Banestes021},
      {"001", 0, FormaBoleto::Generico},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.banco) + "/" + std::to_string(c.registrada));
    TblTitulo t = titulo(c.banco);
    t.CobrancaRegistrada = c.registrada;
    const auto f = t.CriarBoleto();
    EXPECT_EQ(f->Forma(), c.forma);
    EXPECT_DOUBLE_EQ(f->Page.TopMargin, 5);
    EXPECT_DOUBLE_EQ(f->Page.BottomMargin, 0);
    EXPECT_DOUBLE_EQ(f->Page.LeftMargin, 10);
    EXPECT_DOUBLE_EQ(f->Page.RightMargin, 10);
    EXPECT_TRUE(f->PrintIfEmpty);
    // The payer's receipt is the band whose height varies most: 388 for SemRegistro, 390 for
    // Caixa104, 367 for the generic form and also for Banestes021. A new form with another height
    // needs its own branch here.
    const int recibo = c.forma == FormaBoleto::SemRegistro ? 388 : c.forma == FormaBoleto::Caixa104 ? 390 : 367;
    EXPECT_EQ(f->QRBandComprovanteEntrega->Height, 187);
    EXPECT_EQ(f->QRSubDetail1->Height, recibo);
    EXPECT_EQ(f->QRFichaRegistro->Height, 339);
    EXPECT_EQ(f->bandDetalhe->Height, c.forma == FormaBoleto::Caixa104 ? 380 : 378);
  }
}

/// The heading "otherwise": the bank-name label's text in parentheses.
std::string tituloGenerico(const std::string& nome) {
  // With an empty name the blank before the parenthesis stays, giving "qualquer Agência )". The
  // rows marked "()" expect exactly that text, so the blank must not be trimmed.
  return "Local de Pagamento (Pagável preferencialmente em qualquer Agência " + nome + ")";
}

TEST(Boleto, TableOfBanks) {
  // code label, place-of-payment heading ("" the generic one with the name
  // the label keeps, "()" the generic one with the label emptied by a logo)
  // and carteira, as the page shows them.
  struct Caso {
    // Fields after banco have defaults, so a row such as {"004", "004"} means no correspondent,
    // registered, wallet 09, computed code label and generic heading. The order matters because
    // rows are filled by position; add new fields at the end.
    const char* nome;
    const char* banco;
    const char* corresp = "";
    int registrada = 1;
    const char* carteira = "09";
    const char* codigo = "";  // "" the bank code + "-" + its digit
    const char* titulo = "";
    const char* carteiraImpressa = nullptr;  // nullptr: as the bank's rules give it
  };
  const char* kItau = "Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)";
  const char* kHsbc = "Local de Pagamento (Pagar preferencialmente em agência do HSBC)";
  const char* kSimples = "Local de Pagamento";
  // Only a marker, never compared with the page itself: the loop replaces it with
  // tituloGenerico(""). It has to differ from "", which already means the generic heading with the
  // bank's name.
  const char* kVazio = "()";
  // A correspondent does not change the bank number in the label: 229 and 707 both print under
  // 237, only with another digit, 237-2 and 237-4. Rows that write the code out do not depend on
  // what Digito() returns.
  const Caso casos[] = {
      {"001", "001", "", 1, "09", "", kSimples},
      {"004", "004"},
      {"021", "021", "", 1, "09", "", "Local de Pagamento (Pagável preferencialmente em qualquer agência até o vencimento)"},
      {"033", "033", "", 1, "09", "", kVazio},
      {"033 carteira 101", "033", "", 1, "101", "", kVazio, "RCR"},
      {"104", "104", "", 1, "09", "", kSimples},
      {"212", "212", "", 1, "09", "", kVazio},
      {"224", "224", "", 1, "09", "", kVazio},
      {"237", "237"},
      {"237 correspondente 229", "237", "229", 1, "09", "237-2", kSimples},
      {"237 correspondente 707", "237", "707", 1, "09", "237-4", kSimples},
      {"246", "246", "", 1, "09", "", kVazio},
      {"275", "275"},
      {"329", "329", "", 1, "09", "329-8", kSimples},
      {"341", "341", "", 1, "09", "", kItau},
      {"341 sem registro", "341", "", 0, "09", "", kItau, ""},
      {"347", "347"},
      {"356", "356"},
      {"399 registrada", "399", "", 1, "09", "", kHsbc},
      {"399 sem registro", "399", "", 0, "09", "", kHsbc},
      {"409", "409", "", 1, "09", "", "Local de Pagamento:   Até o vencimento pagável em qualquer Banco."},
      {"422", "422"},
      {"453", "453"},
      {"457", "457", "", 1, "09", "", kVazio},
      {"479", "479"},
      {"604", "604", "", 1, "09", "", kVazio},
      {"643", "643", "", 1, "09", "", kVazio},
      {"653", "653", "", 1, "09", "", kVazio},
      {"707", "707", "", 1, "09", "", kVazio},
      {"745", "745"},
      {"748", "748", "", 1, "09", "748-X", kVazio},
      {"756", "756", "", 1, "09", "", kVazio},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TblTitulo t = titulo(c.banco);
    // Set before CriarBoleto, as are registration and wallet: the captions are written while the
    // form is created, so a later change to the title would not show on it.
    t.Cedente.ContaBancaria.BancoCorrespondente = c.corresp;
    t.CobrancaRegistrada = c.registrada;
    t.Carteira = c.carteira;
    const auto f = t.CriarBoleto();
    const std::vector<std::string> v = textos(f->Generate());
    // *c.codigo looks at the first character, so "" selects the computed label: the bank code, a
    // hyphen and the digit the bank's rules give.
    const std::string codigo = *c.codigo ? c.codigo : std::string(c.banco) + "-" + t.Cedente.ContaBancaria.Banco.Digito();
    EXPECT_TRUE(tem(v, codigo)) << codigo;
    // This local hides the function titulo for the rest of the loop body, so any further title
    // must be built above this line.
    std::string titulo = c.titulo;
    if (titulo.empty()) titulo = tituloGenerico(t.Cedente.ContaBancaria.Banco.Nome());
    else if (titulo == "()") titulo = tituloGenerico("");
    EXPECT_TRUE(tem(v, titulo)) << titulo;
    // Only the payer's receipt and the compensation copy print by default.
    EXPECT_EQ(std::count(v.begin(), v.end(), codigo), 2);
    // nullptr skips the check, while "" is a real expectation: for 341 without registration both
    // wallet boxes must be blank, and for 033 with wallet 101 both must read "RCR".
    if (c.carteiraImpressa) {
      EXPECT_EQ(caption(*f, "txtCarteira"), c.carteiraImpressa);
      EXPECT_EQ(caption(*f, "txtCarteira3"), c.carteiraImpressa);
    }
    // The bars are always there, and the payment line of the compensation copy.
    EXPECT_FALSE(f->imgCodigoBarras3->Picture.empty());
    EXPECT_TRUE(tem(v, t.CodigoBarra().LinhaDigitavel()));
  }
}

// Golden pages: the text rendering of four boleto pages, today's date
// written as "DD/MM/AAAA". UPDATE_GOLDEN=1 rewrites them after an intended change.
TEST(Boleto, GoldenPages) {
  struct Caso {
    const char* banco;
    int registrada;
    const char* arquivo;
  };
  // The paths are relative, so the program has to run from src/banking. The four rows cover the
  // four form kinds, 399 without registration being the one that gives SemRegistro.
  const Caso casos[] = {
      {"001", 1, "tests/data/boleto_001.golden"},
      {"104", 1, "tests/data/boleto_104.golden"},
      {"021", 1, "tests/data/boleto_021.golden"},
      {"399", 0, "tests/data/boleto_399_cnr.golden"},
  };
  const std::string hoje = platform::FormatDateTime("dd/mm/yyyy", platform::Date());
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.arquivo);
    TblTitulo t = titulo(c.banco);
    t.CobrancaRegistrada = c.registrada;
    // "1" asks for the payment line on the payer's receipt, and the guarantor below fills boxes
    // that stay empty in a plain title, so the stored pages cover both.
    t.Cedente.LinhaDigitavelRecibPagador = "1";
    t.SacadoAvalista.Nome = "Cooperativa Avalista";
    t.SacadoAvalista.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    t.SacadoAvalista.NumeroCPFCGC = "12345678000195";
    const auto f = t.CriarBoleto();
    std::string pagina = platform::print::RenderText(f->Generate());
    // Each round searches from the start again. It ends because the replacement has no digits and
    // so cannot match a date, and as both texts have ten characters the columns of the page do not
    // shift.
    for (std::size_t at; (at = pagina.find(hoje)) != std::string::npos;) pagina.replace(at, hoje.size(), "DD/MM/AAAA");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is opened again below. In update mode the comparison therefore reads the page
    // just written.
    if (std::getenv("UPDATE_GOLDEN")) std::ofstream(c.arquivo, std::ios::binary) << pagina;
    std::ifstream in(c.arquivo, std::ios::binary);
    // ASSERT leaves the whole test, so one missing golden file also stops the banks after it from
    // being compared.
    ASSERT_TRUE(in) << "run from src/banking";
    const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(pagina, golden);
  }
}

/// The lines of the bank-104 memo, each followed by "|".
std::string f104Memo(TblTitulo& t) {
  // A new form is built at each call, so settings changed between two calls show in the result.
  // The form must stay alive through the loop, since l refers to lines it owns. An empty memo
  // gives "", two lines give "a|b|".
  const auto f = t.CriarBoleto();
  std::string s;
  const auto& l = f->Texto("QRMemo1")->Lines;
  for (std::size_t i = 0; i < std::size_t(l.Count()); ++i) s += l[i] + "|";
  return s;
}

TEST(Boleto, BoxesOfTheSpecialCases) {
  {
    SCOPED_TRACE("341 without registration empties its money boxes and captions");
    TblTitulo t = titulo("341");
    t.CobrancaRegistrada = 0;
    // Raw amounts count ten-thousandths, so these are 10,00 and 20,00. Being above zero, they
    // would fill their boxes under the ordinary rule; the blanks checked below thus come from the
    // missing registration, not from a zero amount.
    t.DescontoAbatimento = Currency::FromRaw(100000);
    t.ValorCobrado = Currency::FromRaw(200000);
    const auto f = t.CriarBoleto();
    for (const char* n : {"txtValorDescontoAbatimento3", "txtValorCobrado3", "lblOutrasDeducoes3", "lblOutrosAcrescimos"})
      EXPECT_EQ(caption(*f, n), "") << n;
  }
  {
    SCOPED_TRACE("money boxes only above zero");
    TblTitulo t = titulo("001");
    // 123450000 raw is 12.345,00, which also exercises the thousands point. The next amount is
    // -1,00: a negative must leave its box blank just as zero does.
    t.DescontoAbatimento = Currency::FromRaw(123450000);
    t.ValorOutrosCreditos = Currency::FromRaw(-10000);
    const auto f = t.CriarBoleto();
    EXPECT_EQ(caption(*f, "txtValorDescontoAbatimento3"), "12.345,00");
    EXPECT_EQ(caption(*f, "txtValorMoraMultaB3"), "");
    EXPECT_EQ(caption(*f, "txtValorDocumento"), "1.234,56");
    EXPECT_EQ(caption(*f, "txtCodigoBaixa"), caption(*f, "txtNossoNumero"));
    EXPECT_EQ(caption(*f, "txtSacadoCPFCGC"), "CPF: 123.456.789-09");
    // Three changes in one text: the CEP 85801000 gets its hyphen, the city parts are put in
    // capitals, and the parts are joined by four blanks.
    EXPECT_EQ(caption(*f, "txtSacadoCEPBairroCidadeEstado"), "85801-000    CENTRO    CASCAVEL    PR");
    EXPECT_EQ(caption(*f, "txtSacadoNome"), "JOÃO DA SILVA");
    // Design-time texts stay where nothing writes: aceite "N" is written, espécie "" by the bank.
    EXPECT_EQ(caption(*f, "txtAceite"), "N");
  }
  {
    SCOPED_TRACE("399 without registration: CNR texts, empty boxes, parcel");
    TblTitulo t = titulo("399");
    t.CobrancaRegistrada = 0;
    // Asks for the check digit after the nosso número. This form ignores the request, which is why
    // the plain 12345678 is expected below.
    t.Cedente.ContaBancaria.ImprimirDigitoBoleto = 1;
    const auto f = t.CriarBoleto();
    const std::vector<std::string> v = textos(f->Generate());
    EXPECT_TRUE(tem(v, "CNR - COBRANÇA NÃO REGISTRADA"));
    EXPECT_TRUE(tem(v, "Recibo do Sacado"));
    EXPECT_TRUE(tem(v, "Cedente"));
    EXPECT_EQ(caption(*f, "txtNossoNumero3"), "12345678");  // never a digit
    for (const char* n : {"txtCodigoBaixa", "txtAceite3", "txtEspecieDocumento3", "txtDataProcessamento"})
      EXPECT_EQ(caption(*f, n), "") << n;
    EXPECT_EQ(caption(*f, "txtParcela3"), "1");
    EXPECT_EQ(caption(*f, "txtEspecieMoeda"), "REAL");
    // Only the street is expected, although the title also has number 100 and district Centro and
    // the control's name mentions them.
    EXPECT_EQ(caption(*f, "txtCedenteRuaNumeroComplementoBairro"), "Rua das Flores");
    // The report title keeps the payer's name as typed, unlike the name box on the page, which is
    // in capitals.
    EXPECT_EQ(f->Title, "Cobrança - NF123/1 - " + t.Cedente.ContaBancaria.Banco.Nome() + " - Sacado: João da Silva");
    EXPECT_EQ(caption(*f, "txtAgenciaCodigoCedente"), "7654321");
  }
  {
    SCOPED_TRACE("104 with BoletoResponsabilidade S: headings, payment line on the receipt");
    TblTitulo t = titulo("104");
    t.Cedente.ContaBancaria.BoletoResponsabilidade = "S";
    // The registration copy is not filled while it is switched off, so it is turned on here before
    // lblInstrucoes2 is read.
    t.ImprimeFichaRegistro = TImprimeFichaRegistro::tSim;
    const auto f = t.CriarBoleto();
    EXPECT_EQ(caption(*f, "lblInstrucoes"), "Instruções (Texto de Responsabilidade do Sacador/Avalista)");
    // Differs from the heading above by the full stop after "Avalista". The two texts are separate
    // expectations and must not be merged into one constant.
    EXPECT_EQ(caption(*f, "lblInstrucoes2"), "Instruções (Texto de Responsabilidade do Sacador/Avalista.)");
    EXPECT_EQ(caption(*f, "txtLinhaDigitavel4"), t.CodigoBarra().LinhaDigitavel());
    EXPECT_EQ(caption(*f, "txtLinhaDigitavel3"), t.CodigoBarra().LinhaDigitavel());
    EXPECT_EQ(caption(*f, "txtNomeBanco"), "");
    // The payee code 7654321 loses its first digit here: agency 1234, then the last six digits
    // 654321, then the digit 8.
    EXPECT_EQ(caption(*f, "txtAgenciaCodigoCedente"), "1234/654321-8");  // as the bank's rules write it
  }
  {
    SCOPED_TRACE("104: the contact lines come from the settings, none by default");
    TblTitulo t = titulo("104");
    EXPECT_EQ(f104Memo(t), "");
    platform::os::SetSettingForTest("boleto.caixa.atendimento", "SAC CAIXA: 0800 000 0000");
    platform::os::SetSettingForTest("boleto.caixa.site", "caixa.gov.br");
    EXPECT_EQ(f104Memo(t), "SAC CAIXA: 0800 000 0000|caixa.gov.br|");
    // The test settings outlive this block, so they are removed again; otherwise any later 104
    // form in the same program would print these contact lines. The checks above are EXPECTs, so a
    // failure there still reaches the removal.
    platform::os::SetSettingForTest("boleto.caixa.atendimento", std::nullopt);
    platform::os::SetSettingForTest("boleto.caixa.site", std::nullopt);
  }
  {
    SCOPED_TRACE("021: the ASBACE key of the last barcode computed");
    TblTitulo t = titulo("021");
    // "0" keeps the payment line off the receipt and the key starts empty, so the first caption is
    // written before any barcode has been computed for this title.
    t.Cedente.LinhaDigitavelRecibPagador = "0";
    t.ChaveASBACE = "";
    const auto f = t.CriarBoleto();
    EXPECT_EQ(caption(*f, "txtChaveASBACE1"), "CHAVE ASBACE: ");  // none computed yet
    // Creating the form stores the key in the title itself, a side effect the rest of this block
    // builds on. ASSERT is used because with an empty key the next comparison would prove nothing.
    ASSERT_FALSE(t.ChaveASBACE.empty());
    EXPECT_EQ(caption(*f, "txtChaveASBACE3"), "CHAVE ASBACE: " + t.ChaveASBACE);
    t.Cedente.LinhaDigitavelRecibPagador = "1";
    // The same title is used on purpose: it still carries the key from the first form, so the
    // receipt, blank after "CHAVE ASBACE: " before, now shows it.
    const auto g = t.CriarBoleto();
    EXPECT_EQ(caption(*g, "txtChaveASBACE1"), "CHAVE ASBACE: " + t.ChaveASBACE);
    EXPECT_EQ(caption(*g, "txtLinhaDigitavel"), t.CodigoBarra().LinhaDigitavel());
    EXPECT_EQ(caption(*g, "lblReciboPagador"), "Recibo Pagador");
  }
  {
    SCOPED_TRACE("guarantor: CPF of a person on its last 11 digits, CNPJ of a company");
    TblTitulo t = titulo("237");
    t.SacadoAvalista.Nome = "Maria Souza";
    t.SacadoAvalista.TipoInscricao = TTipoInscricao::tiPessoaFisica;
    // Fourteen digits for a person's eleven: dropping the leading 000 leaves 12345678909, printed
    // as 123.456.789-09.
    t.SacadoAvalista.NumeroCPFCGC = "00012345678909";
    auto f = t.CriarBoleto();
    EXPECT_EQ(caption(*f, "txtSacadoAvalistaNome3"), "MARIA SOUZA");
    EXPECT_EQ(caption(*f, "txtSacadoAvalistaCPFCGC3"), "CPF: 123.456.789-09");
    t.SacadoAvalista.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    t.SacadoAvalista.NumeroCPFCGC = "12345678000195";
    // The form has to be created again after each change, as captions already written do not
    // follow the title.
    f = t.CriarBoleto();
    EXPECT_EQ(caption(*f, "txtSacadoAvalistaCPFCGC"), "CNPJ: 12.345.678/0001-95");
    t.SacadoAvalista.Nome = "";
    f = t.CriarBoleto();
    // Without a guarantor's name the label disappears as well, not just the name and number.
    EXPECT_EQ(caption(*f, "lblSacadoAvalista3"), "");
  }
  {
    SCOPED_TRACE("payee address moves the name; 707 adds Daycoval");
    TblTitulo t = titulo("237");
    t.Cedente.ContaBancaria.BancoCorrespondente = "707";
    // A payee address needs room of its own, so the name controls are expected at other positions
    // than designed: Top 61 on one copy, Left 48 on the compensation copy.
    t.Cedente.EnderecoCedente = "Rua das Flores, 100 - Cascavel/PR";
    const auto f = t.CriarBoleto();
    EXPECT_EQ(caption(*f, "txtNomeCedente"), "AGRO SUL CEREAIS LTDA / BANCO DAYCOVAL S.A");
    EXPECT_EQ(f->Texto("txtNomeCedente")->Top, 61);
    EXPECT_EQ(f->Texto("txtNomeCedente3")->Left, 48);
    EXPECT_EQ(caption(*f, "txtEnderecoCedente3"), "Rua das Flores, 100 - Cascavel/PR");
  }
}

TEST(Boleto, DesignTimeTextsStayWhereNothingWrites) {
  // Built without a title, so nothing has written to the controls and the captions read are those
  // of the design.
  TBoleto f;
  EXPECT_EQ(caption(f, "txtEspecieDocumento"), "RE");
  EXPECT_EQ(caption(f, "txtAceite2"), "N");
  EXPECT_EQ(caption(f, "txtEspecieMoedaEntrega"), "R$");
  // The registration copy is not filled while it is off.
  TblTitulo t = titulo("237");
  const auto g = t.CriarBoleto();
  EXPECT_EQ(caption(*g, "txtEspecieDocumento2"), "RE");
  EXPECT_FALSE(g->QRFichaRegistro->Enabled);
}

TEST(Boleto, BandsSwitchedByTheTitle) {
  // All four combinations run, and the trace shows them as two digits: "10" is the delivery
  // receipt on and the registration copy off. Comparing tem() with the flag checks absence as well
  // as presence.
  for (bool entrega : {false, true})
    for (bool ficha : {false, true}) {
      SCOPED_TRACE(std::to_string(entrega) + std::to_string(ficha));
      TblTitulo t = titulo("001");
      t.ImprimeComprovanteEntrega = entrega ? TImprimeComprovanteEntrega::aSim : TImprimeComprovanteEntrega::aNao;
      t.ImprimeFichaRegistro = ficha ? TImprimeFichaRegistro::tSim : TImprimeFichaRegistro::tNao;
      const auto f = t.CriarBoleto();
      const std::vector<std::string> v = textos(f->Generate());
      EXPECT_EQ(tem(v, "Comprovante de Entrega"), entrega);
      EXPECT_EQ(tem(v, "Ficha de Registro"), ficha);
      EXPECT_TRUE(tem(v, "Autenticação mecânica - Ficha de Compensação"));
      // the four parts do not fit one page
      EXPECT_EQ(f->PageCount(), entrega && ficha ? 2 : 1);
    }
}

TEST(Boleto, InstructionLinesInOrder) {
  struct Caso {
    const char* nome;
    const char* banco;
    int padrao;
    const char* corresp;
    std::vector<std::string> esperadas;
  };
  const std::string livre = "Não receber após 30 dias";
  // The free line comes last for 001 but first for 329. The correspondent case has the standard
  // lines off, yet its three assignment lines still follow the free one, so they do not depend on
  // padrao.
  const Caso casos[] = {
      {"standard lines after the free ones' place", "001", 1, "",
       {"Protestar em 20/03/2025", "Conceder abatimento de R$ 10,00 para pagamento até 10/03/2025",
        "Conceder desconto de R$ 5,50", "Cobrar juros de R$ 0,40 por dia de atraso para pagamento a partir de 11/03/2025",
        livre}},
      {"329 prints the free lines first", "329", 1, "",
       {livre, "Protestar em 20/03/2025", "Conceder abatimento de R$ 10,00 para pagamento até 10/03/2025",
        "Conceder desconto de R$ 5,50", "Cobrar juros de R$ 0,40 por dia de atraso para pagamento a partir de 11/03/2025"}},
      {"standard lines off", "001", 0, "", {livre}},
      {"correspondent 320", "001", 0, "320",
       {livre, "Titulo cedido fiduciariamente, não pagar diretamente a AGRO SUL CEREAIS LTDA",
        "AGRO SUL CEREAIS LTDA CNPJ: 12345678000195", "Rua das Flores, 100 - 85800000 Centro Cascavel PR"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TblTitulo t = titulo(c.banco);
    // The amounts and dates below are set for each case, so with 0 here the missing standard lines
    // are due to this switch and not to empty values.
    t.GeraObsevacaoPadraoVariaveis = c.padrao;
    t.Cedente.ContaBancaria.BancoCorrespondente = c.corresp;
    t.DataProtesto = EncodeDate(2025, 3, 20);
    t.ValorAbatimento = Currency::FromRaw(100000);  // without its date: the due date
    t.ValorDesconto = Currency::FromRaw(55000);     // without its date: none
    // 4000 raw is 0,40 per day. The interest date is the day after the due date and appears as "a
    // partir de 11/03/2025".
    t.ValorMoraJuros = Currency::FromRaw(4000);
    t.DataMoraJuros = EncodeDate(2025, 3, 11);
    const auto f = t.CriarBoleto();
    const auto& linhas = f->Texto("txtInstrucoes3")->Lines;
    std::vector<std::string> v;
    for (std::size_t i = 0; i < std::size_t(linhas.Count()); ++i) v.push_back(linhas[i]);
    EXPECT_EQ(v, c.esperadas);
    // The comparison of the lines above always runs; only this second reading, from the written
    // PDF, needs the external tool and is passed over without it.
    if (platform::print::teste::Have("pdftotext")) {
      PastaTemporaria pasta;
      platform::TStringList msg;
      const std::string texto = platform::print::teste::PdfText(t.GerarPDF("X", "A", msg));
      // Each search starts where the last match ended, so a line that is on the page but out of
      // order is reported as missing.
      std::size_t at = 0;
      for (const std::string& linha : c.esperadas) {
        const std::size_t achou = texto.find(linha, at);
        ASSERT_NE(achou, std::string::npos) << linha << "\n" << texto;
        at = achou + linha.size();
      }
    }
  }
  {
    SCOPED_TRACE("zero amounts and dates give no standard line");
    TblTitulo t = titulo("001");
    t.GeraObsevacaoPadraoVariaveis = 1;
    const auto f = t.CriarBoleto();
    // The one line left is the free text from titulo(); the flag is on, but no standard line has a
    // value to show.
    EXPECT_EQ(f->Texto("txtInstrucoes")->Lines.Count(), 1);
  }
}

TEST(Boleto, BadInputIsTheMessageAndNoFile) {
  PastaTemporaria pasta;
  platform::TStringList msg;
  // A marker entry: the final count of 1 shows that no failed call added to the caller's list.
  msg.Add("antes");
  struct Caso {
    const char* nome;
    const char* nosso;
    const char* banco;
    const char* mensagem;
  };
  const Caso casos[] = {
      {"blank", "", "001", "Nosso Número em branco ou Inválido ()!"},
      {"zero", "0000", "001", "Nosso Número em branco ou Inválido (0000)!"},
      {"bank without rules", "123", "999", "O banco 999 não está disponível"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TblTitulo t = titulo(c.banco);
    t.NossoNumero = c.nosso;
    std::string caminho = "x";
    // The assignment happens only if GerarPDF returns, so "x" survives a throw. MensagemDe catches
    // this exception type and those derived from it; when nothing is thrown it returns "(sem
    // erro)", which fails the comparison.
    EXPECT_EQ(MensagemDe<platform::Exception>([&] { caminho = t.GerarPDF("X", "M", msg); }), c.mensagem);
    EXPECT_EQ(caminho, "x") << "no path returned";
  }
  TblTitulo t = titulo("001");
  // A nosso número that is neither blank nor zero but not a number ends in a conversion error, a
  // different type from the EBoletoError expected below.
  t.NossoNumero = "12A";
  EXPECT_THROW(t.GerarPDF("X", "M", msg), platform::EConvertError);
  TblTitulo velho = titulo("001");
  velho.DataVencimento = EncodeDate(1990, 1, 1);  // no barcode before 07/10/1997
  EXPECT_THROW(velho.GerarPDF("X", "M", msg), EBoletoError);
  EXPECT_THROW(velho.Imprimir(), EBoletoError);
  // Checked once after all the failures, so it covers each call above; the private folder
  // guarantees that a PDF found here would come from this test.
  EXPECT_TRUE(pasta.pdfs().empty());
  EXPECT_EQ(msg.Count(), 1) << "the caller's list untouched";
}

// ---- PDF, print, preview --------------------------------------------------------------

TEST(Boleto, PdfReadsBackAndIsWrittenSafely) {
  if (!platform::print::teste::Have("pdftotext")) GTEST_SKIP() << "pdftotext (poppler-utils) missing";
  PastaTemporaria pasta;
  // Stands in for the shell and records what would be started, so the test can show that operation
  // "X" starts nothing.
  platform::os::FakeShell shell;
  TblTitulo t = titulo("001");
  t.GeraObsevacaoPadraoVariaveis = 1;
  t.ValorDesconto = Currency::FromRaw(55000);
  // With a date the discount line ends in "para pagamento até 01/03/2025"; InstructionLinesInOrder
  // has the same amount without a date, where that ending is absent.
  t.DataDesconto = EncodeDate(2025, 3, 1);
  platform::TStringList msg;
  const std::string caminho = t.GerarPDF("X", "M", msg);
  ASSERT_FALSE(caminho.empty());
  const fs::path p(caminho);
  // rfind with position 0 can only match at the start, so this is a prefix test. The rest of the
  // name is left open because it changes with the time.
  EXPECT_EQ(p.filename().string().rfind("Tit12345678NF123-1", 0), 0u) << caminho;
  EXPECT_EQ(p.extension(), ".pdf");
  struct stat st {};
  ASSERT_EQ(::stat(p.parent_path().c_str(), &st), 0);
  // The mask keeps the permission bits alone. 0700 means that only the owner can list or enter the
  // folder holding the PDFs.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The list receives the instruction lines as printed, in the same order: the standard line
  // first, the free one after it.
  ASSERT_EQ(msg.Count(), 2);
  EXPECT_EQ(msg[0], "Conceder desconto de R$ 5,50 para pagamento até 01/03/2025");
  EXPECT_EQ(msg[1], "Não receber após 30 dias");
  EXPECT_TRUE(shell.chamadas.empty()) << "X only writes";
  const std::string texto = platform::print::teste::PdfText(p);
  for (const std::string& s : {t.CodigoBarra().LinhaDigitavel(), std::string("10/03/2025"), std::string("20/12/2024"),
                               std::string("1.234,56"), std::string("Conceder desconto de R$ 5,50 para pagamento até 01/03/2025"),
                               std::string("JOÃO DA SILVA")})
    EXPECT_NE(texto.find(s), std::string::npos) << s;
  EXPECT_LT(texto.find("Conceder desconto"), texto.find("Não receber após 30 dias"));
  EXPECT_EQ(platform::print::teste::PdfInfo(p, "Pages"), "1");
  // A4 in points of 1/72 inch: 210 mm / 25.4 * 72 = 595.276 and 297 mm / 25.4 * 72 = 841.89.
  EXPECT_EQ(platform::print::teste::PdfInfo(p, "Page size"), "595.276 x 841.89 pts (A4)");

  // A link planted under the next name is replaced, not followed.
  const fs::path alvo = pasta.path / "alvo.txt";
  { std::ofstream(alvo) << "intacto"; }
  fs::remove(p);
  fs::create_symlink(alvo, p);
  std::string segundo;
  // The file name changes with the second, so the link is only met if a call produces the first
  // name again. When the clock has moved on in the meantime the checks below are skipped rather
  // than failed.
  for (int i = 0; i < 3 && segundo != caminho; ++i) segundo = t.GerarPDF("X", "M", msg);  // same second
  if (segundo == caminho) {
    EXPECT_FALSE(fs::is_symlink(p));
    std::ifstream in(alvo);
    std::string s;
    std::getline(in, s);
    EXPECT_EQ(s, "intacto");
  }

  // Two pages (both optional parts) give two PDF pages.
  t.ImprimeComprovanteEntrega = TImprimeComprovanteEntrega::aSim;
  t.ImprimeFichaRegistro = TImprimeFichaRegistro::tSim;
  const std::string dois = t.GerarPDF("X", "A", msg);
  EXPECT_EQ(platform::print::teste::PdfInfo(dois, "Pages"), "2");
}

TEST(Boleto, DocumentNumberCannotLeaveTheFolder) {
  PastaTemporaria pasta;
  TblTitulo t = titulo("237");
  // Every slash must become a hyphen, turning this into "..-..-x-..". The dots may stay, since
  // without a separator they are ordinary characters of one file name.
  t.NumeroDocumento = "../../x/..";
  platform::TStringList msg;
  const fs::path p = t.GerarPDF("X", "A", msg);
  EXPECT_EQ(p.parent_path(), fs::path(platform::os::PrivateTempDir()));
  EXPECT_EQ(p.filename().string().rfind("Tit12345678..-..-x-..", 0), 0u) << p;
  EXPECT_TRUE(fs::is_regular_file(p));
}

TEST(Boleto, SameSecondWritesOneFile) {
  PastaTemporaria pasta;
  TblTitulo t = titulo("237");
  platform::TStringList msg;
  std::string a, b;
  // Two calls may fall on either side of a second's change and get different names. Trying up to
  // five times makes it very likely that one pair shares a name.
  for (int i = 0; i < 5; ++i) {  // until both fall in one second
    a = t.GerarPDF("X", "M", msg);
    b = t.GerarPDF("X", "M", msg);
    if (a == b) break;
  }
  EXPECT_EQ(a, b);
  std::set<std::string> nomes;
  for (const auto& f : pasta.pdfs())
    if (f.string() == a) nomes.insert(f.string());
  EXPECT_EQ(nomes.size(), 1u);
}

// Two names contain "PDF" and neither comes first, so the choice of Cups-PDF shows that the list
// is searched by name and that the first match wins.
std::vector<std::string> impressorasComPdf() { return {"HP_LaserJet", "Cups-PDF", "Outra_PDF"}; }
std::vector<std::string> impressorasSemPdf() { return {"HP_LaserJet"}; }

TEST(Boleto, PrintAndPreviewOperations) {
  PastaTemporaria pasta;
  platform::os::FakeShell shell;
  TblTitulo t = titulo("104");
  platform::TStringList msg;
  // Resets the printer list in a destructor because a failed ASSERT returns early; a plain call at
  // the end would be skipped and leave the false printers to later tests.
  struct Restaura {
    ~Restaura() { platform::print::SetPrintersForTest(nullptr); }
  } restaura;
  platform::print::SetPrintersForTest(impressorasComPdf);
  t.GerarPDF("I", "M", msg);
  ASSERT_EQ(shell.impressos.size(), 1u) << "I prints";
  EXPECT_EQ(shell.impressos[0].substr(0, 5), "%PDF-");
  ASSERT_EQ(shell.chamadas.size(), 1u);
  EXPECT_EQ(shell.chamadas[0].rfind("start lp -d Cups-PDF /", 0), 0u) << "the first printer named PDF";
  t.GerarPDF("Imprimir", "A", msg);  // "A" keeps the report's printer
  ASSERT_EQ(shell.chamadas.size(), 2u);
  // No "-d" means that no printer is named in the command. The full word "Imprimir" is accepted
  // just like "I".
  EXPECT_EQ(shell.chamadas[1].rfind("start lp /", 0), 0u) << shell.chamadas[1];
  platform::print::SetPrintersForTest(impressorasSemPdf);
  // Same arguments as the first call, but without a PDF printer in the list "M" falls back to the
  // command that names none.
  t.GerarPDF("I", "M", msg);
  ASSERT_EQ(shell.chamadas.size(), 3u);
  EXPECT_EQ(shell.chamadas[2].rfind("start lp /", 0), 0u) << shell.chamadas[2];
  // Sets the count back to a known 1. It must still be 1 after the preview, which shows that
  // previewing prints nothing, and 2 after Imprimir.
  shell.impressos.resize(1);
  {
    platform::vcl::TScriptedDriver script;
    // The preview waits for the user, so a scripted Esc closes it. Done() then tells that the
    // window really appeared; without that check a call that opened nothing would pass.
    script.On("QRStandardPreview", [](platform::vcl::TCustomForm& f) { platform::vcl::UserKey(f, "Esc"); });
    t.GerarPDF("V", "M", msg);
    EXPECT_TRUE(script.Done()) << "V previews";
  }
  EXPECT_EQ(shell.impressos.size(), 1u);
  t.Imprimir();
  EXPECT_EQ(shell.impressos.size(), 2u);
  {
    platform::vcl::TScriptedDriver script;
    script.On("QRStandardPreview", [](platform::vcl::TCustomForm& f) { platform::vcl::UserKey(f, "Esc"); });
    t.Visualizar();
    EXPECT_TRUE(script.Done());
  }
}

TEST(Boleto, BarsReadByARealReaderForEveryBank) {
  using platform::print::teste::Have;
  using platform::print::teste::Run;
  if (!Have("pdftoppm") || !Have("zbarimg")) GTEST_SKIP() << "pdftoppm or zbarimg (zbar-tools) missing";
  PastaTemporaria pasta;
  std::vector<std::pair<std::string, int>> casos;
  for (std::string_view b : CodigosBancos()) casos.emplace_back(std::string(b), 1);
  // Added by hand because the loop above gives each bank as registered only, and 399 without
  // registration is drawn on another form.
  casos.emplace_back("399", 0);
  for (const auto& [banco, registrada] : casos) {
    SCOPED_TRACE(banco + "/" + std::to_string(registrada));
    TblTitulo t = titulo(banco);
    t.CobrancaRegistrada = registrada;
    platform::TStringList msg;
    const std::string pdf = t.GerarPDF("X", "A", msg);
    const std::string png = (pasta.path / ("p" + banco)).string();
    // With -singlefile pdftoppm adds ".png" to the name it is given and no page number, which is
    // why the reader below is passed png + ".png".
    Run("pdftoppm -r 300 -png -singlefile '" + pdf + "' '" + png + "'");
    // All symbologies are switched off and only interleaved 2 of 5 is switched on again, so no
    // other pattern on the page can be taken for a code. --raw leaves out the type prefix.
    const std::string lido = Run("zbarimg -q --raw -Sdisable -Si25.enable '" + png + ".png' 2>/dev/null");
    // The reader ends each code with a line break, so this equality also demands exactly one
    // barcode on the page.
    EXPECT_EQ(lido, t.CodigoBarra().Codigo + "\n");
  }
}

TEST(Boleto, PicturesOfThePage) {
  TblTitulo t = titulo("104");  // printed on the generic form all the same
  const auto boleto = t.ImagemBoleto();
  EXPECT_EQ(boleto->Width(), 794);
  EXPECT_EQ(boleto->Height(), 1123);
  const auto ficha = t.ImagemFichaCompensacao();
  EXPECT_EQ(ficha->Width(), 794);
  // The slip is as wide as the page but only 404 high.
  EXPECT_EQ(ficha->Height(), 1123 - 719);
  // The size alone would also be right for a blank picture, so the black pixels are counted as
  // well.
  int pretos = 0;
  for (int y = 0; y < ficha->Height(); ++y)
    for (int x = 0; x < ficha->Width(); ++x) pretos += ficha->Black(x, y);
  EXPECT_GT(pretos, 2000);  // the bars at least
  t.NossoNumero = "";
  EXPECT_THROW(t.ImagemBoleto(), EBoletoError);
}

}  // namespace
}  // namespace banking
