// ContaBoleto_test.cpp - the boleto homologation check on a private suite database.
#include "core/ContaBoleto.h"

#include "core/tests/BancoSuite.h"
#include "platform/vcl/Dialogs.h"

#include <string>
#include <vector>

using namespace core;
namespace vcl = platform::vcl;

namespace {

// Answers every dialog with OK and keeps what was asked.
class Respostas : public vcl::TModalDriver {
 public:
  // Construction installs this object as the modal driver and destruction puts the earlier one
  // back, so instances must be destroyed in reverse order of creation, which scoped locals give.
  Respostas() : m_previous(vcl::SetModalDriver(this)) {}
  ~Respostas() override { vcl::SetModalDriver(m_previous); }
  bool Step(vcl::TCustomForm&) override { return false; }
  vcl::DialogAnswer Answer(const vcl::DialogRequest& r) override {
    pedidos.push_back(r);
    return {vcl::IDOK, {}};
  }
  std::vector<vcl::DialogRequest> pedidos;

 private:
  vcl::TModalDriver* m_previous;
};

class ContaBoleto : public teste::BancoSuite {
 protected:
  void SetUp() override {
    // The base SetUp has to run first, because Exec works on the session it creates.
    BancoSuite::SetUp();
    // a row admits the account even while its homologation is pending (HOMOLOGADO 0)
    Exec("INSERT INTO TALVO_FIN.HOMOLOGACAO_BOLETO (ID_HOMOLOGACAO_BOLETO, "
         "SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, HOMOLOGADO) VALUES (1, 15, 2, 0)");
  }
};

TEST_F(ContaBoleto, ContaComLinhaEHomologadaSemAviso) {
  Respostas respostas;
  EXPECT_TRUE(ContaBoletoHomologada("0001-5 / 12345-6", 15, 2));
  EXPECT_TRUE(respostas.pedidos.empty());
}

TEST_F(ContaBoleto, SemLinhaAvisaERecusa) {
  struct Caso {
    const char* nome;
    double conta, especie;
  };
  // Each case differs from the stored pair (15, 2) in one value only, so a lookup that ignored
  // either the account or the species would fail one of them.
  const Caso casos[] = {{"outra especie", 15, 3}, {"outra conta", 16, 2}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // A new driver for each case keeps the count below at one dialog.
    Respostas respostas;
    EXPECT_FALSE(ContaBoletoHomologada("0001-5 / 12345-6", c.conta, c.especie));
    // An assertion that ends the test, since the next line indexes the first request.
    ASSERT_EQ(respostas.pedidos.size(), 1u);
    const vcl::DialogRequest& r = respostas.pedidos[0];
    EXPECT_EQ(r.kind, vcl::DialogKind::MessageBox);
    EXPECT_EQ(r.caption, ".:: Advertência ::.");
    EXPECT_EQ(r.type, vcl::TMsgDlgType::mtWarning);
    EXPECT_EQ(r.buttons, vcl::mbOK);
    // The species is shown padded to five digits, so 3 reads "00003".
    EXPECT_EQ(r.text, "ATENÇÃO: Não está homologada a impressão de boleto para a conta "
                      "0001-5 / 12345-6, espécie de cobrança " +
                          std::string(c.especie == 3 ? "00003" : "00002") +
                          "  e não será possível a emissão do boleto, por favor, contacte o "
                          "administrador do sistema!");
  }
}

}  // namespace
