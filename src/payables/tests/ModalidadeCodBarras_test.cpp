// Codes typed into the modality editor on the demo database: the boleto tabs'
// checks, the split by the barcode type's layout into the row and the field
// grid (Itaú's barcode layout and Banco do Brasil's payment-line layout of
// the demo, and layouts staged here), the barcode type's lookup and exit, the
// utility bills' barcode and blocks, and the PIX key editors.
#include "core/forms/U_PesquisaGlobal.h"
#include "core/utils/DigitoVerificador.h"
#include "payables/CodigoBarras.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "payables/tests/Modalidades.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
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

/// A boleto barcode of bank `banco` whose general digit (the fifth) checks.
std::string Boleto(const std::string& banco, const std::string& fatorValor, const std::string& livre) {
  for (char d = '0'; d <= '9'; ++d) {
    const std::string c = banco + "9" + std::string(1, d) + fatorValor + livre;
    if (core::ValidaCodigoBarrasBoleto(c)) return c;
  }
  ADD_FAILURE() << "no digit checks";
  return "";
}

/// The 47-digit payment line of a boleto barcode: three fields with their modulus-10 digits, the general
/// digit, the due factor and the value.
std::string Linha(const std::string& codigo) {
  auto campo = [](std::string s) { return s + std::to_string(core::CalculaDigitoModulo(s, 10)); };
  const std::string livre = codigo.substr(19, 25);
  return campo(codigo.substr(0, 4) + livre.substr(0, 5)) + campo(livre.substr(5, 10)) + campo(livre.substr(15, 10)) +
         codigo.substr(4, 1) + codigo.substr(5, 14);
}

class CodBarras : public Modalidades {
 protected:
  std::string C(const char* coluna) {
    const auto& f = M().FieldByName(coluna);
    return f.IsNull() ? "<null>" : f.AsString();
  }
  double Tipo(int banco) {
    const std::string id =
        Coluna("SELECT ID_TIPO_CODBAR FROM TALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = " + std::to_string(banco));
    return id.empty() ? 0 : std::stod(id);
  }
  /// The paying bank and its launch form, the focus on `foco` (the paying bank's exit behind), then the boleto
  /// bank and its type.
  void Prepara(TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f, int banco, const char* codigo, int tipoBanco,
               const char* foco) {
    Banco(e, banco, banco == 237 ? "CNAB 240" : "", codigo);
    UserFocus(f, foco);
    M().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsInteger(tipoBanco);
    if (Tipo(tipoBanco) > 0) M().FieldByName("ID_TIPO_CODBAR").SetAsFloat(Tipo(tipoBanco));
  }
  std::string Grade(TF_Titulo_Pagar_Detalhe_Modalidade& e) {
    TQuery& g = *e.Q_Grid;
    if (!g.Active()) return "<fechada>";
    std::string s;
    for (g.First(); !g.Eof(); g.Next())
      s += (s.empty() ? "" : ";") + g.FieldByName("NOME_CAMPO").AsString() + "=" + g.FieldByName("VALOR_CAMPO").AsString();
    return s;
  }
  /// Types into `campo`, then leaves it for `destino`; false when the exit refused.
  bool Digita(TCustomForm& f, const char* campo, const std::string& texto, const char* destino) {
    UserType(f, campo, texto);
    return Sai(f, destino);
  }
  /// The focus moved to `destino`; false when the exit refused.
  static bool Sai(TCustomForm& f, const char* destino) {
    try {
      UserFocus(f, destino);
      return true;
    } catch (const platform::EAbort&) {
      return false;
    }
  }
  static std::string Ativo(TCustomForm& f) { return f.ActiveControl() ? f.ActiveControl()->Name() : ""; }
};

// ---- the checks on leaving a boleto tab's code ------------------------------------------------------

