#pragma once
// The rows of the recovery of the two dialogs over the live page: the store
// page (page code 6) and the recording settings (16).
namespace gasecu {
void RegistroRecuperoMemorf();
void RegistroRecuperoImpReg();
}
