// blBoletoForm.cpp - the layout of the boleto forms and their logos.
//
// Every part of a boleto is the FEBRABAN grid of boxes, built here once
// for the four forms; the differences of each form (wording, parcel box,
// CIP box, ASBACE key, the bank-104 memo) are switched on FormaBoleto.
// Positions are design pixels from the band's corner; the band is 718
// wide (A4 less 20 mm). The right column of the grid starts at x 540.
//
//   y    payer's receipt / registration / compensation copy
//   0    logo or bank name | bank code | payment line (or caption)
//   30   row 1  place of payment                     | due date
//   56   row 2  payee (name, address line)           | agency/payee code
//   86   row 3  document date, number, kind, aceite, processing | nosso número
//   112  row 4  bank use, CIP, carteira, currency, quantity, value | document value
//   138  row 5  instructions (memo)                  | five money boxes of 22
//   248  row 6  payer, street, city line             | tax number, write-off code
//   292  row 7  guarantor                            | authentication
//   316  compensation copy: the bars, 415 x 49
//
// Logos are pictures of our own: the bank's short name and code drawn by
// the report layer into a 151 x 30 picture, made once per family.
#include "banking/blBoletoForm.h"

#include "platform/print/Render.h"

#include <mutex>
#include <utility>

namespace banking {

using namespace platform::print;
namespace vcl = platform::vcl;

namespace {

// Lays out a complete payment slip in code: the form's constructor creates four bands, a
// short-lived builder fills them with labels, lines and images, and a name index is made at the
// end. Control names are the contract with the code that fills the form, since texts and images
// are later fetched by exact name. Names of the repeated parts come from a common stem plus a
// suffix per part. The order matters: bands must exist, with their heights set, before the builder
// runs, and the index sees just the controls created before it.
constexpr int kLargura = 718;
constexpr int kColunaDireita = 540;
// 718 - 540 leaves 178 pixels for the right column.
constexpr int kLarguraDireita = kLargura - kColunaDireita;
constexpr const char* kFonte = "Arial";
// Initial caption of the payment line labels, standing there until a real line is assigned.
constexpr const char* kLinhaModelo = "00000.0000 00000.000000 00000.000000 0 00000000000000";

// The name also serves as the key in the logo maps, so renaming a family changes both its image
// names and its lookup key.
struct Familia {
  const char* nome;   ///< part of the image names
  const char* texto;  ///< what the picture shows
};

/// The logo families of the generic form.
constexpr Familia kFamilias[] = {
    {"Real", "REAL 356"},         {"Sicredi", "SICREDI 748"},     {"Itau", "ITAÚ 341"},
    {"Voiter", "VOITER 653"},     {"Santander", "SANTANDER 033"}, {"ABC", "ABC 246"},
    {"Original", "ORIGINAL 212"}, {"Sicoob", "SICOOB 756"},       {"Daycoval", "DAYCOVAL 707"},
    {"Fibra", "FIBRA 224"},       {"Pine", "PINE 643"},           {"Industrial", "INDUSTRIAL 604"},
    {"QI", "QI 329"},             {"UY3", "UY3 457"},
};

/// A 151 x 30 picture of a framed bank name, drawn by the report layer.
std::string desenhaLogo(const std::string& texto) {
  // The cache is shared by all forms in the process and keyed by the text. The lock is held while
  // drawing, so two threads asking for the same new logo do not both render it. If rendering
  // throws, nothing is stored and the next call tries again.
  static std::mutex mutex;
  static std::map<std::string, std::string> feitos;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = feitos.find(texto);
  if (it != feitos.end()) return it->second;
  // The controls below get this local report as their owner, so they are not deleted one by one.
  TCustomReport rep;
  // The paper is in millimetres and the controls in pixels. At the scale of the forms, 718 pixels
  // for 190 mm, 40 x 8 mm comes to about 151 x 30 pixels, the size of the image control.
  rep.Page.PaperWidth = 40;
  rep.Page.PaperHeight = 8;
  // Without margins the band starts at the paper's corner and the picture holds nothing but the
  // logo.
  rep.Page.TopMargin = rep.Page.BottomMargin = rep.Page.LeftMargin = rep.Page.RightMargin = 0;
  auto* band = new TReportBand(&rep, TBandKind::Title);
  band->SetReport(&rep);
  band->Height = 30;
  auto* frame = new TReportShape(&rep);
  frame->SetBand(band);
  // One pixel is left free on each side, giving the two-pixel pen room inside the picture.
  frame->Left = 1, frame->Top = 1, frame->Width = 149, frame->Height = 28;
  frame->PenWidth = 2;
  auto* t = new TReportText(&rep);
  t->SetBand(band);
  t->Caption = texto;
  t->Left = 2, t->Top = 7, t->Width = 147, t->Height = 16;
  t->Alignment = vcl::TAlignment::taCenter;
  t->Font.Name = kFonte;
  t->Font.Size = 10;
  t->Font.Style = vcl::fsBold;
  const std::string png = RenderPNG(rep.Generate(), 0);
  feitos.emplace(texto, png);
  return png;
}

/// Builds one form's controls; the form owns them all.
class Montagem {
 public:
  Montagem(TFormBoleto& f, FormaBoleto forma) : m_f(f), m_forma(forma) {}

