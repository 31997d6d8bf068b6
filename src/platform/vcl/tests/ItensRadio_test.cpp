// Radio-group items enabled one by one: drawn, refused to a person, dropped with their group.
#include "Fixture.h"

#include "platform/vcl/ItensRadio.h"
#include "platform/vcl/console/ConsoleRenderer.h"

namespace vcltest {
namespace {

TEST(ItensRadio, UmItemDesabilitadoNaoSeEscolheEApareceMarcado) {
  auto* f = Create<TForm>(nullptr);
  f->SetName("F_Radio");
  auto* g = new TRadioGroup(f);
  g->SetName("RG_Servico");
  g->SetCaption("Serviço");
  g->SetParent(f);
  g->Items().SetText("Fornecedores\nTributos\nDiversos");
  f->Show();
  EXPECT_TRUE(ItemEnabled(*g, 1));
  SetItemEnabled(*g, 1, false);
  EXPECT_FALSE(ItemEnabled(*g, 1));
  EXPECT_TRUE(ItemEnabled(*g, 2)) << "the others keep theirs";
  EXPECT_NE(RenderForm(*f).find("(-) Tributos"), std::string::npos) << RenderForm(*f);
  EXPECT_THROW(UserSelect(*f, "RG_Servico", 1), EModalDriverError);
  EXPECT_EQ(g->ItemIndex(), -1);
  UserSelect(*f, "RG_Servico", 2);
  EXPECT_EQ(g->ItemIndex(), 2);
  // the code may still set it; enabled again, a person may too
  SetItemEnabled(*g, 1, true);
  UserSelect(*f, "RG_Servico", 1);
  EXPECT_EQ(g->ItemIndex(), 1);
  SetItemEnabled(*g, 0, false);
  g->Free();
  // a group made afterwards starts with every item enabled, whatever address it gets
  auto* h = new TRadioGroup(f);
  h->Items().SetText("A\nB");
  EXPECT_TRUE(ItemEnabled(*h, 0));
  f->Free();
}

}  // namespace
}  // namespace vcltest
