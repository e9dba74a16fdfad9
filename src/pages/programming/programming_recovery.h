#pragma once
// The rows of the recovery of the programming page (page code 20, request codes
// 100..199) and of the guided set-up's start and end pages (24, 800..899; 25, 1600..1699).
namespace gasecu {
void RegistroRecuperoTaraturaA();
void RegistroRecuperoTunnel();
}