  // Creates one text control with a fixed box. With an empty name the control stays out of the
  // form's name index and cannot be looked up later. The height follows the font size: 5 gives 11
  // pixels, 8 gives 14. Automatic sizing is off so that right and centre alignment work against
  // the given width.
  TQRLabel* label(TQRCustomBand* b, const std::string& nome, const std::string& texto, int left,
                  int top, int width, int size = 6, bool bold = false,
                  vcl::TAlignment align = vcl::TAlignment::taLeftJustify) {
    auto* l = new TQRLabel(&m_f);
    if (!nome.empty()) l->SetName(nome);
    l->SetBand(b);
    l->Caption = texto;
    l->AutoSize = false;
    l->Left = left, l->Top = top, l->Width = width, l->Height = size + 6;
    l->Font.Name = kFonte;
    l->Font.Size = size;
    if (bold) l->Font.Style = vcl::fsBold;
    l->Alignment = align;
    return l;
  }
  /// A caption at the top of a box and its value below it.
  TQRLabel* caixa(TQRCustomBand* b, const std::string& campo, const std::string& titulo,
                  const std::string& valor, int left, int top, int width, bool bold = false,
                  vcl::TAlignment align = vcl::TAlignment::taLeftJustify,
                  const std::string& nomeTitulo = {}) {
    // The caption sits 1 pixel below the box's top and the value 10 below it, both inset by 2 on
    // each side. For a box at y 86 the value covers 96 to 110, clear of the line at 112. The value
    // label is returned; the caption is reachable only when a title name is passed.
    label(b, nomeTitulo, titulo, left + 2, top + 1, width - 4, 5);
    return label(b, campo, valor, left + 2, top + 10, width - 4, 8, bold, align);
  }
  // Grid lines are unnamed, so they are fixed parts of the layout that the name lookup does not
  // offer.
  void linha(TQRCustomBand* b, int left, int top, int width) {
    auto* s = new TQRShape(&m_f);
    s->SetBand(b);
    s->Shape = TShapeKind::TopLine;
    s->Left = left, s->Top = top, s->Width = width, s->Height = 1;
  }
  void vertical(TQRCustomBand* b, int left, int top, int height) {
    auto* s = new TQRShape(&m_f);
    s->SetBand(b);
    s->Shape = TShapeKind::VertLine;
    s->Left = left, s->Top = top, s->Width = 1, s->Height = height;
  }
  // Each logo of a band gets this same rectangle, so they lie on top of one another and whoever
  // shows one has to hide the rest.
  TQRImage* imagem(TQRCustomBand* b, const std::string& nome, const std::string& texto) {
    auto* i = new TQRImage(&m_f);
    i->SetName(nome);
    i->SetBand(b);
    i->Left = 0, i->Top = 0, i->Width = 151, i->Height = 30;
    i->Stretch = true;
    i->Picture = desenhaLogo(texto);
    return i;
  }

