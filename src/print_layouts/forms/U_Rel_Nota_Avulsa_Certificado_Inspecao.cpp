// U_Rel_Nota_Avulsa_Certificado_Inspecao.cpp - the certificate and transit
// guide print form.
#include "print_layouts/forms/U_Rel_Nota_Avulsa_Certificado_Inspecao.h"

#include "core/RotinasBanco.h"
#include "core/forms/CriaControle.h"
#include "core/forms/NumEdit.h"
#include "core/utils/Caracteres.h"
#include "core/utils/Valores.h"
#include "entry_invoice/ImpressaoNota.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/os/Settings.h"
#include "platform/print/RDprint.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "print_layouts/ImpressaoNotaEntrada.h"

#include <initializer_list>
#include <map>
#include <optional>

namespace print_layouts {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TQuery;
using platform::print::TQteLpp;
using platform::print::TTamanhoFonte;

// Asks for the details of a sanitary certificate or transit guide and prints it for one invoice.
// FormShow loads the company's defaults; B_VisualizaClick opens the product query, sets the page
// for the configured layout name and lets executa run the procedure registered under that name.
// The procedure receives the form and can print its closing block through an ImprimeTotais method,
// which passes a table of positions to imprimeTotais. That method reads members such as
// Total_Peso, Consignatario_Ini and Col, which must hold their final values before the call.
TF_Rel_Nota_Avulsa_Certificado_Inspecao* F_Rel_Nota_Avulsa_Certificado_Inspecao = nullptr;

namespace {

// Compared with the configured name to choose the query and listed in kGuias to choose the page,
// so both uses share one spelling.
constexpr const char* kTrelbo = "ex_impressao_guia_transito_trelbo";

// The map is created on first use, so a registration made during static initialization finds it
// ready. std::less<> lets find() take a string_view without building a string.
std::map<std::string, TProcedimentoCertificado, std::less<>>& procedimentos() {
  static std::map<std::string, TProcedimentoCertificado, std::less<>> m;
  return m;
}

/// The invoice's products, one row per group. `tesmira`: led by the product's code with the plant's
/// registration, without the emission date.
std::string sqlRelatorio(bool tesmira) {
  // The GROUP BY has to name each plain column of the inner SELECT. The tesmira form therefore
  // adds the code with registration and drops DATA_EMISSAO in both places; a column changed in one
  // needs the same change in the other.
  const std::string grupo = std::string(tesmira ? " PROD.CODIGO_PRODUTO || '/' || EMP.SIF,\n" : "") +
                            " NVL(PROD.DESCRICAO_CERTIFICADO, ITEM.DESCRICAO), ITEM.DESCRICAO,\n"
                            " PROD.DESCRICAO_CERTIFICADO, ITEM.UNIDADE, EMP.CIDADE, EMP.UF, EMP.ENDERECO,\n"
                            " EMP.RAZAO_SOCIAL, EMP.SIF, PROD.ESPECIE_VOLUME, PROD.CODIGO_PRODUTO, NOTA.NOTA_SAIDA" +
                            std::string(tesmira ? "\n" : ",\n NOTA.DATA_EMISSAO\n");
  // Works in three levels: the innermost sums the items per group, G adds the minimum and maximum
  // over the whole result, and T compares them. Invoices 10 to 12 give "10 a 12" and a single
  // invoice 10 gives "10"; two different consignees give "DIVERSOS". An item without a product
  // survives the outer join and takes its unit as NATUREZA_VOLUME.
  return std::string("SELECT /*PRG 6005*/ T.*,\n"
                     " DECODE(T.NOTA_INI, T.NOTA_FIM, TO_CHAR(T.NOTA_INI), T.NOTA_INI || ' a ' || T.NOTA_FIM) NOTAS,\n"
                     " DECODE(T.CONSIGNATARIO_INI, T.CONSIGNATARIO_FIM, T.CONSIGNATARIO_INI, 'DIVERSOS') CONSIGNATARIO,\n"
                     " DECODE(T.DESTINO_INI, T.DESTINO_FIM, T.DESTINO_INI, 'DIVERSOS') DESTINO,\n"
                     " DECODE(T.ENDERECO_DESTINO_INI, T.ENDERECO_DESTINO_FIM, T.ENDERECO_DESTINO_INI, 'DIVERSOS') "
                     "ENDERECO_DESTINO,\n"
                     " DECODE(T.PRODUTO, NULL, T.VOLUME1, T.ESPECIE_VOLUME) NATUREZA_VOLUME\n"
                     "FROM (SELECT G.*,\n"
                     " COUNT(1) OVER () QUANTIDADE_TOTAL,\n"
                     " SUM(G.PESO) OVER () PESO_TOTAL,\n"
                     " MIN(G.NOTA_SAIDA) OVER () NOTA_INI,\n"
                     " MAX(G.NOTA_SAIDA) OVER () NOTA_FIM,\n"
                     " MIN(G.CONSIGNATARIO_G) OVER () CONSIGNATARIO_INI,\n"
                     " MAX(G.CONSIGNATARIO_G) OVER () CONSIGNATARIO_FIM,\n"
                     " MIN(G.DESTINO_G) OVER () DESTINO_INI,\n"
                     " MAX(G.DESTINO_G) OVER () DESTINO_FIM,\n"
                     " MIN(G.ENDERECO_DESTINO_G) OVER () ENDERECO_DESTINO_INI,\n"
                     " MAX(G.ENDERECO_DESTINO_G) OVER () ENDERECO_DESTINO_FIM\n"
                     "FROM (SELECT ") +
         (tesmira ? "PROD.CODIGO_PRODUTO || '/' || EMP.SIF CODIGO_PRODUTO_SIF,\n " : "") +
         "NVL(PROD.DESCRICAO_CERTIFICADO, ITEM.DESCRICAO) DESCRICAO,\n"
         " ITEM.UNIDADE VOLUME1,\n"
         " EMP.CIDADE || ' - ' || EMP.UF PONTO_EMBARQUE,\n"
         " EMP.CIDADE,\n"
         " EMP.ENDERECO ENDERECO_ORIGEM,\n"
         " EMP.RAZAO_SOCIAL REMETENTE,\n"
         " EMP.RAZAO_SOCIAL EMBARCADOR,\n"
         " NVL(MAX(NOTA.MARCA), ' ') MARCA,\n"
         " EMP.RAZAO_SOCIAL ESTABELECIMENTO_ORIGEM,\n"
         " EMP.SIF,\n"
         " PROD.CODIGO_PRODUTO PRODUTO,\n"
         " PROD.ESPECIE_VOLUME,\n"
         " NOTA.NOTA_SAIDA,\n" +
         (tesmira ? "" : " NOTA.DATA_EMISSAO,\n") +
         " SUM(ITEM.QUANTIDADE) QUANTIDADE,\n"
         " SUM(ITEM.PESO) PESO,\n"
         " MIN(CLI.RAZAO_SOCIAL) CONSIGNATARIO_G,\n"
         " MIN(CLI.CIDADE || ' - ' || CLI.UF) DESTINO_G,\n"
         " MIN(CLI.ENDERECO || ' ' || CLI.NUMERO) ENDERECO_DESTINO_G\n"
         " FROM TALVO_MAT.NOTA_SAIDA NOTA,\n TALVO_FIN.CLIENTE CLI,\n TALVO_FIS.EMPRESA EMP,\n"
         " TALVO_MAT.ITEM_NOTA_SERVICO ITEM,\n TALVO_VEN.PRODUTO PROD\n"
         " WHERE NOTA.SEQUENCIAL_NOTA_SAIDA = :NOTA_SAIDA\n"
         "   AND NOTA.SITUACAO = 'I'\n"
         "   AND CLI.CODIGO_CLIENTE = NOTA.CODIGO_CLIENTE\n"
         "   AND EMP.CODIGO_EMPRESA = NOTA.CODIGO_EMPRESA\n"
         "   AND ITEM.SEQUENCIAL_NOTA_SAIDA = NOTA.SEQUENCIAL_NOTA_SAIDA\n"
         "   AND PROD.CODIGO_PRODUTO (+) = ITEM.CODIGO_PRODUTO\n"
         " GROUP BY" +
         grupo + ") G) T\nORDER BY T.DESCRICAO\n";
}

std::string campo(const TQuery& q, const char* nome) { return q.FieldByName(nome).AsString(); }

// A missing setting gives an empty string. Trimming matters because layout names are compared
// exactly.
std::string configurado(const char* coluna) {
  const Variant v = core::BuscaConfiguracao(coluna);
  return v.IsClear() ? std::string() : platform::Trim(v.AsString());
}

/// The page a layout name sets: lines, columns, lines per inch, pitch; nullopt keeps the current one.
struct TPagina {
  // An initializer_list does not own its elements: it is valid while the braces it was built from
  // live, which for the tables below is the whole program.
  std::initializer_list<const char*> nomes;
  std::optional<int> linhas, colunas;
  std::optional<TQteLpp> lpp;
  std::optional<TTamanhoFonte> fonte;
};

void aplica(platform::print::TRDprint& rd, const TPagina& p) {
  if (p.linhas) rd.TamanhoQteLinhas = *p.linhas;
  if (p.colunas) rd.TamanhoQteColunas = *p.colunas;
  if (p.lpp) rd.TamanhoQteLPP = *p.lpp;
  if (p.fonte) rd.FonteTamanhoPadrao = *p.fonte;
}

/// The first row naming `nome`; false when none does.
template <std::size_t N>
bool aplicaPrimeira(platform::print::TRDprint& rd, const TPagina (&tabela)[N], const std::string& nome) {
  // The search stops at the first exact match, including letter case, so a name repeated further
  // down would have no effect.
  for (const TPagina& p : tabela)
    for (const char* n : p.nomes)
      if (nome == n) {
        aplica(rd, p);
        return true;
      }
  return false;
}

const TQteLpp Seis = TQteLpp::Seis, Oito = TQteLpp::Oito;
const TTamanhoFonte S17 = TTamanhoFonte::S17cpp, S20 = TTamanhoFonte::S20cpp;

// After the names come lines, columns, lines per inch and pitch. The first row sets just 51 lines:
// the width stays at the 136 that paginaGuia has assigned, while lines per inch and pitch stay as
// the printer object last had them.
const TPagina kGuias[] = {
    {{"ex_impressao_guia_transito_quenvar_para"}, 51, {}, {}, {}},
    {{"ex_impressao_guia_transito_zentaro", "ex_ImpressaoGuiaTransitoZentaroTrelbo",
      "ex_impressao_guia_transito_zentaro_wendal"},
     57, 155, Oito, S20},
    {{kTrelbo}, {}, {}, Seis, S20},
    {{"ex_impressao_guia_transito_pordesca"}, 64, 160, Oito, S17},
    {{"ex_impressao_guia_transito_halvenic"}, 51, 136, Seis, S17},
    {{"ex_ImpressaoGuiaTransitoTriscal"}, 48, 133, Seis, S17},
    {{"ex_impressao_guia_transito_kestorel"}, 64, 133, Oito, S17},
    {{"ex_impressao_guia_transito_tesmira_nevrolia"}, 48, {}, {}, {}},
};

// paginaCertificado assigns no width before the search, so an empty column entry here keeps the
// current one, 142 after the constructor.
const TPagina kCertificados[] = {
    {{"ex_impressao_certificado_sanitario_albescu", "ex_impressao_certificado_sanitario_quenvar_para"}, 51, {}, {}, {}},
    {{"ex_impressao_certificado_sanitario_zentaro", "ex_impressao_certificado_sanitario_sirvande",
      "ex_impressao_certificado_sanitario_zentaro_wendal", "ex_ImpressaoCertificadoSanitarioZentaroTrelbo",
      "ex_impressao_certificado_sanitario_zentaro_lumbra"},
     57, 155, Oito, S20},
    {{"ex_impressao_certificado_sanitario_pordesca"}, 64, 160, Oito, S17},
    {{"ex_ImpressaoCertificadoSanitarioTriscal"}, 48, 133, Seis, S17},
    {{"ex_impressao_certificado_sanitario_kestorel"}, 64, 133, Oito, S17},
    {{"ex_impressao_certificado_sanitario_gorvane_beef"}, 44, 136, Seis, S17},
    {{"ex_impressao_certificado_sanitario_perlust_alimentos"}, 48, 136, Seis, S17},
};

}  // namespace

/// Where a totals block prints each item of its repertoire (line 0: not printed).
struct TF_Rel_Nota_Avulsa_Certificado_Inspecao::TBlocoTotais {
  struct P {
    int linha = 0, coluna = 0;
  };
  P notas, serie, peso, quantidade, graus;
  P embarque, remetente, embarcador;
  P origem;  ///< ESTABELECIMENTO_ORIGEM "- S.I.F " EdtSif
  P cidadeEmpresa, nomeEmpresa, registro;  ///< IMPRIME_DADOS_CERTIFICADO 1
  P consignatario, transporte, destino;
  P hora, lacre, vias;
  P firma;
  // An empty text suppresses the firm's line. It must not be null, because imprimeTotais
  // dereferences it.
  const char* textoFirma = "";
  P fecho;
  // Puts the city, right-aligned to 24 characters, and a comma before the closing date.
  bool fechoComCidade = true;
  // Two-digit year in the closing date instead of four.
  bool anoCurto = false;
  bool dataDaNota = false;            ///< the invoice's emission date, not today
  bool origemDigitada = false;        ///< edtEstabelecimentoOrigem when filled
  bool registroNaOrigem = false;      ///< IMPRIME_DADOS_CERTIFICADO 1: registration and name in its place
  bool firmaComRegistro = false;      ///< the firm's text followed by its registration
  // Name of the setting that holds the registration, read each time the block is printed.
  const char* registroSetting = "";
};

using TBloco = TF_Rel_Nota_Avulsa_Certificado_Inspecao::TBlocoTotais;

namespace {

TBloco certificadoTesmira(bool metodoC) {
  TBloco b;
  const int d = metodoC ? 4 : 0;  // the METODO_C form's columns sit further right
  b.notas = {23, 8 + d};
  b.serie = {23, 40 + d};
  b.peso = {23, 52 + d};
  b.quantidade = {23, 70 + d};
  b.graus = {23, 86 + d};
  if (metodoC) {
    b.embarque = {25, 12};
    b.remetente = {25, 60};
    b.embarcador = {26, 12};
  }
  b.cidadeEmpresa = {27, 8 + d};
  b.nomeEmpresa = {27, 50 + d};
  b.registro = {28, 8 + d};
  b.consignatario = {29, 8 + d};
  b.transporte = {30, 8 + d};
  b.destino = {31, 8 + d};
  b.hora = {32, 8 + d};
  b.lacre = {32, 30 + d};
  b.vias = {32, 60 + d};
  b.firma = {33, 8 + d};
  b.textoFirma = "TESMIRA";
  b.fecho = {34, 60 + d};
  b.fechoComCidade = false;
  b.registroSetting = "RegistroInspecaoTesmira";
  return b;
}

// Starts from the certificate's block, so a position moved there moves here as well. METODO_C adds
// the origin beside the shipper and the city before the date.
TBloco guiaTesmira(bool metodoC) {
  TBloco b = certificadoTesmira(metodoC);
  if (metodoC) {
    b.origem = {26, 60};
    b.fechoComCidade = true;
  }
  return b;
}

TBloco guiaNevrolia(bool metodoC) {
  TBloco b;
  // The shift applies to the fields common to both forms; the four positions set inside the
  // METODO_C branch are already final and must not get it again.
  const int d = metodoC ? 6 : 0;
  b.notas = {24, 5 + d};
  b.serie = {24, 36 + d};
  b.peso = {24, 48 + d};
  b.quantidade = {24, 66 + d};
  b.graus = {24, 82 + d};
  if (metodoC) {
    b.embarque = {26, 10};
    b.remetente = {26, 58};
    b.embarcador = {27, 10};
    b.origem = {27, 58};
    b.anoCurto = true;
  }
  b.fechoComCidade = metodoC;
  b.cidadeEmpresa = {28, 5 + d};
  b.nomeEmpresa = {28, 47 + d};
  b.registro = {29, 5 + d};
  b.consignatario = {30, 5 + d};
  b.transporte = {31, 5 + d};
  b.destino = {32, 5 + d};
  b.hora = {33, 5 + d};
  b.lacre = {33, 27 + d};
  b.vias = {33, 57 + d};
  b.firma = {33, 70 + d};
  b.textoFirma = "TESMIRA";
  b.fecho = {34, 58 + d};
  b.registroSetting = "RegistroInspecaoTesmira";
  return b;
}

TBloco pordesca() {
  TBloco b;
  b.notas = {38, 10};
  b.serie = {38, 44};
  b.peso = {39, 10};
  b.quantidade = {39, 44};
  b.graus = {40, 10};
  b.embarque = {42, 10};
  b.remetente = {43, 10};
  b.embarcador = {44, 10};
  b.origem = {45, 10};
  b.registro = {45, 10};
  b.registroNaOrigem = true;
  b.consignatario = {46, 10};
  b.transporte = {47, 10};
  b.destino = {48, 10};
  b.hora = {49, 10};
  b.lacre = {49, 30};
  b.vias = {49, 60};
  // No firm text is set in this block, so the closing date is its last line.
  b.fecho = {51, 70};
  b.registroSetting = "RegistroInspecaoPordesca";
  return b;
}

TBloco halvenic() {
  TBloco b;
  b.notas = {24, 8};
  b.serie = {24, 40};
  b.peso = {24, 52};
  b.quantidade = {24, 70};
  b.graus = {24, 86};
  b.embarque = {26, 8};
  b.remetente = {26, 56};
  b.embarcador = {27, 8};
  b.origem = {28, 8};
  b.origemDigitada = true;
  b.cidadeEmpresa = {29, 8};
  b.nomeEmpresa = {29, 50};
  b.registro = {30, 8};
  b.consignatario = {31, 8};
  b.transporte = {32, 8};
  b.destino = {33, 8};
  b.hora = {34, 8};
  b.lacre = {34, 30};
  b.vias = {34, 60};
  b.firma = {34, 80};
  b.textoFirma = "HALVENIC - S.I.F.: ";
  b.fecho = {35, 60};
  // Takes effect when the open query has DATA_EMISSAO; with the tesmira query, which lacks it,
  // today's date is used.
  b.dataDaNota = true;
  b.firmaComRegistro = true;
  b.registroSetting = "RegistroInspecaoHalvenic";
  return b;
}

bool metodoC() { return configurado("CALCULO_FATURAMENTO") == "METODO_C"; }

/// `texto` right-aligned to `largura` characters.
std::string aDireita(const std::string& texto, std::size_t largura) {
  // The length comes from ComprimentoTexto and not from size(), as accented letters may take more
  // than one byte: "São Paulo" has 9 characters and gets 15 spaces at width 24. A longer text is
  // returned whole, and the test also keeps the unsigned subtraction from wrapping.
  const std::size_t n = core::ComprimentoTexto(texto);
  return n >= largura ? texto : std::string(largura - n, ' ') + texto;
}

}  // namespace

// Creates the controls, the printer object and the query texts. No query is opened here: FormShow
// opens the two on parameters, B_VisualizaClick the one on products.
TF_Rel_Nota_Avulsa_Certificado_Inspecao::TF_Rel_Nota_Avulsa_Certificado_Inspecao(TComponent* owner,
                                                                                 const core::TNFeCertificado& nfe)
    : TF_Print_Form(owner), m_nfe(nfe) {
  using core::CriaControle;
  SetName("F_Rel_Nota_Avulsa_Certificado_Inspecao");
  SetCaption("Parâmetros de Impressão do Certificado / Guia");
  BorderStyle = TFormBorderStyle::bsDialog;
  SetBounds(0, 0, 500, 430);
  auto rotulo = [&](const char* nome, const char* caption, int x, int y, int w, TWinControl* foco) {
    // Labels are placed 3 pixels below the given y, so that a label and its 21-pixel box can be
    // given the same coordinate and still line up.
    auto* l = CriaControle<TLabel>(this, this, nome, x, y + 3, w, 16);
    l->SetCaption(caption);
    l->FocusControl = foco;
    return l;
  };
  auto caixa = [&](const char* nome, const char* dica, int x, int y, int w, bool maiusculas = false) {
    auto* e = CriaControle<TEdit>(this, this, nome, x, y, w, 21);
    e->SetHint(dica);
    if (maiusculas) e->SetCharCase(TEditCharCase::ecUpperCase);
    return e;
  };

  rgTipoDocumento = CriaControle<TRadioGroup>(this, this, "rgTipoDocumento", 8, 44, 472, 44);
  rgTipoDocumento->SetCaption("Tipo Documento");
  // The order of the two items is part of the logic: B_VisualizaClick takes index 0 as the guide
  // and 1 as the certificate.
  rgTipoDocumento->Items().Add("Guia Trânsito");
  rgTipoDocumento->Items().Add("Certificado Sanitário");
  rgTipoDocumento->Columns = 2;

  edSerie = caixa("edSerie", "Série", 130, 98, 60);
  edSerie->SetText("1");
  Label1 = rotulo("Label1", "Série", 12, 98, 110, edSerie);
  edGrau1 = caixa("edGrau1", "Graus", 300, 98, 50);
  edGrau1->SetText("0");
  edGrau2 = caixa("edGrau2", "Unidade dos graus", 410, 98, 70);
  edGrau2->SetText("GRAUS");
  Label2 = rotulo("Label2", "Graus", 205, 98, 90, edGrau1);
  Label10 = rotulo("Label10", "Unidade", 356, 98, 50, edGrau2);

  edVias = CriaControle<core::TNumEdit>(this, this, "edVias", 130, 126, 60, 21);
  edVias->SetDecimals(0);
  edVias->SetShowSeparator(false);
  edVias->SetValue(3);
  edVias->SetHint("Vias");
  Label3 = rotulo("Label3", "Vias", 12, 126, 110, edVias);
  AdrockDateTimeEdit3 = CriaControle<TDateTimePicker>(this, this, "AdrockDateTimeEdit3", 300, 126, 80, 21);
  AdrockDateTimeEdit3->Kind = TDateTimeKind::dtkTime;
  AdrockDateTimeEdit3->Format = "hh:nn";
  AdrockDateTimeEdit3->SetHint("Hora do lacre");
  Label4 = rotulo("Label4", "Hora Lacre", 205, 126, 90, AdrockDateTimeEdit3);

  edNumeroLacre = caixa("edNumeroLacre", "Número Lacre", 130, 154, 150);
  Label5 = rotulo("Label5", "Número Lacre", 12, 154, 110, edNumeroLacre);
  EdtSif = caixa("EdtSif", "SIF", 340, 154, 100);
  LblSIF = rotulo("LblSIF", "SIF", 300, 154, 36, EdtSif);

  edMeioTransporte = caixa("edMeioTransporte", "Meio Transporte", 130, 182, 250, true);
  Label6 = rotulo("Label6", "Meio Transporte", 12, 182, 110, edMeioTransporte);
  edPlaca = caixa("edPlaca", "Placa", 130, 210, 100, true);
  Label7 = rotulo("Label7", "Placa", 12, 210, 110, edPlaca);
  edtEstabelecimentoOrigem = caixa("edtEstabelecimentoOrigem", "Estabelecimento de Origem", 200, 238, 280, true);
  Label8 = rotulo("Label8", "Estabelecimento de Origem", 12, 238, 184, edtEstabelecimentoOrigem);

  Memo1 = CriaControle<TMemo>(this, this, "Memo1", 12, 288, 468, 100);
  Memo1->SetHint("Observações");
  Label9 = rotulo("Label9", "Observações", 12, 266, 110, Memo1);

  RDprint1 = entry_invoice::NovoRDprint(this);
  RDprint1->SetName("RDprint1");
  // Starting values; paginaGuia and paginaCertificado override them according to the layout before
  // each print.
  RDprint1->TamanhoQteColunas = 142;
  RDprint1->TamanhoQteLinhas = 44;
  RDprint1->TamanhoQteLPP = TQteLpp::Seis;
  RDprint1->FonteTamanhoPadrao = TTamanhoFonte::S17cpp;
  RDprint1->UsaGerenciadorImpr = true;
  RDprint1->PortaComunicacao = "LPT1";
  RDprint1->CaptionSetup = "Configuração da Impressora";

  auto consulta = [](const std::string& sql) {
    auto q = std::make_unique<TQuery>();
    q->DatabaseName = "Data_Base";
    q->SQL.SetText(sql);
    return q;
  };
  // The NVL defaults, series 1, degrees 0 and 3 copies, equal the values preset in the boxes, so a
  // row with nulls and a missing row give the same form.
  Q_Parametro_Impressao = consulta(
      "SELECT /*PRG 6005*/ NVL(SERIE_CERTIFICADO, 1) SERIE,\n NVL(GRAUS_CERTIFICADO, 0) GRAUS,\n"
      " NVL(VIAS_CERTIFICADO, 3) VIAS,\n INFORMAR_NUMERO_SIF\n FROM TALVO_VEN.PARAMETROS\n"
      " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA\n");
  Q_Verifica_Imprime_Dados = consulta(
      "SELECT IMPRIME_DADOS_CERTIFICADO, CODIGO_EMPRESA\n FROM TALVO_VEN.PARAMETROS\n"
      " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA\n");
  Q_Relatorio = consulta(sqlRelatorio(false));
  // Serves as a store for the alternative text: B_VisualizaClick copies its SQL into Q_Relatorio,
  // which is the query that gets opened.
  Q_RelatorioTesmira = consulta(sqlRelatorio(true));
}

TF_Rel_Nota_Avulsa_Certificado_Inspecao::~TF_Rel_Nota_Avulsa_Certificado_Inspecao() = default;

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::FormShow(TObject* Sender) {
  TF_Print_Form::FormShow(Sender);
  // Closing first makes a new showing of the form read the parameters again.
  // Q_Verifica_Imprime_Dados is left open because imprimeDados reads it during printing.
  for (TQuery* q : {Q_Verifica_Imprime_Dados.get(), Q_Parametro_Impressao.get()}) {
    q->Close();
    q->ParamByName("CODIGO_EMPRESA").SetAsInteger(m_nfe.codigoEmpresa);
    q->Open();
  }
  const TQuery& p = *Q_Parametro_Impressao;
  // A company without sales parameters keeps the form's own defaults.
  if (!p.Eof()) {
    edSerie->SetText(campo(p, "SERIE"));
    edGrau1->SetText(campo(p, "GRAUS"));
    edVias->SetValue(p.FieldByName("VIAS").AsFloat());
  }
  const bool sif = !p.Eof() && p.FieldByName("INFORMAR_NUMERO_SIF").AsInteger() == 1;
  // Cleared even when the box will be hidden, since imprimeTotais prints its text after "- S.I.F "
  // without checking whether it is visible.
  EdtSif->SetText("");
  EdtSif->SetVisible(sif);
  LblSIF->SetVisible(sif);
  if (sif) {
    TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.SetText(" SELECT SIF \n   FROM TALVO_FIS.EMPRESA \n  WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA \n");
    q.ParamByName("CODIGO_EMPRESA").SetValue(core::BuscaEmpresaAtual());
    q.Open();
    if (!q.Eof()) EdtSif->SetText(campo(q, "SIF"));
  }
  Q_Parametro_Impressao->Close();
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::B_VisualizaClick(TObject* Sender) {
  const int tipo = rgTipoDocumento->ItemIndex();
  // With no choice made the index is -1; the handler returns before it touches the query or the
  // printer.
  if (tipo != 0 && tipo != 1) {
    MessageDlg("Informe o tipo de Documento para imprimir!", TMsgDlgType::mtInformation, mbOK);
    return;
  }
  // Read for certificates too: the layout configured for the guide also decides which SQL runs for
  // both kinds of document.
  const std::string guia = configurado("imprime_guia_transito");
  // For the rest of the form's life.
  if (guia == kTrelbo) Q_Relatorio->SQL.SetText(Q_RelatorioTesmira->SQL.Text());
  // Reopened at each click, so a second print starts at the first product again.
  Q_Relatorio->Close();
  Q_Relatorio->ParamByName("NOTA_SAIDA").SetAsFloat(m_nfe.sequencialNota);
  Q_Relatorio->Open();
  if (Q_Relatorio->Eof()) {
    MessageDlg("Não há produtos para imprimir!", TMsgDlgType::mtError, mbOK);
    // The printer has not been opened at this point, so there is no job to close or cancel.
    platform::Abort();
  }
  // One handler covers preview and direct printing: a Sender other than B_Visualiza turns the
  // preview off.
  RDprint1->OpcoesPreview.Preview = Sender == B_Visualiza;
  if (tipo == 0) paginaGuia(guia);
  else paginaCertificado(configurado("imprime_certificado_inspecao"));
  executa(tipo == 0);
}

// Width and length return to 136 by 44 first, so a name found nowhere, or a row with empty
// entries, does not inherit the size of an earlier document.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::paginaGuia(const std::string& nome) {
  RDprint1->TamanhoQteColunas = 136;
  RDprint1->TamanhoQteLinhas = 44;
  if (aplicaPrimeira(*RDprint1, kGuias, nome)) return;
  if (nome == "ex_impressao_guia_transito_gorvane_beef") {
    layout_comestivel = VerificaProdutoComestivelNaoComestivel();
    // The products decide the page: 63 lines of 140 columns at 8 lines per inch when COMESTIVEL is
    // 1, otherwise 44 of 136 at 6. The answer stays in layout_comestivel.
    aplica(*RDprint1, layout_comestivel == 1 ? TPagina{{}, 63, 140, Oito, S17} : TPagina{{}, 44, 136, Seis, S17});
  } else if (nome == "ex_impressao_guia_transito_perlust_alimentos") {
    // The page is the same for both answers; the call fills the member and ends the print when no
    // product is found.
    layout_comestivel = VerificaProdutoComestivelNaoComestivel();
    aplica(*RDprint1, {{}, 44, 136, Seis, S17});
  }
}

void TF_Rel_Nota_Avulsa_Certificado_Inspecao::paginaCertificado(const std::string& nome) {
  // An unlisted name sets the 44 lines and leaves width, spacing and pitch as they are.
  if (!aplicaPrimeira(*RDprint1, kCertificados, nome)) RDprint1->TamanhoQteLinhas = 44;
}

// The page must already be set, since the job is opened first and the layout then prints into it.
// Each way out ends the job: Fechar after success or a missing layout, Cancelar for other
// exceptions.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::executa(bool guia) {
  RDprint1->Abrir();
  try {
    const std::string nome = configurado(guia ? "imprime_guia_transito" : "imprime_certificado_inspecao");
    TProcedimentoCertificado p = nome.empty() ? nullptr : ProcuraProcedimentoCertificado(nome);
    // Thrown for the handler just below, so an empty name, an unregistered one and a layout that
    // raises the same type end in the same message.
    if (!p) throw entry_invoice::ErroCarregandoDll("erro tratado");
    p(*this);
  } catch (const entry_invoice::ErroCarregandoDll&) {
    RDprint1->Fechar();
    MessageDlg(guia ? "Não foi possível executar a impressão da(s) guia(s) de transito!"
                    : "Não foi possível executar a impressão do(s) certificado(s) sanitário!",
               TMsgDlgType::mtError, mbOK);
    return;
  } catch (...) {
    // Half a fiscal document never reaches the printer.
    RDprint1->Cancelar();
    // Passed on after the job is cancelled; this includes the silent abort raised by
    // platform::Abort().
    throw;
  }
  RDprint1->Fechar();
}

