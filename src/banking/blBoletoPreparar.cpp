// blBoletoPreparar.cpp - filling a boleto form from its title.
//
// PreencherBoleto is the layout preparation of the four forms, step by
// step: the working values (agency/payee code, nosso número with its digit,
// carteira, espécie, bank use, CIP) and the bank's FormatarBoleto over them,
// the instruction lines, the report title, then each enabled part: logo and
// bank name, code label, place of payment, payee, the boxes, the payer and
// guarantor, and on the compensation copy the payment line and the bars.
// Where a form differs (021, 104, 399 without registration) the rule names
// its FormaBoleto. The title is only read, except ChaveASBACE, which each
// barcode computation rewrites.
#include "banking/blBoletoForm.h"

#include "banking/BancoBase.h"
#include "banking/Digitos.h"
#include "banking/blCobranca.h"
#include "platform/SysUtils.h"
#include "platform/os/Settings.h"

namespace banking {

using namespace platform::print;
using platform::TStringList;

namespace {

// Edit masks in the Delphi form, where a backslash makes the next character a literal. Under the
// CPF mask the eleven digits 12345678901 read 123.456.789-01; the CNPJ mask expects fourteen
// digits and the CEP mask eight.
constexpr const char* kMascaraCPF = "!000\\.000\\.000\\-00;0; ";
constexpr const char* kMascaraCNPJ = "!00\\.000\\.000\\/0000\\-00;0; ";
constexpr const char* kMascaraCEP = "00000-000;0; ";

std::string data(platform::TDateTime d) { return platform::FormatDateTime("dd/mm/yyyy", d); }
// The comma and point in the pattern stand for the grouping and decimal separators of the current
// settings, not for literal characters. With Brazilian settings 1234.5 prints as 1.234,50.
std::string valor(const platform::Currency& v) { return platform::FormatFloat("#,##0.00", v.ToLongDouble()); }
std::string reais(const platform::Currency& v) { return platform::FormatFloat("R$ #,##0.00", v.ToLongDouble()); }
std::string maiusculas(std::string_view s) { return platform::AnsiUpperCase(s); }
// Tests the raw stored amount, so the sign is decided without a floating-point conversion. Zero
// and negative amounts both count as not positive, and parte leaves their boxes blank.
bool positivo(const platform::Currency& v) { return v.Raw() > 0; }

/// The logo family of a bank on the generic form; "" the generic image,
/// "-" none.
const char* familiaDoBanco(const std::string& banco) {
  // Pairs a bank code with the key under which the form files its logo images. Codes are compared
  // as text, so the leading zero of "033" matters.
  struct Linha {
    const char* banco;
    const char* familia;
  };
  static constexpr Linha kTabela[] = {
      {"033", "Santander"}, {"246", "ABC"},     {"212", "Original"}, {"399", ""},
      {"356", "Real"},      {"748", "Sicredi"}, {"341", "Itau"},     {"653", "Voiter"},
      {"707", "Daycoval"},  {"224", "Fibra"},   {"756", "Sicoob"},   {"643", "Pine"},
      {"329", "QI"},        {"604", "Industrial"}, {"457", "UY3"},
  };
  for (const Linha& l : kTabela)
    if (banco == l.banco) return l.familia;
  // "-" differs from the "" of bank 399: "" selects the generic image, while "-" is meant to match
  // no logo key, so logo leaves the images blank and shows the bank's name instead.
  return "-";
}

// Holds the working values of one fill, so that the parts print the same texts. Executa computes
// them once and parte then copies them into the controls of each band. It keeps references to the
// title and the form, which must outlive it.
class Preenchimento {
 public:
  Preenchimento(TblTitulo& t, TFormBoleto& f)
      : m_t(t), m_f(f), m_forma(f.Forma()), m_conta(t.Cedente.ContaBancaria),
        m_banco(m_conta.Banco.Codigo()), m_corresp(m_conta.BancoCorrespondente) {}