  /// The logos of a band: the generic image and, on the generic and
  /// unregistered forms, the families'.
  void logos(ParteBoleto parte, std::map<std::string, TQRImage*>& out) {
    // Fills the map with the generic image under the empty key and each family under its name. The
    // name tables are indexed by the part's numeric value, so they rely on the enum running
    // Entrega, Recibo, Ficha, Compensacao from 0.
    TQRCustomBand* b = m_f.Banda(parte);
    const std::string suf = TFormBoleto::Sufixo(parte);
    if (m_forma == FormaBoleto::Banestes021) {
      const char* nomes[] = {"imgNomeBancoEntregaBanestes", "imgNomeBancoBanestes1",
                             "imgNomeBancoBanestes2", "imgNomeBancoBanestes3"};
      out[""] = imagem(b, nomes[int(parte)], "BANESTES 021");
      // This form has a single logo per band, so its map holds just the empty key.
      return;
    }
    const char* generico[] = {"imgNomeBancoEntrega", "imgNomeBanco", "imgNomeBanco2", "imgNomeBanco03"};
    out[""] = imagem(b, generico[int(parte)], m_forma == FormaBoleto::Caixa104 ? "CAIXA 104" : "HSBC 399");
    if (m_forma == FormaBoleto::Caixa104) return;
    for (const Familia& fam : kFamilias) {
      const std::string n = fam.nome;
      // The unregistered form carries only one family beside the generic image.
      if (m_forma == FormaBoleto::SemRegistro && n != "Real") continue;
      // These two families get no image on the delivery receipt, so a lookup in that part's map
      // must allow for a missing key.
      if (parte == ParteBoleto::Entrega && (n == "Daycoval" || n == "Fibra")) continue;
      std::string nome;
      // The names are irregular and must be kept to the letter, because lookup is by exact text.
      // "Pine" gives imgNomeBancoPine1, imgNomeBancoPine2 and imgNomeBancoPine3 on the three
      // copies, while "Real" has no number on the receipt. "Fibra" on the registration copy is
      // spelled with a small b.
      switch (parte) {
        case ParteBoleto::Entrega: nome = "imgNomeBancoEntrega" + n; break;
        case ParteBoleto::Recibo:
          nome = "imgNomeBanco" + n + (n == "Fibra" || n == "Pine" || n == "Daycoval" ? "1" : "");
          break;
        case ParteBoleto::Ficha: nome = n == "Fibra" ? "imgNomebancoFibra2" : "imgNomeBanco" + n + suf; break;
        case ParteBoleto::Compensacao: nome = "imgNomeBanco" + n + suf; break;
      }
      out[n] = imagem(b, nome, fam.texto);
    }
  }

  /// Header: bank name and code (the part's own texts come after).
  void cabecalho(ParteBoleto parte) {
    // The bank name label lies in the same area as the logos, as the text alternative to a
    // picture. The 021 form has no such label, so looking it up there returns null.
    TQRCustomBand* b = m_f.Banda(parte);
    const std::string s = TFormBoleto::Sufixo(parte);
    if (m_forma != FormaBoleto::Banestes021)
      label(b, "txtNomeBanco" + s, "", 0, 8, 151, 10, true, vcl::TAlignment::taCenter);
    label(b, "txtCodigoBanco" + s, "000-0", 156, 4, 64, 14, true, vcl::TAlignment::taCenter);
    vertical(b, 154, 0, 28);
    vertical(b, 222, 0, 28);
    linha(b, 0, 29, kLargura);
  }