TEST_F(CodBarras, BoletoConfereAoSair) {
  const std::string bom = Boleto("341", "10000000000150", "1234567890123456789012345");
  std::string ruim = bom;
  ruim[4] = ruim[4] == '9' ? '0' : char(ruim[4] + 1);
  const std::string linha = Linha(bom);
  ASSERT_TRUE(core::ValidaLinhaDigitavel(linha));
  std::string linhaRuim = linha;
  linhaRuim[9] = linhaRuim[9] == '9' ? '0' : char(linhaRuim[9] + 1);
  const std::string pontos = linha.substr(0, 5) + "." + linha.substr(5, 5) + " " + linha.substr(10);
  struct Caso {
    const char* nome;
    const char* codigo;  // launch form
    int leiaute;
    std::string texto;
    const char* mensagem;  // "" none
  };
  const Caso casos[] = {
      {"barcode ok", "31", 0, bom, ""},
      {"45 characters", "31", 0, bom + "1", "Atenção! Quantidade de dígitos do Código de Barra Incorreta!"},
      {"wrong digit", "30", 0, ruim, "Atenção! Código de Barra Incorreto!\nDígito verificador do Código de Barras"},
      {"short: the digit decides", "31", 0, bom.substr(0, 4), "Atenção! Código de Barra Incorreto!"},
      {"line with separators", "31", 1, pontos, "Atenção! Quantidade de dígitos da Linha Digitável Incorreta!"},
      {"line wrong digits", "13", 1, linhaRuim, "Atenção! Linha Digitável Incorreta!\nDac´s da Linha Digitável"},
      {"a dot within 47", "31", 1, linha.substr(0, 5) + "." + linha.substr(6), "Atenção! Linha Digitável Incorreta!"},
      {"outside the tab's list", "01", 0, bom + "1", ""},
      {"! is checked, not split", "31", 0, "!", "Atenção! Código de Barra Incorreto!"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
      Prepara(e, f, 341, "31", 341, "edtCodBarItau");
      M().FieldByName("MODALIDADE_PAGAMENTO").SetAsString(c.codigo);
      dynamic_cast<TCustomRadioGroup&>(e.Controle("rgTipoLayoutItau")).SetItemIndex(c.leiaute);
      ClearTranscript();
      // put in whole, as the reader or a paste brings it past the field's 47
      UserFocus(f, "edtCodBarItau");
      e.Controle("edtCodBarItau").SetText(c.texto);
      EXPECT_EQ(Sai(f, "dbtTipoCodBarItau"), !*c.mensagem);
      if (*c.mensagem) {
        EXPECT_NE(TranscriptText().find(c.mensagem), std::string::npos) << TranscriptText();
        EXPECT_EQ(Ativo(f), "edtCodBarItau") << "the focus back in the field";
      } else {
        EXPECT_EQ(TranscriptText(), "");
        EXPECT_EQ(Ativo(f), "dbtTipoCodBarItau");
      }
      EXPECT_EQ(C("CAMPO_LIVRE"), "<null>") << "a barcode is split on Enter only";
      e.Controle("edtCodBarItau").SetText("");
    });
  }
}

// ---- the split by the layout --------------------------------------------------------------------------

TEST_F(CodBarras, EnterDivideOCodigoPeloLeiaute) {
  const std::string codigo = Boleto("341", "10000000000150", "1234567890123456789012345");
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
    Prepara(e, f, 341, "31", 341, "edtCodBarItau");
    UserType(f, "edtCodBarItau", codigo);
    UserKey(f, "Enter");
    EXPECT_EQ(C("FATOR_VENCIMENTO"), "1000");
    EXPECT_DOUBLE_EQ(M().FieldByName("VALOR_DOCUMENTO").AsFloat(), 1.5) << "150 cents";
    EXPECT_EQ(C("CAMPO_LIVRE"), "1234567890123456789012345");
    // the grid shows each field; a corrected value reaches the row when its edit is left
    const std::string g = Grade(e);
    EXPECT_NE(g.find("VALOR_DOCUMENTO=1,5"), std::string::npos) << g;
    EXPECT_NE(g.find("FATOR_VENCIMENTO=1000"), std::string::npos) << g;
    EXPECT_EQ(e.Q_Grid->RecordCount(), 3);
    ASSERT_TRUE(e.Q_Grid->Locate("NOME_CAMPO", Variant("CAMPO_LIVRE")));
    UserType(f, "dbeCampoBoletoItau", "999");
    UserFocus(f, "edtCodBarItau");
    EXPECT_EQ(C("CAMPO_LIVRE"), "999");
    // "!" is never split (outside the tab's list it is not checked either)
    M().FieldByName("CAMPO_LIVRE").Clear();
    M().FieldByName("MODALIDADE_PAGAMENTO").SetAsString("01");
    UserType(f, "edtCodBarItau", "!");
    UserKey(f, "Enter");
    EXPECT_EQ(C("CAMPO_LIVRE"), "<null>");
    e.Controle("edtCodBarItau").SetText("");
  });
}