  // The order of the steps matters: the working values must be final before the first call to
  // parte, and the number check comes before anything on the form is changed, so a title rejected
  // there leaves the form as it was.
  void Executa() {
    // 1. instruction list, agency/payee code
    TStringList instrucoes;
    // The unregistered form, and bank 399 on the generic one, print the payee code alone.
    // Elsewhere agency 1234 and payee code 56789 give "1234/56789". FormatarBoleto receives this
    // value afterwards.
    m_agencia = (m_forma == FormaBoleto::SemRegistro || (m_forma == FormaBoleto::Generico && m_banco == "399"))
                    ? m_t.Cedente.CodigoCedente
                    : m_conta.CodigoAgencia + "/" + m_t.Cedente.CodigoCedente;
    // 2. the nosso número must be a non-zero number
    if (m_t.NossoNumero.empty() || platform::StrToFloat(m_t.NossoNumero) == 0)
      throw EBoletoError("Nosso Número em branco ou Inválido (" + m_t.NossoNumero + ")!");
    // 3. working values
    m_nosso = m_t.NossoNumero;
    // With number 12345678 and digit 5 the box reads "12345678-5". The digit is added before
    // FormatarBoleto runs, so the bank's rule is handed the number already carrying it.
    if (m_forma != FormaBoleto::SemRegistro && m_conta.ImprimirDigitoBoleto == 1)
      m_nosso += "-" + m_t.CalcularDigitoNossoNumero();
    // m_carteira and m_cip start from the title and the account. m_especie and m_usoBanco get no
    // value in this class: they go to FormatarBoleto empty and stay empty for a bank that doesn't
    // publish that method.
    m_carteira = m_t.Carteira;
    m_cip = m_conta.CIP;
    // 4. the bank's own texts
    if (const ClasseBanco* c = ClasseDoBanco(m_banco); c && c->Publica(MetodoBanco::FormatarBoleto))
      c->cria()->FormatarBoleto(m_t, m_agencia, m_nosso, m_carteira, m_especie, m_usoBanco);
    // 5. instruction lines
    const bool livresPrimeiro = m_forma == FormaBoleto::Generico && m_banco == "329";
    // For bank 329 on the generic form the title's own lines come before the standard ones;
    // otherwise they follow them. The two opposite tests on livresPrimeiro make sure the title's
    // lines are added exactly once.
    if (livresPrimeiro) instrucoes.AddStrings(m_t.Instrucoes);
    if (m_t.GeraObsevacaoPadraoVariaveis == 1) linhasPadrao(instrucoes);
    if (!livresPrimeiro) instrucoes.AddStrings(m_t.Instrucoes);
    // Correspondent 320 adds the payee's identification after all other lines. The wording depends
    // on the form, and the 021 form gets no extra line.
    if (m_corresp == "320") {
      const TblEndereco& e = m_t.Cedente.Endereco;
      const std::string endereco = e.Rua + ", " + e.Numero + " - " + e.CEP + " " + e.Bairro + " " + e.Cidade + " " + e.Estado;
      switch (m_forma) {
        case FormaBoleto::Generico:
        case FormaBoleto::Caixa104:
          instrucoes.Add("Titulo cedido fiduciariamente, não pagar diretamente a " + m_t.Cedente.RazaoSocial);
          instrucoes.Add(m_t.Cedente.RazaoSocial + " CNPJ: " + m_t.Cedente.NumeroCPFCGC);
          instrucoes.Add(endereco);
          break;
        case FormaBoleto::SemRegistro:
          instrucoes.Add(m_t.Cedente.RazaoSocial + "CNPJ: " + m_t.Cedente.NumeroCPFCGC);
          instrucoes.Add(endereco);
          break;
        case FormaBoleto::Banestes021: break;
      }
    }
    // Points at the local list, so parte may read it only while Executa is running; the pointer is
    // cleared once the parts are done. The list must be complete by now, because each part copies
    // its contents.
    m_instrucoes = &instrucoes;
    // 6. report title (the bank's name fails for a bank without rules)
    m_nomeBanco = m_conta.Banco.Nome();
    m_f.Title = m_forma == FormaBoleto::SemRegistro
                    ? "Cobrança - " + m_t.NumeroDocumento + " - " + m_nomeBanco + " - Sacado: " + m_t.Sacado.Nome
                    : " Cobrança - " + m_t.NumeroDocumento + "  " + m_nomeBanco + " - Sacado: " + m_t.Sacado.Nome;
    // 7. the parts
    m_f.QRBandComprovanteEntrega->Enabled = m_t.ImprimeComprovanteEntrega == TImprimeComprovanteEntrega::aSim;
    // The two optional parts are switched by the title. A disabled part isn't filled at all and
    // keeps the texts its controls already had, while the payer's receipt and the compensation
    // copy are always filled.
    m_f.QRFichaRegistro->Enabled = m_t.ImprimeFichaRegistro == TImprimeFichaRegistro::tSim;
    if (m_f.QRBandComprovanteEntrega->Enabled) parte(ParteBoleto::Entrega);
    parte(ParteBoleto::Recibo);
    if (m_f.QRFichaRegistro->Enabled) parte(ParteBoleto::Ficha);
    parte(ParteBoleto::Compensacao);
    // This memo is looked up by name and skipped on a form without it. Its service lines come from
    // settings, and a setting with no text adds no blank line.
    if (TReportText* memo = m_f.Texto("QRMemo1")) {
      memo->Lines.Clear();
      for (const char* chave : {"boleto.caixa.atendimento", "boleto.caixa.ouvidoria", "boleto.caixa.site"})
        if (std::string linha = platform::os::Setting(chave); !linha.empty()) memo->Lines.Add(linha);
    }
    m_instrucoes = nullptr;
  }

