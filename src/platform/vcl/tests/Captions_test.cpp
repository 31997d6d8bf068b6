// Captions_test.cpp - which controls hold a value and the words that name
// each: their own caption, a label that points at them, a label just above
// or just left of them, the group box they alone fill; what the form model hands the renderers and how the
// console reads a control by its own caption.
#include "Fixture.h"

#include "platform/vcl/Captions.h"
#include "platform/vcl/WindowDriver.h"
#include "platform/vcl/console/ConsoleRenderer.h"
#include "platform/vcl/cxGrid.h"

namespace vcltest {
namespace {

template <class T>
T* poe(TCustomForm& f, TWinControl& pai, const char* nome, int x, int y, int w, int h, const char* texto = "") {
  auto* c = new T(&f);
  c->SetName(nome);
  c->SetParent(&pai);
  c->SetBounds(x, y, w, h);
  if (*texto) c->SetCaption(texto);
  return c;
}

class Legendas : public VclTest {};

TEST_F(Legendas, EachSourceOfACaptionInOrder) {
  auto* f = Create<TForm>(nullptr);
  f->SetName("F_Legendas");
  auto* painel = poe<TPanel>(*f, *f, "Painel", 0, 0, 600, 300);
  auto* propria = poe<TEdit>(*f, *painel, "Propria", 8, 4, 80, 21);
  propria->SetDataCaption("Data Entrada");
  auto* apontada = poe<TEdit>(*f, *painel, "Apontada", 300, 200, 80, 21);
  poe<TLabel>(*f, *f, "RotuloLonge", 0, 280, 60, 16, "Série")->FocusControl = apontada;
  poe<TLabel>(*f, *painel, "RotuloAcima", 100, 40, 80, 16, "Fornecedor");
  auto* abaixo = poe<TEdit>(*f, *painel, "Abaixo", 104, 58, 80, 21);
  poe<TLabel>(*f, *painel, "RotuloEsquerda", 8, 104, 60, 16, "UF");
  auto* aDireita = poe<TComboBox>(*f, *painel, "ADireita", 72, 100, 60, 21);
  auto* longe = poe<TEdit>(*f, *painel, "Longe", 250, 58, 80, 21);  // beside the label's edit, not under it
  poe<TDBText>(*f, *painel, "Descricao", 8, 140, 200, 16, "COMPRA DE MERCADORIAS");
  auto* soTexto = poe<TEdit>(*f, *painel, "SoTexto", 8, 160, 80, 21);  // a data text names nothing
  auto* caixa = poe<TCheckBox>(*f, *painel, "Caixa", 8, 200, 80, 17, "Crédito");
  auto* data = poe<TcxDateEdit>(*f, *painel, "Data", 8, 240, 100, 21);
  auto* grupo = poe<TGroupBox>(*f, *painel, "Grupo", 300, 0, 200, 60, "Progresso");
  auto* soNoGrupo = poe<TMemo>(*f, *grupo, "SoNoGrupo", 4, 16, 190, 40);
  auto* dupla = poe<TGroupBox>(*f, *painel, "Dupla", 300, 80, 200, 60, "Contrato");
  auto* primeira = poe<TEdit>(*f, *dupla, "Primeira", 4, 16, 80, 21);  // the title names neither of two
  poe<TEdit>(*f, *dupla, "Segunda", 100, 16, 80, 21);

  struct Caso {
    TControl* c;
    const char* texto;
    CaptionSource fonte;
  };
  const Caso casos[] = {
      {propria, "Data Entrada", CaptionSource::Own}, {apontada, "Série", CaptionSource::Label},
      {abaixo, "Fornecedor", CaptionSource::Label},  {aDireita, "UF", CaptionSource::Label},
      {longe, "", CaptionSource::None},              {soTexto, "", CaptionSource::None},
      {data, "", CaptionSource::None},
      {soNoGrupo, "Progresso", CaptionSource::Label}, {primeira, "", CaptionSource::None},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.c->Name());
    EXPECT_TRUE(IsDataControl(*k.c));
    const ControlCaption l = CaptionFor(*k.c);
    EXPECT_EQ(l.text, k.texto);
    EXPECT_EQ(l.source, k.fonte);
  }
  EXPECT_FALSE(IsDataControl(*caixa));

  // The model hands each data control its caption and whether the renderer draws it.
  const FormView v = DescribeForm(*f, 1);
  auto de = [&](const char* nome) -> const ControlView& {
    for (const ControlView& c : v.controls)
      if (c.name == nome) return c;
    throw std::runtime_error(nome);
  };
  EXPECT_EQ(de("Propria").label, "Data Entrada");
  EXPECT_TRUE(de("Propria").ownLabel);
  EXPECT_EQ(de("Abaixo").label, "Fornecedor");
  EXPECT_FALSE(de("Abaixo").ownLabel);
  EXPECT_EQ(de("Caixa").label, "");

  // The console reads a control by its own caption, and by its name where a label shows the words.
  f->Show();
  const std::string tela = RenderForm(*f);
  EXPECT_NE(tela.find("Data Entrada (Propria) []"), std::string::npos) << tela;
  EXPECT_NE(tela.find("  Abaixo []"), std::string::npos) << tela;
  f->Free();
}

}  // namespace
}  // namespace vcltest