TEST_F(CodBarras, LinhaDivididaAoSairMesmoForaDaLista) {
  // Banco do Brasil's demo layout reads the payment line; "01" is checked by no tab, yet the line is split
  const std::string codigo = Boleto("001", "10000000000150", "1234567890123456789012345");
  const std::string linha = Linha(codigo);
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
    Prepara(e, f, 1, "30", 1, "edtCodBarBB");
    dynamic_cast<TCustomRadioGroup&>(e.Controle("rgTipoLayoutBB")).SetItemIndex(1);
    EXPECT_EQ(e.Controle("lblLinhaBarraBB").Caption(), "Linha Digitável");
    M().FieldByName("MODALIDADE_PAGAMENTO").SetAsString("01");
    Digita(f, "edtCodBarBB", linha, "dbtTipoCodBarBB");
    // two rows of one field joined in their order: characters 5-9 and 11-20 of the line
    EXPECT_EQ(C("NOSSO_NUMERO"), linha.substr(4, 5) + linha.substr(10, 10));
    EXPECT_EQ(C("FATOR_VENCIMENTO"), "1000");
    EXPECT_DOUBLE_EQ(M().FieldByName("VALOR_DOCUMENTO").AsFloat(), 1.5);
  });
}

TEST_F(CodBarras, LeiautesMontadosNoTeste) {
  // staged layouts of Itaú's type: a double column in two pieces, a layout reaching 45, a piece no number takes
  const std::string codigo = Boleto("341", "10000000000150", "1234567890123456789012345");
  struct Caso {
    const char* nome;
    const char* linhas;  // NOME_CAMPO:POSICAO:TAMANHO, in ORDEM
    const char* mensagem;
    const char* valor;  // VALOR_DOCUMENTO after
    const char* livre;  // CAMPO_LIVRE after
  };
  const Caso casos[] = {
      // 1 cent, then "0,01" and "50" joined
      {"double column in two pieces", "VALOR_DOCUMENTO:10:8,VALOR_DOCUMENTO:18:2", "", "0,0150", "antes"},
      {"reaching 45 on 44", "CAMPO_LIVRE:20:26",
       "Existem campos parametrizados que vão até a posição 45 e o código de barras informado possui apenas 44 "
       "posições.",
       "7", "antes"},
      {"a piece a date column cannot take", "CAMPO_LIVRE:20:5,FATOR_VENCIMENTO:6:4,DATA_VENCIMENTO_BOLETO:20:5", "",
       "7", "antes"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Exec("DELETE FROM TALVO_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = (SELECT ID_TIPO_CODBAR FROM "
         "TALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 341)");
    int ordem = 0;
    for (std::string l = c.linhas; !l.empty();) {
      const std::string item = l.substr(0, l.find(','));
      l = l.find(',') == std::string::npos ? "" : l.substr(l.find(',') + 1);
      const auto a = item.find(':'), b = item.rfind(':');
      Exec("INSERT INTO TALVO_FIN.CONFIG_BOLETO (SEQUENCIAL_CONFIG_BOLETO, ID_TIPO_CODBAR, TIPO, ORDEM, DESCRICAO, "
           "NOME_CAMPO, POSICAO, TAMANHO) SELECT TALVO_FIN.SQ_CONFIG_BOLETO.NEXTVAL, ID_TIPO_CODBAR, 0, :o, :n, :n, "
           ":p, :t FROM TALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 341",
           {{"o", Variant(++ordem)}, {"n", Variant(item.substr(0, a))},
            {"p", Variant(std::stoi(item.substr(a + 1, b - a - 1)))}, {"t", Variant(std::stoi(item.substr(b + 1)))}});
    }
    NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
      Prepara(e, f, 341, "31", 341, "edtCodBarItau");
      M().FieldByName("VALOR_DOCUMENTO").SetAsFloat(7);
      M().FieldByName("CAMPO_LIVRE").SetAsString("antes");
      M().FieldByName("FATOR_VENCIMENTO").SetAsString("0999");
      ClearTranscript();
      UserType(f, "edtCodBarItau", codigo);
      try {
        UserKey(f, "Enter");
      } catch (const platform::Exception&) {
        // the conversion error goes on to the error form
      }
      if (*c.mensagem) EXPECT_NE(TranscriptText().find(c.mensagem), std::string::npos) << TranscriptText();
      EXPECT_EQ(platform::FormatFloat("0.0000", M().FieldByName("VALOR_DOCUMENTO").AsFloat()),
                std::string(c.valor) == "7" ? "7,0000" : c.valor);
      EXPECT_EQ(C("CAMPO_LIVRE"), c.livre);
      if (std::string(c.livre) == "antes") {
        EXPECT_EQ(C("FATOR_VENCIMENTO"), "0999") << "a failing split leaves the row as it was";
        EXPECT_NE(Grade(e), "<fechada>") << "and the grid rebuilt";
      }
    });
  }
}