// The final values are refreshed at each call, but the decision is taken once, on the first, so
// Consignatario_Ini and Destino_Ini must be set before it. Both consignee and destination have to
// differ: one consignee with several destinations leaves ImprimeDiversos false.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::VerificaDiversos() {
  Consignatario_Fim = campo(*Q_Relatorio, "CONSIGNATARIO");
  Destino_Fim = campo(*Q_Relatorio, "DESTINO");
  if (ChecouDiversos) return;
  ChecouDiversos = true;
  ImprimeDiversos = Consignatario_Ini != Consignatario_Fim && Destino_Ini != Destino_Fim;
}

std::string TF_Rel_Nota_Avulsa_Certificado_Inspecao::RemoveChar(std::string_view texto) {
  std::string s(texto);
  for (char& c : s)
    if (c == '\r' || c == '\n') c = ' ';
  return s;
}

// A null COMESTIVEL counts as 0. Items without a registered product drop out of the join, so an
// invoice made up of those alone gets the message and the abort.
int TF_Rel_Nota_Avulsa_Certificado_Inspecao::VerificaProdutoComestivelNaoComestivel() {
  TQuery q;
  q.DatabaseName = "Data_Base";
  // The invoice by its key: another company's or series' invoice of the same number chooses nothing.
  q.SQL.SetText(
      "SELECT /*PRG#8939*/ DISTINCT NVL(PROD.COMESTIVEL,0) COMESTIVEL \n"
      "  FROM TALVO_MAT.NOTA_SAIDA NOTA, \n       TALVO_MAT.ITEM_NOTA_SERVICO ITEM, \n       TALVO_VEN.PRODUTO PROD \n"
      " WHERE ITEM.SEQUENCIAL_NOTA_SAIDA = NOTA.SEQUENCIAL_NOTA_SAIDA \n"
      "   AND PROD.CODIGO_PRODUTO        = ITEM.CODIGO_PRODUTO \n"
      "   AND NOTA.SEQUENCIAL_NOTA_SAIDA = :NOTA_SAIDA \n");
  q.ParamByName("NOTA_SAIDA").SetAsFloat(m_nfe.sequencialNota);
  q.Open();
  if (q.Eof()) {
    MessageDlg("Não há produtos para imprimir!", TMsgDlgType::mtError, mbOK);
    platform::Abort();
  }
  return q.FieldByName("COMESTIVEL").AsInteger();
}

