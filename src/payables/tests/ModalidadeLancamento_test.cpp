// The launch forms of the modality editor on the demo database: the fixed
// lists of nine bank tabs (position to code, a row per bank, then the columns
// of the items that write some), the four banks that list their launch forms
// from the database, the favoured and boleto banks' exits and lookups, and the
// supplier update with its faults.
#include "core/forms/Contratos.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payables/tests/Modalidades.h"
#include "platform/Exception.h"
#include "platform/db/Database.h"
#include "platform/db/FaultInjection.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"

#include <gtest/gtest.h>

#include <string>

namespace payables {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;
using teste::Modalidades;

class Lancamentos : public Modalidades {
 protected:
  /// The column as text, "<null>" for Null.
  std::string C(const char* coluna) {
    const auto& f = M().FieldByName(coluna);
    return f.IsNull() ? "<null>" : f.AsString();
  }
  /// A user's choice of the item at `pos` in a fixed list.
  void Escolhe(TF_Titulo_Pagar_Detalhe_Modalidade& e, const char* combo, int pos) {
    dynamic_cast<TDBComboBox&>(e.Controle(combo)).UserSelect(pos);
  }
  /// A user's choice of a launch form in a database-listed bank's lookup.
  void EscolheLista(TF_Titulo_Pagar_Detalhe_Modalidade& e, const char* lookup, const char* codigo) {
    dynamic_cast<TDBLookupComboBox&>(e.Controle(lookup)).UserSelectKey(Variant(codigo));
  }
  std::string Fornecedor10() {
    return Coluna("SELECT NVL(TO_CHAR(CODIGO_BANCO), '-') || ':' || NVL(CODIGO_AGENCIA, '-') || ':' || "
                  "NVL(CONTA_CORRENTE_FORNECEDOR, '-') || ':' || NVL(DIGITO_CONTA_CORRENTE, '-') || ':' || "
                  "NVL(TIPO_CHAVE, '-') || ':' || NVL(CHAVE_PIX, '-') FROM TALVO_MAT.FORNECEDOR "
                  "WHERE CODIGO_FORNECEDOR = 10");
  }
  bool AbaVisivel(TF_Titulo_Pagar_Detalhe_Modalidade& e, const char* nome) {
    return dynamic_cast<TTabSheet&>(e.Controle(nome)).TabVisible();
  }
};

// ---- fixed lists: every position's code, a row per bank --------------------------------------------

TEST_F(Lancamentos, CadaPosicaoDasListasFixasGravaSeuCodigo) {
  struct Caso {
    int banco;
    const char* leiaute;
    const char* combo;
    const char* codigos;  ///< the code each position writes, in the list's order
  };
  const Caso casos[] = {
      {1, "", "dbFormaLancamento", "01,02,03,04,05,10,30,31,11,16,17,18,21,22,23,24"},
      {356, "", "dbFormaLancamentoReal", "01,02,03,10,11,16,17,18,20,22,23,24,25,26,27,30,31,41,43"},
      {409, "", "dbFormaLancamentoUnb", "01,02,03,04,30,31,05,06,07"},
      {745, "", "dbFormaLancamentoCtb", "071,072,073,081,083"},
      {341, "", "dbFormaLancamentoItau",
       "01,02,03,05,06,07,10,13,16,17,18,19,22,25,27,28,30,31,41,43,60,45,47"},
      {33, "", "dbFormaLancamentoSantander", "01,03,05,10,11,16,17,18,20,22,23,24,25,26,27,30,31,35"},
      // the sorted list: accents folded, so "Débito" (5) comes before "DOC/TED" (8)
      {237, "CNAB 240", "DBCBFormaLancamentoBradesco",
       "99,04,02,01,05,50,71,72,03,40,73,70,30,10,20,11,31,47,45,43,41,44,16,18,21,27,23,22,24,17,19,25,26"},
      {237, "PAGFOR", "DBComboBox1", "01,02,03,05,07,08,31,30"},
      {399, "", "DBComboBox2", "01,02,03,05,07,34,30,31"},
  };
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm&) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.combo);
      Banco(e, c.banco, c.leiaute, "");
      auto& combo = dynamic_cast<TDBComboBox&>(e.Controle(c.combo));
      std::string codigos;
      for (int i = 0; i < static_cast<int>(combo.Items().Count()); ++i) {
        M().FieldByName("MODALIDADE_PAGAMENTO").Clear();
        combo.UserSelect(i);
        if (M().FieldByName("MODALIDADE_PAGAMENTO").IsNull()) continue;  // HSBC's blank item writes none
        codigos += (codigos.empty() ? "" : ",") + C("MODALIDADE_PAGAMENTO");
        EXPECT_EQ(C("DESCRICAO_MODALIDADE"), combo.Items()[std::size_t(i)]) << "the item text is the description";
      }
      EXPECT_EQ(codigos, c.codigos);
    }
    // CNAB 240: the tab is stored with the text; a stored text without it is no item (no code written)
    Banco(e, 237, "CNAB 240", "");
    Escolhe(e, "DBCBFormaLancamentoBradesco", 1);
    EXPECT_EQ(C("DESCRICAO_MODALIDADE"), "Cartão Salário\t");
    EXPECT_EQ(C("MODALIDADE_PAGAMENTO"), "04");
    M().FieldByName("DESCRICAO_MODALIDADE").SetAsString("Cartão Salário");
    M().FieldByName("MODALIDADE_PAGAMENTO").SetAsString("77");
    auto& bradesco = dynamic_cast<TDBComboBox&>(e.Controle("DBCBFormaLancamentoBradesco"));
    bradesco.OnChange(&bradesco);
    EXPECT_EQ(C("MODALIDADE_PAGAMENTO"), "77");
  });
}