TEST_F(CodBarras, LinhaParaCodigoNoSantander) {
  // Santander keeps the barcode of what it pays; a line typed is turned into its barcode
  const std::string codigo = Boleto("033", "10000000015000", "1234567890123456789012345");
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
    Prepara(e, f, 33, "31", 33, "edtCodBarSantander");
    EXPECT_EQ(e.LinhaDigitavelParaCodBarra(Linha(codigo)), codigo);
    dynamic_cast<TCustomRadioGroup&>(e.Controle("rgTipoLayoutSantander")).SetItemIndex(1);
    Digita(f, "edtCodBarSantander", Linha(codigo), "dbtTipoCodBarSantander");
    EXPECT_EQ(C("CODIGO_BARRA_BOLETO"), codigo);
    dynamic_cast<TCustomRadioGroup&>(e.Controle("rgTipoLayoutSantander")).SetItemIndex(0);
    Digita(f, "edtCodBarSantander", codigo, "dbtTipoCodBarSantander");
    EXPECT_EQ(C("CODIGO_BARRA_BOLETO"), codigo);
    // the clear button empties the field alone
    UserClick(f, "SpeedButton23");
    EXPECT_EQ(e.Controle("edtCodBarSantander").Text(), "");
    EXPECT_EQ(Ativo(f), "edtCodBarSantander");
    EXPECT_EQ(C("CODIGO_BARRA_BOLETO"), codigo);
  });
}

// ---- the barcode type ---------------------------------------------------------------------------------

