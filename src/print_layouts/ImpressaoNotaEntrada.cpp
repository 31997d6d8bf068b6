// ImpressaoNotaEntrada.cpp - the common frame of the entry-invoice print
// layouts: statements, formats, closing, marking and the single-page frame.
//
// The statements are kept line for line as the layouts send them; the tag
// comment is part of the text. The marking block loses its COMMIT: it runs
// under a transaction guard of its own, so a print never commits what the
// caller has not committed yet.
#include "print_layouts/ImpressaoNotaEntrada.h"

#include "core/RotinasBanco.h"
#include "core/utils/Caracteres.h"
#include "core/utils/Texto.h"
#include "platform/Exception.h"
#include "platform/Extenso.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/Dialogs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace print_layouts {

using platform::db::TQuery;

void AplicaGeometria(TRDprint& rd, const TGeometria& g) {
  rd.TamanhoQteColunas = g.colunas;
  rd.TamanhoQteLinhas = g.linhas;
  rd.TamanhoQteLPP = g.lpp;
  rd.FonteTamanhoPadrao = g.fonte;
  if (g.spooler) rd.UsaGerenciadorImpr = *g.spooler;
}

// ---- statements ------------------------------------------------------------------

namespace {

/// The lines of a statement, each followed by a line break; an empty one is left out.
std::string linhas(std::initializer_list<std::string_view> ls) {
  // Leaving empty entries out lets a builder switch a column or a condition off by passing "". The
  // views may point at temporaries of the calling expression, so they are copied into the result
  // here and not kept.
  std::string r;
  for (std::string_view l : ls)
    if (!l.empty()) (r += l) += '\n';
  return r;
}

// The trailing blank belongs to the tag, so the text after "SELECT " reads correctly with or
// without it.
std::string comTag(std::string_view tag) { return tag.empty() ? std::string() : "/*" + std::string(tag) + "*/ "; }

}  // namespace

// The parameter here is :nota_entrada, not :SEQUENCIAL_NOTA_ENTRADA as in the other statements, so
// AbreConsulta cannot open this one; EmpresaDaNota binds it itself.
std::string SqlEmpresaNota(std::string_view tag) {
  return linhas({"SELECT " + comTag(tag) + "codigo_empresa", "FROM talvo_mat.nota_entrada",
                 "WHERE sequencial_nota_entrada = :nota_entrada"});
}