  // The delivery receipt has a layout of its own instead of the common grid. Its boxes stand on
  // rows 26 pixels apart, at 30, 56 and 82; below 108 the signature lines are on the left and the
  // reasons for non-delivery on the right.
  void entrega() {
    TQRCustomBand* b = m_f.QRBandComprovanteEntrega;
    const bool antigo = m_forma == FormaBoleto::SemRegistro;
    cabecalho(ParteBoleto::Entrega);
    label(b, "", "Comprovante de Entrega", 230, 8, 488, 10, true, vcl::TAlignment::taRightJustify);
    caixa(b, "txtNomeCedenteEntrega", antigo ? "Cedente" : "Beneficiário", "", 0, 30, 360);
    caixa(b, "txtAgenciaCodigoCedenteEntrega", antigo ? "Agência/Código Cedente" : "Agência/Código Beneficiário", "", 360, 30, 180);
    caixa(b, "txtNossoNumeroEntrega", "Nosso Número", "", 540, 30, 178);
    linha(b, 0, 56, kLargura);
    caixa(b, "txtSacadoNomeEntrega", antigo ? "Sacado" : "Pagador", "", 0, 56, 360);
    caixa(b, "txtDataVencimentoEntrega", "Vencimento", "", 360, 56, 180);
    caixa(b, "txtNumeroDocumentoEntrega", "N. do Documento", "", 540, 56, 178);
    linha(b, 0, 82, kLargura);
    caixa(b, "txtEspecieMoedaEntrega", "Espécie Moeda", "R$", 0, 82, 90);
    caixa(b, "txtValorDocumentoEntrega", "Valor do Documento", "", 90, 82, 120);
    caixa(b, "txtLocalPagamentoEntrega", "Local de Pagamento", "", 210, 82, 330);
    caixa(b, "txtDataProcessamentoEntrega", "Data Processamento", "", 540, 82, 178);
    linha(b, 0, 108, kLargura);
    label(b, "", "Recebi(emos) o bloqueto", 2, 112, 350, 7);
    linha(b, 0, 140, 70);
    linha(b, 80, 140, 270);
    label(b, "", "Data", 2, 142, 60, 6);
    label(b, "", "Assinatura", 82, 142, 200, 6);
    linha(b, 0, 170, 70);
    linha(b, 80, 170, 270);
    label(b, "", "Data", 2, 172, 60, 6);
    label(b, "", "Entregador", 82, 172, 200, 6);
    label(b, "", "Motivos de não entrega(para uso da empresa entregadora)", 362, 111, 356, 6);
    const char* motivos[] = {"(  ) Mudou-se", "(  ) Recusado", "(  ) Desconhecido",
                             "(  ) Ausente", "(  ) Não Procurado", "(  ) Endereço insuficiente",
                             "(  ) Não existe n. indicado", "(  ) Falecido", "(  ) Outros(anotar no verso)"};
    // The nine reasons fill three columns row by row. Index 4 gives column 1 and row 1, so x is
    // 362 + 119 = 481 and y is 126 + 18 = 144.
    for (int i = 0; i < 9; ++i) label(b, "", motivos[i], 362 + (i % 3) * 119, 126 + (i / 3) * 18, 117, 5);
    vertical(b, 358, 108, 72);
    linha(b, 0, 184, kLargura);
  }