// ---- fixed lists: the columns an item writes ------------------------------------------------------------

TEST_F(Lancamentos, ColunasDosItensPorBanco) {
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm&) {
    // PagFor DDA: the detail panel for a favoured bank other than 237
    for (auto [favorecido, mostra] : {std::pair{341, true}, std::pair{237, false}, std::pair{0, false}}) {
      Banco(e, 237, "PAGFOR", "");
      if (favorecido) M().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsInteger(favorecido);
      else M().FieldByName("CODIGO_BANCO_FORNECEDOR").Clear();
      Escolhe(e, "DBComboBox1", 7);
      EXPECT_EQ(e.Panel14->Visible(), mostra) << favorecido;
      EXPECT_EQ(e.PageControl2->ActivePage()->Name(), "TabDDA");
    }
    // TED CIP locks the value and stores kind "C" on insert; TED STR leaves the value editable
    M().FieldByName("CAMPO_LIVRE").Clear();
    Escolhe(e, "DBComboBox1", 4);
    EXPECT_TRUE(e.DBEdit1->ReadOnly());
    EXPECT_EQ(C("CAMPO_LIVRE"), "C");
    EXPECT_EQ(e.TabSheet_doc->Caption(), "TED CIP");
    Escolhe(e, "DBComboBox1", 5);
    EXPECT_FALSE(e.DBEdit1->ReadOnly());
    // HSBC "outros Bancos" clears a favoured bank 399 and keeps another; federal tributes lock service type 95
    for (auto [favorecido, fica] : {std::pair{399, "<null>"}, std::pair{1, "1"}}) {
      Banco(e, 399, "", "");
      M().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsInteger(favorecido);
      Escolhe(e, "DBComboBox2", 7);
      EXPECT_EQ(C("CODIGO_BANCO_FORNECEDOR"), fica);
      EXPECT_EQ(C("FINALIDADE_DOC"), "1");
    }
    M().FieldByName("CODIGO_BANCO_FORNECEDOR").Clear();
    Escolhe(e, "DBComboBox2", 5);
    EXPECT_EQ(C("FINALIDADE_DOC"), "95");
    EXPECT_TRUE(dynamic_cast<TDBRadioGroup&>(e.Controle("AdrockDBRadioGroup12")).ReadOnly);
    EXPECT_EQ(C("CODIGO_BANCO_FORNECEDOR"), "399") << "the default bank";
    EXPECT_EQ(C("BANCO_CREDITO"), "HSBC");
    // Real: "Pagamento com Autenticação" (8) empties the favoured name and type (the new row's default then
    // takes the supplier's name again), credit (0) keeps them and sets bank 356
    for (auto [pos, razao, tipo, banco] : {std::tuple{8, "AGROPECUARIA BOA VISTA LTDA", "", "1"},
                                           std::tuple{0, "FAVORECIDO", "F", "356"}}) {
      Banco(e, 356, "", "");
      M().FieldByName("RAZAO_SOCIAL_FAVORECIDO").SetAsString("FAVORECIDO");
      M().FieldByName("CNPJ_CPF_FAVORECIDO").SetAsString("11222333000181");
      M().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsInteger(1);
      Escolhe(e, "dbFormaLancamentoReal", pos);
      EXPECT_EQ(C("RAZAO_SOCIAL_FAVORECIDO"), razao) << pos;
      EXPECT_EQ(M().FieldByName("TIPO_PESSOA_FAVORECIDO").AsString(), tipo) << pos;
      EXPECT_EQ(C("CODIGO_BANCO_FORNECEDOR"), banco) << pos;
    }
    // Real bills on insert: service type 22 with FGTS, 98 without or empty
    for (auto [fgts, servico] : {std::pair{"1", "22"}, std::pair{"0", "98"}, std::pair{"", "98"}}) {
      Banco(e, 356, "", "", fgts);
      Escolhe(e, "dbFormaLancamentoReal", 4);
      EXPECT_EQ(C("FINALIDADE_DOC"), servico) << fgts;
    }
    // BB position 0 sets the bank 1, Unibanco's DARF Simples its revenue code on insert
    Banco(e, 1, "", "");
    Escolhe(e, "dbFormaLancamento", 0);
    EXPECT_EQ(C("CODIGO_BANCO_FORNECEDOR"), "1");
    Banco(e, 409, "", "");
    Escolhe(e, "dbFormaLancamentoUnb", 6);
    EXPECT_EQ(C("CODIGO_RECEITA_TRIBUTO"), "6106");
    EXPECT_EQ(C("TIPO_CONTRIBUINTE"), "1");
  });
}