// The party through the client (the print dialog's customer) or, in the supplier form, the
// invoice's supplier, without the printing time.
std::string SqlComum(std::string_view tag, bool fornecedor) {
  return linhas({
      "SELECT " + comTag(tag) + "NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA,",
      "NOTA_ENTRADA.NOTA_ENTRADA,",
      "NOTA_ENTRADA.CODIGO_FORNECEDOR,",
      "NOTA_ENTRADA.CODIGO_EMPRESA,",
      "NOTA_ENTRADA.ESPECIE,",
      "NOTA_ENTRADA.SERIE,",
      "TO_CHAR(NOTA_ENTRADA.DATA_EMISSAO,'DD/MM/YYYY') DATA_EMISSAO,",
      "TO_CHAR(NOTA_ENTRADA.DATA_ENTRADA,'DD/MM/YYYY') DATA_ENTRADA,",
      fornecedor ? "" : "TO_CHAR(SYSDATE,'HH24:MI:SS') HORA_ENTRADA,",
      "NOTA_ENTRADA.TOTAL_PRODUTOS,",
      "NOTA_ENTRADA.VALOR_TOTAL,",
      "NOTA_ENTRADA.FRETE,",
      "NOTA_ENTRADA.OBSERVACOES,",
      "NOTA_ENTRADA.DESCONTOS DESCONTO,",
      "NOTA_ENTRADA.DESPESAS_ACESSORIAS,",
      "NOTA_ENTRADA.USO_INTERNO,",
      "E.TIPO_ENTIDADE TIPO_PESSOA,",
      "E.ID_ENTIDADE,",
      "LPAD(E.CODIGO_ENTIDADE,8,'0')||' - '||E.NOME RAZAO_SOCIAL_FORNECEDOR,",
      "TRANSLATE(E.CPF_CNPJ,'0123456789.-/','0123456789') CGC_FORNECEDOR,",
      "NVL(PR.INSCRICAO_PRODUTOR, E.RG_INSCRICAO) IE_FORNECEDOR,",
      "NVL(PR.DESCRICAO, E.ENDERECO||' '||E.NUMERO) ENDERECO_FORNECEDOR,",
      "NVL(PR.BAIRRO, E.BAIRRO) BAIRRO_FORNECEDOR,",
      "NVL(PR.CEP, E.CEP) CEP_FORNECEDOR,",
      "NVL(C.DESCRICAO, E.CIDADE) CIDADE_FORNECEDOR,",
      "NVL(C.UF, E.UF) UF_FORNECEDOR,",
      "E.FONE FONE_FORNECEDOR,",
      "E.REGIME_ESPECIAL,",
      "EMPRESA.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA,",
      "SUBSTR(CATEGORIA_NOTA_ENTRADA.DESCRICAO,0,40) NOME_CATEGORIA,",
      "CATEGORIA_NOTA_ENTRADA.FRETE EH_FRETE,",
      "DECODE(TRANSPORTADORA.RAZAO_SOCIAL,NULL,'O Mesmo', TRANSPORTADORA.RAZAO_SOCIAL) RAZAO_SOCIAL_TRANSPORTADORA,",
      "TRANSPORTADORA.CGC CGC_TRANSPORTADORA,",
      "TRANSPORTADORA.INSCRICAO_ESTADUAL IE_TRANSPORTADORA,",
      "TRANSPORTADORA.ENDERECO||' '||TRANSPORTADORA.NUMERO ENDERECO_TRANSPORTADORA,",
      "TRANSPORTADORA.BAIRRO BAIRRO_TRANSPORTADORA,",
      "TRANSPORTADORA.CIDADE CIDADE_TRANSPORTADORA,",
      "TRANSPORTADORA.UF UF_TRANSPORTADORA,",
      "(select sum(quantidade_und) from talvo_mat.item_entrada where sequencial_nota_entrada = "
      "nota_entrada.sequencial_nota_entrada ) QUANTIDADE_VOLUMES,",
      "DECODE(TRANSPORTADORA.PLACA_VEICULO,NULL,DECODE(NOTA_ENTRADA.PLACA_VEICULO,NULL,'DVS', "
      "NOTA_ENTRADA.PLACA_VEICULO),TRANSPORTADORA.PLACA_VEICULO) PLACA_CAMINHAO,",
      "NOTA_ENTRADA.ESPECIE_VOLUMES,",
      "NOTA_ENTRADA.PESO_BRUTO,",
      "NOTA_ENTRADA.PESO_LIQUIDO,",
      "DECODE(TRANSPORTADORA.RAZAO_SOCIAL,'PROPRIO', 1, 2) TIPO_FRETE,",
      "TALVO_MAT.F_NATUREZA_OPERACAO(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA) CODIGO_NATUREZA_OPERACAO,",
      "NATUREZA_OPERACAO.NOME DESCRICAO_NATUREZA_OPERACAO,",
      "TALVO_MAT.F_BASE_ICMS(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA) BASE_CALCULO_ICMS,",
      "TALVO_MAT.F_VALOR_ICMS(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA) VALOR_ICMS,",
      "TALVO_MAT.F_VALOR_IPI(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA) VALOR_IPI",
      "FROM TALVO_MAT.NOTA_ENTRADA,",
      "TALVO_FIS.EMPRESA,",
      "TALVO_MAT.CATEGORIA_NOTA_ENTRADA,",
      "TALVO_VEN.ENTIDADE E,",
      "TALVO_PEC.PROPRIEDADE_RURAL PR,",
      "TALVO_FIN.CIDADE C,",
      "TALVO_FIN.CEP,",
      fornecedor ? "TALVO_MAT.FORNECEDOR F," : "TALVO_FIN.CLIENTE CL,",
      "TALVO_VEN.TRANSPORTADORA,",
      "TALVO_MAT.NATUREZA_OPERACAO",
      "WHERE EMPRESA.CODIGO_EMPRESA = NOTA_ENTRADA.CODIGO_EMPRESA",
      "AND CATEGORIA_NOTA_ENTRADA.SEQUENCIAL_CATEGORIA_ENTRADA = NOTA_ENTRADA.SEQUENCIAL_CATEGORIA_ENTRADA",
      "AND NOTA_ENTRADA.ID_PROPRIEDADE_RURAL = PR.ID_PROPRIEDADE_RURAL(+)",
      fornecedor ? "AND NOTA_ENTRADA.CODIGO_FORNECEDOR = F.CODIGO_FORNECEDOR"
                 : "AND NOTA_ENTRADA.CODIGO_CLIENTE = CL.CODIGO_CLIENTE",
      fornecedor ? "AND F.ID_ENTIDADE = E.ID_ENTIDADE" : "AND CL.ID_ENTIDADE = E.ID_ENTIDADE",
      "AND PR.CEP = CEP.CEP(+)",
      "AND CEP.CODIGO_CIDADE = C.ID_CIDADE(+)",
      "AND NOTA_ENTRADA.SEQUENCIAL_TRANSPORTADORA = TRANSPORTADORA.SEQUENCIAL_TRANSPORTADORA (+)",
      "AND NATUREZA_OPERACAO.CODIGO_NATUREZA_OPERACAO(+) = "
      "TALVO_MAT.NATUREZA_DEVOLUCAO(NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA)",
      "AND NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA",
  });
}