  /// The payer's receipt, registration copy or compensation copy.
  void grade(ParteBoleto parte) {
    // One routine draws three copies so that their boxes stay aligned. The part decides the name
    // suffix and the header text on the right; the form decides the wording and which optional
    // boxes exist.
    TQRCustomBand* b = m_f.Banda(parte);
    const std::string s = TFormBoleto::Sufixo(parte);
    const bool antigo = m_forma == FormaBoleto::SemRegistro;
    const bool caixa104 = m_forma == FormaBoleto::Caixa104;
    const auto direita = vcl::TAlignment::taRightJustify;
    cabecalho(parte);
    switch (parte) {
      case ParteBoleto::Recibo:
        if (antigo) {
          label(b, "lblReciboSacado", "Recibo do Sacado", 230, 2, 488, 8, true, direita);
          label(b, "", "CNR - COBRANÇA NÃO REGISTRADA", 230, 16, 488, 8, true, direita);
        } else if (caixa104) {
          label(b, "lblReciboPagador", "Recibo do Pagador", 230, 0, 488, 6, false, direita);
          // This label's number does not follow the part suffix: the receipt's payment line is
          // txtLinhaDigitavel4 on this form and txtLinhaDigitavel on the generic one.
          label(b, "txtLinhaDigitavel4", kLinhaModelo, 230, 12, 488, 10, true, direita);
        } else {
          label(b, "lblReciboPagador", "Recibo do Pagador", 230, 0, 488, 6, false, direita);
          // This label and the next occupy the same rectangle, so only one of them should carry
          // visible text when the receipt is printed.
          label(b, "lblReciboSacado", "Recibo do Pagador", 230, 12, 488, 10, true, direita);
          label(b, "txtLinhaDigitavel", kLinhaModelo, 230, 12, 488, 10, true, direita);
        }
        break;
      case ParteBoleto::Ficha:
        label(b, "lblFichaCaixa", "Ficha de Registro", 230, 8, 488, 10, true, direita);
        break;
      case ParteBoleto::Compensacao:
        label(b, "txtLinhaDigitavel3", kLinhaModelo, 230, 8, 488, 10, true, direita);
        break;
      case ParteBoleto::Entrega: break;
    }
    // row 1
    const int parcela = antigo ? 80 : 0;
    // The parcel box takes 80 pixels from this column on the unregistered form: the text is then
    // 540 - 80 - 4 = 456 wide instead of 536, and the box starts at 460.
    label(b, "lblLocalPagamento" + s,
          caixa104 ? "Local de Pagamento"
                   : "Local de Pagamento (Pagável preferencialmente em qualquer agência até o vencimento)",
          2, 31, kColunaDireita - parcela - 4, 5);
    label(b, "txtLocalPagamento" + s, "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO", 2, 41,
          kColunaDireita - parcela - 4, 8);
    if (antigo) caixa(b, "txtParcela" + s, "Parcela", "", kColunaDireita - parcela, 30, parcela);
    caixa(b, "txtDataVencimento" + s, "Vencimento", "", kColunaDireita, 30, kLarguraDireita, true, direita);
    linha(b, 0, 56, kLargura);
    // row 2: the payee's controls are moved by the filling routine
    label(b, "lblNomeCedente" + s, antigo ? "Cedente" : "Beneficiário", 2, 61, 46, 5);
    label(b, "txtNomeCedente" + s, antigo ? "NOME DO CEDENTE" : "", 8, 71, kColunaDireita - 10, 8);
    // The unregistered receipt has no address label here because rodapeRecibo places the payee's
    // address at its foot. Code that fills the address must accept a null lookup for that part.
    if (!(antigo && parte == ParteBoleto::Recibo))
      label(b, "txtEnderecoCedente" + s, "", 8, 74, kColunaDireita - 10, 6);
    caixa(b, "txtAgenciaCodigoCedente" + s, antigo ? "Agência/Código Cedente" : "Agência/Código Beneficiário",
          "", kColunaDireita, 56, kLarguraDireita, false, direita);
    linha(b, 0, 86, kLargura);
    // row 3
    caixa(b, "txtDataDocumento" + s, antigo ? "Data de Emissão" : "Data do Documento", "", 0, 86, 100);
    caixa(b, "txtNumeroDocumento" + s, "Número do Documento", "", 100, 86, 140);
    caixa(b, "txtEspecieDocumento" + s, "Espécie Doc.", "RE", 240, 86, 80);
    caixa(b, "txtAceite" + s, "Aceite", "N", 320, 86, 60);
    caixa(b, "txtDataProcessamento" + s, "Data do Processamento", "", 380, 86, 160);
    caixa(b, "txtNossoNumero" + s, "Nosso Número", "", kColunaDireita, 86, kLarguraDireita, false, direita);
    linha(b, 0, 112, kLargura);
    // row 4
    const bool cip = !antigo && !caixa104;
    // The bank use box gives up 40 pixels when the CIP box is present, 80 + 40 = 120, so the boxes
    // from the wallet onwards keep their positions on every form.
    caixa(b, "txtUsoBanco" + s, "Uso do Banco", "", 0, 112, cip ? 80 : 120);
    if (cip) caixa(b, "txtCIP" + s, "CIP", "", 80, 112, 40);
    caixa(b, "txtCarteira" + s, "Carteira", "", 120, 112, 80);
    caixa(b, "txtEspecieMoeda" + s, caixa104 ? "Espécie Moeda" : "Espécie", "R$", 200, 112, 80);
    caixa(b, "txtQuantidadeMoeda" + s, caixa104 ? "Quantidade Moeda " : "Quantidade", "", 280, 112, 130);
    caixa(b, "txtValorMoeda" + s, caixa104 ? "xValor" : "Valor", "", 410, 112, 130);
    caixa(b, "txtValorDocumento" + s, "(=) Valor do Documento", "", kColunaDireita, 112, kLarguraDireita, true, direita);
    linha(b, 0, 138, kLargura);
    // row 5
    const char* instrucoes =
        antigo ? "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do cedente.)"
        : caixa104
            ? "Instruções (Texto de Responsabilidade do Beneficiário)"
            : "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do beneficiário.)";
    label(b, "lblInstrucoes" + s, instrucoes, 2, 139, kColunaDireita - 4, 5);
    auto* memo = new TQRMemo(&m_f);
    memo->SetName("txtInstrucoes" + s);
    memo->SetBand(b);
    // The memo ends at 150 + 84 = 234, just above the key line that the 021 form places at 236. It
    // may stretch, so long instructions can grow past that.
    memo->Left = 4, memo->Top = 150, memo->Width = kColunaDireita - 8, memo->Height = 84;
    memo->Font.Name = kFonte;
    memo->Font.Size = 7;
    memo->Stretch = true;
    // Each pair is a control name stem and its caption; the part suffix is added in the loop.
    const char* caixas[][2] = {
        {"txtValorDescontoAbatimento", caixa104 ? "(-) Desconto" : "(-) Desconto/Abatimento"},
        {"txtValorDescontoAbatimentoB", caixa104 ? "(-) Outras Deduções/Abatimentos" : "(-) Outras Deduções"},
        {"txtValorMoraMulta", caixa104 ? "(+) Mora/Multa/Juros" : "(+) Mora/Multa"},
        {"txtValorMoraMultaB", "(+) Outros Acréscimos"},
        {"txtValorCobrado", "(=) Valor Cobrado"},
    };
    for (int i = 0; i < 5; ++i) {
      const int top = 138 + i * 22;
      // Just the second and fourth captions get names, which makes them reachable through the name
      // index.
      const std::string titulo = i == 1 ? "lblOutrasDeducoes" + s : i == 3 ? "lblOutrosAcrescimos" + s : "";
      caixa(b, caixas[i][0] + s, caixas[i][1], "", kColunaDireita, top, kLarguraDireita, false, direita, titulo);
      // The boxes start at 138, 160, 182, 204 and 226. The last one ends at 248, where the
      // full-width line below closes it, so it draws none itself.
      if (i < 4) linha(b, kColunaDireita, top + 22, kLarguraDireita);
    }
    if (m_forma == FormaBoleto::Banestes021) {
      // The first entry is a filler that keeps the index equal to the part's value; the
      // constructor does not call this routine for the delivery receipt.
      const char* chave[] = {"", "txtChaveASBACE1", "txtChaveASBACE2", "txtChaveASBACE3"};
      label(b, chave[int(parte)], "", 4, 236, kColunaDireita - 8, 7, true);
    }
    // The divider runs from 30 to 248, the bottom of the money boxes.
    vertical(b, kColunaDireita, 30, 218);
    linha(b, 0, 248, kLargura);
    // row 6
    label(b, "", antigo ? "Sacado" : "Pagador", 2, 249, 100, 5);
    label(b, "txtSacadoNome" + s, antigo ? "NOME DO SACADO" : "", 8, 257, kColunaDireita - 10, 8);
    label(b, "txtSacadoRuaNumeroComplemento" + s, "", 8, 268, kColunaDireita - 10, 7);
    label(b, "txtSacadoCEPBairroCidadeEstado" + s, "", 8, 279, kColunaDireita - 10, 7);
    caixa(b, "txtSacadoCPFCGC" + s, antigo ? "CPF/CNPJ do Sacado" : "CPF/CNPJ do Pagador", "", kColunaDireita, 248, kLarguraDireita);
    caixa(b, "txtCodigoBaixa" + s, "Código de Baixa", "", kColunaDireita, 270, kLarguraDireita);
    linha(b, 0, 292, kLargura);
    // row 7
    label(b, "lblSacadoAvalista" + s, "Sacador / Avalista ", 2, 294, 80, 5);
    label(b, "txtSacadoAvalistaNome" + s, "", 84, 293, 300, 6, true);
    label(b, "txtSacadoAvalistaCPFCGC" + s, "", 390, 293, 148, 6, true);
    // The label begins 200 pixels left of the right column and is widened by as much, so it still
    // ends at 718.
    label(b, "", parte == ParteBoleto::Compensacao ? "Autenticação mecânica - Ficha de Compensação" : "Autenticação mecânica",
          kColunaDireita - 200, 305, kLarguraDireita + 200, 6, false, direita);
    linha(b, 0, 303, kLargura);
  }