TEST_F(Lancamentos, SantanderContaNoBancoEObservacao) {
  Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET OBSERVACAO_PAGFOR = 'PAGAR ATÉ AS 10H' WHERE SEQUENCIAL_TITULO_PAGAR = 501");
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm&) {
    // credit in account: a bank other than 33 (or none) gets the notice and moves to 33 without the other
    // bank's agency and account
    struct Caso {
      int banco;  ///< 0 none
      bool aviso;
    };
    for (const Caso& c : {Caso{33, false}, Caso{237, true}, Caso{0, true}}) {
      SCOPED_TRACE(c.banco);
      Banco(e, 33, "", "");
      if (c.banco) M().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsInteger(c.banco);
      else M().FieldByName("CODIGO_BANCO_FORNECEDOR").Clear();
      M().FieldByName("CODIGO_AGENCIA_FORNECEDOR").SetAsString("2290");
      M().FieldByName("CONTA_CORRENTE_FORNECEDOR").SetAsString("778811");
      ClearTranscript();
      Escolhe(e, "dbFormaLancamentoSantander", 0);
      EXPECT_EQ(TranscriptText().find(".:: Somente Transferência Bancária ::.") != std::string::npos, c.aviso)
          << TranscriptText();
      EXPECT_EQ(C("CODIGO_BANCO_FORNECEDOR"), "33");
      EXPECT_EQ(C("CODIGO_COMPENSACAO"), "000");
      EXPECT_EQ(C("CONTA_CORRENTE_FORNECEDOR"), c.aviso ? "<null>" : "778811");
      if (c.aviso) {
        EXPECT_EQ(C("BANCO_CREDITO"), "Santander");
      }
      EXPECT_EQ(TranscriptText().find("possui observação"), std::string::npos) << "a transfer carries the note";
    }
    // a tribute does not carry the title's note: the warning, and the mode stays
    ClearTranscript();
    Escolhe(e, "dbFormaLancamentoSantander", 5);
    EXPECT_NE(TranscriptText().find("Atenção! O Título possui observação Pagamento Eletrônico e a Modalidade "
                                    "selecionada não permite o envio."),
              std::string::npos);
    EXPECT_EQ(C("MODALIDADE_PAGAMENTO"), "16");
    // another position proposes the supplier's registered bank
    M().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsInteger(1);
    ClearTranscript();
    Escolhe(e, "dbFormaLancamentoSantander", 1);
    EXPECT_EQ(C("CODIGO_BANCO_FORNECEDOR"), "341");
    EXPECT_EQ(C("BANCO_CREDITO"), "Banco Itaú S.A.");
    EXPECT_EQ(TranscriptText().find("possui observação"), std::string::npos);
  });
}

TEST_F(Lancamentos, PixDoItauComESemChaveDoFornecedor) {
  for (bool comChave : {true, false}) {
    SCOPED_TRACE(comChave);
    if (!comChave) Exec("UPDATE TALVO_MAT.FORNECEDOR SET TIPO_CHAVE = NULL, CHAVE_PIX = NULL WHERE CODIGO_FORNECEDOR = 10");
    NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm&) {
      for (auto [banco, leiaute, combo, pos] : {std::tuple{341, "", "dbFormaLancamentoItau", 21},
                                                std::tuple{237, "CNAB 240", "DBCBFormaLancamentoBradesco", 18}}) {
        Banco(e, banco, leiaute, "");
        M().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsInteger(341);
        M().FieldByName("PIX_QRCODE").SetAsString("qr");
        M().FieldByName("TIPO_CHAVE").Clear();
        M().FieldByName("CHAVE_PIX").Clear();
        Escolhe(e, combo, pos);
        EXPECT_EQ(C("MODALIDADE_PAGAMENTO"), "45");
        // without a supplier key the empty text, which the row holds as Null
        EXPECT_EQ(M().FieldByName("CHAVE_PIX").AsString(), comChave ? "6f1d2c3b-4a59-4e7f-9a0b-1c2d3e4f5a6b" : "");
        EXPECT_EQ(M().FieldByName("TIPO_CHAVE").AsString(), comChave ? "04" : "");
        EXPECT_EQ(C("CODIGO_BANCO_FORNECEDOR"), "<null>");
        EXPECT_EQ(C("PIX_QRCODE"), "<null>");
        const auto* aba = e.AbaDoBanco(banco);
        EXPECT_TRUE(aba->sub(modalidade::Sub::Pix)->TabVisible());
        // Itaú keeps its PIX sub-tab active; the field rules hide Bradesco's for a moment, which moves the page
        if (banco == 341) {
          EXPECT_EQ(aba->paginas->ActivePage(), aba->sub(modalidade::Sub::Pix));
        }
      }
      // a key already typed stays
      Banco(e, 341, "", "");
      M().FieldByName("CHAVE_PIX").SetAsString("MINHA@CHAVE");
      Escolhe(e, "dbFormaLancamentoItau", 21);
      EXPECT_EQ(C("CHAVE_PIX"), "MINHA@CHAVE");
    });
  }
}

// ---- the database-listed banks --------------------------------------------------------------------