// The join on the title kind lets through only titles of kind 'TIT'; other payables of the invoice
// do not reach the print.
std::string SqlVencimentos(std::string_view tag) {
  return linhas({"SELECT " + comTag(tag) + "TITULO_PAGAR.NUMERO_TITULO,",
                 "TO_CHAR(TITULO_PAGAR.DATA_VENCIMENTO, 'DD/MM/YYYY') DATA_VENCIMENTO,", "TITULO_PAGAR.VALOR",
                 "FROM TALVO_FIN.TITULO_PAGAR, TALVO_MAT.NOTA_ENTRADA, TALVO_FIN.ESPECIE_TITULO",
                 "WHERE TITULO_PAGAR.SEQUENCIAL_NOTA_ENTRADA = NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA",
                 "AND TITULO_PAGAR.SEQUENCIAL_ESPECIE_TITULO = ESPECIE_TITULO.SEQUENCIAL_ESPECIE_TITULO",
                 "AND ESPECIE_TITULO.CODIGO_ESPECIE = 'TIT'",
                 "AND NOTA_ENTRADA.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"});
}

// The commas move with the options: ALIQUOTA_ICMS is the last column unless qtdItens adds one
// after it. COUNT(1) OVER() repeats the total number of rows on each row, so a reader knows it
// from the first. The outer join keeps items whose material has no classification.
std::string SqlItens(std::string_view tag, bool qtdItens, bool classificacao) {
  return linhas({"SELECT " + comTag(tag) + "I.QUANTIDADE_UND,", "I.UNIDADE_ENTRADA,",
                 "I.VALOR_UNITARIO_ITEM VALOR_UNITARIO,", "I.VALOR_TOTAL,", "M.CODIGO_MATERIAL,",
                 "DECODE(I.DETALHES,NULL,M.NOME,I.DETALHES) DESCRICAO,", "C.CODIGO_NCM,",
                 "I.CODIGO_SITUACAO_TRIBUTARIA,", classificacao ? "C.CODIGO_CLASSIFICACAO," : "", "0 DESCONTO,",
                 qtdItens ? "I.ICMS ALIQUOTA_ICMS," : "I.ICMS ALIQUOTA_ICMS",
                 qtdItens ? "COUNT(1) OVER() QTD_ITENS" : "", "FROM TALVO_MAT.ITEM_ENTRADA I,",
                 "TALVO_MAT.MATERIAL M,", "TALVO_FIS.CLASSIFICACAO_FISCAL C",
                 "WHERE M.CODIGO_MATERIAL = I.CODIGO_MATERIAL",
                 "AND I.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA",
                 "AND C.ID_CLASSIFICACAO_FISCAL (+) = M.ID_CLASSIFICACAO_FISCAL", "ORDER BY M.NOME"});
}

// With comNumero the SET list gains a second assignment and its comma, and the text gains the
// :NOTA_ENTRADA parameter. Whoever binds must follow the same flag. The semicolons are part of the
// PL/SQL block.
std::string SqlMarcacao(std::string_view tag, bool comNumero) {
  return linhas({"BEGIN", " UPDATE " + comTag(tag) + "TALVO_MAT.NOTA_ENTRADA ",
                 comNumero ? "    SET USO_INTERNO = 'I', " : "    SET USO_INTERNO = 'I' ",
                 comNumero ? "        NOTA_ENTRADA = :NOTA_ENTRADA " : "",
                 "  WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA; ", "END; "});
}

// Returns 0 when the invoice does not exist, so a caller cannot tell that from a stored 0.
double EmpresaDaNota(double sequencial, std::string_view tag) {
  TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(SqlEmpresaNota(tag));
  q.ParamByName("nota_entrada").SetAsFloat(sequencial);
  q.Open();
  return q.Eof() ? 0 : q.FieldByName("codigo_empresa").AsFloat();
}

// The query comes back open on its first row and belongs to the caller. The statement must contain
// :SEQUENCIAL_NOTA_ENTRADA. The component argument has no part in the result.
std::unique_ptr<TQuery> AbreConsulta(platform::vcl::TComponent*, const std::string& sql, double sequencial) {
  auto q = std::make_unique<TQuery>();
  q->DatabaseName = "Data_Base";
  q->SQL.SetText(sql);
  q->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(sequencial);
  q->Open();
  return q;
}

// The presence of numero decides both the statement's text and the binding, which keeps the
// parameters in step. The commit is the last step, so an exception from ExecSQL passes it by.
void MarcaImpressa(double sequencial, std::string_view tag, std::optional<double> numero) {
  platform::db::TDatabase* db = platform::db::TDatabase::FindDatabase("Data_Base");
  if (!db) throw platform::Exception("Banco de dados \"Data_Base\" não encontrado.");
  platform::db::TransactionGuard tx(*db);
  TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(SqlMarcacao(tag, numero.has_value()));
  q.ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(sequencial);
  if (numero) q.ParamByName("NOTA_ENTRADA").SetAsFloat(*numero);
  q.ExecSQL();
  tx.Commit();
}