  // Adds what only the payer's receipt has below the grid. It writes into the same band as the
  // receipt's grade call and takes its lower line from the band's height.
  void rodapeRecibo() {
    TQRCustomBand* b = m_f.QRSubDetail1;
    const bool antigo = m_forma == FormaBoleto::SemRegistro;
    if (antigo) {
      label(b, "txtCedenteRuaNumeroComplementoBairro", "RUA / NÚMERO / COMPLEMENTO / BAIRRO", 2, 318, 400, 7);
      label(b, "txtCedenteCEPEstado", "CEP    CIDADE    ESTADO", 2, 330, 400, 7);
      caixa(b, "", "Para Uso do Banco", "", kColunaDireita, 314, kLarguraDireita);
    }
    // The two address lines of the unregistered form start at 318 and 330, so its cheque notice
    // moves down to 346.
    const int top = antigo ? 346 : 318;
    if (m_forma != FormaBoleto::Caixa104) {
      label(b, "", "Recebimento através do cheque núm.                             do banco", 2, top, 500, 6);
      label(b, "", "Esta quitação só terá validade após o pagamento do cheque pelo", 2, top + 10, 500, 6);
      label(b, "", antigo ? "banco sacado." : "banco pagador.", 2, top + 20, 500, 6);
    } else {
      auto* memo = new TQRMemo(&m_f);
      // The memo is created empty; its name is how the bank's text can be put in later.
      memo->SetName("QRMemo1");
      memo->SetBand(b);
      memo->Left = 0, memo->Top = 330, memo->Width = kLargura, memo->Height = 40;
      memo->Font.Name = kFonte;
      memo->Font.Size = 7;
      memo->Alignment = vcl::TAlignment::taCenter;
    }
    // The height must already be set: 367 puts the line at 364.
    linha(b, 0, b->Height - 3, kLargura);
  }