 private:
  // Each line depends on its own value being non-zero, so a title without these terms adds
  // nothing. A missing rebate date falls back to the due date, whereas a missing discount or
  // interest date just drops the end of the sentence.
  void linhasPadrao(TStringList& l) const {
    if (m_t.DataProtesto != 0) l.Add("Protestar em " + data(m_t.DataProtesto));
    if (m_t.ValorAbatimento.Raw() != 0)
      l.Add("Conceder abatimento de " + reais(m_t.ValorAbatimento) + " para pagamento até " +
            data(m_t.DataAbatimento != 0 ? m_t.DataAbatimento : m_t.DataVencimento));
    if (m_t.ValorDesconto.Raw() != 0)
      l.Add("Conceder desconto de " + reais(m_t.ValorDesconto) +
            (m_t.DataDesconto != 0 ? " para pagamento até " + data(m_t.DataDesconto) : std::string()));
    if (m_t.ValorMoraJuros.Raw() != 0)
      l.Add("Cobrar juros de " + reais(m_t.ValorMoraJuros) + " por dia de atraso" +
            (m_t.DataMoraJuros != 0 ? " para pagamento a partir de " + data(m_t.DataMoraJuros) : std::string()));
  }

  /// Writes a text control when the form has it.
  void poe(const std::string& nome, const std::string& texto) const {
    // A control the form doesn't have is skipped silently, which lets parte run one list of names
    // over four different layouts. The price is that a misspelt name goes unnoticed. Text goes to
    // Lines or Caption according to the control's Source, since only one of them is what the
    // control prints.
    if (TReportText* t = m_f.Texto(nome)) {
      if (t->Source == TTextSource::Lines) {
        t->Lines.Clear();
        t->Lines.SetText(texto);
      } else {
        t->Caption = texto;
      }
    }
  }
  TReportText* controle(const std::string& nome) const { return m_f.Texto(nome); }
  // Accepts null, so callers can pass the result of a lookup directly. Taking the element off its
  // band and putting it back moves it to the end of the band's drawing order, above whatever
  // overlaps it.
  static void mostra(TReportElement* e, bool visivel) {
    if (!e) return;
    e->Enabled = visivel;
    if (visivel) {  // to the front
      TReportBand* b = e->Band();
      e->SetBand(nullptr);
      e->SetBand(b);
    }
  }