// ---- formats ---------------------------------------------------------------------

std::string Dinheiro(double v) { return platform::FormatFloat("###,###,##0.00", v); }
std::string DinheiroR10(double v) { return core::AlinhaDireita(Dinheiro(v), 10); }
// Formats by the mask and fills with blanks in front up to largura. The first branch is a shortcut
// for codes: "###" with 42 and width 5 gives "   42". Zero, fractions and negative numbers do not
// qualify and go through FormatFloat, because a mask of '#' shows no digit for zero.
std::string Alinhado(std::string_view formato, double v, int largura) {
  // a mask of '#' alone on a whole number (a code): its digits, as FormatFloat gives them
  if (!formato.empty() && formato.find_first_not_of('#') == std::string_view::npos && v >= 1 && v < 1e15 &&
      v == std::floor(v)) {
    // Values below 1e15 have at most 15 digits, so 16 bytes suffice and to_chars cannot run out of
    // room.
    char d[16];
    const auto fim = std::to_chars(d, d + sizeof d, static_cast<std::int64_t>(v)).ptr;
    const std::size_t n = std::size_t(fim - d);
    // As wide as the larger of the digits and the width, so a long number is not cut; a negative
    // width counts as 0.
    std::string r(std::max(n, std::size_t(std::max(largura, 0))), ' ');
    std::memcpy(r.data() + (r.size() - n), d, n);
    return r;
  }
  std::string t = platform::FormatFloat(formato, v);
  // a number's plain ASCII padded in front; any other text as AlinhaDireita aligns it
  if (std::any_of(t.begin(), t.end(), [](char c) { return c == ' ' || static_cast<unsigned char>(c) >= 0x80; }))
    return core::AlinhaDireita(t, largura);
  // Bytes equal characters here, since text with non-ASCII bytes has already left above. The test
  // also keeps the unsigned subtraction from wrapping.
  if (int(t.size()) < largura) t.insert(0, std::size_t(largura) - t.size(), ' ');
  return t;
}
std::string Quantidade(double v) { return platform::FormatFloat("00#.###", v); }
std::string Aliquota(double v) { return platform::FormatFloat("#0.0", v); }
std::string NumeroFormulario(double v) { return platform::FormatFloat("000000", v); }

namespace {

/// The bytes of characters de .. de + n - 1 of a text not all ASCII; `quebrado`: a byte of no
/// character among them.
struct Limites {
  std::size_t inicio = 0, fim = 0;
  bool quebrado = false;
};

// Steps by character because a UTF-8 character may take several bytes. In "aço", de = 2 and n = 1
// give inicio 1 and fim 3, the two bytes of "ç". Both loops stop at the end of the text, so a
// start beyond it gives an empty range at the end.
Limites limites(std::string_view texto, std::size_t de, std::size_t n) {
  Limites l;
  // the length of the character at i: an ASCII byte read here, any other by LeCaractere
  auto passo = [&](std::size_t i) -> std::size_t {
    if (static_cast<unsigned char>(texto[i]) < 0x80) return 1;
    const core::Caractere c = core::LeCaractere(texto, i);
    // A length of 1 with a code of 0x80 or more is how a stray byte shows, as a valid ASCII
    // character is below 0x80.
    l.quebrado = l.quebrado || (c.tamanho == 1 && c.codigo >= 0x80);
    return c.tamanho;
  };
  std::size_t i = 0;
  for (std::size_t k = 1; k < de && i < texto.size(); ++k) i += passo(i);
  // A stray byte in the skipped part must not count: the flag describes just the range that is
  // returned.
  l.quebrado = false;
  l.inicio = i;
  for (std::size_t k = 0; k < n && i < texto.size(); ++k) i += passo(i);
  l.fim = i;
  return l;
}

/// The characters' own bytes; a byte of no character as the character of its value.
std::string refeito(std::string_view texto, const Limites& l) {
  std::string r;
  // The step comes from the character read, so j lands on l.fim exactly as limites counted it.
  for (std::size_t j = l.inicio; j < l.fim;) {
    const core::Caractere c = core::LeCaractere(texto, j);
    if (c.tamanho == 1 && c.codigo >= 0x80)
      core::AcrescentaCaractere(r, c.codigo);
    else
      r.append(texto, j, c.tamanho);
    j += c.tamanho;
  }
  return r;
}

}  // namespace

// Positions start at 1 and count characters: ("ABCDE", 2, 3) gives "BCD". A start of 0 is taken as
// 1, a start past the end gives an empty string, and a length past the end is cut to what is
// there.
std::string Trecho(std::string_view texto, std::size_t de, std::size_t n) {
  if (de < 1) de = 1;
  // ASCII: a character a byte
  if (core::SomenteAscii(texto)) return de - 1 < texto.size() ? std::string(texto.substr(de - 1, n)) : std::string();
  const Limites l = limites(texto, de, n);
  return l.quebrado ? refeito(texto, l) : std::string(texto.substr(l.inicio, l.fim - l.inicio));
}

