#pragma once
// The rows of the recovery of the actuator test (page code 7, request codes
// 500..510), changeover (17, 400..409) and tank-level pages (3, 310..319 and 410..419).
namespace gasecu {
void RegistroRecuperoTestAttuatori();
void RegistroRecuperoCommutazione();
void RegistroRecuperoSerbatoio();
}
