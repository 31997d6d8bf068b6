// U_Impressao_Nota_Entrada_Felisca.cpp - the Felisca layouts (80 columns x
// 68 lines at 8 lpi, 17 cpi, statements tagged "PRG# 1688").
//
// The addressee is the rural property the print dialog stored on the list
// row when TALVO_COOP.PROPRIEDADE_RURAL has it (its values bound into the
// header query), else the customer. The invoice is numbered before its
// first line. Pages:
//
//   line  3..15  head (form number, nature, addressee, dates)
//   line 19..    items; a later page opens with "DE TRANSPORTE" on 19
//   after 19 items (18 once a page opened with the carried line), while
//   more than one page is needed: "A TRANSPORTAR" on the next line, then,
//   while page changes remain (ceil(items / 20)) or items remain, the
//   asterisk fill, the fiscal post, the number and a new page
//   line 36..64  invoice foot on the page of the last item
//
// Later pages print a missing district, city or state blank, as the first.
// An error cancels the open job; the number taken stays (it is committed).
#include "print_layouts/U_Impressao_Nota_Entrada_Felisca.h"

#include "core/RotinasBanco.h"
#include "core/utils/Texto.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "print_layouts/ImpressaoNotaEntrada.h"
#include "print_layouts/NumeraNotaEntrada.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace print_layouts {