TEST_F(CodBarras, TipoDeCodigoBuscaESaida) {
  struct Caso {
    const char* nome;
    int banco;  // paying bank
    const char *tipo, *descricao, *banco_edit;
    int fornecedor;  // 0: none
    const char* mensagem;
    const char* rotulo;
  };
  const Caso casos[] = {
      {"Itaú with its bank", 341, "dbtTipoCodBarItau", "lblTipoCodBarItau", "dbtCodBancoFornItau", 341, "", "BOLETO ITAÚ"},
      {"Itaú, another bank's type", 341, "dbtTipoCodBarItau", "lblTipoCodBarItau", "dbtCodBancoFornItau", 237, "", ""},
      {"Itaú without a bank", 341, "dbtTipoCodBarItau", "lblTipoCodBarItau", "dbtCodBancoFornItau", 0,
       "Informe o banco do fornecedor/pagamento para continuar!", ""},
      {"Sofisa without a bank", 637, "edtSofisaTipoCodBarraTT", "LblTipoCodigoBarraSofisa",
       "edtSofisaBancoFornecedorTT", 0, "Informe o banco do fornecedor/pagamento para continuar!", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
      Prepara(e, f, c.banco, "31", 0, c.banco == 637 ? "edtSofisaCodBarraTT" : "edtCodBarItau");
      if (c.fornecedor) M().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsInteger(c.fornecedor);
      else M().FieldByName("CODIGO_BANCO_FORNECEDOR").Clear();
      M().FieldByName("ID_TIPO_CODBAR").SetAsFloat(Tipo(341));
      ClearTranscript();
      UserFocus(f, c.tipo);
      const bool saiu = Sai(f, c.banco_edit);
      EXPECT_EQ(saiu, !*c.mensagem);
      if (*c.mensagem) {
        EXPECT_NE(TranscriptText().find(c.mensagem), std::string::npos) << TranscriptText();
        EXPECT_NE(TranscriptText().find(".:: Advertência ::."), std::string::npos);
        EXPECT_EQ(Ativo(f), c.banco_edit);
      } else {
        EXPECT_EQ(e.Controle(c.descricao).Caption(), c.rotulo);
        EXPECT_EQ(Grade(e).empty() || Grade(e) == "<fechada>", false) << "the grid of the type's layout";
      }
    });
  }
  // the lookup lists the supplier bank's types; the choice runs the exit
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
    Prepara(e, f, 1, "30", 1, "edtCodBarBB");
    M().FieldByName("ID_TIPO_CODBAR").Clear();
    TScriptedDriver escolha;
    escolha.On("F_PesquisaGlobal", [](TCustomForm& p) { UserClick(p, "B_OK"); });
    UserClick(f, "psqTipoCodBarBB");
    EXPECT_TRUE(escolha.Done()) << escolha.Pending();
    EXPECT_DOUBLE_EQ(M().FieldByName("ID_TIPO_CODBAR").AsFloat(), Tipo(1));
    EXPECT_EQ(e.Controle("lblTipoCodBarBB").Caption(), "BOLETO BANCO DO BRASIL");
    // Banco do Brasil without a supplier bank: no lookup, the focus on the bank
    // (leaving the type field for it, the type's exit asks for the bank)
    M().FieldByName("CODIGO_BANCO_FORNECEDOR").Clear();
    ClearTranscript();
    EXPECT_THROW(UserClick(f, "psqTipoCodBarBB"), platform::EAbort);
    EXPECT_NE(TranscriptText().find("Informe o banco do fornecedor/pagamento"), std::string::npos);
    EXPECT_EQ(TranscriptText().find("F_PesquisaGlobal"), std::string::npos) << "no lookup";
    EXPECT_EQ(Ativo(f), "dbtCodBancoFornBB");
    M().FieldByName("CODIGO_BANCO_FORNECEDOR").SetAsInteger(1);
  });
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm&) {
    EXPECT_DOUBLE_EQ(e.BuscaTipoCodBarPadrao(341), Tipo(341));
    EXPECT_DOUBLE_EQ(e.BuscaTipoCodBarPadrao(237), 0);
  });
}

// ---- a split row saved ----------------------------------------------------------------------------------

TEST_F(CodBarras, LinhaDivididaGravadaPeloEditor) {
  // the title's open value, 2210.00
  const std::string codigo = Boleto("341", "10000000221000", "1234567890123456789012345");
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
    Prepara(e, f, 341, "31", 341, "edtCodBarItau");
    M().FieldByName("VALOR").SetAsFloat(1.5);
    UserType(f, "edtCodBarItau", codigo);
    UserKey(f, "Enter");
    UserClick(f, "B_Grava");
    m_gravou = true;
  });
  EXPECT_EQ(Coluna("SELECT FATOR_VENCIMENTO || '|' || VALOR_DOCUMENTO || '|' || CAMPO_LIVRE || '|' || "
                   "NVL(NOSSO_NUMERO, '-') FROM TALVO_FIN.TITULO_PAGAR_MODALIDADE WHERE SEQUENCIAL_TITULO_PAGAR = 501 "
                   "AND CODIGO_BANCO_MODALIDADE = 341"),
            "1000|2210|1234567890123456789012345|-");
}

// ---- utility bills ---------------------------------------------------------------------------------------