// Makes the same cut as Trecho but copies only when stray bytes force a rebuild. The view points
// into texto or into rascunho, so both must outlive it, and rascunho must not be reused while the
// view is in use.
std::string_view TrechoLido(std::string_view texto, std::size_t de, std::size_t n, std::string& rascunho) {
  if (de < 1) de = 1;
  if (core::SomenteAscii(texto)) return de - 1 < texto.size() ? texto.substr(de - 1, n) : std::string_view();
  const Limites l = limites(texto, de, n);
  if (!l.quebrado) return texto.substr(l.inicio, l.fim - l.inicio);
  rascunho = refeito(texto, l);
  return rascunho;
}

// Expects bare digits. More than 11 characters take the 14-digit form, so "12345678901234" gives
// "12.345.678/9012-34"; otherwise "12345678901" gives "123.456.789-01". The separators do not
// depend on the content: an empty text gives "..-".
std::string MascaraDocumento(std::string_view d) {
  if (core::ComprimentoTexto(d) > 11)
    return Trecho(d, 1, 2) + "." + Trecho(d, 3, 3) + "." + Trecho(d, 6, 3) + "/" + Trecho(d, 9, 4) + "-" +
           Trecho(d, 13, 2);
  return Trecho(d, 1, 3) + "." + Trecho(d, 4, 3) + "." + Trecho(d, 7, 3) + "-" + Trecho(d, 10, 2);
}

// Returns exactly maximo entries, padding with empty ones: 100 characters with size 80 and maximo
// 3 give pieces of 80, 20 and 0 characters. Callers therefore skip the empty pieces before
// printing.
std::vector<std::string> Pedacos(std::string_view texto, std::size_t tamanho, int maximo) {
  std::vector<std::string> r;
  for (int k = 0; k < maximo; ++k) r.push_back(Trecho(texto, 1 + std::size_t(k) * tamanho, tamanho));
  return r;
}

// A line feed ends a line and carriage returns are dropped, so "a\r\nb" gives "a" and "b". Blank
// lines inside the text are kept, and a final line break yields one more empty line. An empty text
// gives no lines.
std::vector<std::string> LinhasDoTexto(std::string_view t) {
  std::vector<std::string> r;
  if (t.empty()) return r;
  std::string atual;
  for (char c : t) {
    if (c == '\r') continue;
    if (c == '\n') {
      r.push_back(std::move(atual));
      // A moved-from string has an unspecified value, so it is cleared before the next line
      // gathers in it.
      atual.clear();
    } else {
      atual += c;
    }
  }
  r.push_back(atual);
  return r;
}

// With soAZ just the letters a to z are raised and accented ones keep their case, so "três"
// becomes "TRêS"; the bytes of an accented letter in UTF-8 lie outside that range.
std::string ExtensoMaiusculo(double valor, bool soAZ) {
  platform::TExtenso extenso;
  extenso.SetValue(valor);
  if (!soAZ) return platform::AnsiUpperCase(extenso.Text());
  std::string r = extenso.Text();
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return r;
}

// ---- closing ---------------------------------------------------------------------

bool FechaPagina(TRDprint& rd) {
  rd.Novapagina();
  // The component's Tag remembers that the setup was already offered: 0 means not yet. It becomes
  // 1 even when the user declines, so the next print on the same component goes straight to the
  // closing.
  if (rd.Tag() == 0) {
    const bool ok = rd.Setup();
    rd.SetTag(1);
    if (!ok) {
      rd.Cancelar();
      return false;
    }
  }
  // The result is the caller's licence to mark the invoice: after false it must leave without
  // marking.
  return rd.Fechar();
}

// Does not return to its caller: the message is shown, the job cancelled, and Abort throws the
// silent exception. Code after a call therefore runs only when the items fit.
void ExcedeuItens(TRDprint& rd) {
  platform::vcl::MessageDlg("A nota possui mais itens que o permitido!", platform::vcl::TMsgDlgType::mtInformation,
                            platform::vcl::mbOK);
  rd.Cancelar();
  platform::Abort();
}

// ---- the single-page frame ---------------------------------------------------------

void Imp(TRDprint& rd, TPos p, std::string_view texto) {
  if (p.linha > 0) rd.Imp(p.linha, p.coluna, texto);
}

namespace {

std::string campo(const TQuery& q, const char* nome) { return q.FieldByName(nome).AsString(); }
double numero(const TQuery& q, const char* nome) { return q.FieldByName(nome).AsFloat(); }

}  // namespace

