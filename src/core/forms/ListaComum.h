// ListaComum.h - the toolbar, menu and handler bindings the two list bases
// share. For C_EntryGrid2 and C_EntryGrid5 only.
#pragma once

#include "core/forms/Montagem.h"

namespace core::forms {

/// B_Novo, B_Altera, B_Exclui and the first divider, on the list's toolbar.
template <class L>
void MontaInicioLista(L& l) {
  l.KeyPreview = true;
  RecebeBarra(l);
  l.B_Novo = NovoBotao(l, *l.ToolBar1, "B_Novo", "&Novo", "Cria um novo registro");
  l.B_Altera = NovoBotao(l, *l.ToolBar1, "B_Altera", "&Altera", "Altera o registro corrente");
  l.B_Exclui = NovoBotao(l, *l.ToolBar1, "B_Exclui", "&Exclui", "Exclui o registro corrente");
  l.ToolButton1 = NovoDivisor(l, *l.ToolBar1, "ToolButton1");
}

/// B_Filtro, B_Print (disabled), the second divider, B_Sair; PopupMenu1 (the
/// form's) with Novo1 ... Sair1; every shared handler bound to the list's own.
template <class L>
void MontaFimLista(L& l, const char* dicaSair) {
  using platform::vcl::TObject;
  l.B_Filtro = NovoBotao(l, *l.ToolBar1, "B_Filtro", "&Filtro", "Filtra os dados");
  l.B_Print = NovoBotao(l, *l.ToolBar1, "B_Print", "&Imprime", "Imprime relatório de conferência");
  l.B_Print->SetEnabled(false);
  l.ToolButton2 = NovoDivisor(l, *l.ToolBar1, "ToolButton2");
  l.B_Sair = NovoBotao(l, *l.ToolBar1, "B_Sair", "&Sair", dicaSair);
  l.PopupMenu1 = NovoMenu(l, "PopupMenu1");
  l.Novo1 = NovoItem(l, *l.PopupMenu1, "Novo1", "&Novo", "Ins");
  l.Altera1 = NovoItem(l, *l.PopupMenu1, "Altera1", "&Altera", "Alt+Enter");
  l.Exclui1 = NovoItem(l, *l.PopupMenu1, "Exclui1", "&Exclui", "Ctrl+Del");
  l.Filtro1 = NovoItem(l, *l.PopupMenu1, "Filtro1", "&Filtro", "Ctrl+F");
  l.Imprime1 = NovoItem(l, *l.PopupMenu1, "Imprime1", "&Imprime", "Ctrl+P");
  l.Sair1 = NovoItem(l, *l.PopupMenu1, "Sair1", "&Sair", "Alt+F4");
  l.SetPopupMenu(l.PopupMenu1);
  l.B_Novo->OnClick = [&l](TObject* s) { l.B_NovoClick(s); };
  l.B_Altera->OnClick = [&l](TObject* s) { l.B_AlteraClick(s); };
  l.B_Exclui->OnClick = [&l](TObject* s) { l.B_ExcluiClick(s); };
  l.B_Filtro->OnClick = [&l](TObject* s) { l.B_FiltroClick(s); };
  l.B_Print->OnClick = [&l](TObject* s) { l.B_PrintClick(s); };
  l.B_Sair->OnClick = [&l](TObject* s) { l.B_SairClick(s); };
  l.Novo1->OnClick = [&l](TObject* s) { l.Novo1Click(s); };
  l.Altera1->OnClick = [&l](TObject* s) { l.Altera1Click(s); };
  l.Exclui1->OnClick = [&l](TObject* s) { l.Exclui1Click(s); };
  l.Filtro1->OnClick = [&l](TObject* s) { l.Filtro1Click(s); };
  l.Imprime1->OnClick = [&l](TObject* s) { l.Imprime1Click(s); };
  l.Sair1->OnClick = [&l](TObject* s) { l.Sair1Click(s); };
  l.OnCreate = [&l](TObject* s) { l.FormCreate(s); };
  l.OnShow = [&l](TObject* s) { l.FormShow(s); };
  l.OnDestroy = [&l](TObject* s) { l.FormDestroy(s); };
  l.OnKeyPress = [&l](TObject* s, char& k) { l.FormKeyPress(s, k); };
}

}  // namespace core::forms