TEST_F(CodBarras, ContasEBlocos) {
  // segment 2, value identifier 6 (modulus 10), due 31/12/2026, 150.00 (CodigoBarras_test works it out)
  const std::string codigo = "82670000001500012342026123100000000000000000";
  const std::string linha = "826700000019500012342027612310000007000000000000";
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
    Prepara(e, f, 33, "11", 0, "edtCodBarraSantanderCtaTriComCodigoBarra");
    ClearTranscript();
    Digita(f, "edtCodBarraSantanderCtaTriComCodigoBarra", codigo, "edtLinDig1SantanderCtaTriComCodigoBarra");
    EXPECT_EQ(TranscriptText(), "");
    EXPECT_EQ(C("LINHA_DIGITAVEL_BOLETO"), linha);
    EXPECT_EQ(C("LINHA_DIGITAVEL_BLOCO3"), linha.substr(24, 12));
    EXPECT_DOUBLE_EQ(M().FieldByName("VALOR").AsFloat(), 150);
    EXPECT_DOUBLE_EQ(M().FieldByName("VALOR_DOCUMENTO").AsFloat(), 150) << "Santander's document value too";
    EXPECT_EQ(platform::FormatDateTime("dd/mm/yyyy", M().FieldByName("DATA_VENCIMENTO_BOLETO").AsDateTime()),
              "31/12/2026");
    EXPECT_TRUE(dynamic_cast<TDBDateEdit&>(e.Controle("edtDataVencimentoSantanderCtaTriComCodigoBarra")).ReadOnly());
    // a wrong general digit
    std::string ruim = codigo;
    ruim[3] = '9';
    ClearTranscript();
    EXPECT_FALSE(Digita(f, "edtCodBarraSantanderCtaTriComCodigoBarra", ruim, "edtLinDig1SantanderCtaTriComCodigoBarra"));
    EXPECT_NE(TranscriptText().find("Atenção! Dígito Verificador não confere!"), std::string::npos);
    e.Controle("edtCodBarraSantanderCtaTriComCodigoBarra").SetText("");
  });
  // payment-line entry: block 3 before block 1, a wrong block digit, then four blocks make the barcode
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
    Prepara(e, f, 756, "11", 0, "EdtCodBarraSicoobCtaTriComCodigoBarra");
    dynamic_cast<TCustomRadioGroup&>(e.Controle("RdGTipoLayoutTributosSicoob")).SetItemIndex(1);
    EXPECT_TRUE(dynamic_cast<TDBEdit&>(e.Controle("EdtCodBarraSicoobCtaTriComCodigoBarra")).ReadOnly());
    ClearTranscript();
    EXPECT_FALSE(
        Digita(f, "EdtLinDig3SicoobCtaTriComCodigoBarra", linha.substr(24, 12), "EdtLinDig4SicoobCtaTriComCodigoBarra"));
    EXPECT_NE(TranscriptText().find("Atenção! O Bloco 1 deve ser preenchido antes"), std::string::npos);
    EXPECT_EQ(Ativo(f), "EdtLinDig3SicoobCtaTriComCodigoBarra");
    ClearTranscript();
    std::string b1 = linha.substr(0, 12);
    b1[11] = b1[11] == '9' ? '0' : char(b1[11] + 1);
    e.Controle("EdtLinDig3SicoobCtaTriComCodigoBarra").SetText("");
    EXPECT_FALSE(Digita(f, "EdtLinDig1SicoobCtaTriComCodigoBarra", b1, "EdtLinDig2SicoobCtaTriComCodigoBarra"));
    EXPECT_NE(TranscriptText().find("Atenção! Dígito Verificardo não confere!"), std::string::npos);
    ClearTranscript();
    EXPECT_FALSE(Digita(f, "EdtLinDig1SicoobCtaTriComCodigoBarra", "12345", "EdtLinDig2SicoobCtaTriComCodigoBarra"));
    EXPECT_NE(TranscriptText().find("deverá conter 12 dígitos"), std::string::npos);
    for (int k = 0; k < 4; ++k) {
      const std::string nome = "EdtLinDig" + std::to_string(k + 1) + "SicoobCtaTriComCodigoBarra";
      Digita(f, nome.c_str(), linha.substr(std::size_t(k) * 12, 12), "EdtDataPagamentoSicoobCtaTriComCodigoBarra");
    }
    EXPECT_EQ(C("CODIGO_BARRA_BOLETO"), codigo);
    EXPECT_EQ(C("LINHA_DIGITAVEL_BOLETO"), linha);
    EXPECT_DOUBLE_EQ(M().FieldByName("VALOR").AsFloat(), 150);
    // the payment-line clear button
    UserClick(f, "SpeedButton32");
    EXPECT_EQ(C("LINHA_DIGITAVEL_BOLETO"), "<null>");
  });
}