 private:
  // A reference is enough because the builder lives only inside the form's constructor.
  TFormBoleto& m_f;
  FormaBoleto m_forma;
};

}  // namespace

// The margins leave 210 - 10 - 10 = 190 mm of width, which is the 718 pixels used by the grid.
TFormBoleto::TFormBoleto(platform::vcl::TComponent* owner, FormaBoleto forma) : TQuickRep(owner), m_forma(forma) {
  Page.PaperWidth = 210;
  Page.PaperHeight = 297;
  Page.TopMargin = 5;
  Page.BottomMargin = 0;
  Page.LeftMargin = 10;
  Page.RightMargin = 10;
  // The slip is made of fixed controls and has to print even with no data records behind it.
  PrintIfEmpty = true;
  PrevInitialZoom = qrZoomToFit;
  const bool antigo = forma == FormaBoleto::SemRegistro;
  const bool caixa104 = forma == FormaBoleto::Caixa104;
  // The bands are created before anything is placed, since the builder obtains them through these
  // members. On the generic form their heights add up to 187 + 367 + 339 + 378 = 1271 pixels,
  // about 336 mm, which is more than the 292 mm of one page.
  QRBandComprovanteEntrega = new TQRBand(this);
  QRBandComprovanteEntrega->SetName("QRBandComprovanteEntrega");
  QRBandComprovanteEntrega->SetBandType(rbTitle);
  QRBandComprovanteEntrega->Height = 187;
  QRSubDetail1 = new TQRSubDetail(this);
  QRSubDetail1->SetName("QRSubDetail1");
  // The unregistered form needs extra height for the address lines and the 104 form for its memo;
  // rodapeRecibo measures from this value.
  QRSubDetail1->Height = antigo ? 388 : caixa104 ? 390 : 367;
  QRFichaRegistro = new TQRSubDetail(this);
  QRFichaRegistro->SetName("QRFichaRegistro");
  QRFichaRegistro->Height = 339;
  bandDetalhe = new TQRBand(this);
  bandDetalhe->SetName("bandDetalhe");
  bandDetalhe->SetBandType(rbSummary);
  bandDetalhe->Height = caixa104 ? 380 : 378;
  for (TQRCustomBand* b : std::initializer_list<TQRCustomBand*>{QRBandComprovanteEntrega, QRSubDetail1,
                                                               QRFichaRegistro, bandDetalhe})
    b->SetParentReport(this);
  // The handler captures the form itself, so the band must not outlive it.
  if (!antigo)
    bandDetalhe->BeforePrint = [this](TQRCustomBand* sender, bool& print) { bandDetalheBeforePrint(sender, print); };

  // The builder is used for the constructor only; the controls it makes stay with the form.
  Montagem m(*this, forma);
  for (ParteBoleto p : {ParteBoleto::Entrega, ParteBoleto::Recibo, ParteBoleto::Ficha, ParteBoleto::Compensacao})
    m.logos(p, m_logos[int(p)]);
  m.entrega();
  m.grade(ParteBoleto::Recibo);
  m.rodapeRecibo();
  m.grade(ParteBoleto::Ficha);
  m.grade(ParteBoleto::Compensacao);
  imgCodigoBarras3 = new TQRImage(this);
  imgCodigoBarras3->SetName("imgCodigoBarras3");
  imgCodigoBarras3->SetBand(bandDetalhe);
  // The bars start below the grid and end at 316 + 49 = 365, inside the band's 378 or 380 pixels.
  imgCodigoBarras3->Left = 8, imgCodigoBarras3->Top = 316;
  imgCodigoBarras3->Width = 415, imgCodigoBarras3->Height = 49;
  imgCodigoBarras3->Stretch = true;
  // Smoothing would blur the edges between bars and spaces when the picture is stretched.
  imgCodigoBarras3->Smooth = false;
  // The index is built last because it is a snapshot: a control created or renamed afterwards is
  // not found by Texto or Imagem. Unnamed controls are left out, and if a name occurred twice the
  // first control would be kept.
  for (int i = 0; i < ComponentCount(); ++i)
    if (!Components(i)->Name().empty()) m_nomes.emplace(Components(i)->Name(), Components(i));
}

// The index and the logo maps hold plain pointers to controls owned by the form, so there is
// nothing to delete by hand.
TFormBoleto::~TFormBoleto() = default;

void TFormBoleto::bandDetalheBeforePrint(TQRCustomBand* Sender, bool& PrintBand) {
  (void)Sender;
  (void)PrintBand;
  // The layer decodes imgCodigoBarras3's picture as the band is laid out, so
  // the bars drawn are always the ones put there last, after a preview too.
}

// The receipt has the bare name, so "txtNossoNumero" is on the receipt and "txtNossoNumero3" on
// the compensation copy. Changing a suffix renames the controls of that whole part.
const char* TFormBoleto::Sufixo(ParteBoleto parte) {
  switch (parte) {
    case ParteBoleto::Entrega: return "Entrega";
    case ParteBoleto::Recibo: return "";
    case ParteBoleto::Ficha: return "2";
    case ParteBoleto::Compensacao: return "3";
  }
  // Reached only by a value outside the four parts.
  return "";
}

// The result is meaningful only after the constructor has created the bands. A value outside the
// four parts gives null.
TQRCustomBand* TFormBoleto::Banda(ParteBoleto parte) const {
  switch (parte) {
    case ParteBoleto::Entrega: return QRBandComprovanteEntrega;
    case ParteBoleto::Recibo: return QRSubDetail1;
    case ParteBoleto::Ficha: return QRFichaRegistro;
    case ParteBoleto::Compensacao: return bandDetalhe;
  }
  return nullptr;
}

// Null means either that no control has this name or that it is not a text control. As forms
// differ in their boxes, callers should test the result before using it.
TReportText* TFormBoleto::Texto(std::string_view nome) const {
  const auto it = m_nomes.find(std::string(nome));
  return it == m_nomes.end() ? nullptr : dynamic_cast<TReportText*>(it->second);
}

// Works like Texto, but for images, including the logos and the bar code picture.
TQRImage* TFormBoleto::Imagem(std::string_view nome) const {
  const auto it = m_nomes.find(std::string(nome));
  return it == m_nomes.end() ? nullptr : dynamic_cast<TQRImage*>(it->second);
}

// Returns a reference into the form, valid only while the form lives. The part is used as an index
// without a range check.
const std::map<std::string, TQRImage*>& TFormBoleto::Logos(ParteBoleto parte) const {
  return m_logos[int(parte)];
}

}  // namespace banking