namespace {

using platform::db::TQuery;
using platform::print::TQteLpp;
using platform::print::TTamanhoFonte;

// Goes to NumeraNotaEntrada only. The three statements spell the same tag in their own text, so a
// change here does not reach them.
constexpr const char* kMarca = "/*PRG# 1688*/";

// A missing bairro, cidade or uf comes back as the word 'null', which semNull later turns into a
// blank. The registration falls back on the producer's one under a single alias, so the caller
// reads one column in both cases.
std::string sqlPropriedade() {
  return "select /*PRG# 1688*/ endereco, \n nvl(bairro,'null') bairro, \n"
         " DECODE(INSCRICAO_ESTADUAL, NULL, INSCRICAO_PRODUTOR, INSCRICAO_ESTADUAL) INSCRICAO_PRODUTOR, \n"
         " CNPJ, \n nvl(cidade, 'null') cidade, \n cep, \n nvl(uf, 'null') uf, \n id_propriedade_rural \n"
         " from talvo_coop.propriedade_rural\n where id_propriedade_rural  = :propriedade\n";
}

// Both shapes return the address under the same aliases, so the head and foot read the same names
// whichever party is printed. The customer and the invoice are each picked by their own parameter,
// not joined to each other: if either is absent, no row comes back. Carrier and nature are outer
// joined, so an invoice without them still prints, with 'O Mesmo' as the carrier's name. The novo
// flag changes only spacing in the text, not the result.
std::string sqlCabecalho(bool propriedade, bool novo) {
  std::string s =
      "SELECT /*PRG# 1688*/ NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA,\n NOTA_ENTRADA.NOTA_ENTRADA,\n"
      " NOTA_ENTRADA.CODIGO_FORNECEDOR,\n NOTA_ENTRADA.CODIGO_EMPRESA,\n NOTA_ENTRADA.ESPECIE,\n"
      " NOTA_ENTRADA.SERIE,\n NOTA_ENTRADA.DATA_ENTRADA,\n NOTA_ENTRADA.DATA_EMISSAO,\n"
      " NOTA_ENTRADA.TOTAL_PRODUTOS,\n NOTA_ENTRADA.VALOR_TOTAL,\n NOTA_ENTRADA.FRETE,\n"
      " NOTA_ENTRADA.OBSERVACOES observacoes_corpo,\n NOTA_ENTRADA.OBSERVACOES OBSERVACAO_NOTA,\n"
      " NOTA_ENTRADA.DESCONTOS DESCONTO,\n NOTA_ENTRADA.DESPESAS_ACESSORIAS,\n NOTA_ENTRADA.USO_INTERNO,\n"
      " NOTA_ENTRADA.ESPECIE_VOLUMES,\n NOTA_ENTRADA.SITUACAO,\n NOTA_ENTRADA.SEQUENCIAL_LANCAMENTO,\n"
      " NOTA_ENTRADA.PESO_BRUTO,\n NOTA_ENTRADA.PESO_LIQUIDO,\n"
      " DECODE(TRANSPORTADORA.RAZAO_SOCIAL,NULL,'O Mesmo', TRANSPORTADORA.RAZAO_SOCIAL) RAZAO_SOCIAL_TRANSPORTADORA,\n"
      " TRANSPORTADORA.UF UF_TRANSPORTADORA,\n TRANSPORTADORA.CGC CGC_TRANSPORTADORA,\n"
      " TRANSPORTADORA.BAIRRO BAIRRO_TRANSPORTADORA,\n TRANSPORTADORA.CIDADE CIDADE_TRANSPORTADORA,\n"
      " TRANSPORTADORA.ENDERECO ||' '||TRANSPORTADORA.NUMERO ENDERECO_TRANSPORTADORA,\n"
      " (select sum(quantidade_und) from talvo_mat.item_entrada where sequencial_nota_entrada = "
      "nota_entrada.sequencial_nota_entrada ) QUANTIDADE_VOLUMES,\n"
      " '2' TIPO_FRETE,\n CLIENTE.CODIGO_CLIENTE,\n CLIENTE.RAZAO_SOCIAL RAZAO_SOCIAL_CLIENTE,\n"
      " CLIENTE.NOME_FANTAZIA,\n CLIENTE.CGC CGC_CLIENTE,\n CLIENTE.FONE FONE_CLIENTE,\n"
      " CLIENTE.FAX FAX_CLIENTE,\n CLIENTE.TIPO_PESSOA,\n";
  // Here the address columns are bind parameters handed back as columns, so the caller must bind
  // all seven. CNPJ_PROPRIEDADE exists only in this branch. In the other one, a customer whose UF
  // is 'EX' gets a blank registration, CEP and UF.
  if (propriedade)
    s += " :ENDERECO_CLIENTE ENDERECO_CLIENTE,\n :BAIRRO_CLIENTE BAIRRO_CLIENTE,\n"
         " :INSCRICAO_ESTADUAL_CLIENTE INSCRICAO_ESTADUAL_CLIENTE,\n :CNPJ_PROPRIEDADE CNPJ_PROPRIEDADE,\n"
         " :CIDADE_CLIENTE CIDADE_CLIENTE,\n :CEP_CLIENTE CEP_CLIENTE,\n :UF_CLIENTE UF_CLIENTE,\n";
  else
    s += std::string(novo ? " CLIENTE.ENDERECO ||' '|| CLIENTE.NUMERO ENDERECO_CLIENTE,\n"
                          : " CLIENTE.ENDERECO ||' '||CLIENTE.NUMERO ENDERECO_CLIENTE,\n") +
         " CLIENTE.BAIRRO BAIRRO_CLIENTE,\n"
         " DECODE(CLIENTE.UF,'EX','',CLIENTE.INSCRICAO_ESTADUAL) INSCRICAO_ESTADUAL_CLIENTE,\n"
         " CLIENTE.CIDADE CIDADE_CLIENTE,\n DECODE(CLIENTE.UF,'EX','',CLIENTE.CEP) CEP_CLIENTE,\n"
         " DECODE(CLIENTE.UF,'EX','',CLIENTE.UF) UF_CLIENTE,\n";
  s += " TALVO_MAT.F_NATUREZA_OPERACAO(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA) CODIGO_NATUREZA_OPERACAO,\n"
       " NATUREZA_OPERACAO.NOME DESCRICAO_NATUREZA_OPERACAO,\n"
       " TALVO_MAT.F_ALIQUOTA_ICMS(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA) ALIQUOTA_ICMS,\n"
       " TALVO_MAT.F_BASE_ICMS(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA) BASE_ICMS,\n"
       " TALVO_MAT.F_VALOR_ICMS(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA) IMPOSTO_ICMS,\n"
       " TALVO_MAT.F_VALOR_IPI(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA) VALOR_TOTAL_IPI\n"
       " FROM TALVO_MAT.NOTA_ENTRADA,\n TALVO_FIN.CLIENTE,\n TALVO_MAT.NATUREZA_OPERACAO,\n"
       " TALVO_VEN.TRANSPORTADORA\n"
       " WHERE CLIENTE.CODIGO_CLIENTE                        = :CODIGO_CLIENTE\n"
       " AND NATUREZA_OPERACAO.CODIGO_NATUREZA_OPERACAO(+) = "
       "TALVO_MAT.NATUREZA_DEVOLUCAO(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA)\n"
       " AND NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA          = :SEQUENCIAL_NOTA_ENTRADA\n"
       " AND NOTA_ENTRADA.SEQUENCIAL_TRANSPORTADORA        = TRANSPORTADORA.SEQUENCIAL_TRANSPORTADORA (+)\n";
  return s;
}

// The two IPI columns are selected only when novo is true, so CamposItem has to be built with the
// same flag. ESTADO supplies no output column, but its :UF parameter is part of the text and must
// be bound. The order by material name is the order of the printed lines.
std::string sqlItens(bool novo) {
  return std::string("SELECT /*PRG# 1688*/ I.QUANTIDADE_UND,\n I.UNIDADE_ENTRADA,\n") +
         " I.VALOR_UNITARIO_ITEM VALOR_UNITARIO,\n I.VALOR_TOTAL,\n I.CODIGO_SITUACAO_TRIBUTARIA,\n" +
         " I.ICMS ALIQUOTA_ICMS,\n" + (novo ? " I.IPI ALIQUOTA_IPI,\n I.VALOR_IPI,\n" : "") +
         " M.CODIGO_MATERIAL,\n M.NOME,\n C.CODIGO_NCM,\n 0 DESCONTO\n"
         " FROM TALVO_MAT.ITEM_ENTRADA I,\n TALVO_MAT.MATERIAL M,\n TALVO_FIS.CLASSIFICACAO_FISCAL C,\n"
         " TALVO_MAT.ESTADO ES\n WHERE M.CODIGO_MATERIAL = I.CODIGO_MATERIAL\n"
         " AND I.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada\n AND ES.UF (+) = :UF\n"
         " AND C.ID_CLASSIFICACAO_FISCAL (+) = M.ID_CLASSIFICACAO_FISCAL\n ORDER BY M.NOME\n";
}

std::string texto(const TQuery& q, const char* campo) { return q.FieldByName(campo).AsString(); }
double numero(const TQuery& q, const char* campo) { return q.FieldByName(campo).AsFloat(); }
/// A district, city or state the property lacks comes back as "null": printed blank.
std::string semNull(const std::string& t) { return t == "null" ? std::string() : t; }

/// The form number as printed: its digits, the last six when longer.
std::string numeroImpresso(double nota) {
  // Rounding comes first, so the double becomes a whole number before its digits are cut: 1234567
  // gives "234567", while 42 stays "42" without padding.
  const std::string d = std::to_string(static_cast<long long>(std::llround(nota)));
  return d.size() > 6 ? d.substr(d.size() - 6) : d;
}

/// The item query's fields, looked up once for all its rows.
struct CamposItem {
  // The query must already be open, and novo must match the flag given to sqlItens, because the
  // IPI columns are looked up only when it is true.
  explicit CamposItem(const TQuery& i, bool novo)
      : codigo(i.FieldByName("codigo_material")),
        nome(i.FieldByName("nome")),
        situacao(i.FieldByName("codigo_situacao_tributaria")),
        unidade(i.FieldByName("unidade_entrada")),
        quantidade(i.FieldByName("quantidade_und")),
        unitario(i.FieldByName("valor_unitario")),
        total(i.FieldByName("valor_total")),
        icms(i.FieldByName("aliquota_icms")),
        ipi(novo ? &i.FieldByName("aliquota_ipi") : nullptr),
        valorIpi(novo ? &i.FieldByName("valor_ipi") : nullptr) {}
  // These refer to the query's own fields, so after Next() they give the new row's values. The
  // struct must not outlive the query.
  platform::db::TField &codigo, &nome, &situacao, &unidade, &quantidade, &unitario, &total, &icms;
  // Null in the older layout; item() dereferences them only under novo.
  platform::db::TField *ipi, *valorIpi;
};

// State of one print job. It borrows the printer and the open header query, so both must outlive
// it, and imprimeFelisca fills it by position: a member added or moved here changes what that
// initializer sets.
struct Impressao {
  TRDprint& rd;
  const TQuery& cab;
  // True when the header came from the rural property, the only case in which CNPJ_PROPRIEDADE can
  // be read.
  bool propriedade;
  bool novo;
  std::string formulario;  ///< the form number as printed

