// RegrasImpostoEntrada.h - the entry-tax rules of the automatic mode as the
// generation-2 and generation-3 category mappings look them up for one item
// row: ICMS, IPI and PIS/COFINS, each in its own block. The generations
// differ in how a lookup that fails is told and in two columns (the
// category's return mark, the ICMS rule's retained-ST format).
#pragma once

#include "entry_invoice/items/U_RegraImpostoEntrada.h"
#include "platform/Exception.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "xml_import/MapeamentoComum.h"

#include <string>

namespace xml_import::mapeamento {

/// How a rule lookup that fails is told.
enum class RecusaRegra {
  /// A rule not found is a warning; the block then shows its error and closes the form, and the mapping goes
  /// on (generation 2).
  AvisoFechaForm,
  /// Raised, the block's "Ocorreu um erro ..." before the text (generation 3).
  Erro,
};

struct OpcoesRegras {
  RecusaRegra recusa;
  /// The category query's column that marks a return (the customer's classification then applies).
  const char* colunaDevolucao;
  /// The ICMS rule's retained-ST format is taken into the row's FORMATO_ICMS_ST_RETIDO.
  bool formatoStRetido;
};

/// The three rule lookups for the item row `l` under `categoria`, on the import form `f` (its
/// q_CategoriaEntrada open on the category).
template <class Form>
struct RegrasImposto {
  Form& f;
  Linha& l;
  double categoria;
  OpcoesRegras opcoes;

  bool devolucao() const {
    platform::db::TQuery& q = *f.q_CategoriaEntrada;
    return !q.IsEmpty() && q.FieldByName(opcoes.colunaDevolucao).AsInteger() == 1;
  }
  int enquadramento() const { return devolucao() ? f.EnquadramentoCliente : f.EnquadramentoFornecedor; }
  std::string enquadramentoDescricao() const {
    return devolucao() ? f.EnquadramentoClienteDescricao : f.EnquadramentoFornecedorDescricao;
  }
  std::string cabecalho(const char* imposto) {
    return std::string("Não foi encontrado uma Regra de impostos de ") + imposto +
           " para entrada desse produto: \r Produto: " + l.f("ProdutoPara").AsString() + " - " +
           l.f("ProdutoDescricao").AsString() + "\r" + " Categoria: " + Inteiro(categoria) + " - " +
           f.q_CategoriaEntrada->FieldByName("Descrição").AsString() + "\r";
  }
  std::string origemDestino() {
    return " UF Origem: " + f.UF + "\r" + " UF Destino: " + f.UfEmpresa + "\r" +
           " Natureza: " + std::to_string(f.NaturezaEstabelecimento) + "\r" +
           " Enquadramento: " + enquadramentoDescricao();
  }
  template <class F>
  void bloco(const char* imposto, F&& corpo) {
    const std::string erro = std::string("Ocorreu um erro ao buscar as Regras de Impostos de ") + imposto + ": \r";
    try {
      corpo();
    } catch (const std::exception& e) {
      if (opcoes.recusa == RecusaRegra::Erro) throw platform::Exception(erro + e.what());
      platform::vcl::MessageDlg(erro + e.what(), platform::vcl::TMsgDlgType::mtError, platform::vcl::mbOK);
      f.Close();
    }
  }
  [[noreturn]] void naoEncontrada(const std::string& texto) const {
    if (opcoes.recusa == RecusaRegra::Erro) throw platform::Exception(texto);
    platform::vcl::MessageDlg(texto, platform::vcl::TMsgDlgType::mtWarning, platform::vcl::mbOK);
    platform::Abort();
  }
  platform::TDateTime data() const { return f.edt_Data->Date(); }

  /// `reducao`: the rule's base reduction is taken (the generation-2 CT-e path does not take it).
  void icms(bool reducao = true) {
    bloco("ICMS", [&] {
      using namespace entry_invoice;
      const TRetornaRegra r = BuscaRegraImpostoICMS(static_cast<int>(categoria), f.UF, f.UfEmpresa,
                                                    f.NaturezaEstabelecimento, enquadramento(),
                                                    f.IdClassificacaoFiscal, data());
      if (!RegraEncontrada(r))
        naoEncontrada(cabecalho("ICMS") + origemDestino() + "\r" + " Data Entrada: " + f.edt_Data->Text());
      l.f("id_parametro_imp_ent_ICMS").SetValue(r[kIcmsId]);
      l.f("CfopPara").SetValue(r[kIcmsCFOP]);
      l.f("IcmsPara").SetValue(r[kIcmsCST]);
      l.f("AliquotaIcms").SetValue(r[kIcmsAliquota]);
      if (reducao) l.f("ReducaoIcms").SetValue(r[kIcmsReducao]);
      if (opcoes.formatoStRetido) l.f("FORMATO_ICMS_ST_RETIDO").SetValue(r[kIcmsFormatoSTRetido]);
    });
  }
  void ipi() {
    bloco("IPI", [&] {
      using namespace entry_invoice;
      const TRetornaRegra r = BuscaRegraImpostoIPI(static_cast<int>(categoria), f.IdClassificacaoFiscal,
                                                   static_cast<int>(f.IdEntidade), data());
      if (!RegraEncontrada(r))
        naoEncontrada(cabecalho("IPI") + " Fornecedor: " + Inteiro(f.IdEntidade) + " - " + f.L_Remetente->Caption() +
                      "\r" + " Data Entrada: " + f.edt_Data->Text() + "\r" +
                      "Classificação Fiscal: " + std::to_string(f.IdClassificacaoFiscal));
      l.f("id_parametro_imp_ent_IPI").SetValue(r[kIpiId]);
      l.f("IpiPara").SetValue(r[kIpiCST]);
      l.f("AliquotaIPI").SetValue(r[kIpiAliquota]);
    });
  }
  void pisCofins() {
    bloco("PISCOFINS", [&] {
      using namespace entry_invoice;
      const TRetornaRegra r = BuscaRegraImpostoPisCofins(static_cast<int>(categoria), f.IdClassificacaoFiscal,
                                                         enquadramento(), static_cast<int>(f.IdEntidade), data());
      if (!RegraEncontrada(r)) naoEncontrada(cabecalho("PISCOFINS") + origemDestino());
      l.f("id_parametro_imp_ent_PISCOFINS").SetValue(r[kPisId]);
      l.f("CofinsPara").SetValue(r[kPisCST]);
      l.f("AliquotaPis").SetValue(r[kPisAliquotaPIS]);
      l.f("AliquotaCofins").SetValue(r[kPisAliquotaCOFINS]);
    });
  }
};

}  // namespace xml_import::mapeamento