TEST_F(Lancamentos, BanrisulPixPorDadosBancariosOuPorChave) {
  struct Caso {
    const char* tipo;
    const char* banco;  ///< the favoured bank after the choice
  };
  for (const Caso& c : {Caso{"05", "341"}, Caso{"02", "<null>"}}) {
    SCOPED_TRACE(c.tipo);
    NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm&) {
      Banco(e, 41, "", "");
      M().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsInteger(341);
      M().FieldByName("CONTA_CORRENTE_FORNECEDOR").SetAsString("55021");
      M().FieldByName("TIPO_CHAVE").SetAsString(c.tipo);
      M().FieldByName("CHAVE_PIX").Clear();
      EscolheLista(e, "cmbBanrisulModalidade", "45");
      EXPECT_EQ(C("DESCRICAO_MODALIDADE"), "Transferências via PIX") << "the lookup's shown text";
      EXPECT_EQ(C("CODIGO_COMPENSACAO"), "009");
      EXPECT_EQ(C("CODIGO_BANCO_FORNECEDOR"), c.banco);
      EXPECT_EQ(C("CHAVE_PIX"), "6f1d2c3b-4a59-4e7f-9a0b-1c2d3e4f5a6b") << "the supplier's key into the empty column";
      EXPECT_EQ(C("TIPO_CHAVE"), "04");
      EXPECT_TRUE(e.ckb_Banrisul_tipo_chave_pix->Enabled());
      EXPECT_EQ(e.Controle("pgcBanrisulTipoDocumentos").Visible(), true);
      EXPECT_TRUE(AbaVisivel(e, "tabBanrisulContaCorrente"));
    });
  }
}

TEST_F(Lancamentos, BancosDaListaPorModalidade) {
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm&) {
    // Banrisul: a title mode before an account mode clears the barcode type; an account mode before keeps it
    struct Passo {
      const char *antes, *depois, *tipo;
    };
    for (const Passo& p : {Passo{"31", "41", "<null>"}, Passo{"41", "43", "7"}}) {
      SCOPED_TRACE(std::string(p.antes) + " then " + p.depois);
      Banco(e, 41, "", "");
      EscolheLista(e, "cmbBanrisulModalidade", p.antes);
      M().FieldByName("ID_TIPO_CODBAR").SetAsInteger(7);
      EscolheLista(e, "cmbBanrisulModalidade", p.depois);
      EXPECT_EQ(C("ID_TIPO_CODBAR"), p.tipo);
      EXPECT_EQ(C("CODIGO_COMPENSACAO"), "018");
      EXPECT_EQ(C("FINALIDADE_TED"), "5");
    }
    // "20": Sofisa's tribute sub-tab, Banrisul's title sub-tab
    for (auto [banco, lookup, pagina] : {std::tuple{637, "cmbSofisaModalidade", "tabSofisaTributo"},
                                         std::tuple{41, "cmbBanrisulModalidade", "tabBanrisulTT"}}) {
      Banco(e, banco, "", "");
      EscolheLista(e, lookup, "20");
      const auto* aba = e.AbaDoBanco(banco);
      EXPECT_EQ(aba->paginas->ActivePage()->Name(), pagina);
      EXPECT_TRUE(aba->paginas->Visible());
      EXPECT_EQ(C("FINALIDADE_DOC"), "3");
    }
    // an empty mode leaves the sub-tabs hidden
    for (int banco : {41, 422, 637, 756}) {
      Banco(e, banco, "", "");
      EXPECT_FALSE(e.AbaDoBanco(banco)->paginas->Visible()) << banco;
    }
    // Safra's account modes: the clearing house by the mode, document type "OUT", occurrence "01"
    Banco(e, 422, "", "");
    EscolheLista(e, "cmbSafraModalidade", "TED");
    EXPECT_EQ(C("CODIGO_COMPENSACAO"), "02");
    EXPECT_EQ(C("TIPO_DOCUMENTO"), "OUT");
    EXPECT_EQ(C("INDICATIVO_FORMA_PAGAMENTO"), "01");
    EXPECT_FALSE(e.Controle("rgpSafraCamaraCompensacao").Enabled());
    EscolheLista(e, "cmbSafraModalidade", "CHQ");
    EXPECT_FALSE(e.Controle("pnlSafraCamaraCompensacao").Visible());
    // Banrisul: the PIX clearing house outside "45" is refused
    Banco(e, 41, "", "");
    EscolheLista(e, "cmbBanrisulModalidade", "01");
    ClearTranscript();
    EXPECT_THROW(e.rgpBanrisulCamaraCompensacao->SetItemIndex(2), platform::EAbort);
    EXPECT_NE(TranscriptText().find(".:: Opção Não Disponível ::."), std::string::npos);
  });
}