// Takes the fields themselves, so a caller that looked them up once can reuse them for each row. A
// value of 0 or below leaves its column blank.
void ValoresItem(TRDprint& rd, const platform::db::TField& quantidadeUnd, const platform::db::TField& valorUnitario,
                 const platform::db::TField& valorTotal, int linha, int quantidade, int unitario, int total) {
  if (const double q = quantidadeUnd.AsFloat(); q > 0) rd.Imp(linha, quantidade, Quantidade(q));
  if (const double v = valorUnitario.AsFloat(); v > 0) rd.Imp(linha, unitario, DinheiroR10(v));
  if (const double v = valorTotal.AsFloat(); v > 0) rd.Imp(linha, total, DinheiroR10(v));
}

// Looks the three fields up by name at each call, then shares the printing rule with the overload
// above.
void ValoresItem(TRDprint& rd, const TQuery& i, int linha, int quantidade, int unitario, int total) {
  ValoresItem(rd, i.FieldByName("QUANTIDADE_UND"), i.FieldByName("VALOR_UNITARIO"), i.FieldByName("VALOR_TOTAL"),
              linha, quantidade, unitario, total);
}

void ImprimeTotais(TRDprint& rd, const TQuery& q, int linha1, const std::array<int, 5>& colunas1, int linha2,
                   const std::array<int, 5>& colunas2) {
  // Texts and columns pair up by index, so colunas1[4] is the place of the product total and
  // colunas2[4] that of the invoice total. The "0,00" entries are fixed texts, not read from the
  // query.
  const std::array<std::string, 5> l1 = {Dinheiro(numero(q, "BASE_CALCULO_ICMS")), Dinheiro(numero(q, "VALOR_ICMS")),
                                         "0,00", "0,00", DinheiroR10(numero(q, "TOTAL_PRODUTOS"))};
  const std::array<std::string, 5> l2 = {Dinheiro(numero(q, "FRETE")), "0,00", "0,00",
                                         Dinheiro(numero(q, "VALOR_IPI")), DinheiroR10(numero(q, "VALOR_TOTAL"))};
  for (std::size_t k = 0; k < 5; ++k) {
    rd.Imp(linha1, colunas1[k], l1[k]);
    rd.Imp(linha2, colunas2[k], l2[k]);
  }
}

namespace {

// Ties a place in the map, through a pointer to member, to the column printed there; mascara sends
// the text through MascaraDocumento.
struct CampoParte {
  TPos TPosParte::*pos;
  const char* campo;
  bool mascara;
};
// A row's index here is also its index in TTextosParte::textos, for reading and for printing.
// Adding a row means enlarging that array too, which the assertion below enforces.
constexpr CampoParte kCamposParte[] = {
    {&TPosParte::nome, "RAZAO_SOCIAL_FORNECEDOR", false}, {&TPosParte::documento, "CGC_FORNECEDOR", true},
    {&TPosParte::emissao, "DATA_EMISSAO", false},         {&TPosParte::endereco, "ENDERECO_FORNECEDOR", false},
    {&TPosParte::bairro, "BAIRRO_FORNECEDOR", false},     {&TPosParte::cep, "CEP_FORNECEDOR", false},
    {&TPosParte::entrada, "DATA_ENTRADA", false},         {&TPosParte::cidade, "CIDADE_FORNECEDOR", false},
    {&TPosParte::fone, "FONE_FORNECEDOR", false},         {&TPosParte::uf, "UF_FORNECEDOR", false},
    {&TPosParte::inscricao, "IE_FORNECEDOR", false},      {&TPosParte::hora, "HORA_ENTRADA", false},
};
static_assert(std::size(kCamposParte) == std::tuple_size_v<decltype(TTextosParte::textos)>);

}  // namespace

// Copies the texts out of the query, so they can be printed later or more than once without it.
TTextosParte TextosParte(const TQuery& q, const TPosParte& p) {
  TTextosParte t;
  for (std::size_t k = 0; k < std::size(kCamposParte); ++k) {
    const CampoParte& c = kCamposParte[k];
    // A field that is not printed is not even looked up. This matters for HORA_ENTRADA, which the
    // supplier form of the statement does not select.
    if ((p.*c.pos).linha <= 0) continue;
    const std::string texto = q.FieldByName(c.campo).AsString();
    t.textos[k] = c.mascara ? MascaraDocumento(texto) : texto;
  }
  return t;
}

// Takes the map the texts were read with: a position switched on only here would print an empty
// text.
void ImprimeParte(TRDprint& rd, const TTextosParte& t, const TPosParte& p) {
  for (std::size_t k = 0; k < std::size(kCamposParte); ++k)
    if (const TPos pos = p.*kCamposParte[k].pos; pos.linha > 0) rd.Imp(pos.linha, pos.coluna, t.textos[k]);
}

void ImprimeParte(TRDprint& rd, const TQuery& q, const TPosParte& p) { ImprimeParte(rd, TextosParte(q, p), p); }