// False while the query is closed, as before FormShow, and for a company without a parameters row.
bool TF_Rel_Nota_Avulsa_Certificado_Inspecao::imprimeDados() const {
  return Q_Verifica_Imprime_Dados->Active() && !Q_Verifica_Imprime_Dados->Eof() &&
         Q_Verifica_Imprime_Dados->FieldByName("IMPRIME_DADOS_CERTIFICADO").AsInteger() == 1;
}

// Prints from the current row of Q_Relatorio, so the query must still be open. The block b decides
// what appears and where; the values come from the row, the boxes and the accumulated members.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::imprimeTotais(const TBlocoTotais& b) {
  platform::print::TRDprint& rd = *RDprint1;
  const TQuery& q = *Q_Relatorio;
  auto imp = [&](const TBlocoTotais::P& p, const std::string& texto) {
    // The test on the line is what leaves out items a block does not place. Col shifts the whole
    // block sideways, so the tables hold columns relative to it.
    if (p.linha > 0) rd.ImpF(p.linha, p.coluna + Col, texto, platform::print::comp17);
  };
  const bool dados = imprimeDados();
  const std::string registro = platform::os::Setting(b.registroSetting);
  // Trimming avoids a stray blank when the registration or the company name is empty.
  auto comNome = [&](const std::string& t) { return platform::Trim(t + " " + m_nfe.nomeEmpresa); };

  imp(b.notas, campo(q, "NOTAS"));
  imp(b.serie, edSerie->Text());
  imp(b.peso, Alinhado(",0.000", Total_Peso, 15));
  imp(b.quantidade, Alinhado(",0.00", Total_Quantidade, 10));
  imp(b.graus, edGrau1->Text() + " " + edGrau2->Text());
  imp(b.embarque, campo(q, "PONTO_EMBARQUE"));
  imp(b.remetente, campo(q, "REMETENTE"));
  imp(b.embarcador, campo(q, "EMBARCADOR"));
  // A typed origin replaces the whole text; otherwise the row's establishment is followed by "-
  // S.I.F " and the number in the box.
  const std::string origem = b.origemDigitada && !platform::Trim(edtEstabelecimentoOrigem->Text()).empty()
                                 ? edtEstabelecimentoOrigem->Text()
                                 : campo(q, "ESTABELECIMENTO_ORIGEM") + "- S.I.F " + EdtSif->Text();
  // Both texts share one position in such a block, so exactly one of them is printed.
  if (b.registroNaOrigem) {
    if (dados) imp(b.registro, comNome(registro));
    else imp(b.origem, origem);
  } else {
    imp(b.origem, origem);
    if (dados) {
      imp(b.cidadeEmpresa, m_nfe.cidade);
      imp(b.nomeEmpresa, m_nfe.nomeEmpresa);
      imp(b.registro, comNome(registro));
    }
  }
  imp(b.consignatario, ImprimeDiversos ? std::string("DIVERSOS") : Consignatario_Ini);
  imp(b.transporte, (dados ? "Rodoviário - " : "") + edMeioTransporte->Text());
  // Even with ImprimeDiversos false this can print "DIVERSOS", because the query itself returns
  // that word when the destinations differ.
  imp(b.destino, ImprimeDiversos ? std::string("DIVERSOS") : campo(q, "DESTINO"));
  imp(b.hora, platform::FormatDateTime("hh:nn", AdrockDateTimeEdit3->DateTime()));
  imp(b.lacre, edNumeroLacre->Text());
  // At least two digits: 3 copies print as "03".
  imp(b.vias, platform::FormatFloat("00", edVias->Value()));
  if (*b.textoFirma) imp(b.firma, std::string(b.textoFirma) + (b.firmaComRegistro ? registro : std::string()));

  // FindField is used for the test because it returns null for an absent column, where FieldByName
  // would raise.
  const platform::TDateTime dia = b.dataDaNota && q.FindField("DATA_EMISSAO")
                                      ? q.FieldByName("DATA_EMISSAO").AsDateTime()
                                      : platform::Date();
  int ano = 0, mes = 0, d = 0;
  // Just the month is taken from here, for its name; day and year are formatted from the date
  // itself.
  platform::DecodeDate(dia, ano, mes, d);
  const std::string data = platform::FormatDateTime("dd", dia) + " de " + core::NomeMes(std::uint8_t(mes)) + " de " +
                           platform::FormatDateTime(b.anoCurto ? "yy" : "yyyy", dia);
  if (b.fecho.linha > 0)
    rd.Imp(b.fecho.linha, b.fecho.coluna + Col,
           b.fechoComCidade ? aDireita(campo(q, "CIDADE"), 24) + ", " + data : data);
}