TEST_F(Lancamentos, LinhaGravadaMudaDeModalidade) {
  // on a stored row the defaults do not run; the sub-tab routine still sets the clearing house
  Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR, "
       "MODALIDADE_PAGAMENTO, CODIGO_BANCO_MODALIDADE, CODIGO_COMPENSACAO, TIPO_CHAVE, CHAVE_PIX) "
       "VALUES (93, 501, 10, '01', 637, '700', '04', 'K')");
  struct Caso {
    int banco;
    const char *lookup, *modo, *camara;
    const char* grupo;
    bool habilitado;
  };
  const Caso casos[] = {
      {637, "cmbSofisaModalidade", "05", "<null>", "rgpSofisaCamaraCompensacao", true},
      {756, "DBLkC_ModalidadeSicoob", "05", "<null>", "RdGCamaraCompensacaoSicoob", true},
      {637, "cmbSofisaModalidade", "41", "018", "rgpSofisaCamaraCompensacao", false},
      {41, "cmbBanrisulModalidade", "05", "700", "rgpBanrisulCamaraCompensacao", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.lookup) + " " + c.modo);
    NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm&) {
      ASSERT_EQ(M().State(), TDataSetState::dsEdit);
      M().FieldByName("CODIGO_BANCO_MODALIDADE").SetAsInteger(c.banco);
      M().FieldByName("CODIGO_COMPENSACAO").SetAsString("700");
      e.MostraTabBanco();
      EscolheLista(e, c.lookup, c.modo);
      EXPECT_EQ(C("CODIGO_COMPENSACAO"), c.camara);
      EXPECT_EQ(e.Controle(c.grupo).Enabled(), c.habilitado);
      EXPECT_EQ(C("FINALIDADE_TED"), "<null>") << "no defaults once posted";
    }, false);
  }
  // Safra's clearing house clicked on the edited row clears the PIX key
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
    M().FieldByName("CODIGO_BANCO_MODALIDADE").SetAsInteger(422);
    M().FieldByName("MODALIDADE_PAGAMENTO").SetAsString("CC");
    e.MostraTabBanco();
    M().FieldByName("TIPO_CHAVE").SetAsString("04");
    M().FieldByName("CHAVE_PIX").SetAsString("K");
    e.Controle("rgpSafraCamaraCompensacao").SetEnabled(true);
    UserSelect(f, "rgpSafraCamaraCompensacao", 1);
    EXPECT_EQ(C("CHAVE_PIX"), "<null>");
    EXPECT_EQ(C("TIPO_CHAVE"), "<null>");
  }, false);
}

// ---- banks: exits, lookups, the paying bank ----------------------------------------------------------

TEST_F(Lancamentos, SaidasDoBancoFavorecidoPorTipo) {
  struct Caso {
    int banco;
    const char* leiaute;
    const char* edit;
    const char* codigo;
    const char* nome;      ///< BANCO_CREDITO after the exit
    const char* mensagem;  ///< "" none
    bool aborta;
  };
  const Caso casos[] = {
      // plain: a name, or empty without a message
      {341, "", "dbeCodBancoFornItau", "237", "BRADESCO S.A.", "", false},
      {341, "", "dbeCodBancoFornItau", "990", "<null>", "", false},
      // warning: the box, the exit goes on
      {237, "CNAB 240", "dbeCodBancoFornBradesco", "990", "<null>", "Banco não encontrado. Verifique!", false},
      // strict: the box and the exit refused
      {756, "", "DBEdit156", "990", "<null>", "Banco do Fornecedor não Localizado! Por favor, verifique!", true},
      {637, "", "edtSofisaBancoFornecedor", "756", "SICOOB", "", false},
      // a code that is no number
      {341, "", "dbeCodBancoFornItau", "2x", "", "não é um número válido", true},
  };
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(c.edit) + " " + c.codigo);
      Banco(e, c.banco, c.leiaute, "01");
      M().FieldByName("BANCO_CREDITO").SetAsString("antes");
      auto& edit = dynamic_cast<TDBEdit&>(e.Controle(c.edit));
      if (std::string(c.codigo) == "2x") {
        M().FieldByName("CODIGO_BANCO_FORNECEDOR").Clear();
        edit.SetText("2x");
      } else {
        M().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsString(c.codigo);
      }
      ClearTranscript();
      bool abortou = false;
      try {
        edit.OnExit(&edit);
      } catch (const platform::EAbort&) {
        abortou = true;
      }
      EXPECT_EQ(abortou, c.aborta);
      if (*c.mensagem) EXPECT_NE(TranscriptText().find(c.mensagem), std::string::npos) << TranscriptText();
      else EXPECT_EQ(TranscriptText(), "");
      if (std::string(c.codigo) != "2x") {
        EXPECT_EQ(C("BANCO_CREDITO"), c.nome);
      }
      // the bank made valid again, so that the focus the exits leave finds nothing to refuse
      M().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsInteger(341);
    }
    // BB: bank 1 empties the clearing house, another bank leaves it
    for (auto [banco, camara] : {std::pair{"1", ""}, std::pair{"341", "700"}}) {
      Banco(e, 1, "", "01");
      M().FieldByName("CODIGO_COMPENSACAO").SetAsString("700");
      M().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsString(banco);
      auto& bb = dynamic_cast<TDBEdit&>(e.Controle("dbeCodBancoForn"));
      bb.OnExit(&bb);
      EXPECT_EQ(M().FieldByName("CODIGO_COMPENSACAO").AsString(), camara);
    }
    // DDA: the detail panel for a bank other than 237
    auto& dda = dynamic_cast<TDBEdit&>(e.Controle("DBEdit115"));
    for (auto [banco, mostra] : {std::pair{"341", true}, std::pair{"237", false}}) {
      M().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsString(banco);
      dda.OnExit(&dda);
      EXPECT_EQ(e.Panel14->Visible(), mostra);
    }
    (void)f;
  });
}