  /// The head's texts, read from the header row once for every page.
  struct Cabecalho {
    std::string natureza, codigoNatureza, cliente, documento, emissao, endereco, bairro, cep, cepTracado, entrada,
        hora, cidade, fone, uf, inscricao;
  };
  // Empty until the first head is printed, then reused by the later pages.
  std::optional<Cabecalho> lido;

  const Cabecalho& textosCabecalho() {
    if (lido) return *lido;
    Cabecalho& c = lido.emplace();
    c.natureza = Trecho(texto(cab, "DESCRICAO_NATUREZA_OPERACAO"), 1, 25);
    c.codigoNatureza = texto(cab, "CODIGO_NATUREZA_OPERACAO");
    c.cliente = texto(cab, "CODIGO_CLIENTE") + "- " + texto(cab, "RAZAO_SOCIAL_CLIENTE");
    // The column is absent from the customer's version of the query, hence the test before reading
    // it. A property without a CNPJ falls back on the customer's CGC on the next line.
    const std::string cnpj = propriedade ? texto(cab, "CNPJ_PROPRIEDADE") : std::string();
    c.documento = !cnpj.empty() ? cnpj : texto(cab, "CGC_CLIENTE");
    c.emissao = texto(cab, "DATA_EMISSAO");
    c.endereco = texto(cab, "ENDERECO_CLIENTE");
    c.bairro = semNull(texto(cab, "BAIRRO_CLIENTE"));
    c.cep = texto(cab, "CEP_CLIENTE");
    // Trecho takes a start counted from 1 and a length, so "12345678" becomes "12345-678".
    c.cepTracado = Trecho(c.cep, 1, 5) + "-" + Trecho(c.cep, 6, 3);
    // One text feeds two boxes: the first ten characters are the date, and what follows is the
    // time. "05/03/2024 14:30:00" splits into "05/03/2024" and " 14:30:00", with the leading space
    // kept.
    const std::string entrada = texto(cab, "DATA_ENTRADA");
    c.entrada = Trecho(entrada, 1, 10);
    c.hora = Trecho(entrada, 11, 20);
    c.cidade = semNull(texto(cab, "CIDADE_CLIENTE"));
    c.fone = texto(cab, "FONE_CLIENTE");
    c.uf = semNull(texto(cab, "UF_CLIENTE"));
    c.inscricao = texto(cab, "INSCRICAO_ESTADUAL_CLIENTE");
    return c;
  }