// ---- PIX keys ---------------------------------------------------------------------------------------------

TEST_F(CodBarras, ChavesPixNoEditor) {
  struct Caso {
    const char *aba, *grupo, *memo;
    int tipo;
    const char* teclas;
    const char* guardada;  // "" refused
  };
  const Caso casos[] = {
      {"tbPIX", "cxTipoChave", "memoChave", 0, "11987654321", "+5511987654321"},
      {"TabPix", "cxDBRG_tipo_chave_pix", "DBM_chave_pix", 1, "fulano@exemplo.com", "FULANO@EXEMPLO.COM"},
      {"TabPix", "cxDBRG_tipo_chave_pix", "DBM_chave_pix", 1, "fulano.exemplo.com", ""},
      {"tabSofisaPIX", "ckb_Sofisa_tipo_chave_pix", "edt_Sofisa_chave_pix", 2, "123.456.789-09", "12345678909"},
      {"tabSofisaPIX", "ckb_Sofisa_tipo_chave_pix", "edt_Sofisa_chave_pix", 2, "1234567890", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.teclas);
    NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
      const bool sofisa = std::string(c.memo) == "edt_Sofisa_chave_pix";
      const bool itau = std::string(c.memo) == "memoChave";
      Banco(e, sofisa ? 637 : itau ? 341 : 237, itau || sofisa ? "" : "CNAB 240", "45");
      UserSelectTab(f, c.aba);
      UserFocus(f, c.grupo);
      dynamic_cast<TCustomRadioGroup&>(e.Controle(c.grupo)).SetItemIndex(c.tipo);
      ClearTranscript();
      EXPECT_EQ(Digita(f, c.memo, c.teclas, c.grupo), *c.guardada != 0);
      if (*c.guardada) {
        EXPECT_EQ(C("CHAVE_PIX"), c.guardada);
      } else {
        EXPECT_NE(TranscriptText().find("Favor verificar."), std::string::npos) << TranscriptText();
        EXPECT_EQ(Ativo(f), c.memo);
        e.Controle(c.memo).SetText("");
      }
    });
  }
  // Itaú's type change empties the key; Sofisa's keeps it and limits further typing
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm&) {
    Banco(e, 341, "", "45");
    M().FieldByName("CHAVE_PIX").SetAsString("X@Y");
    dynamic_cast<TCustomRadioGroup&>(e.Controle("cxTipoChave")).SetItemIndex(2);
    EXPECT_EQ(M().FieldByName("CHAVE_PIX").AsString(), "");
    EXPECT_EQ(dynamic_cast<TDBMemo&>(e.Controle("memoChave")).MaxLength, 14);
  });
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm&) {
    Banco(e, 637, "", "45");
    M().FieldByName("CHAVE_PIX").SetAsString("X@Y");
    dynamic_cast<TCustomRadioGroup&>(e.Controle("ckb_Sofisa_tipo_chave_pix")).SetItemIndex(2);
    EXPECT_EQ(C("CHAVE_PIX"), "X@Y");
    EXPECT_EQ(dynamic_cast<TDBMemo&>(e.Controle("edt_Sofisa_chave_pix")).MaxLength, 14);
  });
  // the Bradesco CNAB 240 QR code is kept as typed: its payload is case-sensitive
  NaModalidade(501, [&](TF_Titulo_Pagar_Detalhe_Modalidade& e, TCustomForm& f) {
    Banco(e, 237, "CNAB 240", "47");
    UserSelectTab(f, "TabPix");
    UserType(f, "DBM_pix_qrcode", "00020126br.gov.bcb.pix0136abc6304Ab1F");
    UserFocus(f, "cxDBRG_tipo_do_pagamento");
    EXPECT_EQ(C("PIX_QRCODE"), "00020126br.gov.bcb.pix0136abc6304Ab1F");
  });
}

}  // namespace
}  // namespace payables