TEST_F(Lancamentos, BancoDoBoletoPropoeOTipoPadrao) {
  const std::string itau = Coluna("SELECT ID_TIPO_CODBAR FROM TALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 341");
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
    Banco(e, 341, "", "30");
    EXPECT_DOUBLE_EQ(e.NovoCodBanco, 341) << "the supplier's bank the new row took at the show";
    M().FieldByName("ID_TIPO_CODBAR").Clear();
    auto sai = [&] {
      auto& edit = dynamic_cast<TDBEdit&>(e.Controle("dbtCodBancoFornItau"));
      edit.OnExit(&edit);
    };
    M().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsInteger(341);
    sai();
    EXPECT_EQ(C("ID_TIPO_CODBAR"), itau) << "a row without a type: the bank's default";
    EXPECT_DOUBLE_EQ(e.NovoCodBanco, 341);
    EXPECT_EQ(e.Controle("lblBancoFornItau").Caption(), "Banco Itaú S.A.");
    M().FieldByName("ID_TIPO_CODBAR").SetAsInteger(77);
    sai();
    EXPECT_EQ(C("ID_TIPO_CODBAR"), "77") << "the same bank again proposes nothing";
    M().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsInteger(237);
    sai();
    EXPECT_EQ(C("ID_TIPO_CODBAR"), "77") << "a bank without a default type keeps the type";
    EXPECT_DOUBLE_EQ(e.NovoCodBanco, 237);
    // Bradesco CNAB 240's boleto bank says when the bank does not exist
    Banco(e, 237, "CNAB 240", "30");
    M().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsInteger(990);
    ClearTranscript();
    auto& bradesco = dynamic_cast<TDBEdit&>(e.Controle("dbtCodBancoFornBradesco"));
    bradesco.OnExit(&bradesco);
    EXPECT_NE(TranscriptText().find("Banco não encontrado. Verifique!"), std::string::npos);
    (void)f;
  });
}

TEST_F(Lancamentos, PesquisaDeBancoEmMinusculas) {
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
    Banco(e, 341, "", "01");
    for (auto [botao, texto, coluna, esperado] :
         {std::tuple{"psqBancoItau1", "sicoob", "CODIGO_BANCO_FORNECEDOR", "756"},
          std::tuple{"SpeedButton6", "banrisul", "CODIGO_BANCO_MODALIDADE", "41"}}) {
      SCOPED_TRACE(botao);
      TScriptedDriver dialogo;
      dialogo.On("F_PesquisaGlobal", [&, texto = texto](TCustomForm& p) {
        UserType(p, "Word_Search", texto);
        UserClick(p, "B_Pesquisa");
        EXPECT_EQ(core::F_PesquisaGlobal->Query->RecordCount(), 1);
        UserClick(p, "B_OK");
      });
      UserClick(f, botao);
      EXPECT_TRUE(dialogo.Done()) << dialogo.Pending();
      EXPECT_EQ(C(coluna), esperado);
    }
    EXPECT_EQ(C("BANCO_CREDITO"), "SICOOB") << "the chosen code went through the exit";
    EXPECT_TRUE(AbaVisivel(e, "tabBanrisul")) << "the paying bank's exit chose its tab";
    // cancelled: nothing changes
    TScriptedDriver cancela;
    cancela.On("F_PesquisaGlobal", [](TCustomForm& p) { UserClick(p, "B_Cancela"); });
    UserClick(f, "btnBanrisulBancoFornecedor");
    EXPECT_EQ(C("CODIGO_BANCO_FORNECEDOR"), "756");
  });
}

TEST_F(Lancamentos, BancoPagadorSoDePagamentoEletronico) {
  Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR, "
       "MODALIDADE_PAGAMENTO, CODIGO_BANCO_MODALIDADE, CODIGO_BANCO_FORNECEDOR) VALUES (94, 501, 10, '01', 341, 1)");
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
    // a bank of the registry without electronic remittances is refused, every tab hidden
    ClearTranscript();
    UserType(f, "DBEdit2", "104");
    EXPECT_THROW(UserFocus(f, "dbeValorItau"), platform::EAbort);
    EXPECT_NE(TranscriptText().find("Banco não Localizado! Por favor, verifique!"), std::string::npos);
    for (const auto& a : e.Abas()) EXPECT_FALSE(a.aba->TabVisible()) << a.aba->Name();
    // while editing, a typed favoured bank gives way to the stored one; the layout read
    M().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsInteger(237);
    M().FieldByName("CODIGO_BANCO_MODALIDADE").SetAsInteger(237);
    e.DBEdit2Exit(e.DBEdit2);
    EXPECT_EQ(C("CODIGO_BANCO_FORNECEDOR"), "1");
    EXPECT_EQ(C("BANCO_CREDITO"), "Banco do Brasil SA");
    EXPECT_EQ(C("BANCO_MODALIDADE"), "BRADESCO S.A.");
    EXPECT_EQ(e.leiaute_pagfor, "CNAB 240");
    EXPECT_TRUE(AbaVisivel(e, "TabBradescoCNAB240"));
  }, false);
}