  // Chooses the logo and the bank-name label together. It must run before tituloLocal, which reads
  // back the label's caption.
  void logo(ParteBoleto p, const std::string& s) {
    const auto& logos = m_f.Logos(p);
    const std::string nomeLabel = "txtNomeBanco" + s;
    TReportText* nome = controle(nomeLabel);
    std::string familia = "-";
    std::string rotulo = m_nomeBanco;
    // Zero means the label keeps its designed font size.
    int fonte = 0;
    switch (m_forma) {
      case FormaBoleto::Generico: {
        familia = familiaDoBanco(m_banco);
        // Decides whether the name is printed beside the logo. Bank 341 has the family "Itau", so
        // its label is emptied; bank 004 has no logo, so its name prints at size 8, and other
        // banks without one use size 10. "Real" and the generic image keep the name at its
        // designed size.
        if (m_banco == "033" || m_banco == "246" || m_banco == "212") rotulo.clear(), fonte = 15;
        else if (m_banco == "004") fonte = 8;
        else if (familia == "-") fonte = 10;
        else if (!familia.empty() && familia != "Real") rotulo.clear();
        // Comes after the label was chosen, so it changes only the image and not the text.
        if (p == ParteBoleto::Entrega && (familia == "Daycoval" || familia == "Fibra")) familia = "-";
        break;
      }
      case FormaBoleto::SemRegistro: familia = ""; break;
      case FormaBoleto::Caixa104: familia = "", rotulo.clear(), fonte = 15; break;
      case FormaBoleto::Banestes021: familia = ""; break;
    }
    // Every logo emptied, the bank's one given its picture back and brought forward.
    std::string guardado;
    // The wanted picture is copied before the loop empties it along with the rest. The pictures of
    // the other families are gone from this form afterwards, so one form instance serves one logo
    // family.
    for (const auto& [fam, img] : logos) {
      if (fam == familia) guardado = img->Picture;
      img->Picture.clear();
    }
    // When the form has no image under the chosen family, nothing is restored and the band shows
    // no logo.
    if (auto it = logos.find(familia); it != logos.end()) {
      it->second->Picture = std::move(guardado);
      mostra(it->second, true);
    }
    if (nome) {
      nome->Caption = rotulo;
      if (fonte) nome->Font.Size = fonte;
    }
  }

  // On the generic form some codes have a fixed suffix that replaces the bank's own digit, and for
  // 237 it depends on the correspondent: 229 gives "237-2" and 707 gives "237-4". Other cases,
  // including 237 without those correspondents, join the code and Digito().
  std::string codigoBanco() const {
    if (m_forma == FormaBoleto::Generico) {
      if (m_banco == "237" && m_corresp == "229") return "237-2";
      if (m_banco == "748") return "748-X";
      if (m_banco == "237" && m_corresp == "707") return "237-4";
      if (m_banco == "329") return "329-8";
    }
    return m_banco + "-" + m_conta.Banco.Digito();
  }

  std::string tituloLocal(const std::string& s) const {
    switch (m_forma) {
      case FormaBoleto::Caixa104: return "Local de Pagamento";
      case FormaBoleto::SemRegistro: return "Local de Pagamento (Pagar preferencialmente em agência do HSBC)";
      // parte doesn't write this label on the 021 form, so the form's designed wording stays and
      // this value isn't used.
      case FormaBoleto::Banestes021: return {};
      case FormaBoleto::Generico: break;
    }
    if (m_banco == "341") return "Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)";
    if (m_banco == "399") return "Local de Pagamento (Pagar preferencialmente em agência do HSBC)";
    if (m_banco == "409") return "Local de Pagamento:   Até o vencimento pagável em qualquer Banco.";
    if (m_banco == "001" || m_banco == "329") return "Local de Pagamento";
    if (m_banco == "237" && (m_corresp == "229" || m_corresp == "707")) return "Local de Pagamento";
    // The fallback wording takes the name from the label that logo has just filled in the same
    // band, which is why parte calls logo first.
    const TReportText* nome = controle("txtNomeBanco" + s);
    return "Local de Pagamento (Pagável preferencialmente em qualquer Agência " + (nome ? nome->Caption : std::string()) + ")";
  }

  // On the 021 form only the registration copy goes past the first return. Elsewhere correspondent
  // 707 extends the name in every part, while the CNPJ for 637 is left off the delivery receipt.
  std::string nomeCedente(ParteBoleto p) const {
    std::string nome = maiusculas(m_t.Cedente.Nome);
    if (m_forma == FormaBoleto::Banestes021 && p != ParteBoleto::Ficha) return nome;
    if (m_corresp == "707") nome += " / BANCO DAYCOVAL S.A";
    const bool so707 = p == ParteBoleto::Entrega;
    if (!so707 && m_corresp == "637" && !m_t.Cedente.NumeroCPFCGC.empty())
      nome += "      CNPJ: " + m_t.Cedente.NumeroCPFCGC;
    return nome;
  }

