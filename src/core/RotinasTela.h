// RotinasTela.h - locking and releasing the editing controls of a panel or of
// one control, bringing a control into view, laying out a toolbar.
//
// They look only at the controls' classes and properties and read no data.
// Class tests accept descendants (first class of the routine's list wins),
// except in LiberaEdicaoControle, which acts on eleven exact classes.
#pragma once

namespace platform::vcl {
class TControl;
class TToolBar;
class TWinControl;
}  // namespace platform::vcl

namespace core {

/// Every control inside, inner containers first: plain and data edits become
/// read-only (or editable), the other listed kinds disabled (or enabled).
void HabilitaControles(platform::vcl::TWinControl& Container, bool Habilita);
/// Libera 1 releases, 0 locks every editing control inside; a container of
/// more than one control is entered, one of a single control is not.
void LiberaEdicaoControles(platform::vcl::TWinControl& Container, int Libera);
/// Libera not 0: editable on white, enabled, tab stop on; 0: read-only on the
/// menu colour, never disabled. Only the eleven exact classes; others untouched.
void LiberaEdicaoControle(platform::vcl::TControl& Controle, int Libera);
void LiberaEdicaoCampo(platform::vcl::TControl& Controle, bool Libera);
/// Makes every tab sheet holding the control the active page and focuses each
/// level that can take the focus, ending with the control.
void FocaControle(platform::vcl::TControl& Controle);
/// Visible controls with Tag 0, 1, ... n-1 (the first of each Tag) placed side
/// by side from Left 0; the others keep their places.
void OrganizaToolBar(platform::vcl::TToolBar& ToolBar);

}  // namespace core