// The billing method is read again at each call and picks the variant of the block.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisCertificadoSanitario() {
  imprimeTotais(certificadoTesmira(metodoC()));
}
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoTesmira() { imprimeTotais(guiaTesmira(metodoC())); }
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoTesmiraNevrolia() {
  imprimeTotais(guiaNevrolia(metodoC()));
}
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisCertificadoSanitarioPordesca() { imprimeTotais(pordesca()); }
// Certificate and guide share one block, so a change in pordesca() moves both documents.
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoPordesca() { imprimeTotais(pordesca()); }
void TF_Rel_Nota_Avulsa_Certificado_Inspecao::ImprimeTotaisGuiaTransitoHalvenic() { imprimeTotais(halvenic()); }

// Exact, case-sensitive search; nullptr for an unknown name, which executa turns into its error
// message.
TProcedimentoCertificado ProcuraProcedimentoCertificado(std::string_view nome) {
  const auto i = procedimentos().find(nome);
  return i == procedimentos().end() ? nullptr : i->second;
}

// A second registration under the same name replaces the first, and a null procedure removes the
// entry.
void RegistraProcedimentoCertificadoParaTeste(std::string nome, TProcedimentoCertificado p) {
  if (p) procedimentos()[std::move(nome)] = p;
  else procedimentos().erase(nome);
}

void MostraCertificadoInspecao(TComponent* owner, const core::TNFeCertificado& nfe) {
  F_Rel_Nota_Avulsa_Certificado_Inspecao = Create<TF_Rel_Nota_Avulsa_Certificado_Inspecao>(owner, nfe);
  // The destructor releases the form and clears the global pointer even when ShowModal throws. It
  // is declared after the creation, so a constructor that fails leaves nothing to release.
  struct Libera {
    ~Libera() {
      F_Rel_Nota_Avulsa_Certificado_Inspecao->Release();
      F_Rel_Nota_Avulsa_Certificado_Inspecao = nullptr;
    }
  } libera;
  F_Rel_Nota_Avulsa_Certificado_Inspecao->ShowModal();
}

}  // namespace print_layouts