  // Shows or hides the payee's address line and moves the name to suit. The positions are set in
  // both cases, so the result doesn't depend on where an earlier fill left the controls.
  void enderecoCedente(ParteBoleto p, const std::string& s) {
    TReportText* nome = controle("txtNomeCedente" + s);
    TReportText* end = controle("txtEnderecoCedente" + s);
    TReportText* rot = controle("lblNomeCedente" + s);
    if (!nome || !end) return;
    struct Pos {
      int nomeTop, endTop, nomeLeft, rotTop;
    };
    // with address, without address
    static constexpr Pos kRecibo[2] = {{61, 74, 48, 63}, {71, 74, 8, 61}};
    // Row 0 is the layout with an address and row 1 without. On the receipt the name sits at top
    // 61, left 48, with the address at 74 below it; without an address the name drops to 71 and
    // moves out to left 8, under its label.
    static constexpr Pos kFicha[2] = {{59, 72, 48, 61}, {68, 72, 8, 59}};
    static constexpr Pos kCompensacao[2] = {{63, 76, 48, 65}, {72, 76, 8, 61}};
    const Pos* tabela = p == ParteBoleto::Recibo ? kRecibo : p == ParteBoleto::Ficha ? kFicha : kCompensacao;
    // The compensation copy of the 021 form uses the layout without an address even when the payee
    // has one.
    const bool comEndereco = !m_t.Cedente.EnderecoCedente.empty() &&
                             !(m_forma == FormaBoleto::Banestes021 && p == ParteBoleto::Compensacao);
    const Pos& pos = tabela[comEndereco ? 0 : 1];
    if (comEndereco) {
      end->Caption = m_t.Cedente.EnderecoCedente;
      end->Enabled = true;
    } else {
      end->Caption.clear();
      end->Enabled = false;
    }
    nome->Top = pos.nomeTop;
    end->Top = pos.endTop;
    nome->Left = pos.nomeLeft;
    if (rot) rot->Top = pos.rotTop;
  }

  // Chooses the prefix and mask by the kind of registration. Any other kind prints the number as
  // it stands, without prefix or mask.
  std::string inscricao(const TblPessoa& p) const {
    switch (p.TipoInscricao) {
      case TTipoInscricao::tiPessoaFisica: return "CPF: " + FormatarMascara(kMascaraCPF, p.NumeroCPFCGC);
      case TTipoInscricao::tiPessoaJuridica: return "CNPJ: " + FormatarMascara(kMascaraCNPJ, p.NumeroCPFCGC);
      case TTipoInscricao::tiOutro: return p.NumeroCPFCGC;
    }
    return p.NumeroCPFCGC;
  }

  /// A guarantor's number arrives padded to 14 digits; a person's CPF is its last 11.
  std::string inscricaoAvalista(const TblPessoa& p) const {
    if (p.TipoInscricao == TTipoInscricao::tiPessoaFisica) {
      const std::string& n = p.NumeroCPFCGC;
      // "00012345678901" has 14 characters, so substr(3) leaves "12345678901" for the CPF mask. A
      // number of 11 characters or fewer is passed on whole, which also keeps the subtraction from
      // wrapping below zero.
      return "CPF: " + FormatarMascara(kMascaraCPF, n.size() > 11 ? n.substr(n.size() - 11) : n);
    }
    return "CNPJ: " + FormatarMascara(kMascaraCNPJ, p.NumeroCPFCGC);
  }

  // The payer's receipt shows either the payment line with the "Recibo Pagador" label or the
  // lblReciboSacado label, depending on the payee's setting. Both branches set all three controls,
  // so they can't appear together. Forms without txtLinhaDigitavel are left alone.
  void linhaRecibo() {
    TReportText* linha = controle("txtLinhaDigitavel");
    TReportText* sacado = controle("lblReciboSacado");
    TReportText* pagador = controle("lblReciboPagador");
    if (!linha) return;
    if (m_t.Cedente.LinhaDigitavelRecibPagador == "1") {
      linha->Caption = m_t.CodigoBarra().LinhaDigitavel();
      mostra(linha, true);
      if (sacado) sacado->Enabled = false;
      if (pagador) pagador->Enabled = true, pagador->Caption = "Recibo Pagador";
    } else {
      linha->Caption.clear();
      linha->Enabled = false;
      mostra(sacado, true);
      if (pagador) pagador->Enabled = false, pagador->Caption.clear();
    }
  }