  // Runs at the start of each page, before its items. The flag changes only the CEP: as stored on
  // the first page, with the dash on later ones.
  void cabecalho(bool primeira) {
    const Cabecalho& c = textosCabecalho();
    rd.Imp(3, 130, formulario);
    rd.Imp(3, 112, "X");
    rd.Imp(8, 24, c.natureza);
    rd.Imp(8, 50, c.codigoNatureza);
    rd.Imp(11, 24, c.cliente);
    rd.Imp(11, 101, c.documento);
    rd.Imp(11, 126, c.emissao);
    rd.Imp(13, 24, c.endereco);
    rd.Imp(13, 81, c.bairro);
    rd.Imp(13, 109, primeira ? c.cep : c.cepTracado);
    rd.Imp(13, 126, c.entrada);
    rd.Imp(15, 24, c.cidade);
    rd.Imp(15, 75, c.fone);
    rd.Imp(15, 92, c.uf);
    rd.Imp(15, 102, c.inscricao);
    rd.Imp(15, 126, c.hora);
  }

  /// Scratch of the item texts read without a copy.
  std::string rascunho;

  /// A rate column's last text: most items of an invoice share their rates.
  struct Taxa {
    // A null rate and a zero rate can read as the same number but use different masks, so nullness
    // is remembered beside the value.
    bool lida = false, nula = false;
    double valor = 0;
    std::string texto;