void ImprimeTransporte(TRDprint& rd, const TQuery& q, const TPosTransporte& p) {
  Imp(rd, p.nome, campo(q, "RAZAO_SOCIAL_TRANSPORTADORA"));
  Imp(rd, p.tipoFrete, campo(q, "TIPO_FRETE"));
  // The vehicle plate alone is printed in a compressed style, so it cannot go through Imp.
  if (p.placa.linha > 0) rd.ImpF(p.placa.linha, p.placa.coluna, campo(q, "PLACA_CAMINHAO"), platform::print::comp12);
  Imp(rd, p.documento, MascaraDocumento(campo(q, "CGC_TRANSPORTADORA")));
  Imp(rd, p.endereco, campo(q, "ENDERECO_TRANSPORTADORA"));
  Imp(rd, p.cidade, campo(q, "CIDADE_TRANSPORTADORA"));
  Imp(rd, p.uf, campo(q, "UF_TRANSPORTADORA"));
  Imp(rd, p.inscricao, campo(q, "IE_TRANSPORTADORA"));
  Imp(rd, p.volumes, campo(q, "QUANTIDADE_VOLUMES"));
  Imp(rd, p.especie, campo(q, "ESPECIE_VOLUMES"));
  Imp(rd, p.pesoBruto, DinheiroR10(numero(q, "PESO_BRUTO")));
  Imp(rd, p.pesoLiquido, DinheiroR10(numero(q, "PESO_LIQUIDO")));
}

