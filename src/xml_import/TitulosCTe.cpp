// TitulosCTe.cpp - the CT-e's proposed titles.
#include "xml_import/TitulosCTe.h"

#include "documents/cte/procCTe_v200.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/xml/XMLDocument.h"
#include "xml_import/Triagem.h"

#include <cmath>

namespace xml_import {

namespace {

/// Cents, halves away from zero (a value a hair below a half, from its binary form, is the half it was).
double centavosMeioAcima(double v) { return std::round(v * 100.0 + (v >= 0 ? 1e-9 : -1e-9)) / 100.0; }

}  // namespace

// Both ways of making titles share the issue date, which is converted first, so a bad date raises
// even for a document that would yield no title. Without rule rows, or with GERA_TITULO_FRETE_AUTO
// other than 1, the titles come from the XML and porRegras stays false.
PropostaTitulosCTe PropoeTitulosCTe(platform::db::TQuery& q, documents::cte200::TXMLCteProc& cte,
                                    const std::string& ValorTotal, const std::string& DataEmissao,
                                    const std::string& chave) {
  PropostaTitulosCTe p;
  p.RazaoSocial = q.IsEmpty() ? "" : q.FieldByName("RAZAO_SOCIAL").AsString();
  platform::TDateTime emissao = 0;
  if (!platform::TryStrToDate(DataEmissao, emissao))
    throw EImportacaoXML(MensagemErroImportacao("data inválida em ide/dhEmi: \"" + DataEmissao + "\"", chave));
  if (q.IsEmpty() || q.FieldByName("GERA_TITULO_FRETE_AUTO").AsInteger() != 1) {
    // One title per fat; the dup elements that follow it are the carrier's own split, not titles.
    platform::xml::TXMLNode* norm = cte.Get_CTe()->Get_infCte()->FindChild("infCTeNorm");
    platform::xml::TXMLNode* cobr = norm ? norm->FindChild("cobr") : nullptr;
    int i = 0;
    // The walk passes over all siblings after the first fat, so text nodes and other elements are
    // skipped by name. i counts only the fat elements, from 1, to give the error message its
    // position.
    for (platform::xml::TXMLNode* n = cobr ? cobr->FindChild("fat") : nullptr; n; n = n->NextSibling()) {
      if (n->GetNodeType() != platform::xml::NodeType::Element || n->LocalName() != "fat") continue;
      ++i;
      // A fat's title falls due on the issue date and starts unapproved.
      TituloCTe t{std::nullopt, emissao, 0};
      const std::string vOrig = n->FindChildText("vOrig");
      if (!vOrig.empty()) {
        t.Valor = NumeroXML(vOrig);
        if (!t.Valor)
          throw EImportacaoXML(MensagemErroImportacao(
              "valor inválido em infCTeNorm/cobr/fat[" + std::to_string(i) + "]/vOrig: \"" + vOrig + "\"", chave));
      }
      p.titulos.push_back(t);
    }
    return p;
  }
  p.porRegras = true;
  const std::optional<double> total = NumeroXML(ValorTotal);
  if (!total)
    throw EImportacaoXML(MensagemErroImportacao("valor inválido em vPrest/vTPrest: \"" + ValorTotal + "\"", chave));
  double distribuido = 0;
  // The rows must arrive with the last installment at the end, since its value is the total less
  // what the earlier rows added to distribuido.
  for (q.First(); !q.Eof(); q.Next()) {
    const int numero = q.FieldByName("NUMERO").AsInteger();
    const int ultima = q.FieldByName("ULTIMA_PARCELA").AsInteger();
    double valor;
    if (numero != ultima) {
      // With a total of 100.01 and two shares of 50%, the first is 50.005, rounded to 50.01, and
      // the last takes 100.01 - 50.01 = 50.00, so the cents add up to the total.
      valor = centavosMeioAcima(q.FieldByName("PERCENTUAL").AsFloat() * *total / 100);
      distribuido += valor;
    } else {
      // The last row's PERCENTUAL is not read. Rounding again removes the binary residue of the
      // subtraction.
      valor = centavosMeioAcima(*total - distribuido);
    }
    // A share that is zero, negative or not a number makes no title.
    if (!(valor > 0)) continue;
    // Dates count in days, so the term is simply added. A single installment (ultima 1) stays
    // unapproved.
    p.titulos.push_back({valor, emissao + q.FieldByName("DIAS_VENCIMENTO").AsInteger(), numero == 1 && ultima > 1 ? 1 : 0});
  }
  return p;
}

void PreencheTitulosCTe(const PropostaTitulosCTe& p, platform::db::TRxMemoryData& t, const std::string& numero,
                        double fornecedor) {
  t.Close();
  t.Open();
  t.EmptyTable();
  int sequencia = 0;
  for (const TituloCTe& titulo : p.titulos) {
    t.Append();
    // A title without a value leaves the field unset, which keeps it distinct from a value of 0.
    if (titulo.Valor) t.FieldByName("Valor").SetAsFloat(*titulo.Valor);
    t.FieldByName("NumeroDuplicata").SetAsString(numero);
    t.FieldByName("DataVencimento").SetAsDateTime(titulo.Vencimento);
    t.FieldByName("Fornecedor").SetAsFloat(fornecedor);
    t.FieldByName("RazaoSocial").SetAsString(p.RazaoSocial);
    t.FieldByName("Sequencial").SetAsInteger(sequencia++);
    t.FieldByName("Aprovado").SetAsInteger(titulo.Aprovado);
    t.Post();
  }
}

}  // namespace xml_import