    // Formats again only when the rate differs from the previous row's: 18, 18, 12 formats twice.
    // The width is not compared, so a column must keep passing the same one. The returned view
    // points into texto and is good only until the next call on this column.
    std::string_view de(const platform::db::TField& campo, int largura) {
      const bool n = campo.IsNull();
      const double v = campo.AsFloat();
      if (!lida || n != nula || v != valor) {
        texto = Alinhado(n ? "###%" : "0%", v, largura);
        lida = true;
        nula = n;
        valor = v;
      }
      return texto;
    }
  } icms, ipi;

  // Prints one item on row l from the query's current row. The newer layout moves the columns
  // after the name to the left to make room for IPI; the total, for instance, goes from column 122
  // to 111.
  void item(const CamposItem& i, int l) {
    rd.Imp(l, 24, Alinhado("######", i.codigo.AsFloat(), 7));
    // The scratch buffer is shared by the name, situation and unit, so each view has to be printed
    // before the next text is read.
    rd.Imp(l, 33, TrechoLido(i.nome.AsStringView(rascunho), 1, 34, rascunho));
    rd.Imp(l, novo ? 80 : 89, i.situacao.AsStringView(rascunho));
    rd.Imp(l, novo ? 88 : 93, i.unidade.AsStringView(rascunho));
    rd.Imp(l, novo ? 89 : 95, Alinhado("##0.000#", i.quantidade.AsFloat(), 10));
    rd.Imp(l, novo ? 96 : 107, Alinhado("###,###,##0.00", i.unitario.AsFloat(), 10));
    rd.Imp(l, novo ? 111 : 122, Alinhado("###,###,##0.00", i.total.AsFloat(), 11));
    rd.Imp(l, novo ? 123 : 133, icms.de(i.icms, novo ? 3 : 5));
    if (novo) {
      rd.Imp(l, 127, ipi.de(*i.ipi, 3));
      rd.Imp(l, 129, Alinhado("###,##0.00", i.valorIpi->AsFloat(), 9));
    }
  }

  // Fills the total, carrier and volume boxes of a page that is not the last, on the same rows 41
  // to 50 where rodape() prints the real values.
  void asteriscos() {
    for (int c : {24, 52, 72, 94, 114}) rd.Imp(41, c, "******");
    for (int c : {24, 52, 94, 114}) rd.Imp(43, c, "******");
    rd.Imp(46, 24, "****************");
    rd.Imp(46, 109, "***");
    rd.Imp(46, 114, "********");
    rd.Imp(48, 24, "****************");
    rd.Imp(48, 81, "*******");
    rd.Imp(48, 114, "*********");
    rd.Imp(50, 30, "***");
    rd.Imp(50, 46, "*****");
    rd.Imp(50, 64, "DIVERSAS");
    rd.Imp(50, 102, "*******");
    rd.Imp(50, 119, "*******");
  }

  // Called both at a page break and from rodape(), so intermediate and last pages alike carry the
  // form number at the bottom.
  void postoFiscal() {
    rd.Imp(53, 78, "CODIGO DO POSTO FISCAL: 521-6");
    rd.Imp(64, 124, formulario);
  }

