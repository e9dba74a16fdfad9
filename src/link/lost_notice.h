#pragma once
// Whether the link-lost advice may open. Once the fitter has closed it, it
// stays closed while he keeps the function he was on: it opens again after he
// chooses a function, changes the link settings, or a session has been up.
namespace gasecu {

// The fitter closed the advice: no more of it for now.
void TacioAvvisoPerdita();
// He chose again (a function, the link settings), or the link came back.
void RiprendoAvvisoPerdita();
bool AvvisoPerditaTaciuto();

} // namespace gasecu