TEST_F(Lancamentos, BancoDoFornecedorPelasTresFontes) {
  // the stored row's bank, else the supplier's, else its entity's first active account's; keys bound as text
  Exec("INSERT INTO TALVO_FIN.CONTA_CORRENTE_ENTIDADE (ID_CONTA_CORRENTE_ENTIDADE, ID_ENTIDADE, CODIGO_BANCO, "
       "AGENCIA, CONTA, ATIVA) VALUES (7, 110, 409, '1', '2', 0)");
  Exec("INSERT INTO TALVO_FIN.CONTA_CORRENTE_ENTIDADE (ID_CONTA_CORRENTE_ENTIDADE, ID_ENTIDADE, CODIGO_BANCO, "
       "AGENCIA, CONTA, ATIVA) VALUES (8, 110, 745, '1', '2', 1)");
  Exec("INSERT INTO TALVO_FIN.CONTA_CORRENTE_ENTIDADE (ID_CONTA_CORRENTE_ENTIDADE, ID_ENTIDADE, CODIGO_BANCO, "
       "AGENCIA, CONTA, ATIVA) VALUES (9, 110, 399, '1', '2', 1)");
  struct Caso {
    const char* nome;
    const char* preparo;
    const char* banco;
  };
  const Caso casos[] = {
      {"a linha gravada", "UPDATE TALVO_FIN.TITULO_PAGAR_MODALIDADE SET CODIGO_BANCO_FORNECEDOR = 1", "1"},
      {"o fornecedor", "UPDATE TALVO_FIN.TITULO_PAGAR_MODALIDADE SET CODIGO_BANCO_FORNECEDOR = NULL", "341"},
      {"a primeira conta ativa", "UPDATE TALVO_MAT.FORNECEDOR SET CODIGO_BANCO = NULL WHERE CODIGO_FORNECEDOR = 10",
       "745"},
      {"nenhuma", "UPDATE TALVO_FIN.CONTA_CORRENTE_ENTIDADE SET ATIVA = 0", "<null>"},
  };
  Exec("INSERT INTO TALVO_FIN.TITULO_PAGAR_MODALIDADE (ID_TITULO_PAGAR_MODALIDADE, SEQUENCIAL_TITULO_PAGAR, VALOR, "
       "MODALIDADE_PAGAMENTO, CODIGO_BANCO_MODALIDADE) VALUES (95, 501, 10, '03', 33)");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec(c.preparo);
    NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm&) {
      // leaving the paying bank while editing: the typed favoured bank gives way to the one found
      M().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsInteger(237);
      e.DBEdit2Exit(e.DBEdit2);
      EXPECT_EQ(C("CODIGO_BANCO_FORNECEDOR"), c.banco);
    }, false);
  }
}

TEST_F(Lancamentos, PadroesDoFavorecidoEBotoes) {
  // Bradesco with the PagFor layout (a focus move runs the paying bank's exit, which reads it)
  Exec("UPDATE TALVO_FIN.BANCO SET LEIAUTE_PAGFOR = 'PAGFOR' WHERE CODIGO_BANCO = 237");
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
    Banco(e, 237, "PAGFOR", "03");
    // leaving the DOC time: "D" stays, anything else becomes "C"
    for (auto [antes, depois] : {std::pair{"D", "D"}, std::pair{"X", "C"}, std::pair{"", "C"}}) {
      if (*antes) M().FieldByName("CAMPO_LIVRE").SetAsString(antes);
      else M().FieldByName("CAMPO_LIVRE").Clear();
      auto& hora = dynamic_cast<TWinControl&>(e.Controle("AdrockDBDateTimeEdit4"));
      hora.OnExit(&hora);
      EXPECT_EQ(C("CAMPO_LIVRE"), depois);
    }
    // the purpose's exit: account type "01" for an empty, "1" or "2" type; another stays
    auto& finalidade = dynamic_cast<TWinControl&>(e.Controle("AdrockRadioGroup3"));
    for (auto [antes, depois] : {std::pair{"2", "01"}, std::pair{"12", "12"}}) {
      M().FieldByName("TIPO_CONTA").SetAsString(antes);
      finalidade.OnExit(&finalidade);
      EXPECT_EQ(C("TIPO_CONTA"), depois);
    }
    // HSBC: the service type 20 when empty
    M().FieldByName("FINALIDADE_DOC").Clear();
    auto& tipoConta = dynamic_cast<TWinControl&>(e.Controle("AdrockDBRadioGroup6"));
    tipoConta.OnExit(&tipoConta);
    EXPECT_EQ(C("FINALIDADE_DOC"), "20");
    // a favoured name makes a person
    M().FieldByName("RAZAO_SOCIAL_FAVORECIDO").SetAsString("JOSE");
    M().FieldByName("TIPO_PESSOA_FAVORECIDO").SetAsString("J");
    auto& nome = dynamic_cast<TWinControl&>(e.Controle("edtBanrisulFavorecido"));
    nome.OnExit(&nome);
    EXPECT_EQ(C("TIPO_PESSOA_FAVORECIDO"), "F");
    // the registry buttons reach the bank registry through its contract
    ClearTranscript();
    EXPECT_THROW(UserClick(f, "SpeedButton5"), platform::EAbort);
    EXPECT_NE(TranscriptText().find(core::TextoIndisponivel("O cadastro de bancos")), std::string::npos)
        << TranscriptText();
  });
}

// ---- the supplier's registry ----------------------------------------------------------------------------