  // Fills one band; the suffix turns a base name into that band's control, so "txtNossoNumero"
  // becomes "txtNossoNumero3" for suffix "3". Some later writes deliberately overwrite earlier
  // ones, so keep their order.
  void parte(ParteBoleto p) {
    const std::string s = TFormBoleto::Sufixo(p);
    const bool semRegistro = m_forma == FormaBoleto::SemRegistro;
    const bool generico = m_forma == FormaBoleto::Generico;
    const bool entrega = p == ParteBoleto::Entrega;
    TblCobCodBar barras;
    // Computed once and used for both the payment line and the picture, so the two on this copy
    // come from the same barcode. A barcode error is thrown here, before this band's controls are
    // touched.
    if (p == ParteBoleto::Compensacao) barras = m_t.CodigoBarra();
    logo(p, s);
    poe("txtCodigoBanco" + s, codigoBanco());
    if (m_forma != FormaBoleto::Banestes021) poe("lblLocalPagamento" + s, tituloLocal(s));
    // Bank 409 on the generic form keeps the text's own letter case; the others print it in
    // capitals.
    poe("txtLocalPagamento" + s, generico && m_banco == "409" ? m_t.LocalPagamento : maiusculas(m_t.LocalPagamento));
    if (!entrega)
      if (TReportText* local = controle("txtLocalPagamento" + s))
        local->Font.Size = generico && m_banco == "001" ? 7 : 8;
    poe("txtNomeCedente" + s, nomeCedente(p));
    // The delivery receipt and the unregistered form's payer receipt are left out. The latter gets
    // its payee address through two controls of its own further down.
    if (!entrega && !(semRegistro && p == ParteBoleto::Recibo)) enderecoCedente(p, s);
    // boxes of every part
    const bool real = (generico && m_banco == "399") || semRegistro;
    poe("txtDataVencimento" + s, data(m_t.DataVencimento));
    poe("txtAgenciaCodigoCedente" + s, m_agencia);
    poe("txtNumeroDocumento" + s, m_t.NumeroDocumento);
    poe("txtDataProcessamento" + s, semRegistro && !entrega ? std::string() : data(platform::Date()));
    poe("txtNossoNumero" + s, m_nosso);
    poe("txtEspecieMoeda" + s, real ? "REAL" : "R$");
    poe("txtValorDocumento" + s, valor(m_t.ValorDocumento));
    poe("txtSacadoNome" + s, maiusculas(m_t.Sacado.Nome));
    // The delivery receipt has only the boxes above. Everything below applies to the other three
    // parts, so its case in the switch exists only for completeness.
    if (entrega) return;
    poe("txtDataDocumento" + s, data(m_t.DataDocumento));
    poe("txtCIP" + s, m_cip);
    poe("txtEspecieDocumento" + s, semRegistro ? std::string() : generico && m_banco == "399" ? "PD" : m_especie);
    poe("txtAceite" + s, semRegistro ? std::string() : m_t.AceiteDocumento == TAceiteDocumento::adSim ? "S" : "N");
    poe("txtUsoBanco" + s, m_usoBanco);
    // Written empty on purpose, which clears any text left in the control by the design or an
    // earlier fill.
    poe("txtQuantidadeMoeda" + s, "");
    poe("txtValorMoeda" + s, "");
    if (TReportText* memo = controle("txtInstrucoes" + s)) {
      memo->Lines.Clear();
      memo->Lines.AddStrings(*m_instrucoes);
    }
    const bool responsabilidade = m_conta.BoletoResponsabilidade == "S";
    // Only the wording changes with the form and with who is responsible. The unregistered form is
    // left out of both branches and keeps its designed label.
    if (m_forma == FormaBoleto::Caixa104)
      poe("lblInstrucoes" + s, !responsabilidade ? "Instruções (Texto de Responsabilidade do Beneficiário)"
                               : p == ParteBoleto::Ficha
                                   ? "Instruções (Texto de Responsabilidade do Sacador/Avalista.)"
                                   : "Instruções (Texto de Responsabilidade do Sacador/Avalista)");
    else if (!semRegistro)
      poe("lblInstrucoes" + s,
          responsabilidade
              ? "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do Sacador/Avalista.)"
              : "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do beneficiário.)");
    poe("txtCarteira" + s, generico && m_banco == "033" && m_carteira == "101" ? "RCR" : m_carteira);
    // Amounts that are zero or negative give an empty box rather than 0,00.
    poe("txtValorDescontoAbatimento" + s, positivo(m_t.DescontoAbatimento) ? valor(m_t.DescontoAbatimento) : "");
    poe("txtValorCobrado" + s, positivo(m_t.ValorCobrado) ? valor(m_t.ValorCobrado) : "");
    poe("txtValorMoraMultaB" + s, positivo(m_t.ValorOutrosCreditos) ? valor(m_t.ValorOutrosCreditos) : "");
    poe("txtValorDescontoAbatimentoB" + s, "");
    poe("txtValorMoraMulta" + s, "");
    // For unregistered titles of bank 341 this blanks the carteira, the amounts and two labels. It
    // has to stay below the writes to those same controls, or they would fill them again.
    if (generico && m_banco == "341" && m_t.CobrancaRegistrada == 0)
      for (const char* n : {"txtCarteira", "txtValorDescontoAbatimento", "txtValorCobrado", "txtValorMoraMultaB",
                            "lblOutrasDeducoes", "lblOutrosAcrescimos"})
        poe(n + s, "");
    // payer
    const TblEndereco& e = m_t.Sacado.Endereco;
    poe("txtSacadoCPFCGC" + s, inscricao(m_t.Sacado));
    poe("txtSacadoRuaNumeroComplemento" + s, maiusculas(e.Rua + ", " + e.Numero + "   " + e.Complemento));
    poe("txtSacadoCEPBairroCidadeEstado" + s,
        maiusculas(FormatarMascara(kMascaraCEP, e.CEP) + "    " + e.Bairro + "    " + e.Cidade + "    " + e.Estado));
    poe("txtCodigoBaixa" + s, semRegistro || (generico && m_banco == "399" && m_t.CobrancaRegistrada == 0) ? "" : m_nosso);
    // The registration copy's guarantor controls aren't touched. On the other parts a title
    // without a guarantor clears the label too, so no heading stands over an empty line.
    if (p != ParteBoleto::Ficha) {
      if (!m_t.SacadoAvalista.Nome.empty()) {
        poe("txtSacadoAvalistaNome" + s, maiusculas(m_t.SacadoAvalista.Nome));
        poe("txtSacadoAvalistaCPFCGC" + s, inscricaoAvalista(m_t.SacadoAvalista));
      } else {
        poe("lblSacadoAvalista" + s, "");
        poe("txtSacadoAvalistaNome" + s, "");
        poe("txtSacadoAvalistaCPFCGC" + s, "");
      }
    }
    if (semRegistro) {
      poe("txtParcela" + s, m_t.Parcela);
      if (p == ParteBoleto::Recibo) {
        poe("txtCedenteRuaNumeroComplementoBairro", m_t.Cedente.Endereco.Rua);
        poe("txtCedenteCEPEstado", m_t.Cedente.Endereco.Complemento);
      }
    }
    switch (p) {
      case ParteBoleto::Recibo:
        // The 104 form always prints the payment line on the payer's receipt, in a control of its
        // own. The generic and 021 forms leave that choice to linhaRecibo, and the unregistered
        // form prints none there.
        if (m_forma == FormaBoleto::Caixa104)
          poe("txtLinhaDigitavel4", m_t.CodigoBarra().LinhaDigitavel());
        else if (!semRegistro)
          linhaRecibo();
        break;
      case ParteBoleto::Compensacao: {
        poe("txtLinhaDigitavel3", barras.LinhaDigitavel());
        // Sets the picture from which the bars are drawn when the band prints, so the form must be
        // filled before it is printed.
        m_f.imgCodigoBarras3->Picture = barras.Imagem().Png();
        break;
      }
      case ParteBoleto::Entrega:
      case ParteBoleto::Ficha: break;
    }
    if (m_forma == FormaBoleto::Banestes021) {
      const char* chave = p == ParteBoleto::Recibo ? "txtChaveASBACE1" : p == ParteBoleto::Ficha ? "txtChaveASBACE2" : "txtChaveASBACE3";
      poe(chave, "CHAVE ASBACE: " + m_t.ChaveASBACE);
    }
  }

  // Members are initialised in this order, whatever the constructor's list says. m_conta reads
  // m_t, and m_banco and m_corresp read m_conta, so they must stay declared after what they use.
  TblTitulo& m_t;
  TFormBoleto& m_f;
  const FormaBoleto m_forma;
  const TblContaBancaria& m_conta;
  const std::string m_banco, m_corresp;
  std::string m_agencia, m_nosso, m_carteira, m_especie, m_usoBanco, m_cip, m_nomeBanco;
  const TStringList* m_instrucoes = nullptr;
};

}  // namespace

// The working object lives only for this call, so no working values carry over from one title to
// the next.
void PreencherBoleto(TblTitulo& ATitulo, TFormBoleto& AForm) { Preenchimento(ATitulo, AForm).Executa(); }

}  // namespace banking