  // Reads straight from the header query, which must still be open on its row. The observations
  // fill three rows of 80 characters, 1-80, 81-160 and 161-240; text past 240 is not printed.
  void rodape() {
    const std::string obs = texto(cab, "observacoes_corpo");
    rd.Imp(36, 33, Trecho(obs, 1, 80));
    rd.Imp(37, 33, Trecho(obs, 81, 80));
    rd.Imp(38, 33, platform::Trim(Trecho(obs, 161, 80)));
    const char* kValor = "###,###,##0.00";
    rd.Imp(41, 24, Alinhado(kValor, numero(cab, "base_icms"), 15));
    rd.Imp(41, 41, Alinhado(kValor, numero(cab, "imposto_icms"), 15));
    rd.Imp(41, 72, "0,00");
    rd.Imp(41, 94, "0,00");
    rd.Imp(41, 105, Alinhado(kValor, numero(cab, "total_produtos"), 21));
    rd.Imp(43, 24, Alinhado(kValor, numero(cab, "frete"), 15));
    rd.Imp(43, 52, "0,00");
    rd.Imp(43, 94, "0,00");
    rd.Imp(43, 105, Alinhado(kValor, numero(cab, "valor_total"), 21));
    rd.Imp(46, 24, texto(cab, "razao_social_transportadora"));
    rd.Imp(46, 91, texto(cab, "tipo_frete"));
    rd.Imp(46, 109, texto(cab, "uf_transportadora"));
    rd.Imp(46, 114, texto(cab, "cgc_transportadora"));
    rd.Imp(48, 24, texto(cab, "endereco_transportadora"));
    rd.Imp(48, 81, texto(cab, "cidade_transportadora"));
    rd.Imp(50, 30, texto(cab, "quantidade_volumes"));
    rd.Imp(50, 46, texto(cab, "especie_volumes"));
    rd.Imp(50, 102, Alinhado("#,##0.000", numero(cab, "Peso_Bruto"), 9));
    rd.Imp(50, 119, Alinhado("#,##0.000", numero(cab, "Peso_Liquido"), 9));
    postoFiscal();
  }
};

// Common body of both layouts. The order matters: the property decides the shape of the header
// query, the header must have a row before a number is taken, and the number must exist before the
// first head is printed.
void imprimeFelisca(platform::vcl::TComponent* Owner, TRDprint* RDprint, double SequencialNota, bool novo) {
  if (!RDprint) throw platform::Exception("Componente de impressão não informado.");
  TRDprint& rd = *RDprint;
  // The list row; another owner has none and reads as an empty one.
  platform::db::TDataSet* lista = ListaDoOwner(Owner);
  // Without a list, or with an empty one, the keys read as 0 and the queries run with that value.
  auto daLista = [&](const char* campo) { return lista && !lista->IsEmpty() ? lista->FieldByName(campo).AsFloat() : 0; };

  TQuery prop;
  prop.DatabaseName = "Data_Base";
  prop.SQL.SetText(sqlPropriedade());
  prop.ParamByName("propriedade").SetAsFloat(daLista("ID_PROPRIEDADE_RURAL"));
  prop.Open();
  // Decides three things together: the header's shape, whether the address parameters are bound,
  // and whether the property's id goes to the numbering.
  const bool achou = !prop.Eof();

  TQuery cab;
  cab.DatabaseName = "Data_Base";
  cab.SQL.SetText(sqlCabecalho(achou, novo));
  if (achou) {
    // Parameter on the left, property column on the right. A 'null' district is bound as that word
    // and blanked only when the head is read.
    const std::pair<const char*, const char*> valores[] = {
        {"ENDERECO_CLIENTE", "endereco"}, {"BAIRRO_CLIENTE", "bairro"}, {"INSCRICAO_ESTADUAL_CLIENTE", "inscricao_produtor"},
        {"CNPJ_PROPRIEDADE", "CNPJ"},     {"CIDADE_CLIENTE", "cidade"}, {"CEP_CLIENTE", "cep"},
        {"UF_CLIENTE", "uf"}};
    for (const auto& [param, coluna] : valores) cab.ParamByName(param).SetAsString(prop.FieldByName(coluna).AsString());
  }
  cab.ParamByName("CODIGO_CLIENTE").SetAsFloat(daLista("codigo_cliente"));
  cab.ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(SequencialNota);
  cab.Open();

  AplicaGeometria(rd, {80, 68, TQteLpp::Oito, TTamanhoFonte::S17cpp, std::nullopt});
  rd.Abrir();
  // Declared after Abrir() so that leaving early, by the return below or by an exception, passes
  // through its destructor while the job is open.
  TCancelaImpressao cancela(rd);
  // No customer or no invoice: nothing to print and nothing numbered.
  if (cab.Eof()) return;

  const double nota = NumeraNotaEntrada(lista, cab, achou ? std::optional<double>(numero(prop, "id_propriedade_rural"))
                                                          : std::nullopt,
                                        kMarca);
  Impressao p{rd, cab, achou, novo, numeroImpresso(nota), std::nullopt, {}, {}, {}};

  TQuery itens;
  itens.DatabaseName = "Data_Base";
  itens.SQL.SetText(sqlItens(novo));
  itens.ParamByName("sequencial_nota_entrada").SetAsFloat(numero(cab, "SEQUENCIAL_NOTA_ENTRADA"));
  // The state is outer joined, so items are kept even when no state matches this value.
  itens.ParamByName("UF").SetAsString(texto(cab, "uf_cliente"));
  itens.Open();
  // Needed before the loop, because page breaks depend on how many items are still to come.
  const int quantidade = itens.RecordCount();
  // Rounds up: 20 items give 1, 21 give 2, and none gives 0.
  const int paginas = (quantidade + 19) / 20;
  // Breaks allowed by the count alone. With a carried line, later pages take 18 items, so a long
  // invoice can use these up: 200 items allow 10, but the eleventh break, after item 199, happens
  // only because one item remains.
  int trocas = paginas;

  const CamposItem campos(itens, novo);
  p.cabecalho(true);
  // One above the first item row, since the loop advances before it prints.
  int linha = 18;
  int naPagina = 0;
  int restantes = quantidade;
  // Accumulates over the whole invoice and is not reset at a break, so each carried amount covers
  // all items so far.
  double transporte = 0;
  bool aTransportar = false;
  // Stays true once set, which keeps the 18-item limit for the pages that follow.
  bool comTransporte = false;
  for (; !itens.Eof(); itens.Next()) {
    ++linha;
    --restantes;
    // Printed before this item's total is added, so the amount equals the one that closed the
    // previous page. The item itself then moves one row down.
    if (aTransportar && transporte != 0) {
      rd.Imp(linha, 32, "DE TRANSPORTE .....  " + platform::FormatFloat("###,###,##0.00", transporte));
      comTransporte = true;
      aTransportar = false;
      ++linha;
    }
    p.item(campos, linha);
    ++naPagina;
    transporte += campos.total.AsFloat();
    // Either limit uses 19 rows: 19 items, or the carried line plus 18. With 21 items, item 19
    // lands on row 37 and the carried total on row 38; the next page has the carried line on 19
    // and items 20 and 21 on rows 20 and 21.
    if (naPagina == (comTransporte ? 18 : 19) && paginas > 1) {
      aTransportar = true;
      ++linha;
      rd.Imp(linha, 32, "A TRANSPORTAR....    " + platform::FormatFloat("##,###,##0.00", transporte));
      // Past the changes the items' count allows, pages go on while items remain: no item over the foot.
      if (trocas > 0 || restantes > 0) {
        // The fill and the fiscal post belong to the page being closed, so they must come before
        // Novapagina().
        p.asteriscos();
        p.postoFiscal();
        rd.Novapagina();
        p.cabecalho(false);
        linha = 18;
        --trocas;
        naPagina = 0;
      }
    }
  }
  // Prints on whichever page is current after the loop, and needs cab open, so the query is closed
  // only afterwards.
  p.rodape();
  cab.Close();
  rd.Fechar();
}

}  // namespace

// Older item line: no IPI columns are selected or printed.
void imprime_nota_entrada_felisca(platform::vcl::TComponent* Owner, TRDprint* RDprint, double SequencialNota) {
  imprimeFelisca(Owner, RDprint, SequencialNota, false);
}

// The flag must reach the item query, the field lookup and the item line together; imprimeFelisca
// passes it to all three.
void ImprimeNotaEntradaFeliscaNovo(platform::vcl::TComponent* Owner, TRDprint* RDprint, double SequencialNota) {
  imprimeFelisca(Owner, RDprint, SequencialNota, true);
}

}  // namespace print_layouts