TEST_F(Lancamentos, AtualizaFornecedor) {
  const std::string antes = Fornecedor10();
  ASSERT_EQ(antes, "341:0912:55021:7:04:6f1d2c3b-4a59-4e7f-9a0b-1c2d3e4f5a6b");
  struct Caso {
    const char* nome;
    int banco;
    const char* modo;
    const char* tipo;
    const char* chave;
    const char* conta;  ///< the row's account ("" empty)
    const char* depois;  ///< the supplier's row afterwards
    const char* mensagem;
  };
  const Caso casos[] = {
      {"PIX no 341: só a chave", 341, "45", "02", "novo@fornecedor.com", "1234",
       "341:0912:55021:7:02:NOVO@FORNECEDOR.COM", ""},
      {"PIX no 1: a conta", 1, "45", "02", "novo@fornecedor.com", "1234", "237:2290:1234:5:04:6f1d2c3b-4a59-4e7f-9a0b-1c2d3e4f5a6b",
       "Dados atualizados!"},
      {"e-mail sem arroba", 341, "45", "02", "sem-arroba", "1234", nullptr,
       "O padrão do Tipo Chave E-mail está incorreto"},
      {"conta vazia recusada", 1, "01", "04", "k", "", nullptr, "Não foi possível atualizar os dados no cad. do forncedor!"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
      Banco(e, c.banco, "", c.modo);
      M().FieldByName("TIPO_CHAVE").SetAsString(c.tipo);
      M().FieldByName("CHAVE_PIX").SetAsString(c.chave);
      M().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsInteger(237);
      M().FieldByName("CODIGO_AGENCIA_FORNECEDOR").SetAsString("2290");
      M().FieldByName("CONTA_CORRENTE_FORNECEDOR").SetAsString(c.conta);
      M().FieldByName("DIGITO_CONTA_FORNECEDOR").SetAsString("5");
      ClearTranscript();
      TScriptedDriver pergunta;
      pergunta.Reply(mrYes, "Confirma a atualização dos dados");
      bool abortou = false;
      try {
        UserClick(f, "B_AtualizaCadForn");
      } catch (const platform::EAbort&) {
        abortou = true;
      }
      EXPECT_EQ(abortou, c.depois == nullptr);
      EXPECT_NE(TranscriptText().find(c.mensagem), std::string::npos) << TranscriptText();
      if (!c.depois) {
        EXPECT_NE(TranscriptText().find("Não foi possível atualizar"), std::string::npos);
      }
      if (std::string(c.modo) == "45" && c.banco == 341) {
        EXPECT_EQ(TranscriptText().find("Dados atualizados!"), std::string::npos) << "no message after a key";
      }
      EXPECT_FALSE(platform::db::TDatabase::FindDatabase("Data_Base")->InTransaction()) << "committed or undone";
    });
    EXPECT_EQ(Fornecedor10(), c.depois ? c.depois : antes);
    Exec("UPDATE TALVO_MAT.FORNECEDOR SET CODIGO_BANCO = 341, CODIGO_AGENCIA = '0912', CONTA_CORRENTE_FORNECEDOR = "
         "'55021', DIGITO_CONTA_CORRENTE = '7', TIPO_CHAVE = '04', CHAVE_PIX = "
         "'6f1d2c3b-4a59-4e7f-9a0b-1c2d3e4f5a6b' WHERE CODIGO_FORNECEDOR = 10");
  }
  // a Banco do Brasil account on the row, the question answered
  auto conta = [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TScriptedDriver& pergunta, int resposta) {
    Banco(e, 1, "", "01");
    M().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsInteger(1);
    M().FieldByName("CODIGO_AGENCIA_FORNECEDOR").SetAsString("3064");
    M().FieldByName("CONTA_CORRENTE_FORNECEDOR").SetAsString("999");
    pergunta.Reply(resposta, "Confirma a atualização dos dados");
  };
  // each write failed in turn: the supplier as before and the failure message, until the update goes through
  int falhas = 0;
  for (int n = 1; n < 6; ++n) {
    bool falhou = false;
    NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
      TScriptedDriver pergunta;
      conta(e, pergunta, mrYes);
      ClearTranscript();
      platform::db::FailNthWrite(n);
      try {
        UserClick(f, "B_AtualizaCadForn");
      } catch (const platform::EAbort&) {
        falhou = true;
      }
      platform::db::FailNthWrite(0);
      EXPECT_EQ(TranscriptText().find("Não foi possível atualizar os dados no cad. do forncedor!") != std::string::npos,
                falhou);
      EXPECT_EQ(TranscriptText().find("Dados atualizados!") != std::string::npos, !falhou) << "only after the commit";
    });
    if (!falhou) break;
    ++falhas;
    EXPECT_EQ(Fornecedor10(), antes) << n;
  }
  EXPECT_GE(falhas, 1);
  EXPECT_EQ(Fornecedor10(), "1:3064:999:7:04:6f1d2c3b-4a59-4e7f-9a0b-1c2d3e4f5a6b");
  Exec("UPDATE TALVO_MAT.FORNECEDOR SET CODIGO_BANCO = 341, CODIGO_AGENCIA = '0912', CONTA_CORRENTE_FORNECEDOR = "
       "'55021', DIGITO_CONTA_CORRENTE = '7' WHERE CODIGO_FORNECEDOR = 10");
  // answered No: nothing
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
    TScriptedDriver pergunta;
    conta(e, pergunta, mrNo);
    UserClick(f, "B_AtualizaCadForn");
  });
  EXPECT_EQ(Fornecedor10(), antes);
}

}  // namespace
}  // namespace payables