// Prints from the top down, because later blocks depend on where earlier ones ended: due dates may
// follow the amount in words, and observations follow the items. Without a header row nothing is
// printed or marked.
void ImprimePaginaUnica(platform::vcl::TComponent* Owner, TRDprint* RDprint, double SequencialNota,
                        const TMapaPaginaUnica& m) {
  if (!RDprint) throw platform::Exception("Componente de impressão não informado.");
  TRDprint& rd = *RDprint;
  // Opened before the print job, so a failing statement throws while there is no job to undo.
  std::unique_ptr<TQuery> comum = AbreConsulta(Owner, SqlComum(m.tag, m.fornecedor), SequencialNota);
  // Stays null when the map has neither fixed places nor running entries for due dates; the blocks
  // below test for that.
  std::unique_ptr<TQuery> vencimentos;
  if (!m.vencimentos.empty() || m.vencimentosCorridos.linha > 0)
    vencimentos = AbreConsulta(Owner, SqlVencimentos(m.tagVencimentos), SequencialNota);

  AplicaGeometria(rd, m.geometria);
  rd.Abrir();
  TCancelaImpressao cancela(rd);
  // One row for an invoice; a second one (a code twice in TALVO_MAT.NATUREZA_OPERACAO) would print the
  // invoice again on a closed job: the first is the invoice.
  if (!comum->Eof()) {
    TQuery& q = *comum;
    // header
    Imp(rd, m.xx, "XX");
    if (m.formulario.linha > 0)
      rd.ImpF(m.formulario.linha, m.formulario.coluna, NumeroFormulario(numero(q, "NOTA_ENTRADA")),
              platform::print::expandido);
    Imp(rd, m.naturezaNome, Trecho(campo(q, "DESCRICAO_NATUREZA_OPERACAO"), 1, 40));
    Imp(rd, m.naturezaCodigo, campo(q, "CODIGO_NATUREZA_OPERACAO"));
    ImprimeParte(rd, q, m.parte);

    // amount in words: the due dates go on from the line it ended on
    int linhaExtenso = m.extenso.linha;
    if (m.extenso.linha > 0) {
      const std::vector<std::string> pedacos =
          Pedacos(ExtensoMaiusculo(numero(q, "VALOR_TOTAL"), m.extensoSoAZ), 80, m.extensoPedacos);
      // Starts one line early because each non-empty piece advances before printing.
      int linha = m.extenso.linha - 1;
      for (const std::string& p : pedacos) {
        if (p.empty()) continue;
        ++linha;
        rd.Imp(linha, m.extenso.coluna, core::RemoveAcentos(p));
      }
      // With a first line of 20 and two pieces this is 21. Without any text linha would still be
      // 19, and the maximum brings it back to 20.
      linhaExtenso = std::max(linha, m.extenso.linha);
    }

    // due dates: rows past the map's are read and not printed; running entries print every one
    if (vencimentos && m.vencimentosCorridos.linha > 0) {
      int linha = m.vencimentosCorridos.linha;
      int coluna = m.vencimentosCorridos.coluna;
      for (; !vencimentos->Eof(); vencimentos->Next()) {
        const std::string entrada = campo(*vencimentos, "NUMERO_TITULO") + "  " +
                                    campo(*vencimentos, "DATA_VENCIMENTO") + "  " +
                                    Dinheiro(numero(*vencimentos, "VALOR"));
        const int tamanho = int(core::ComprimentoTexto(entrada));
        // Entries flow along the line while they end within vencimentosAte. With 25-character
        // entries from column 1 and a limit of 80, the next start at 35 and 69; the third would
        // reach 94, so it moves to column 1 of the next line.
        if (tamanho + coluna > m.vencimentosAte) {
          ++linha;
          coluna = 1;
        }
        rd.Imp(linha, coluna, entrada);
        // The entry's length plus a gap of nine columns.
        coluna += tamanho + 9;
      }
      vencimentos->Close();
    } else if (vencimentos) {
      std::size_t n = 0;
      for (; !vencimentos->Eof(); vencimentos->Next(), ++n) {
        if (n >= m.vencimentos.size()) continue;
        const TPosVencimento& v = m.vencimentos[n];
        const int linha = v.aposExtenso ? linhaExtenso + v.linha : v.linha;
        rd.Imp(linha, v.numero, campo(*vencimentos, "NUMERO_TITULO"));
        rd.Imp(linha, v.vencimento, campo(*vencimentos, "DATA_VENCIMENTO"));
        rd.Imp(linha, v.valor, DinheiroR10(numero(*vencimentos, "VALOR")));
      }
      vencimentos->Close();
    }

    // items and observation lines
    std::unique_ptr<TQuery> itens =
        AbreConsulta(Owner, SqlItens(m.tagItens ? m.tagItens : m.tag, false, m.itemClassificacao > 0), SequencialNota);
    // One line before the first item, since the loop advances first; without items the
    // observations count from here.
    int linha = m.primeiraLinhaItem - 1;
    int contagem = 0;
    for (; !itens->Eof(); itens->Next()) {
      ++linha;
      ++contagem;
      TQuery& i = *itens;
      rd.Imp(linha, m.itemCodigo, campo(i, "CODIGO_MATERIAL"));
      rd.Imp(linha, m.itemDescricao, Trecho(campo(i, "DESCRICAO"), 1, 40));
      // The statement selects this column under the same condition, so the two tests must stay
      // alike.
      if (m.itemClassificacao > 0) rd.Imp(linha, m.itemClassificacao, campo(i, "CODIGO_CLASSIFICACAO"));
      if (m.itemSituacao > 0) rd.Imp(linha, m.itemSituacao, campo(i, "CODIGO_SITUACAO_TRIBUTARIA"));
      rd.Imp(linha, m.itemUnidade, campo(i, "UNIDADE_ENTRADA"));
      ValoresItem(rd, i, linha, m.itemQuantidade, m.itemUnitario, m.itemTotal);
      if (numero(i, "ALIQUOTA_ICMS") > 0) rd.Imp(linha, m.itemAliquota, Aliquota(numero(i, "ALIQUOTA_ICMS")));
    }
    // The gap moves the line but does not raise contagem, so skipped lines do not use up capacity.
    linha += m.obsSalto;
    // The line breaks are joined away first, then the text is cut by width, so the printed lines
    // need not match the lines that were typed.
    for (const std::string& p : Pedacos(core::UneLinhas(campo(q, "OBSERVACOES")), m.obsTamanho)) {
      if (p.empty()) continue;
      ++linha;
      // Observation lines count together with the items here: 18 items and 3 pieces make 21 and
      // exceed a limit of 20.
      ++contagem;
      rd.Imp(linha, m.obsColuna, p);
    }
    // Tested once the real count is known, and before totals, closing and marking, which the
    // exception skips.
    if (contagem > m.limiteItens) ExcedeuItens(rd);

    // Both lines of totals share one set of columns in this frame.
    ImprimeTotais(rd, q, m.totaisLinha1, m.totaisColunas, m.totaisLinha2, m.totaisColunas);
    ImprimeTransporte(rd, q, m.transporte);

    if (m.formularioRodape.linha > 0)
      rd.ImpF(m.formularioRodape.linha, m.formularioRodape.coluna, NumeroFormulario(numero(q, "NOTA_ENTRADA")),
              platform::print::expandido);

    // the item copy list: every item once more, without unit and rate
    if (m.copiaLinha > 0) {
      int l = m.copiaLinha - 1;
      // Goes back to the first row of the query already read, so it must still be open here. The
      // copy has its own line counter and does not enter the capacity count.
      for (itens->First(); !itens->Eof(); itens->Next()) {
        ++l;
        TQuery& i = *itens;
        rd.Imp(l, m.copiaColunas[0], campo(i, "CODIGO_MATERIAL"));
        rd.Imp(l, m.copiaColunas[1], Trecho(campo(i, "DESCRICAO"), 1, 40));
        ValoresItem(rd, i, l, m.copiaColunas[2], m.copiaColunas[3], m.copiaColunas[4]);
      }
    }

    // closing the page and the marking
    if (!FechaPagina(rd)) return;
    // Reached only after FechaPagina returned true. No number is passed, so the stored invoice
    // number stays unchanged.
    MarcaImpressa(SequencialNota, m.tag);
  }
}

}  // namespace print_layouts
