#pragma once
// The rows of the recovery of the reshaping page (request codes 230..239) and
// of the VSR strategy page (350..399).
namespace gasecu {
void RegistroRecuperoDeformazione();
void RegistroRecuperoPagVSR();
}
